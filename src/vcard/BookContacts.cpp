#include "vcard/BookContacts.h"

#include "book/Connection.h"
#include "book/Query.h"
#include "streams/GroupTree.h"

#include <QHash>
#include <QSet>

namespace {

// Ids go into the statement as numbers the program formatted itself, in slices that
// keep each statement short.
constexpr qsizetype kSlice = 500;

QString idList(const QList<qint64> &ids, qsizetype from, qsizetype count)
{
    QStringList parts;
    parts.reserve(count);
    for (qsizetype i = from; i < from + count; ++i)
        parts.append(QString::number(ids[i]));
    return parts.join(u',');
}

// The value of the named column in a row of an open query (Null when it lacks it).
struct Columns
{
    const Query &q;
    QHash<QString, int> index;

    explicit Columns(const Query &query) : q(query)
    {
        for (int i = 0; i < q.fieldCount(); ++i)
            index.insert(q.field(i).name().toLower(), i);
    }
    QVariant operator()(int row, const char *name) const
    {
        const int i = index.value(QString::fromLatin1(name).toLower(), -1);
        return i < 0 ? QVariant() : q.value(row, i);
    }
};

} // namespace

namespace BookContacts {

QStringList GroupPath(const GroupTree &tree, qint32 groupId)
{
    QStringList path;
    for (const GroupNode *node = tree.FindGroupNode(groupId); node; node = node->parent())
        path.prepend(node->name());
    return path;
}

QList<ContactRecord> Read(Connection &connection, const GroupTree &tree, const QList<qint64> &ids)
{
    QList<qint64> unique;
    {
        QSet<qint64> seen;
        for (qint64 id : ids)
            if (!seen.contains(id)) {
                seen.insert(id);
                unique.append(id);
            }
    }
    QHash<qint64, qsizetype> place;
    QList<ContactRecord> found(unique.size());
    QList<bool> present(unique.size(), false);
    for (qsizetype i = 0; i < unique.size(); ++i)
        place.insert(unique[i], i);
    QHash<qint32, QStringList> paths;

    for (qsizetype from = 0; from < unique.size(); from += kSlice) {
        const QString list = idList(unique, from, std::min(kSlice, unique.size() - from));
        Query contacts(&connection);
        contacts.setSql(QStringLiteral("select * from subscribers where subscriber_id in (") + list + u')');
        contacts.open();
        const Columns c(contacts);
        for (int r = 0; r < contacts.recordCount(); ++r) {
            const qint64 id = c(r, "subscriber_id").toLongLong();
            ContactRecord &rec = found[place.value(id)];
            present[place.value(id)] = true;
            rec.id = id;
            rec.name = c(r, "name");
            rec.note = c(r, "note");
            rec.date = c(r, "datefield");
            rec.expand = c(r, "expand_value");
            rec.groupId = qint32(c(r, "group_id").toLongLong());
            auto it = paths.find(rec.groupId);
            if (it == paths.end())
                it = paths.insert(rec.groupId, GroupPath(tree, rec.groupId));
            rec.groupPath = *it;
        }

        Query rows(&connection);
        rows.setSql(QStringLiteral("select * from data where subscriber_id in (") + list
                    + QStringLiteral(") order by subscriber_id, datarec_id"));
        rows.open();
        const Columns d(rows);
        for (int r = 0; r < rows.recordCount(); ++r) {
            ContactRow row;
            for (int k = 0; k < kItemKinds; ++k) {
                row.items[size_t(k)].text = d(r, kItemColumns[size_t(k)].text);
                row.items[size_t(k)].note = d(r, kItemColumns[size_t(k)].note);
                row.items[size_t(k)].active = d(r, kItemColumns[size_t(k)].active);
            }
            row.icq = d(r, "icq");
            row.isMain = d(r, "isMain");
            found[place.value(d(r, "subscriber_id").toLongLong())].rows.append(row);
        }
    }
    QList<ContactRecord> out;
    out.reserve(found.size());
    for (qsizetype i = 0; i < found.size(); ++i)
        if (present[i])
            out.append(std::move(found[i]));
    return out;
}

QList<qint64> IdsInGroups(Connection &connection, const QList<qint32> &groupIds)
{
    if (groupIds.isEmpty())
        return {};
    QStringList groups;
    for (qint32 id : groupIds)
        groups.append(QString::number(id));
    // A contact without a data row shows nowhere in the program, so it is not exported.
    Query q(&connection);
    q.setSql(QStringLiteral("select subscriber_id from subscribers s where group_id in (") + groups.join(u',')
             + QStringLiteral(") and exists (select 1 from data d where d.subscriber_id = s.subscriber_id)"
                              " order by name, subscriber_id"));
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
    q.setSql(QStringLiteral("select count(*) from groups where group_id = :pGroup_id"));
    q.setParameter(QStringLiteral("pGroup_id"), qint64(groupId));
    q.open();
    return q.field(0).asInteger() > 0;
}

} // namespace BookContacts

ContactWriter::ContactWriter(Connection &connection)
    : m_connection(connection), m_contact(std::make_unique<Query>(&connection)), m_row(std::make_unique<Query>(&connection))
{
    m_contact->setSql(QStringLiteral("insert into subscribers (subscriber_id, name, [note], group_id, expand_value, datefield) "
                                     "values (:id, :name, :note, :group, :expand, :date)"));
    m_row->setSql(QStringLiteral("insert into data (subscriber_id, phone, pNote, pActive, address, aNote, aActive, "
                                 "e_mail, eNote, eActive, url, uNote, uActive, icq, isMain) values (:id, "
                                 ":t0, :n0, :a0, :t1, :n1, :a1, :t2, :n2, :a2, :t3, :n3, :a3, :icq, :main)"));
}

ContactWriter::~ContactWriter() = default;

qint64 ContactWriter::nextId()
{
    Query q(&m_connection);
    q.setSql(QStringLiteral("select max(subscriber_id) from subscribers"));
    q.open();
    const QVariant largest = q.field(0).value();
    return largest.isValid() ? largest.toLongLong() + 1 : 0;
}

qint64 ContactWriter::insert(qint64 id, const ContactRecord &contact)
{
    Query &c = *m_contact;
    c.setParameter(QStringLiteral("id"), id);
    c.setParameter(QStringLiteral("name"), contact.name);
    c.setParameter(QStringLiteral("note"), contact.note);
    c.setParameter(QStringLiteral("group"), qint64(contact.groupId));
    c.setParameter(QStringLiteral("expand"), contact.expand);
    c.setParameter(QStringLiteral("date"), contact.date);
    c.execute();

    static const QString text[] = {QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")};
    static const QString note[] = {QStringLiteral("n0"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")};
    static const QString active[] = {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")};
    Query &d = *m_row;
    for (const ContactRow &row : contact.rows) {
        d.setParameter(QStringLiteral("id"), id);
        for (int k = 0; k < kItemKinds; ++k) {
            d.setParameter(text[k], row.items[size_t(k)].text);
            d.setParameter(note[k], row.items[size_t(k)].note);
            d.setParameter(active[k], row.items[size_t(k)].active);
        }
        d.setParameter(QStringLiteral("icq"), row.icq);
        d.setParameter(QStringLiteral("main"), row.isMain);
        d.execute();
    }
    return id;
}
