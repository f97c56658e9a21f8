/*
 * Appends stream bytes through chained calls, each returning the builder, so a test can spell out
 * an expected stream piece by piece. Integers are written little-endian, short strings get a
 * one-byte length prefix, and properties and typed values are made from these pieces.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>

// Builds expected stream bytes by hand, independently of the writer under test.
class Bytes
{
public:
    // Only the low byte of each int is kept, so a test writes bytes as plain numbers such as 0x0A.
    Bytes &raw(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            m_data.append(char(b));
        return *this;
    }
    Bytes &raw(const QByteArray &bytes)
    {
        m_data.append(bytes);
        return *this;
    }
    // A short string: length byte and the characters.
    Bytes &ss(const char *text)
    {
        const QByteArray t(text);
        // The length is stored in one char, so a text longer than 255 bytes does not fit the
        // prefix.
        m_data.append(char(t.size()));
        m_data.append(t);
        return *this;
    }
    // Least significant byte first: 29 becomes 1D 00 00 00.
    Bytes &i32(qint32 v)
    {
        for (int i = 0; i < 4; ++i)
            m_data.append(char((quint32(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes &u16(quint16 v)
    {
        m_data.append(char(v & 0xFF));
        m_data.append(char(v >> 8));
        return *this;
    }
    // A UTF-16LE text without length.
    Bytes &wide(const QString &text)
    {
        for (QChar c : text)
            u16(c.unicode());
        return *this;
    }
    Bytes &prop(const char *name) { return ss(name); }
    Bytes &ident(const char *name)
    {
        // An identifier value is the 0x07 tag followed by the name as a short string.
        raw({0x07});
        return ss(name);
    }
    // An int8 value is the 0x02 tag and the low byte: 16 becomes 02 10.
    Bytes &int8(int v) { return raw({0x02, v & 0xFF}); }

    const QByteArray &data() const { return m_data; }
    // The implicit conversion lets a builder be passed wherever a QByteArray is expected, as in
    // raw(one).
    operator QByteArray() const { return m_data; }
    qsizetype size() const { return m_data.size(); }

private:
    QByteArray m_data;
};
