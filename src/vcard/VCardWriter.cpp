/*
 * Builds a vCard file as bytes in memory, appending to m_out, which bytes() exposes. Each card is
 * written by beginCard, then its properties, then endCard, in that order. property assembles one
 * content line from the group, the name, the parameters and a value the caller has already
 * escaped. Each parameter value goes through paramValue for RFC 6868 escapes and quoting. The
 * finished line is then folded by fold.
 */
#include "vcard/VCardWriter.h"

namespace {
// The octet limit of one written line, counting the blank that starts a continuation line but not
// the CR LF.
constexpr qsizetype kMaxOctets = 75;
}

void VCardWriter::beginCard()
{
    m_out += "BEGIN:VCARD\r\n";
    // Any version other than 4.0 and 3.0 gets the 2.1 line.
    m_out += m_version == VCardVersion::V4_0   ? "VERSION:4.0\r\n"
             : m_version == VCardVersion::V3_0 ? "VERSION:3.0\r\n"
                                               : "VERSION:2.1\r\n";
}

void VCardWriter::endCard()
{
    m_out += "END:VCARD\r\n";
}

void VCardWriter::property(const QString &group, const QString &name, const QList<VCardParam> &params,
                           const QString &value)
{
    QString line;
    line.reserve(name.size() + value.size() + 16);
    if (!group.isEmpty())
        line += group + u'.';
    line += name;
    for (const VCardParam &p : params) {
        line += u';' + p.name + u'=';
        for (qsizetype i = 0; i < p.values.size(); ++i) {
            if (i)
                line += u',';
            // Each of a parameter's several values is escaped and quoted on its own, and then
            // joined by commas. A value holding a comma is quoted, so it is not read back as two
            // values.
            line += paramValue(p.values[i]);
        }
    }
    line += u':' + value;
    // The line is converted to UTF-8 before folding, because the 75-octet limit counts octets, not
    // characters.
    m_out += fold(line.toUtf8());
}

QString VCardWriter::paramValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    bool quote = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case u'^':
            out += QLatin1String("^^");
            break;
        case u'"':
            out += QLatin1String("^'");
            break;
        case u'\r':
            // A CR LF pair counts as one line break and becomes a single ^n, not two. A lone CR
            // also becomes ^n.
            if (i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            out += QLatin1String("^n");
            break;
        case u'\n':
            out += QLatin1String("^n");
            break;
        case u';':
        case u':':
        case u',':
            quote = true;
            out += c;
            break;
        default:
            out += c;
        }
    }
    // Quoting is decided only after the whole value has been scanned. Every double quote has
    // already become ^', so the surrounding quotes cannot be closed early.
    return quote ? u'"' + out + u'"' : out;
}

QByteArray VCardWriter::fold(QByteArrayView line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    qsizetype pos = 0;
    qsizetype room = kMaxOctets;
    // Example: a 160-octet ASCII line gives 75 octets first. Then 85 remain, more than 74, so 74
    // more go out. The last 11 end it. The written lines are 75, 1+74 and 1+11 octets.
    while (line.size() - pos > room) {
        qsizetype cut = pos + room;
        // Never between the bytes of one UTF-8 character (continuation bytes 10xxxxxx).
        while (cut > pos && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.sliced(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        // From the second line on, the leading blank takes one of the 75 octets.
        room = kMaxOctets - 1;
    }
    out += line.sliced(pos);
    out += "\r\n";
    return out;
}
