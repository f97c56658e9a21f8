#pragma once

#include <QStringList>

class Connection;

// The book database of the current format (version 5): tables subscribers, data and
// groups. The template book is built from this script; the program never creates these
// tables in a book otherwise. Code that names a table or column takes the name from
// book/SchemaNames.h.
class Schema
{
public:
    static constexpr int CurrentVersion = 5;

    // The statements, in order. Beyond the columns every book relies on: primary keys
    // (subscriber_id, datarec_id numbered by the database, group_id), indexes on name,
    // datefield, group_id and data.subscriber_id, expand_value defaulting to 0 (a single
    // data row), and a trigger that deletes a contact's data rows with the contact, so
    // that no data row is left without its contact.
    static QStringList version5Script();

    // Runs the script on an open, empty database.
    static void create(Connection &connection);
};
