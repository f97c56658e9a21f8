#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The resource header that files put in front of an object stream:
// FF, the resource type 000A, the upper-case name with a 00 byte, the memory flags
// 1030 and the length of the stream that follows.
namespace ResourceWrapper {

// Appends the header with the length 0 and returns the offset of the length field.
// The name is turned to upper case and cut to 63 characters.
qsizetype begin(QByteArray &out, const QString &resourceName);
// Fills in the length of everything appended after the header.
void end(QByteArray &out, qsizetype lengthField);

// The whole wrapped form of an object stream.
QByteArray wrap(const QString &resourceName, QByteArrayView stream);

struct Header
{
    QByteArray name;
    qsizetype streamOffset = 0; // where the object stream begins
};

// Checks the header at the start of data (StreamError::InvalidFormat when there is no
// first byte FF or the type is not 000A, or the name does not end within the first 79
// bytes; ReadError when the data ends inside the header). The memory flags and the
// length field are not used: the stream runs to its own end.
Header read(QByteArrayView data, const QString &source = {});

// True when data starts like a wrapped stream rather than a bare one.
inline bool looksWrapped(QByteArrayView data)
{
    return !data.isEmpty() && quint8(data[0]) == 0xFF;
}

} // namespace ResourceWrapper
