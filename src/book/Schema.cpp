/*
 * Builds the database of a new book. version5Script gives the ordered statements that create the
 * subscribers, data and groups tables with their indexes and the trigger that deletes data rows.
 * create runs them in that order on the given connection inside a single transaction, so the
 * schema is committed whole or rolled back.
 */
#include "book/Schema.h"

#include "book/Connection.h"

// A fresh list is returned on each call. Each index follows the table it indexes, and the trigger
// follows the subscribers table it watches, so running the list from top to bottom on an empty
// database never names a table that does not exist yet.
QStringList Schema::version5Script()
{
    // Column order is that of a book upgraded from older versions (datefield and icq were
    // added last), so every book lists its columns alike.
    return {
        QStringLiteral("CREATE TABLE subscribers (\n"
                       "  subscriber_id INTEGER PRIMARY KEY,\n"
                       "  name VARCHAR(255),\n"
                       "  [note] LONGTEXT,\n"
                       "  group_id INTEGER,\n"
                       "  expand_value INTEGER DEFAULT 0,\n"
                       "  datefield DATETIME\n"
                       ")"),
        QStringLiteral("CREATE INDEX name_index ON subscribers (name ASC)"),
        QStringLiteral("CREATE INDEX date_index ON subscribers (datefield ASC)"),
        QStringLiteral("CREATE INDEX group_index ON subscribers (group_id)"),
        QStringLiteral("CREATE TABLE data (\n"
                       "  datarec_id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                       "  subscriber_id INTEGER,\n"
                       "  phone VARCHAR(50),\n"
                       "  pNote VARCHAR(255),\n"
                       "  pActive BIT,\n"
                       "  address VARCHAR(255),\n"
                       "  aNote VARCHAR(255),\n"
                       "  aActive BIT,\n"
                       "  e_mail VARCHAR(255),\n"
                       "  eNote VARCHAR(255),\n"
                       "  eActive BIT,\n"
                       "  url VARCHAR(255),\n"
                       "  uNote VARCHAR(255),\n"
                       "  uActive BIT,\n"
                       "  isMain BIT,\n"
                       "  icq VARCHAR(12)\n"
                       ")"),
        QStringLiteral("CREATE INDEX data_subscriber_index ON data (subscriber_id)"),
        QStringLiteral("CREATE TRIGGER subscribers_delete_data AFTER DELETE ON subscribers\n"
                       "BEGIN\n"
                       "  DELETE FROM data WHERE subscriber_id = old.subscriber_id;\n"
                       "END"),
        QStringLiteral("CREATE TABLE groups (\n"
                       "  group_id INTEGER PRIMARY KEY,\n"
                       "  isExpanded BIT\n"
                       ")"),
    };
}

void Schema::create(Connection &connection)
{
    // The transaction is begun before the first statement, so a failure part way through leaves no
    // committed tables or indexes behind.
    connection.beginTransaction();
    try {
        for (const QString &statement : version5Script())
            connection.execute(statement);
        connection.commitTransaction();
    } catch (...) {
        connection.rollbackTransaction();
        // The exception is rethrown unchanged, so the caller sees the original error and not a
        // wrapped one.
        throw;
    }
}
