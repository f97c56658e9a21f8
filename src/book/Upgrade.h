#pragma once

#include <QString>

class Connection;

// Brings the database of an older book to the current layout. Each statement runs as
// written; the first failure stops with the engine's message (the one exception is
// dropping name_index, which an old book may not have). Nothing already done is undone.
class Upgrade
{
public:
    // The upgrade to 4 when version < 4, then the upgrade to 5 when version < 5.
    static void run(Connection &connection, int version);

    // Index name_index anew, column datefield with index date_index, phones cleaned.
    static void toVersion4(Connection &connection);
    // Wider text columns, note as long text, column icq, table users dropped.
    static void toVersion5(Connection &connection);
    // The rule of the current layout that deletes a contact's data rows with the contact,
    // which old books may lack; data rows of contacts already gone are deleted first.
    static void addDeleteRule(Connection &connection);

    // The phone clean-up of the upgrade to 4: the first 20 characters, then only the
    // digits "0" to "9" of them.
    static QString cleanPhone(const QString &phone);

    // The phone mask setting after the upgrade to 4, which leaves stored phones as bare
    // digits: every ";1;" becomes ";0;". The caller stores the result.
    static QString phoneMaskForVersion4(const QString &mask);
};
