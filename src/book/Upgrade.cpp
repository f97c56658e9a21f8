/*
 * Brings an old book's database up to the current layout step by step. run calls toVersion4 when
 * the stored version is below 4, then toVersion5 and addDeleteRule when it is below 5, so a
 * version-3 book gets all three in that order. Each step sends its statements through a Query on
 * the caller's connection. Only the phone clean-up opens a transaction of its own, and only when
 * none is active. cleanPhone and phoneMaskForVersion4 are pure string helpers.
 */
#include "book/Upgrade.h"

#include "book/Connection.h"
#include "book/Query.h"
#include "platform/Error.h"

void Upgrade::run(Connection &connection, int version)
{
    if (version < 4)
        toVersion4(connection);
    if (version < 5) {
        toVersion5(connection);
        // The trigger comes last, after the version-5 columns, and gives an upgraded book the same
        // rule that Schema's script gives a new one.
        addDeleteRule(connection);
    }
}

void Upgrade::addDeleteRule(Connection &connection)
{
    Query q(&connection);
    q.setSql(QStringLiteral(
        "select count(*) from sqlite_schema where type = 'trigger' and name = 'subscribers_delete_data'"));
    q.open();
    // A book that already has the trigger is left as it is, so calling this function twice does no
    // harm.
    const bool present = q.field(0).asInteger() > 0;
    q.close();
    if (present)
        return;
    // Rows of contacts deleted before the rule existed are shown by no query, but the next
    // contact to get their id would show them as its own.
    for (const QString &statement :
         {QStringLiteral("delete from data where subscriber_id not in (select subscriber_id from subscribers)"),
          QStringLiteral("CREATE TRIGGER subscribers_delete_data AFTER DELETE ON subscribers\n"
                         "BEGIN\n"
                         "  DELETE FROM data WHERE subscriber_id = old.subscriber_id;\n"
                         "END")}) {
        q.setSql(statement);
        q.execute();
    }
}

void Upgrade::toVersion4(Connection &connection)
{
    Query q(&connection);
    q.setSql(QStringLiteral("alter table subscribers drop constraint name_index"));
    // Only QvError from the drop is swallowed; any other exception still propagates.
    try {
        q.execute();
    } catch (const QvError &) {
        // An old book without the index goes on all the same.
    }
    for (const QString &statement : {QStringLiteral("create index name_index on subscribers (name ASC)"),
                                     QStringLiteral("alter table subscribers\tadd datefield DATETIME"),
                                     QStringLiteral("create index date_index on subscribers (datefield ASC)")}) {
        q.setSql(statement);
        q.execute();
    }

    // One transaction for the whole clean-up: a commit per row would take minutes on a
    // large book.
    q.setSql(QStringLiteral("select datarec_id, phone from data"));
    q.open();
    // When the caller already holds a transaction, the edits join it and the caller commits. own
    // makes sure this function commits or rolls back only a transaction it began itself.
    const bool own = !connection.inTransaction();
    if (own)
        connection.beginTransaction();
    try {
        // The field is bound once before the loop and then reads whichever row the cursor is on.
        Field &phone = q.fieldByName(QStringLiteral("phone"));
        for (q.first(); !q.eof(); q.next()) {
            if (phone.isNull())
                continue;
            const QString cleaned = cleanPhone(phone.asString());
            // Phones that are already bare digits are skipped without posting, e.g. "5551234". A
            // phone like "(555) 123-4" becomes "5551234" and is posted.
            if (cleaned == phone.asString())
                continue;
            q.edit();
            phone.setValue(cleaned);
            q.post();
        }
        q.close();
        if (own)
            connection.commitTransaction();
    } catch (...) {
        // Rollback is called only while a transaction is still open.
        if (own && connection.inTransaction())
            connection.rollbackTransaction();
        throw;
    }
}

void Upgrade::toVersion5(Connection &connection)
{
    static const char *const statements[] = {
        "alter table subscribers alter column name VARCHAR(255)",
        "alter table subscribers alter column [note] LONGTEXT",
        "alter table data alter column pNote VARCHAR(255)",
        "alter table data alter column aNote VARCHAR(255)",
        "alter table data alter column uNote VARCHAR(255)",
        "alter table data alter column eNote VARCHAR(255)",
        "alter table data alter column address VARCHAR(255)",
        "alter table data alter column url VARCHAR(255)",
        "alter table data alter column e_mail VARCHAR(255)",
        "alter table data add column icq VARCHAR(12)",
        "drop table users",
    };
    Query q(&connection);
    for (const char *statement : statements) {
        q.setSql(QString::fromLatin1(statement));
        q.execute();
    }
}

QString Upgrade::cleanPhone(const QString &phone)
{
    QString digits;
    // Example: "+1 (555) 123-4567 ext. 89" is cut to its first 20 characters, "+1 (555) 123-4567
    // ex", which gives "15551234567". Empty input returns an empty string.
    for (QChar c : phone.left(20))
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

QString Upgrade::phoneMaskForVersion4(const QString &mask)
{
    // The mask is copied first, so the argument is left unchanged.
    return QString(mask).replace(QStringLiteral(";1;"), QStringLiteral(";0;"));
}
