#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The ZIP archive inside a book file: one member, built and read wholly in memory.
namespace BookArchive {

// An archive with the one member, deflated at the fastest level. Throws QvError.
QByteArray Create(const QString &memberName, const QByteArray &content);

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
