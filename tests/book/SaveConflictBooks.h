#pragma once

// Books for the tests of two writers of one book at once: the window's save here, the
// command-line tool's imports in the tool's tests.
#include "BookFakes.h"
#include "BookMaker.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace SaveConflictBooks {

inline const QList<BookMaker::Group> kGroups = {{1, 0, QStringLiteral("Friends")}, {2, 0, QStringLiteral("Work")}};
inline const QString kLineBreak = QStringLiteral("\n");

// A book of that name in the world's folder, its contacts in the first group.
inline QString makeBook(BookWorld &w, const QString &name, const QStringList &names)
{
    QList<BookMaker::Contact> contacts;
    for (int i = 0; i < names.size(); ++i)
        contacts.append({i, names[i], 1, {QStringLiteral("555")}});
    const QString path = w.dir.file(name);
    BookMaker::writeBook(path, w.dir.file(QStringLiteral("scratch.mdb")), kGroups, contacts);
    return path;
}

// An edit of the open book, not saved yet.
inline void addContact(BookWorld &w, const QString &name)
{
    Query &q = w.storage.contacts();
    q.append();
    q.fieldByName(QStringLiteral("name")).setValue(name);
    q.post();
}

} // namespace SaveConflictBooks
