#pragma once

#include "streams/StreamError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The self-describing byte format of the group tree block, the font files and the
// picture lists: the signature "TPF0", then one object (class name, object name, named
// property records, child objects). All integers are little-endian.

// The kind byte in front of every value.
enum class ValueKind : uint8_t {
    EndOfList = 0x00,
    List = 0x01,
    Int8 = 0x02,
    Int16 = 0x03,
    Int32 = 0x04,
    Extended = 0x05,
    String = 0x06,
    Ident = 0x07,
    False = 0x08,
    True = 0x09,
    Binary = 0x0A,
    Set = 0x0B,
    LString = 0x0C,
    Nil = 0x0D,
    Collection = 0x0E,
    Single = 0x0F,
    Currency = 0x10,
    Date = 0x11,
    WString = 0x12,
    Int64 = 0x13,
    Utf8String = 0x14,
    Double = 0x15,
};

namespace ObjectStream {

inline constexpr char kSignature[] = "TPF0";

// Short strings and 8-bit string values are in the system code page, which is UTF-8
// here. Data written on a Windows machine carries an ANSI code page instead; bytes that
// are no valid UTF-8 are therefore taken as Latin-1 rather than turned into
// replacement characters.
QString decode8Bit(QByteArrayView bytes);
QByteArray encode8Bit(const QString &text);

} // namespace ObjectStream

// Appends an object stream to a byte array. The writer never writes the optional object
// prefix. Names longer than a short string can hold are a programming error (QvError).
class ObjectWriter
{
public:
    explicit ObjectWriter(QByteArray &out) : m_out(out) {}

    void writeSignature();
    void beginObject(QByteArrayView className, QByteArrayView objectName);
    // The name of the next property record; a value must follow.
    void writeName(QByteArrayView propertyName);
    void endProperties() { m_out.append('\0'); }
    void endChildren() { m_out.append('\0'); }

    // Values. Integers take the narrowest of kinds 02, 03, 04; strings up to 255 bytes
    // kind 06, longer ones kind 0C.
    void writeInteger(qint32 value);
    void writeString(const QString &value);
    void writeIdent(QByteArrayView ident);
    void writeBool(bool value);
    void writeBinary(QByteArrayView bytes);
    // Element names in their declaration order; an empty set is 0B 00.
    void writeSet(const QList<QByteArray> &elements);
    void writeNil();
    // A reference to another component by name; when it belongs to another owner than
    // the object being written, ownerName is that owner's name ("owner.object").
    void writeReference(QByteArrayView objectName, QByteArrayView ownerName = {});
    void beginList();
    void endList() { m_out.append('\0'); }

    void writeIntegerProperty(QByteArrayView name, qint32 value);
    void writeStringProperty(QByteArrayView name, const QString &value);
    void writeIdentProperty(QByteArrayView name, QByteArrayView ident);
    void writeBoolProperty(QByteArrayView name, bool value);
    void writeBinaryProperty(QByteArrayView name, QByteArrayView bytes);
    void writeSetProperty(QByteArrayView name, const QList<QByteArray> &elements);

private:
    void writeKind(ValueKind kind) { m_out.append(char(kind)); }
    void writeShortString(QByteArrayView bytes);
    void writeUInt32(quint32 value);

    QByteArray &m_out;
};

// The object header: the optional prefix (flags and child position), class and name.
struct ObjectHeader
{
    int flags = 0;
    std::optional<qint64> childPosition;
    QByteArray className;
    QByteArray objectName;
};

// Reads an object stream from memory. Every read is checked against the end of the
// data: data that ends inside a record throws StreamError::ReadError, data that is not
// what the format allows throws StreamError::InvalidFormat. Nested lists, collections
// and child objects are skipped without recursion, so no input can exhaust the stack.
class ObjectReader
{
public:
    // source names the file or member in messages ("gridfont.settings").
    explicit ObjectReader(QByteArrayView data, QString source = {});

    qsizetype position() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    const QString &source() const { return m_source; }

    void readSignature();
    ObjectHeader readObjectHeader();
    // The next property's name; false (with the end marker consumed) at the end of the
    // property list.
    bool readPropertyName(QByteArray &name);

    ValueKind peekKind() const;

    // Typed values; a value of another kind is an invalid-format error naming what.
    qint64 readInteger();        // kinds 02, 03, 04, 13
    qint32 readInteger32();      // the same, refusing values outside 32 bits
    QString readString();        // kinds 06, 0C, 12, 14
    QByteArray readIdent();      // kind 07
    bool readBool();             // kinds 08, 09
    QByteArray readBinary();     // kind 0A
    QList<QByteArray> readSet(); // kind 0B
    void beginList();            // kind 01
    // True (and the end consumed) when the list's 00 kind byte is next.
    bool atEndOfList();

    // Skips one value of any kind, lists and collections included.
    void skipValue();
    // Skips the rest of the property list, its end marker included.
    void skipProperties();
    // Reads and skips the child objects up to and including the end-of-children byte.
    void skipChildren();

    [[noreturn]] void fail(StreamError::Kind kind, const QString &reason) const;

private:
    void need(qsizetype count) const;
    quint8 readByte();
    quint32 readUInt32();
    QByteArray readBytes(qsizetype count);
    QByteArray readShortString();
    ValueKind readKind();
    // Skips the payload of a kind that holds no nested values; false for list kinds.
    bool skipFlatPayload(ValueKind kind);
    [[noreturn]] void failKind(ValueKind kind, const char *expected) const;

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    QString m_source;
};
