/*
 * Reads contacts with their data rows from the book database and writes them back. Read fetches
 * the given ids in slices, fills ContactRecords from the subscriber table, appends their rows from
 * the data table and adds each contact's group path from the GroupTree; IdsInGroups and
 * HasGroupRow answer the questions that decide what to read. ContactWriter prepares one insert for
 * contacts and one for data rows in its constructor, binds each record's values into them in
 * insert, and finalizes both in its destructor.
 */
#include "vcard/BookContacts.h"

#include "book/Connection.h"
#include "book/Query.h"
#include "book/SchemaNames.h"
#include "streams/GroupTree.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

namespace {

// Ids go into the statement as numbers the program formatted itself, in slices that
// keep each statement short.
constexpr qsizetype kSlice = 500;

// Formats count ids starting at position from as a comma-separated list: ids 7, 12, 30 with from 1
// and count 2 give "12,30".
QString idList(const QList<qint64> &ids, qsizetype from, qsizetype count)
{
    QStringList parts;
    parts.reserve(count);
    for (qsizetype i = from; i < from + count; ++i)
        parts.append(QString::number(ids[i]));
    return parts.join(u',');
}

// The position of a column in an open query (-1 when it lacks it), and a row's value
// there (Null for a missing column).
int column(const Query &q, QLatin1StringView name)
{
    const Field *f = q.findField(name);
    return f ? f->index() : -1;
}

// A column of -1 yields an invalid QVariant, which bind later writes as Null.
QVariant at(const Query &q, int row, int column)
{
    return column < 0 ? QVariant() : q.value(row, column);
}

} // namespace

namespace BookContacts {

QStringList GroupPath(const GroupTree &tree, qint32 groupId)
{
    QStringList path;
    // Walks from the group up to the root, prepending, so the root comes first: a group "Friends"
    // under "Private" gives Private, Friends. An unknown id gives an empty list.
    for (const GroupNode *node = tree.FindGroupNode(groupId); node; node = node->parent())
        path.prepend(node->name());
    return path;
}

QList<ContactRecord> Read(Connection &connection, const GroupTree &tree, const QList<qint64> &ids)
{
    // Duplicate ids are dropped, keeping the first occurrence, so each contact is read once and
    // the result follows the order of first appearance.
    QList<qint64> unique;
    {
        QSet<qint64> seen;
        for (qint64 id : ids)
            if (!seen.contains(id)) {
                seen.insert(id);
                unique.append(id);
            }
    }
    // found holds one slot per unique id at the position given by place; present marks the slots a
    // subscriber row actually filled, since ids without such a row are left out of the result.
    QHash<qint64, qsizetype> place;
    QList<ContactRecord> found(unique.size());
    QList<bool> present(unique.size(), false);
    for (qsizetype i = 0; i < unique.size(); ++i)
        place.insert(unique[i], i);
    // Group paths are built once per group id and reused for all its contacts.
    QHash<qint32, QStringList> paths;

    // With 1200 ids the slices hold 500, 500 and 200 ids; both queries of a slice use the same
    // list.
    for (qsizetype from = 0; from < unique.size(); from += kSlice) {
        const QString list = idList(unique, from, std::min(kSlice, unique.size() - from));
        Query contacts(&connection);
        contacts.setSql(
            QStringLiteral("select * from %1 where %2 in (").arg(BookTable::Subscribers, BookColumn::SubscriberId)
            + list + u')');
        contacts.open();
        // Columns are looked up by name on each opened query; a column the table lacks gives -1
        // and so Null values.
        const int idColumn = column(contacts, BookColumn::SubscriberId), name = column(contacts, BookColumn::Name),
                  note = column(contacts, BookColumn::Note), date = column(contacts, BookColumn::Datefield),
                  expand = column(contacts, BookColumn::ExpandValue), group = column(contacts, BookColumn::GroupId);
        for (int r = 0; r < contacts.recordCount(); ++r) {
            const qint64 id = at(contacts, r, idColumn).toLongLong();
            ContactRecord &rec = found[place.value(id)];
            present[place.value(id)] = true;
            rec.id = id;
            rec.name = at(contacts, r, name);
            rec.note = at(contacts, r, note);
            rec.date = at(contacts, r, date);
            rec.expand = at(contacts, r, expand);
            rec.groupId = qint32(at(contacts, r, group).toLongLong());
            auto it = paths.find(rec.groupId);
            if (it == paths.end())
                it = paths.insert(rec.groupId, GroupPath(tree, rec.groupId));
            rec.groupPath = *it;
        }

        Query rows(&connection);
        // Ordering by subscriber id and then data record id appends each contact's rows in record
        // order.
        rows.setSql(QStringLiteral("select * from %1 where %2 in (").arg(BookTable::Data, BookColumn::SubscriberId)
                    + list + QStringLiteral(") order by %1, %2").arg(BookColumn::SubscriberId, BookColumn::DatarecId));
        rows.open();
        // For each item kind, the positions of its text, note and active columns, looked up once
        // per query rather than once per row.
        std::array<std::array<int, 3>, kItemKinds> items;
        for (int k = 0; k < kItemKinds; ++k) {
            const ItemColumns &names = kItemColumns[size_t(k)];
            items[size_t(k)] = {column(rows, QLatin1StringView(names.text)),
                                column(rows, QLatin1StringView(names.note)),
                                column(rows, QLatin1StringView(names.active))};
        }
        const int owner = column(rows, BookColumn::SubscriberId), icq = column(rows, BookColumn::Icq),
                  isMain = column(rows, BookColumn::IsMain);
        for (int r = 0; r < rows.recordCount(); ++r) {
            ContactRow row;
            for (int k = 0; k < kItemKinds; ++k) {
                row.items[size_t(k)].text = at(rows, r, items[size_t(k)][0]);
                row.items[size_t(k)].note = at(rows, r, items[size_t(k)][1]);
                row.items[size_t(k)].active = at(rows, r, items[size_t(k)][2]);
            }
            row.icq = at(rows, r, icq);
            row.isMain = at(rows, r, isMain);
            found[place.value(at(rows, r, owner).toLongLong())].rows.append(row);
        }
    }
    // Only the filled slots are moved out; their order is still that of the deduplicated input.
    QList<ContactRecord> out;
    out.reserve(found.size());
    for (qsizetype i = 0; i < found.size(); ++i)
        if (present[i])
            out.append(std::move(found[i]));
    return out;
}

QList<qint64> IdsInGroups(Connection &connection, const QList<qint32> &groupIds)
{
    // No groups means no ids, and no query is run.
    if (groupIds.isEmpty())
        return {};
    QStringList groups;
    for (qint32 id : groupIds)
        groups.append(QString::number(id));
    // A contact without a data row shows nowhere in the program, so it is not exported.
    Query q(&connection);
    // Sorted by name and then by id, so contacts of equal name keep a fixed order.
    q.setSql(QStringLiteral("select %1 from %2 s where %3 in (")
                 .arg(BookColumn::SubscriberId, BookTable::Subscribers, BookColumn::GroupId)
             + groups.join(u',')
             + QStringLiteral(") and exists (select 1 from %1 d where %2 = %3) order by %4, %5")
                   .arg(BookTable::Data, BookJoin::RowContactId, BookJoin::ContactId, BookColumn::Name,
                        BookColumn::SubscriberId));
    q.open();
    QList<qint64> ids;
    ids.reserve(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r)
        ids.append(q.value(r, 0).toLongLong());
    return ids;
}

bool HasGroupRow(Connection &connection, qint32 groupId)
{
    Query q(&connection);
    q.setSql(
        QStringLiteral("select count(*) from %1 where %2 = :pGroup_id").arg(BookTable::Groups, BookColumn::GroupId));
    q.setParameter(QStringLiteral("pGroup_id"), qint64(groupId));
    q.open();
    // True when at least one row of the group table carries this group id.
    return q.field(0).asInteger() > 0;
}

} // namespace BookContacts

namespace {

// A failed preparation is handed to Connection::fail.
sqlite3_stmt *prepare(Connection &c, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(c.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        c.fail();
    return stmt;
}

// Steps a statement that returns no rows and resets it at once, so it can run again for the next
// record even after a failed step; the bound values stay until rebound.
void run(Connection &c, sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        c.fail();
}

} // namespace

// Values as the dataset binds them: Null, booleans as 1 and 0, dates as their stored text.
// A text goes to the engine as UTF-8 from a buffer of the parameter's own that stays put
// until the next row binds it again, so the engine need not copy it; an ASCII text (nearly
// all of them) is narrowed in place, without a converted copy.
void ContactWriter::bind(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    int rc;
    // An invalid QVariant, such as the value of a missing column, binds as Null.
    if (!v.isValid()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::QDateTime:
            rc = bindText(stmt, index, dateText(v.toDateTime()));
            break;
        case QMetaType::QString:
            // A QString is read in place rather than copied through toString.
            rc = bindText(stmt, index, *static_cast<const QString *>(v.constData()));
            break;
        default:
            rc = bindText(stmt, index, v.toString());
        }
    }
    if (rc != SQLITE_OK)
        m_connection.fail();
}

int ContactWriter::bindText(sqlite3_stmt *stmt, int index, QStringView text)
{
    // Each parameter index has a buffer of its own, so text bound to one parameter is not
    // overwritten by the next bind before the step.
    QByteArray &buffer = m_text[size_t(index)];
    const qsizetype n = text.size();
    const char16_t *from = text.utf16();
    // Narrowed in one pass that also notes any character beyond ASCII, then redone by
    // the converter when there was one.
    buffer.resize(n);
    char *to = buffer.data();
    char16_t seen = 0;
    for (qsizetype k = 0; k < n; ++k) {
        seen |= from[k];
        to[k] = char(from[k]);
    }
    // Any character at or above 0x80 sets a high bit in seen: "Ann" stays as narrowed, while a
    // text with "ë" (0xEB) is converted to UTF-8 anew.
    if (seen >= 0x80)
        buffer = text.toUtf8();
    // An empty text may leave a null buffer; passing "" instead of a null pointer keeps it an
    // empty text, since SQLite binds a null pointer as Null.
    return sqlite3_bind_text(stmt, index, buffer.isNull() ? "" : buffer.constData(), int(buffer.size()), SQLITE_STATIC);
}

// "yyyy-MM-dd HH:mm:ss[.zzz]", as QDateTime::toString writes it, without reading the
// format on every row; years outside four digits take the long way.
QString ContactWriter::dateText(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Years outside four digits go through QDateTime::toString, because put writes a fixed number
    // of digits.
    if (d.year() < 1000 || d.year() > 9999)
        return dt.toString(t.msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                    : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    char16_t out[23];
    // Writes value right-aligned into digits places with leading zeros: put(20, 7, 3) fills "007".
    auto put = [&out](int at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            out[at + k] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    out[4] = u'-';
    put(5, d.month(), 2);
    out[7] = u'-';
    put(8, d.day(), 2);
    out[10] = u' ';
    put(11, t.hour(), 2);
    out[13] = u':';
    put(14, t.minute(), 2);
    out[16] = u':';
    put(17, t.second(), 2);
    // Without milliseconds the text stops after the seconds at 19 characters; otherwise ".zzz"
    // makes it 23.
    if (!t.msec())
        return QString(reinterpret_cast<const QChar *>(out), 19);
    out[19] = u'.';
    put(20, t.msec(), 3);
    return QString(reinterpret_cast<const QChar *>(out), 23);
}

ContactWriter::ContactWriter(Connection &connection) : m_connection(connection)
{
    // The columns in the order insert() binds their values.
    m_contact = prepare(connection,
                        QStringLiteral("insert into %1 (%2, %3, %4, %5, %6, %7) values (?1, ?2, ?3, ?4, ?5, ?6)")
                            .arg(BookTable::Subscribers, BookColumn::SubscriberId, BookColumn::Name, BookColumn::Note,
                                 BookColumn::GroupId, BookColumn::ExpandValue, BookColumn::Datefield));
    // A constructor that throws runs no destructor, so the first statement is finalized here
    // before the error goes on.
    try {
        m_row =
            prepare(connection,
                    QStringLiteral("insert into %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16) "
                                   "values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)")
                        .arg(BookTable::Data, BookColumn::SubscriberId, BookColumn::Phone, BookColumn::PNote,
                             BookColumn::PActive, BookColumn::Address, BookColumn::ANote, BookColumn::AActive,
                             BookColumn::EMail, BookColumn::ENote, BookColumn::EActive, BookColumn::Url,
                             BookColumn::UNote, BookColumn::UActive, BookColumn::Icq, BookColumn::IsMain));
    } catch (...) {
        sqlite3_finalize(m_contact);
        throw;
    }
}

ContactWriter::~ContactWriter()
{
    sqlite3_finalize(m_contact);
    sqlite3_finalize(m_row);
}

qint64 ContactWriter::nextId()
{
    Query q(&m_connection);
    q.setSql(QStringLiteral("select max(%1) from %2").arg(BookColumn::SubscriberId, BookTable::Subscribers));
    q.open();
    const QVariant largest = q.field(0).value();
    // One past the largest id; on an empty table max gives Null and the first id is 0, and with 41
    // as the largest the next is 42.
    return largest.isValid() ? largest.toLongLong() + 1 : 0;
}

qint64 ContactWriter::insert(qint64 id, const ContactRecord &contact)
{
    Connection &c = m_connection;
    // Parameters follow the column order of the constructor's insert: id, name, note, group,
    // expand value, date.
    sqlite3_bind_int64(m_contact, 1, id);
    bind(m_contact, 2, contact.name);
    bind(m_contact, 3, contact.note);
    sqlite3_bind_int64(m_contact, 4, contact.groupId);
    bind(m_contact, 5, contact.expand);
    bind(m_contact, 6, contact.date);
    run(c, m_contact);
    // Each data row reuses the prepared statement; item kind k takes parameters 2 + 3k to 4 + 3k,
    // so kind 0 fills 2, 3 and 4 and kind 1 fills 5, 6 and 7.
    for (const ContactRow &row : contact.rows) {
        sqlite3_bind_int64(m_row, 1, id);
        for (int k = 0; k < kItemKinds; ++k) {
            bind(m_row, 2 + 3 * k, row.items[size_t(k)].text);
            bind(m_row, 3 + 3 * k, row.items[size_t(k)].note);
            bind(m_row, 4 + 3 * k, row.items[size_t(k)].active);
        }
        bind(m_row, 14, row.icq);
        bind(m_row, 15, row.isMain);
        run(c, m_row);
    }
    // The id is the caller's, returned unchanged.
    return id;
}
