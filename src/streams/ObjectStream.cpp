/*
 * A binary object stream of properties. ObjectWriter appends to a byte array: a signature, an
 * object header of class and object name, then property records, each a short-string name followed
 * by a value. Every value starts with a kind byte. ObjectReader walks the same layout with one
 * position, m_pos. Each read first checks with need(), and any failure throws StreamError carrying
 * the source and offset. The skip methods let a caller pass over unknown values, nested lists,
 * collections and whole child objects. 8-bit text is written as UTF-8 and read back as UTF-8, or
 * as Latin-1 when that fails.
 */
#include "streams/ObjectStream.h"

#include <QStringDecoder>
#include <QtEndian>
#include <vector>

namespace ObjectStream {

QString decode8Bit(QByteArrayView bytes)
{
    // The decoder is stateless, so invalid UTF-8 sets the error flag instead of being held over.
    // The whole block is then taken as Latin-1. For example, a lone byte E9 becomes 'é'.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QByteArray encode8Bit(const QString &text)
{
    // The writer always emits UTF-8, so text it wrote takes the UTF-8 branch of decode8Bit when
    // read back.
    return text.toUtf8();
}

} // namespace ObjectStream

// ---------------------------------------------------------------------------------------
// Writer

void ObjectWriter::writeSignature()
{
    m_out.append(ObjectStream::kSignature, 4);
}

void ObjectWriter::writeShortString(QByteArrayView bytes)
{
    // The length must fit one byte, so longer input is refused rather than cut.
    if (bytes.size() > 255)
        throw QvError(
            QStringLiteral("Object stream: a name of %1 bytes does not fit a short string.").arg(bytes.size()));
    m_out.append(char(quint8(bytes.size())));
    m_out.append(bytes.data(), bytes.size());
}

void ObjectWriter::writeUInt32(quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    m_out.append(b, 4);
}

void ObjectWriter::beginObject(QByteArrayView className, QByteArrayView objectName)
{
    writeShortString(className);
    writeShortString(objectName);
}

void ObjectWriter::writeName(QByteArrayView propertyName)
{
    if (propertyName.isEmpty())
        throw QvError(QStringLiteral("Object stream: a property needs a name."));
    writeShortString(propertyName);
}

void ObjectWriter::writeInteger(qint32 value)
{
    // The smallest kind that holds the value is chosen: 100 takes Int8 and 1 byte, 200 takes Int16
    // and 2 bytes, 40000 takes Int32 and 4 bytes.
    if (value >= -128 && value <= 127) {
        writeKind(ValueKind::Int8);
        m_out.append(char(qint8(value)));
    } else if (value >= -32768 && value <= 32767) {
        writeKind(ValueKind::Int16);
        char b[2];
        qToLittleEndian(qint16(value), b);
        m_out.append(b, 2);
    } else {
        writeKind(ValueKind::Int32);
        writeUInt32(quint32(value));
    }
}

void ObjectWriter::writeString(const QString &value)
{
    const QByteArray bytes = ObjectStream::encode8Bit(value);
    // The limit applies to encoded bytes, not characters. For example, 200 two-byte UTF-8
    // characters make 400 bytes and go out as LString with a 32-bit length.
    if (bytes.size() <= 255) {
        writeKind(ValueKind::String);
        writeShortString(bytes);
    } else {
        writeKind(ValueKind::LString);
        writeUInt32(quint32(bytes.size()));
        m_out.append(bytes);
    }
}

void ObjectWriter::writeIdent(QByteArrayView ident)
{
    writeKind(ValueKind::Ident);
    writeShortString(ident);
}

void ObjectWriter::writeBool(bool value)
{
    writeKind(value ? ValueKind::True : ValueKind::False);
}

void ObjectWriter::writeBinary(QByteArrayView bytes)
{
    writeKind(ValueKind::Binary);
    writeUInt32(quint32(bytes.size()));
    m_out.append(bytes.data(), bytes.size());
}

// A zero byte ends the set, the same byte an empty element's length would be, so empty elements
// are refused.
void ObjectWriter::writeSet(const QList<QByteArray> &elements)
{
    writeKind(ValueKind::Set);
    for (const QByteArray &e : elements) {
        if (e.isEmpty())
            throw QvError(QStringLiteral("Object stream: a set element needs a name."));
        writeShortString(e);
    }
    m_out.append('\0');
}

void ObjectWriter::writeNil()
{
    writeKind(ValueKind::Nil);
}

// With an owner, the reference becomes a single identifier of the form owner, dot, object. Without
// one, the bare object name is written.
void ObjectWriter::writeReference(QByteArrayView objectName, QByteArrayView ownerName)
{
    if (ownerName.isEmpty()) {
        writeIdent(objectName);
        return;
    }
    QByteArray full;
    full.reserve(ownerName.size() + 1 + objectName.size());
    full.append(ownerName.data(), ownerName.size());
    full.append('.');
    full.append(objectName.data(), objectName.size());
    writeIdent(full);
}

// Only the kind byte is written; the caller writes the values that follow.
void ObjectWriter::beginList()
{
    writeKind(ValueKind::List);
}

// Every property record is the name, then the value with its kind byte. The typed writers below
// differ only in the value part.
void ObjectWriter::writeIntegerProperty(QByteArrayView name, qint32 value)
{
    writeName(name);
    writeInteger(value);
}

void ObjectWriter::writeStringProperty(QByteArrayView name, const QString &value)
{
    writeName(name);
    writeString(value);
}

void ObjectWriter::writeIdentProperty(QByteArrayView name, QByteArrayView ident)
{
    writeName(name);
    writeIdent(ident);
}

void ObjectWriter::writeBoolProperty(QByteArrayView name, bool value)
{
    writeName(name);
    writeBool(value);
}

void ObjectWriter::writeBinaryProperty(QByteArrayView name, QByteArrayView bytes)
{
    writeName(name);
    writeBinary(bytes);
}

void ObjectWriter::writeSetProperty(QByteArrayView name, const QList<QByteArray> &elements)
{
    writeName(name);
    writeSet(elements);
}

// ---------------------------------------------------------------------------------------
// Reader

ObjectReader::ObjectReader(QByteArrayView data, QString source) : m_data(data), m_source(std::move(source))
{}

// InvalidFormat marks a byte that breaks the layout; ReadError marks data that ends too early. The
// reported offset is m_pos at the moment of the call.
void ObjectReader::fail(StreamError::Kind kind, const QString &reason) const
{
    const QString what = kind == StreamError::InvalidFormat ? QStringLiteral("invalid stream format")
                                                            : QStringLiteral("stream read error");
    QString message;
    if (!m_source.isEmpty())
        message = m_source + QStringLiteral(": ");
    message += QStringLiteral("%1 at offset %2: %3").arg(what).arg(m_pos).arg(reason);
    throw StreamError(kind, message);
}

void ObjectReader::need(qsizetype count) const
{
    // The subtraction form cannot overflow, and a negative count counts as a failure.
    if (count < 0 || m_data.size() - m_pos < count)
        fail(StreamError::ReadError, QStringLiteral("the data ends inside a record"));
}

quint8 ObjectReader::readByte()
{
    need(1);
    return quint8(m_data[m_pos++]);
}

quint32 ObjectReader::readUInt32()
{
    need(4);
    const quint32 v = qFromLittleEndian<quint32>(m_data.data() + m_pos);
    m_pos += 4;
    return v;
}

QByteArray ObjectReader::readBytes(qsizetype count)
{
    need(count);
    QByteArray bytes(m_data.data() + m_pos, count);
    m_pos += count;
    return bytes;
}

QByteArray ObjectReader::readShortString()
{
    const int length = readByte();
    return readBytes(length);
}

// Kind bytes above Double are rejected. The step back makes the error report the offset of the bad
// byte.
ValueKind ObjectReader::readKind()
{
    const quint8 k = readByte();
    if (k > quint8(ValueKind::Double)) {
        --m_pos; // report the offset of the bad kind byte itself
        fail(StreamError::InvalidFormat, QStringLiteral("unknown value kind %1").arg(k, 2, 16, QLatin1Char('0')));
    }
    return ValueKind(k);
}

// Only checks the kind; the position does not move.
ValueKind ObjectReader::peekKind() const
{
    need(1);
    const quint8 k = quint8(m_data[m_pos]);
    if (k > quint8(ValueKind::Double))
        fail(StreamError::InvalidFormat, QStringLiteral("unknown value kind %1").arg(k, 2, 16, QLatin1Char('0')));
    return ValueKind(k);
}

void ObjectReader::failKind(ValueKind kind, const char *expected) const
{
    fail(StreamError::InvalidFormat, QStringLiteral("expected %1, found value kind %2")
                                         .arg(QLatin1String(expected))
                                         .arg(int(kind), 2, 16, QLatin1Char('0')));
}

void ObjectReader::readSignature()
{
    if (m_data.size() - m_pos < 4
        || QByteArrayView(m_data.data() + m_pos, 4) != QByteArrayView(ObjectStream::kSignature, 4))
        fail(StreamError::InvalidFormat, QStringLiteral("the signature \"TPF0\" is missing"));
    m_pos += 4;
}

// A first byte from F0 to FF is a prefix whose low four bits are flags; anything lower already
// starts the class name. With flag 02, for example from prefix F2, an integer child position
// follows.
ObjectHeader ObjectReader::readObjectHeader()
{
    ObjectHeader header;
    need(1);
    const quint8 first = quint8(m_data[m_pos]);
    if (first >= 0xF0) {
        ++m_pos;
        header.flags = first & 0x0F;
        if (header.flags & 0x02) {
            const qsizetype at = m_pos;
            // The kind is read only to check it. The position is then reset so readInteger reads
            // the kind byte itself.
            const ValueKind kind = readKind();
            if (kind != ValueKind::Int8 && kind != ValueKind::Int16 && kind != ValueKind::Int32) {
                m_pos = at;
                failKind(kind, "an integer child position");
            }
            m_pos = at;
            header.childPosition = readInteger();
        }
    }
    header.className = readShortString();
    header.objectName = readShortString();
    if (header.className.isEmpty())
        fail(StreamError::InvalidFormat, QStringLiteral("an object without a class name"));
    return header;
}

// A zero length byte, read as an empty name, ends a property list.
bool ObjectReader::readPropertyName(QByteArray &name)
{
    name = readShortString();
    return !name.isEmpty();
}

qint64 ObjectReader::readInteger()
{
    const ValueKind kind = readKind();
    switch (kind) {
    case ValueKind::Int8:
        // Values are sign-extended, so an Int8 byte FF reads as -1.
        return qint8(readByte());
    case ValueKind::Int16: {
        need(2);
        const qint16 v = qFromLittleEndian<qint16>(m_data.data() + m_pos);
        m_pos += 2;
        return v;
    }
    case ValueKind::Int32:
        return qint32(readUInt32());
    case ValueKind::Int64: {
        need(8);
        const qint64 v = qFromLittleEndian<qint64>(m_data.data() + m_pos);
        m_pos += 8;
        return v;
    }
    default:
        // Steps back so the error offset points at the kind byte.
        --m_pos;
        failKind(kind, "an integer");
    }
}

qint32 ObjectReader::readInteger32()
{
    const qsizetype at = m_pos;
    const qint64 v = readInteger();
    if (v < INT32_MIN || v > INT32_MAX) {
        // The position goes back to the value's kind byte, and an Int64 outside 32 bits is
        // reported there.
        m_pos = at;
        fail(StreamError::InvalidFormat, QStringLiteral("the integer %1 does not fit 32 bits").arg(v));
    }
    return qint32(v);
}

QString ObjectReader::readString()
{
    const ValueKind kind = readKind();
    switch (kind) {
    case ValueKind::String:
        return ObjectStream::decode8Bit(readShortString());
    case ValueKind::LString:
        return ObjectStream::decode8Bit(readBytes(readUInt32()));
    case ValueKind::Utf8String:
        return QString::fromUtf8(readBytes(readUInt32()));
    case ValueKind::WString: {
        const quint32 units = readUInt32();
        // The count is compared against half of the remaining bytes, so units * 2 is not formed
        // before it is known to fit. The need call then throws.
        if (units > quint32(m_data.size() - m_pos) / 2)
            need(qsizetype(units) * 2); // throws: the data cannot hold that many units
        QString text(qsizetype(units), Qt::Uninitialized);
        const char *p = m_data.data() + m_pos;
        for (quint32 i = 0; i < units; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(p + 2 * size_t(i)));
        m_pos += qsizetype(units) * 2;
        return text;
    }
    default:
        --m_pos;
        failKind(kind, "a string");
    }
}

QByteArray ObjectReader::readIdent()
{
    const ValueKind kind = readKind();
    if (kind != ValueKind::Ident) {
        --m_pos;
        failKind(kind, "an identifier");
    }
    return readShortString();
}

bool ObjectReader::readBool()
{
    const ValueKind kind = readKind();
    if (kind == ValueKind::True)
        return true;
    if (kind == ValueKind::False)
        return false;
    --m_pos;
    failKind(kind, "a boolean");
}

QByteArray ObjectReader::readBinary()
{
    const ValueKind kind = readKind();
    if (kind != ValueKind::Binary) {
        --m_pos;
        failKind(kind, "a byte block");
    }
    return readBytes(readUInt32());
}

QList<QByteArray> ObjectReader::readSet()
{
    const ValueKind kind = readKind();
    if (kind != ValueKind::Set) {
        --m_pos;
        failKind(kind, "a set");
    }
    QList<QByteArray> elements;
    for (;;) {
        // An empty element ends the set, matching the zero byte that writeSet appends.
        QByteArray e = readShortString();
        if (e.isEmpty())
            return elements;
        elements.append(std::move(e));
    }
}

void ObjectReader::beginList()
{
    const ValueKind kind = readKind();
    if (kind != ValueKind::List) {
        --m_pos;
        failKind(kind, "a list");
    }
}

bool ObjectReader::atEndOfList()
{
    // The end marker is consumed only when it is there; any other value is left for the caller.
    if (peekKind() != ValueKind::EndOfList)
        return false;
    ++m_pos;
    return true;
}

// Moves past values that contain no nested values and returns true. For List and Collection it
// returns false after only the kind byte, and the caller tracks their contents.
bool ObjectReader::skipFlatPayload(ValueKind kind)
{
    switch (kind) {
    case ValueKind::List:
    case ValueKind::Collection:
        return false;
    case ValueKind::EndOfList:
        fail(StreamError::InvalidFormat, QStringLiteral("an end-of-list marker where a value was expected"));
    case ValueKind::False:
    case ValueKind::True:
    case ValueKind::Nil:
        return true;
    case ValueKind::Int8:
        need(1), m_pos += 1;
        return true;
    case ValueKind::Int16:
        need(2), m_pos += 2;
        return true;
    case ValueKind::Int32:
    case ValueKind::Single:
        need(4), m_pos += 4;
        return true;
    case ValueKind::Currency:
    case ValueKind::Date:
    case ValueKind::Int64:
    case ValueKind::Double:
        need(8), m_pos += 8;
        return true;
    case ValueKind::Extended:
        need(10), m_pos += 10;
        return true;
    case ValueKind::String:
    case ValueKind::Ident: {
        const int length = readByte();
        need(length), m_pos += length;
        return true;
    }
    case ValueKind::Binary:
    case ValueKind::LString:
    case ValueKind::Utf8String: {
        const quint32 length = readUInt32();
        // The length is checked against the remaining bytes before it is turned into a position
        // step. need then throws with the usual message.
        if (length > quint32(m_data.size() - m_pos))
            need(qsizetype(length));
        m_pos += qsizetype(length);
        return true;
    }
    case ValueKind::WString: {
        const quint32 units = readUInt32();
        if (units > quint32(m_data.size() - m_pos) / 2)
            need(qsizetype(units) * 2);
        m_pos += qsizetype(units) * 2;
        return true;
    }
    case ValueKind::Set:
        for (;;) {
            const int length = readByte();
            if (length == 0)
                return true;
            need(length), m_pos += length;
        }
    }
    return true;
}

// The walk uses an explicit stack of levels instead of recursion, so deeply nested data cannot
// exhaust the call stack.
void ObjectReader::skipValue()
{
    // What the nested levels still expect: values up to a 00 (list), collection items
    // up to a 00, or property records up to an empty name (inside a collection item).
    enum class Level : uint8_t { ListValues, CollectionItems, ItemProperties };
    std::vector<Level> levels;

    auto enter = [&](ValueKind kind) {
        if (skipFlatPayload(kind))
            return;
        levels.push_back(kind == ValueKind::List ? Level::ListValues : Level::CollectionItems);
    };

    enter(readKind());
    while (!levels.empty()) {
        switch (levels.back()) {
        case Level::ListValues: {
            const ValueKind kind = readKind();
            if (kind == ValueKind::EndOfList)
                levels.pop_back();
            else
                enter(kind);
            break;
        }
        case Level::CollectionItems: {
            ValueKind kind = readKind();
            if (kind == ValueKind::EndOfList) {
                levels.pop_back();
                break;
            }
            // A collection item may start with an integer index before its List marker. The index
            // is skipped.
            if (kind == ValueKind::Int8 || kind == ValueKind::Int16 || kind == ValueKind::Int32) {
                skipFlatPayload(kind);
                kind = readKind();
            }
            if (kind != ValueKind::List) {
                --m_pos;
                failKind(kind, "a collection item");
            }
            // Example: a collection holding one item with one property X. The Collection kind
            // pushes CollectionItems, the List marker pushes ItemProperties, X and its value are
            // skipped, the empty name pops, and the final 00 pops the last level.
            levels.push_back(Level::ItemProperties);
            break;
        }
        case Level::ItemProperties: {
            QByteArray name;
            if (!readPropertyName(name))
                levels.pop_back();
            else
                enter(readKind());
            break;
        }
        }
    }
}

void ObjectReader::skipProperties()
{
    QByteArray name;
    while (readPropertyName(name))
        skipValue();
}

// Depth starts at 1 for the child list of the object just read. A zero byte closes one list. Each
// child object adds a list of its own once its header and properties are read. For one childless
// child the bytes after its properties are 00 00, which take the depth from 2 to 0.
void ObjectReader::skipChildren()
{
    // Each child object opens a child list of its own; the depth counts open lists.
    qsizetype depth = 1;
    while (depth > 0) {
        need(1);
        // A zero byte cannot start an object header, since the class name may not be empty. This
        // byte is therefore always a list end.
        if (m_data[m_pos] == '\0') {
            ++m_pos;
            --depth;
            continue;
        }
        readObjectHeader();
        skipProperties();
        ++depth;
    }
}
