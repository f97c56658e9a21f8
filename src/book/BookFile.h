#pragma once

#include "platform/ReplaceFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class GroupTree;
class QIODevice;

// The book file's layouts. Version 5: the version (4 bytes, little-endian), a 36-byte
// signature field, then a ZIP archive whose one member "data" holds the group-tree block
// followed by the database bytes. Versions 4 and below (read only): the version, a
// 22-byte field, the tree block's length (8 bytes), the wrapped tree block, the database.
//
// A file is a book of version 5 or above only with the signature; books of version 4 and
// below have none. Anything else is not a phone book.
// What kind of database a book carries behind its group tree: ours, or the Jet database of
// books written by the programs of the original format, which is converted when opened.
enum class DatabaseKind { SQLite, Jet };

namespace BookFile {

inline constexpr qint32 kCurrentVersion = 5;
inline constexpr int kHeaderSize = 40;
inline constexpr const char *kSignature = "!Quorvel Software Phonebook Book";
inline const QString kMember = QStringLiteral("data");
// Bounds on what a book may make us write or hold: the member's size (the database and
// the tree) and an old book's tree block.
inline constexpr qint64 kMaxMemberSize = qint64(1) << 30;
inline constexpr qint64 kMaxOldTreeSize = qint64(64) << 20;

// The kind of database whose file begins with these bytes (at least the first 20 when the
// file has them). Throws BookError, saying what it found: UnsupportedDatabase for another
// engine's database, Damaged for anything else; source names the book in the message.
DatabaseKind DatabaseKindOf(QByteArrayView head, const QString &source);
inline constexpr int kDatabaseProbeSize = 20;

// Reads the book file at path into the group tree (emptied first) and a new working
// database file at databasePath (which must not exist yet; its folder is private), and
// returns the format version. Only a regular file is read (a FIFO, a device or a folder
// is refused without waiting), and the database is written in pieces as it is inflated,
// never held whole in memory. Throws BookError: NotABook, Damaged, NewerVersion (before
// anything is written), Unreadable, TempFolder or TempFolderFull; the reason names the
// file and what is wrong; UnsupportedDatabase for another engine's database. stamp, when
// given, receives the stamp of the file that was read; kind the kind of the database
// written to databasePath (a Jet database is written as it stands, for the converter).
qint32 Load(const QString &path, GroupTree &tree, const QString &databasePath, FileStamp *stamp = nullptr,
            DatabaseKind *kind = nullptr);

// The same from bytes in memory; source names them in messages.
qint32 Unpack(const QByteArray &bytes, GroupTree &tree, const QString &databasePath, const QString &source,
              DatabaseKind *kind = nullptr);

// The archive of a version-5 book in memory: the tree block (SaveGroupTree, which also
// stores the selected group's position) followed by the database file's bytes.
QByteArray PackArchive(GroupTree &tree, const QString &databasePath);

// The device a book's bytes are written through; tests put a failing device in front of
// the file. Null: write to the file itself.
using DeviceWrapper = std::function<std::unique_ptr<QIODevice>(QIODevice &file)>;

// What a save may replace: the file as its writer last saw it (read or wrote it). Another
// program may have saved the book since; a writer that replaced that save would lose it.
// std::nullopt: whatever is there. An invalid stamp: no file at all (a new book). A valid
// one: that very file, or none (a book deleted meanwhile loses nothing when written anew).
using Expected = std::optional<FileStamp>;
inline const Expected kWhateverIsThere = std::nullopt;
inline const Expected kNoFile = FileStamp{};

// Whether a file with the stamp now (invalid: none) is what expected allows to replace.
bool StillAsExpected(const Expected &expected, const FileStamp &now);

// Held by every writer of books from its last look at a book to the rename over it, so
// that two of them (the window and the command-line tool, two runs of the tool) never
// both find the book unchanged and then each replace it. It locks the folder the book is
// in (flock: advisory, known to this program's writers only). A writer that holds it
// longer than wait makes the constructor throw QvError; a folder that cannot be locked at
// all (a file system without locks) is written without.
class WriterLock
{
public:
    explicit WriterLock(const QString &folder, std::chrono::milliseconds wait = std::chrono::seconds(10));
    ~WriterLock();
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

private:
    int m_fd = -1;
};

// Writes header and archive to a new file beside path (the file a link at path points
// to), flushes it to disk and renames it over path, keeping the old file's permissions,
// owner and group; on any failure path is left as it was. The rename happens under the
// WriterLock of the folder. Throws QvNotWritable, QvDiskFull or QvError with the first
// failure's message. Returns the written file's stamp.
FileStamp Write(const QString &path, const QByteArray &archive, const DeviceWrapper &wrap = {});

// Saves a version-5 book as Write does, with the archive PackArchive would make, written
// as it is made: the database file is read and deflated in one pass, never held whole.
// Just before the rename, under the lock, the file at path must be what expected allows;
// otherwise the save throws BookChangedError and path is left as it is.
FileStamp Save(const QString &path, GroupTree &tree, const QString &databasePath, const Expected &expected,
               const DeviceWrapper &wrap = {});

} // namespace BookFile
