#pragma once

#include "book/SchemaNames.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <array>

// A contact as the book stores it, taken out of the database for an export or put
// together for an import. Values follow the dataset's rule: Null is an invalid QVariant
// and differs from the empty text.

// The four kinds of value a data row holds, each with a note and an active flag.
enum class ItemKind { Phone = 0, Address, EMail, Url };
inline constexpr int kItemKinds = 4;

struct ContactItem
{
    QVariant text;   // QString
    QVariant note;   // QString
    QVariant active; // bool
};

struct ContactRow
{
    std::array<ContactItem, kItemKinds> items;
    QVariant icq;    // QString
    QVariant isMain; // bool

    ContactItem &item(ItemKind kind) { return items[size_t(kind)]; }
    const ContactItem &item(ItemKind kind) const { return items[size_t(kind)]; }
};

struct ContactRecord
{
    qint64 id = -1;
    QVariant name;   // QString
    QVariant note;   // QString
    QVariant date;   // QDateTime
    QVariant expand; // qint64: 0 one row, -1 collapsed, n > 1 expanded
    qint32 groupId = 0;
    QStringList groupPath; // group names from the top level down; empty: not in the tree
    QList<ContactRow> rows;
};

// The columns of table data for each kind: text, note, active flag.
struct ItemColumns
{
    const char *text;
    const char *note;
    const char *active;
};
inline constexpr std::array<ItemColumns, kItemKinds> kItemColumns = {{
    {BookColumn::Phone.data(), BookColumn::PNote.data(), BookColumn::PActive.data()},
    {BookColumn::Address.data(), BookColumn::ANote.data(), BookColumn::AActive.data()},
    {BookColumn::EMail.data(), BookColumn::ENote.data(), BookColumn::EActive.data()},
    {BookColumn::Url.data(), BookColumn::UNote.data(), BookColumn::UActive.data()},
}};
