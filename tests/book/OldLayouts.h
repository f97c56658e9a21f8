#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Connection;

// Databases as books of older format versions carried them, built in code: version 3 has
// table users, no datefield and phones stored with the mask's literals; version 4 adds
// datefield with date_index and stores phones as digits; neither has icq.
namespace OldLayouts {

// Creates the tables (and name_index unless told not to) in an open, empty database.
// withDeleteRule: the trigger that deletes a contact's data rows with it, which books
// made by older versions may lack.
void createVersion3(Connection &c, bool withNameIndex = true, bool withDeleteRule = true);
void createVersion4(Connection &c, bool withDeleteRule = true);

// A few contacts with their data rows; phones as given (with literals for version 3).
void addSampleRows(Connection &c, const QStringList &phones);

// A database file of that version (3 or 4) with the sample rows, every contact in group 1
// and that group's row (not expanded); returns the file's bytes.
QByteArray sampleDatabase(const QString &file, int version, const QStringList &phones);

// Every table, column (name, type, primary key, default), index (with its columns) and
// trigger of the database, one line each, sorted: two databases with equal descriptions
// have the same layout.
QStringList describe(Connection &c);

// All rows of a statement, each as its values joined by "|": Null "<null>", booleans
// "1"/"0", date-times "yyyy-MM-dd HH:mm:ss".
QStringList rows(Connection &c, const QString &sql);

} // namespace OldLayouts
