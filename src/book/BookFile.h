#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class GroupTree;
class QIODevice;

// The book file's layouts. Version 5: the version (4 bytes, little-endian), a 36-byte
// signature field, then a ZIP archive whose one member "data" holds the group-tree block
// followed by the database bytes. Versions 4 and below (read only): the version, a
// 22-byte field, the tree block's length (8 bytes), the wrapped tree block, the database.
namespace BookFile {

inline constexpr qint32 kCurrentVersion = 5;
inline constexpr int kHeaderSize = 40;
inline constexpr const char *kSignature = "!Quorvel Software Phonebook Book";
inline const QString kMember = QStringLiteral("data");

// The format version at the start of the bytes. Throws QvError when there are fewer
// than 4 bytes.
qint32 ReadVersion(QByteArrayView bytes, const QString &source);

// Reads the tree into the group tree (emptied first) and writes the database bytes to
// databasePath, replacing that file. Throws QvError (StreamError for the tree) with a
// message naming the source and what is wrong.
void Unpack(const QByteArray &bytes, GroupTree &tree, const QString &databasePath, const QString &source);

// The archive of a version-5 book: the tree block (SaveGroupTree, which also stores the
// selected group's position) followed by the database file's bytes.
QByteArray PackArchive(GroupTree &tree, const QString &databasePath);

// The device a book's bytes are written through; tests put a failing device in front of
// the file. Null: write to the file itself.
using DeviceWrapper = std::function<std::unique_ptr<QIODevice>(QIODevice &file)>;

// Writes header and archive to a new file beside path, flushes it to disk and renames it
// over path; on any failure path is left as it was. Throws QvError with the first
// failure's message.
void Write(const QString &path, const QByteArray &archive, const DeviceWrapper &wrap = {});

} // namespace BookFile
