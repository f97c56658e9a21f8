#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

struct zip_error;

// The ZIP archive inside a book file: one member, deflated at the fastest level.
namespace BookArchive {

// libzip's text for an error.
QString ErrorText(zip_error *error);
QString ErrorText(int code);

// Where a written archive goes. append adds bytes at the end; rewrite replaces bytes
// already written (the member's local header, once its checksum and sizes are known),
// at an offset counted from the archive's first byte. Both throw QvError or a kind of it;
// Write passes the first such failure on unchanged.
struct Output
{
    std::function<void(const char *data, qint64 size)> append;
    std::function<void(qint64 offset, const char *data, qint64 size)> rewrite;
};

// Writes an archive with the one member, whose content is head followed by the bytes of
// the file at filePath (none when it is empty). The file is read in large pieces and
// deflated as it is read, with its checksum taken on the way: one pass, never a copy of
// the whole content in memory. Throws QvError.
void Write(const Output &out, const QString &memberName, const QByteArray &head, const QString &filePath = {});

// The same archive in memory. Throws QvError.
QByteArray Create(const QString &memberName, const QByteArray &head, const QString &filePath = {});

// Where the archive inside the bytes starts, worked out from its end record: the archive
// may have other bytes in front of it (a book's header), which libzip does not expect.
// Throws QvError when there is no usable end record.
qsizetype ArchiveStart(const QByteArray &bytes);
// The same from the last bytes of a file only (at least the end record with its
// comment: 22 + 65,535 bytes, or the whole file), which begin at tailOffset in the file;
// the result counts from the file's start.
qint64 ArchiveStart(QByteArrayView tail, qint64 tailOffset);

// The member's content. The bytes may carry other bytes in front of the archive. A
// missing member, a damaged archive and a failed checksum throw QvError with a message
// naming the member and the reason.
QByteArray Extract(const QByteArray &bytes, const QString &memberName);

} // namespace BookArchive
