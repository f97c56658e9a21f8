/*
 * Builds SQLite databases in the older book layouts for tests, and turns a database's layout and
 * rows into sorted text lines that can be compared. createVersion3 creates subscribers first, then
 * its optional name index, then the shared statements of kCommon, and last the optional delete
 * trigger. createVersion4 runs the full version 3 build with the name index and then adds
 * datefield and its index. sampleDatabase creates a fresh file, builds one of the two layouts,
 * fills the sample rows and group 1, and lets the connection go before reading the file back.
 * describe and rows produce the lines tests compare.
 */
#include "OldLayouts.h"

#include "book/Connection.h"
#include "book/Query.h"

#include <QFile>

namespace OldLayouts {

namespace {

// Run in this order after subscribers exists, since group_index indexes that table; users gets one
// admin row with a Null password.
const char *const kCommon[] = {
    "CREATE INDEX group_index ON subscribers (group_id)",
    "CREATE TABLE data (datarec_id INTEGER PRIMARY KEY AUTOINCREMENT, subscriber_id INTEGER, "
    "phone VARCHAR(50), pNote VARCHAR(50), pActive BIT, address VARCHAR(100), aNote VARCHAR(50), "
    "aActive BIT, e_mail VARCHAR(50), eNote VARCHAR(50), eActive BIT, url VARCHAR(100), "
    "uNote VARCHAR(50), uActive BIT, isMain BIT)",
    "CREATE INDEX data_subscriber_index ON data (subscriber_id)",
    "CREATE TABLE groups (group_id INTEGER PRIMARY KEY, isExpanded BIT)",
    "CREATE TABLE users (user_id INTEGER PRIMARY KEY, user_name VARCHAR(50), user_password VARCHAR(50))",
    "INSERT INTO users VALUES (1, 'admin', NULL)",
};

// Deletes a contact's data rows when its subscriber row is deleted; it names both tables, so it is
// created after kCommon.
const char *const kDeleteRule = "CREATE TRIGGER subscribers_delete_data AFTER DELETE ON subscribers\n"
                                "BEGIN\n  DELETE FROM data WHERE subscriber_id = old.subscriber_id;\nEND";

} // namespace

void createVersion3(Connection &c, bool withNameIndex, bool withDeleteRule)
{
    // The note column is written as a bracket-quoted identifier, which SQLite accepts;
    // expand_value is 0 unless a row sets it.
    c.execute(QStringLiteral("CREATE TABLE subscribers (subscriber_id INTEGER PRIMARY KEY, name VARCHAR(50), "
                             "[note] MEMO, group_id INTEGER, expand_value INTEGER DEFAULT 0)"));
    if (withNameIndex)
        c.execute(QStringLiteral("CREATE INDEX name_index ON subscribers (name ASC)"));
    // The shared statements are run after subscribers, because group_index refers to it.
    for (const char *s : kCommon)
        c.execute(QString::fromLatin1(s));
    if (withDeleteRule)
        c.execute(QString::fromLatin1(kDeleteRule));
}

void createVersion4(Connection &c, bool withDeleteRule)
{
    // Version 4 always has name_index; ALTER TABLE leaves datefield Null in rows that already
    // exist.
    createVersion3(c, true, withDeleteRule);
    c.execute(QStringLiteral("ALTER TABLE subscribers ADD COLUMN datefield DATETIME"));
    c.execute(QStringLiteral("CREATE INDEX date_index ON subscribers (datefield ASC)"));
}

// Inserts contacts 0 and 1, then one data row per phone. Every phone goes to contact 0 except the
// last, which goes to contact 1; the first and the last are main. Example: {"a","b","c"} gives a
// (main) and b for contact 0, and c (main) for contact 1. With one phone, that phone is both first
// and last, so it goes to contact 1 as main and contact 0 has none. An empty list adds no data
// rows.
void addSampleRows(Connection &c, const QStringList &phones)
{
    Query q(&c);
    q.setSql(QStringLiteral("INSERT INTO subscribers (subscriber_id, name, [note], group_id, expand_value) "
                            "VALUES (:id, :name, :note, 1, :expand)"));
    // The names hold an apostrophe, double quotes and Cyrillic letters. They reach SQL only as
    // bound parameters.
    const QStringList names = {QStringLiteral("O'Brien \"Bob\""), QStringLiteral("Ёжик Иванов")};
    for (int i = 0; i < names.size(); ++i) {
        q.setParameter(QStringLiteral("id"), i);
        q.setParameter(QStringLiteral("name"), names[i]);
        q.setParameter(QStringLiteral("note"), QStringLiteral("note %1").arg(i));
        // Contact 0 stores -1 in expand_value and contact 1 stores 0.
        q.setParameter(QStringLiteral("expand"), i == 0 ? -1 : 0);
        q.execute();
    }
    // The same Query is reused with new SQL; every data row gets pActive 1 and the same e_mail.
    q.setSql(QStringLiteral("INSERT INTO data (subscriber_id, phone, pActive, e_mail, isMain) "
                            "VALUES (:id, :phone, 1, 'x@example.org', :main)"));
    for (int i = 0; i < phones.size(); ++i) {
        q.setParameter(QStringLiteral("id"), i == phones.size() - 1 ? 1 : 0);
        // A null QString in phones is bound as SQL Null.
        q.setParameter(QStringLiteral("phone"), phones[i].isNull() ? QVariant() : QVariant(phones[i]));
        q.setParameter(QStringLiteral("main"), i == 0 || i == phones.size() - 1);
        q.execute();
    }
}

QByteArray sampleDatabase(const QString &file, int version, const QStringList &phones)
{
    {
        Connection c;
        // c lives only in the inner block, so its lifetime ends before QFile reads the file.
        c.open(ConnectionString::forFile(file), Connection::OpenMode::Create);
        // Any version other than 3 builds the version 4 layout.
        if (version == 3)
            createVersion3(c);
        else
            createVersion4(c);
        addSampleRows(c, phones);
        c.execute(QStringLiteral("update subscribers set group_id = 1"));
        c.execute(QStringLiteral("insert into groups (group_id, isExpanded) values (1, 0)"));
    }
    QFile f(file);
    // An empty QByteArray means the file could not be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists user tables from sqlite_schema, skipping the internal sqlite% ones such as the table
// AUTOINCREMENT creates. Each table gets one line per column plus a "table" line. Then come
// indexes with their comma-joined columns, then triggers.
QStringList describe(Connection &c)
{
    QStringList out;
    const QStringList tables =
        rows(c, QStringLiteral(
                    "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    for (const QString &table : tables) {
        Query q(&c);
        q.setSql(QStringLiteral("SELECT cid, name, type, pk, dflt_value FROM pragma_table_info(:t)"));
        q.setParameter(QStringLiteral("t"), table);
        q.open();
        for (q.first(); !q.eof(); q.next())
            out.append(QStringLiteral("column %1.%2 %3 #%4 pk=%5 default=%6")
                           .arg(table, q.field(1).asString(), q.field(2).asString(), q.field(0).asString(),
                                q.field(3).asString(), q.field(4).asString()));
        out.append(QStringLiteral("table ") + table);
    }
    out += rows(c, QStringLiteral("SELECT 'index ' || m.name || ' on ' || m.tbl_name || ' (' || "
                                  "(SELECT group_concat(name) FROM pragma_index_info(m.name)) || ')' "
                                  "FROM sqlite_schema m WHERE m.type = 'index'"));
    out += rows(c, QStringLiteral("SELECT 'trigger ' || name || ' on ' || tbl_name FROM sqlite_schema "
                                  "WHERE type = 'trigger'"));
    // Sorting makes the lines independent of creation order, so two layouts built in different
    // orders still compare equal.
    out.sort();
    return out;
}

QStringList rows(Connection &c, const QString &sql)
{
    // Each row's cells are joined with "|".
    Query q(&c);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const QVariant v = q.field(i).value();
            // An invalid QVariant is a Null. Bool is tested before the generic toString, so it
            // prints as 1 or 0, not true or false.
            if (!v.isValid())
                cells.append(QStringLiteral("<null>"));
            else if (v.metaType().id() == QMetaType::Bool)
                cells.append(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            else if (v.metaType().id() == QMetaType::QDateTime)
                cells.append(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            else
                cells.append(v.toString());
        }
        out.append(cells.join(u'|'));
    }
    return out;
}

} // namespace OldLayouts
