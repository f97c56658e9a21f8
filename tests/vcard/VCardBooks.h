/*
 * Builds book files for the vCard tests and reads their contacts back. makeBook creates a
 * database, fills in the groups, inserts the contacts with ids 0, 1, 2 in list order, packs the
 * database with the group tree into a .book file and deletes the database. allContacts loads every
 * subscriber id in ascending order and reads the full records. trickyGroups and
 * trickyContactsInGroups provide a nested group with a slash, comma and quotes in its name, and
 * the tricky contacts filed into those groups.
 */
#pragma once

#include "VCardFixtures.h"
#include "book/BookFakes.h"
#include "book/BookMaker.h"
#include "vcard/BookContacts.h"

#include <QFile>

// Books for the vCard tests: groups as BookMaker makes them, contacts stored whole.
namespace VCardBooks {

inline QString makeBook(const TestDir &dir, const QString &name, const QList<BookMaker::Group> &groups,
                        const QList<ContactRecord> &contacts)
{
    const QString db = dir.file(name + QStringLiteral(".mdb"));
    // Removes any database left at that path before it is created.
    QFile::remove(db);
    {
        // The connection lives only in this block, so its life ends before the database file is
        // packed and removed.
        Connection c;
        c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
        Schema::create(c);
        BookMaker::fillDatabase(c, groups, {});
        ContactWriter writer(c);
        qint64 id = 0;
        // Ids follow list order from 0, which the tests rely on when they name contacts by id.
        for (const ContactRecord &contact : contacts)
            writer.insert(id++, contact);
    }
    GroupTree tree;
    BookMaker::fillTree(tree, groups);
    const QString path = dir.file(name + QStringLiteral(".book"));
    BookFile::Write(path, BookFile::PackArchive(tree, db));
    QFile::remove(db);
    return path;
}

inline QList<qint64> allIds(Connection &c)
{
    Query q(&c);
    q.setSql(QStringLiteral("select subscriber_id from subscribers order by subscriber_id"));
    q.open();
    QList<qint64> ids;
    for (int r = 0; r < q.recordCount(); ++r)
        ids.append(q.value(r, 0).toLongLong());
    return ids;
}

inline QList<ContactRecord> allContacts(BookWorld &w)
{
    return BookContacts::Read(w.storage.connection(), w.tree, allIds(w.storage.connection()));
}

inline qint64 count(Connection &c, const QString &sql)
{
    Query q(&c);
    q.setSql(sql);
    q.open();
    // Reads the first field of the first record, as a count query returns it.
    return q.field(0).asInteger();
}

// The tricky contacts filed in Friends/"School/Old, "best"", Work and Friends.
inline QList<BookMaker::Group> trickyGroups()
{
    return {{1, 0, QStringLiteral("Friends")},
            {2, 1, QStringLiteral("School/Old, \"best\"")},
            {3, 0, QStringLiteral("Work")}};
}

inline QList<ContactRecord> trickyContactsInGroups()
{
    QList<ContactRecord> list = VCardFixtures::trickyContacts();
    // Ids map to trickyGroups: 2 is the nested group under Friends, 3 is Work, 1 is Friends.
    // Contacts 0 and 1 already carry matching paths.
    list[0].groupId = 2;
    list[1].groupId = 3;
    list[2].groupId = 1;
    list[2].groupPath = {QStringLiteral("Friends")};
    return list;
}

} // namespace VCardBooks
