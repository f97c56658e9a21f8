/*
 * Turns a ContactsDrag into bytes and back, and wraps those bytes in a QMimeData under the kFormat
 * type. encode writes a fixed header and then one 8-byte id after another. decode rejects any
 * payload whose header or length disagrees before it reads a single id. toMimeData and
 * fromMimeData pair encode and decode with the check for the MIME format.
 */
#include "app/grid/ContactsMime.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace ContactsMime {

namespace {

constexpr quint8 kVersion = 1;
// Version byte, everything byte and a 32-bit count make 6 bytes; two ids give 6 + 16 = 22 bytes in
// all.
constexpr qsizetype kHeaderSize = 1 + 1 + 4;

QString format()
{
    return QString::fromLatin1(kFormat);
}

} // namespace

QByteArray encode(const ContactsDrag &drag)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // encode and decode both fix big-endian order, so the bytes follow the layout the header
    // describes.
    out.setByteOrder(QDataStream::BigEndian);
    out << kVersion << quint8(drag.everything ? 1 : 0) << quint32(drag.ids.size());
    for (qint64 id : drag.ids)
        out << id;
    return bytes;
}

std::optional<ContactsDrag> decode(const QByteArray &bytes)
{
    // A payload shorter than the header cannot hold a version, a flag and a count.
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::BigEndian);
    quint8 version = 0, everything = 0;
    quint32 count = 0;
    in >> version >> everything >> count;
    // The length is checked before anything is read, so a wrong count cannot ask for memory.
    if (version != kVersion || everything > 1 || qint64(count) * 8 != bytes.size() - kHeaderSize)
        return std::nullopt;
    ContactsDrag drag;
    drag.everything = everything == 1;
    // The count already matches the length here, so the reservation is bounded by the payload's
    // own size.
    drag.ids.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        qint64 id = 0;
        in >> id;
        drag.ids.append(id);
    }
    // A failed read leaves the stream in a bad status, and then nothing is returned.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return drag;
}

QMimeData *toMimeData(const ContactsDrag &drag)
{
    auto *mime = new QMimeData;
    mime->setData(format(), encode(drag));
    return mime;
}

bool hasContacts(const QMimeData *mime)
{
    // A null MIME object counts as holding no contacts.
    return mime && mime->hasFormat(format());
}

std::optional<ContactsDrag> fromMimeData(const QMimeData *mime)
{
    if (!hasContacts(mime))
        return std::nullopt;
    return decode(mime->data(format()));
}

} // namespace ContactsMime
