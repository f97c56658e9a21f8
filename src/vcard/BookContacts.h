#pragma once

#include "vcard/ContactRecord.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <array>

class Connection;
class GroupTree;
struct sqlite3_stmt;

// Contacts read from and written to the book's database whole, by id: what an export
// needs of the book and what an import adds to it.
namespace BookContacts {

// The contacts with these ids, in the order given (an id twice counts once, an id no
// contact has is passed over), each with its data rows in the order the book keeps them
// and the path of its group.
QList<ContactRecord> Read(Connection &connection, const GroupTree &tree, const QList<qint64> &ids);

// The ids of the contacts filed in these groups, by name and then id.
QList<qint64> IdsInGroups(Connection &connection, const QList<qint32> &groupIds);

// The names from the top-level group down to the group; empty when the tree lacks it.
QStringList GroupPath(const GroupTree &tree, qint32 groupId);

// True when table groups has the group's row.
bool HasGroupRow(Connection &connection, qint32 groupId);

} // namespace BookContacts

// Adds contacts with their data rows, on statements prepared once and bound by position
// (an import stores tens of thousands of rows). The caller holds the transaction around
// it. Throws QvError with the engine's message.
class ContactWriter
{
public:
    explicit ContactWriter(Connection &connection);
    ~ContactWriter();
    ContactWriter(const ContactWriter &) = delete;
    ContactWriter &operator=(const ContactWriter &) = delete;

    // The id the next contact gets: the largest stored id plus 1, 0 in an empty book.
    qint64 nextId();
    // Stores the contact under the id, in its groupId; returns the id.
    qint64 insert(qint64 id, const ContactRecord &contact);

    // A stored date's text: "yyyy-MM-dd HH:mm:ss", ".zzz" added when it has milliseconds.
    static QString dateText(const QDateTime &dt);

private:
    void bind(sqlite3_stmt *stmt, int index, const QVariant &v);
    int bindText(sqlite3_stmt *stmt, int index, QStringView text);

    Connection &m_connection;
    sqlite3_stmt *m_contact = nullptr;
    sqlite3_stmt *m_row = nullptr;
    // The texts bound to the statements, by parameter number. A buffer is rewritten only
    // when its parameter is bound again, after the statement that used it has stepped.
    std::array<QByteArray, 16> m_text;
};
