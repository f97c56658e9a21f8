#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

class QMimeData;

// What a drag of contacts from the grid carries to the group tree: the contacts' ids, each
// once, and whether the whole grid was selected (a drop of everything moves the selected
// group's own contacts, not the listed ids).
struct ContactsDrag
{
    QList<qint64> ids;
    bool everything = false;

    bool operator==(const ContactsDrag &) const = default;
};

// The drag's MIME payload. Bytes, big-endian: format version (1 byte, 1), everything
// (1 byte, 0 or 1), the number of ids (4 bytes), then each id (8 bytes, signed).
namespace ContactsMime {

inline constexpr char kFormat[] = "application/x-qvphonebook-contacts";

QByteArray encode(const ContactsDrag &drag);
// Nothing for bytes of another version, a count that does not match the length, or
// anything left over.
std::optional<ContactsDrag> decode(const QByteArray &bytes);

// A new MIME object holding the payload (the drag takes ownership).
QMimeData *toMimeData(const ContactsDrag &drag);
bool hasContacts(const QMimeData *mime);
std::optional<ContactsDrag> fromMimeData(const QMimeData *mime);

} // namespace ContactsMime
