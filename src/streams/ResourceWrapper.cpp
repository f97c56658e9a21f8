/*
 * Writes and checks the resource header in front of an object stream. begin appends the header
 * with a zero length and returns where that length sits; end, called once the stream has been
 * appended, fills it in; wrap does both around a finished stream. read only checks the header and
 * reports where the stream starts.
 */
#include "streams/ResourceWrapper.h"

#include "streams/StreamError.h"

#include <QtEndian>

namespace ResourceWrapper {

namespace {

constexpr int kMaxNameLength = 63;
constexpr qsizetype kHeaderProbe = 79;

[[noreturn]] void fail(StreamError::Kind kind, const QString &source, const QString &reason)
{
    QString message = source.isEmpty() ? QString() : source + QStringLiteral(": ");
    message += (kind == StreamError::InvalidFormat ? QStringLiteral("invalid stream format: ")
                                                   : QStringLiteral("stream read error: "))
               + reason;
    throw StreamError(kind, message);
}

} // namespace

qsizetype begin(QByteArray &out, const QString &resourceName)
{
    const QByteArray name = resourceName.toUpper().left(kMaxNameLength).toLatin1();
    out.append(char(0xFF));
    out.append(char(0x0A));
    out.append(char(0x00));
    out.append(name);
    out.append('\0');
    out.append(char(0x30)); // memory flags 1030 hex
    out.append(char(0x10));
    // The header is the name plus 10 bytes (3 in front, the name's 00, 2 flag bytes, 4 length
    // bytes), which read relies on for streamOffset; the name "TIMAGELIST" gives a 20-byte header.
    const qsizetype lengthField = out.size();
    out.append(4, '\0');
    return lengthField;
}

void end(QByteArray &out, qsizetype lengthField)
{
    // Counts everything after the 4-byte field: with the field at offset 16 and 120 bytes in all,
    // the length is 100.
    const quint32 length = quint32(out.size() - (lengthField + 4));
    qToLittleEndian(length, out.data() + lengthField);
}

QByteArray wrap(const QString &resourceName, QByteArrayView stream)
{
    QByteArray out;
    const qsizetype field = begin(out, resourceName);
    out.append(stream.data(), stream.size());
    end(out, field);
    return out;
}

Header read(QByteArrayView data, const QString &source)
{
    const QByteArrayView probe = data.first(qMin(data.size(), kHeaderProbe));
    if (probe.isEmpty() || quint8(probe[0]) != 0xFF)
        fail(StreamError::InvalidFormat, source, QStringLiteral("no resource header"));
    if (probe.size() < 3)
        fail(StreamError::ReadError, source, QStringLiteral("the resource header is incomplete"));
    if (quint8(probe[0]) != 0xFF || quint8(probe[1]) != 0x0A || quint8(probe[2]) != 0x00)
        fail(StreamError::InvalidFormat, source, QStringLiteral("no resource header"));
    const qsizetype nul = probe.indexOf('\0', 3);
    // Without a 00 in the probe, short data means it ended inside the name, while a full probe
    // means the name is too long.
    if (nul < 0)
        fail(probe.size() < kHeaderProbe ? StreamError::ReadError : StreamError::InvalidFormat, source,
             QStringLiteral("the resource name does not end"));
    Header header;
    header.name = QByteArray(probe.data() + 3, nul - 3);
    header.streamOffset = header.name.size() + 10;
    if (data.size() < header.streamOffset)
        fail(StreamError::ReadError, source, QStringLiteral("the resource header is incomplete"));
    return header;
}

} // namespace ResourceWrapper
