#pragma once

#include "book/BookFile.h"
#include "book/Connection.h"
#include "book/Schema.h"
#include "streams/GroupTree.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

// Books built in code for the tests.
namespace BookMaker {

struct Group
{
    qint32 id;
    qint32 parent; // 0: a top-level group
    QString name;
    bool expanded = false;
};

struct Contact
{
    qint64 id;
    QString name;
    qint32 group;
    QStringList phones = {}; // one data row each, the first the main one; none: one empty row
    qint64 expand = 0;
};

inline void fillTree(GroupTree &tree, const QList<Group> &groups)
{
    tree.clear();
    QHash<qint32, GroupNode *> byId; // large trees: no search per group
    for (const Group &g : groups) {
        GroupNode *node = tree.addGroup(g.parent ? byId.value(g.parent) : nullptr, g.name, g.id);
        byId.insert(g.id, node);
        tree.setExpanded(node, g.expanded);
    }
}

inline void fillDatabase(Connection &db, const QList<Group> &groups, const QList<Contact> &contacts,
                         bool withGroupRows = true)
{
    // One transaction: a commit per row would sync the file each time.
    const bool own = !db.inTransaction();
    if (own)
        db.beginTransaction();
    if (withGroupRows)
        for (const Group &g : groups)
            db.execute(QStringLiteral("insert into groups (group_id, isExpanded) values (%1, %2)")
                           .arg(g.id)
                           .arg(g.expanded ? 1 : 0));
    for (const Contact &c : contacts) {
        db.execute(
            QStringLiteral(
                "insert into subscribers (subscriber_id, name, group_id, expand_value) values (%1, '%2', %3, %4)")
                .arg(c.id)
                .arg(c.name)
                .arg(c.group)
                .arg(c.expand));
        const QStringList phones = c.phones.isEmpty() ? QStringList{QString()} : c.phones;
        for (int i = 0; i < phones.size(); ++i)
            db.execute(QStringLiteral("insert into data (subscriber_id, phone, isMain) values (%1, %2, %3)")
                           .arg(c.id)
                           .arg(phones[i].isNull() ? QStringLiteral("NULL") : u'\'' + phones[i] + u'\'')
                           .arg(i == 0 ? 1 : 0));
    }
    if (own)
        db.commitTransaction();
}

// A version-5 book at path; workFile is a scratch database path.
inline void writeBook(const QString &path, const QString &workFile, const QList<Group> &groups,
                      const QList<Contact> &contacts, bool withGroupRows = true)
{
    QFile::remove(workFile);
    {
        Connection db;
        db.open(ConnectionString::forFile(workFile), Connection::OpenMode::Create);
        Schema::create(db);
        fillDatabase(db, groups, contacts, withGroupRows);
    }
    GroupTree tree;
    fillTree(tree, groups);
    BookFile::Write(path, BookFile::PackArchive(tree, workFile));
    QFile::remove(workFile);
}

// The layout of versions 4 and below around a tree block and database bytes.
inline QByteArray oldBook(qint32 version, const QByteArray &wrappedTree, const QByteArray &database)
{
    QByteArray out(4 + 22 + 8, '\0');
    qToLittleEndian<qint32>(version, out.data());
    qToLittleEndian<qint64>(wrappedTree.size(), out.data() + 26);
    return out + wrappedTree + database;
}

} // namespace BookMaker
