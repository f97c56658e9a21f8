#include "vcard/VCardReader.h"

#include "vcard/VCardLines.h"
#include "vcard/VCardProgress.h"

#include "platform/Ascii.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>

#include <climits>
#include <cstring>

using vcardlines::ByteSource;
using vcardlines::Joined;
using vcardlines::Lines;
using vcardlines::Physical;

namespace {

constexpr int kLinesPerReport = 4096;

// Names and groups in upper case; the names every card uses share one copy. Writers
// mostly write them in upper case already: that is tried first, byte for byte.
QString upperName(QByteArrayView bytes)
{
    struct Known
    {
        QByteArrayView bytes;
        QString name;
    };
    static const auto known = [] {
        const char *const names[] = {"BEGIN",        "END",           "VERSION",     "FN",          "N",
                                     "TEL",          "EMAIL",         "ADR",         "URL",         "IMPP",
                                     "NOTE",         "ORG",           "TITLE",       "TYPE",        "CATEGORIES",
                                     "ENCODING",     "CHARSET",       "PREF",        "VALUE",       "X-QVPB-ROW",
                                     "X-QVPB-NOTE",  "X-QVPB-ACTIVE", "X-QVPB-NULL", "X-QVPB-DATE", "X-QVPB-GROUP",
                                     "X-QVPB-EXPAND"};
        QList<Known> list;
        for (const char *name : names)
            list.append({QByteArrayView(name), QString::fromLatin1(name)});
        return list;
    }();
    for (const Known &k : known)
        if (k.bytes.size() == bytes.size() && std::memcmp(k.bytes.data(), bytes.data(), size_t(bytes.size())) == 0)
            return k.name;
    for (const Known &k : known)
        if (k.bytes.size() == bytes.size() && k.bytes.compare(bytes, Qt::CaseInsensitive) == 0)
            return k.name;
    QString name = QString::fromLatin1(bytes).toUpper();
    if (bytes.contains('\0'))
        name.remove(QChar(0));
    return name;
}

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isBlank(QByteArrayView line)
{
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// Text in the card's charset; without one UTF-8, and bytes that are no UTF-8 at all are
// taken as Windows-1252 (what old desktop programs write without saying so).
QString decodeText(QByteArrayView bytes, const QString &charset)
{
    if (!charset.isEmpty() && charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0) {
        QStringDecoder named(charset.toLatin1().constData());
        if (named.isValid()) {
            QString text = named.decode(bytes);
            // A half of a surrogate pair would be stored as U+FFFD: it is made one now,
            // so that the contact holds what the book will.
            return QStringView(text).isValidUtf16() ? text : QString::fromUtf8(text.toUtf8());
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? QString(ansi.decode(bytes)) : QString::fromLatin1(bytes);
}

// The text of a value or parameter. A NUL character would cut the text wherever a C string
// carries it (a message, the clipboard, an export): none is kept.
QString decode(QByteArrayView bytes, const QString &charset = {})
{
    if (isAscii(bytes)) {
        QString text = QString::fromLatin1(bytes);
        if (bytes.contains('\0'))
            text.remove(QChar(0));
        return text;
    }
    QString text = decodeText(bytes, charset);
    if (text.contains(QChar(0)))
        text.remove(QChar(0));
    return text;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray fromQuotedPrintable(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '=' && i + 2 < in.size()) {
            const int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        if (c == '=' && i + 1 == in.size())
            continue; // a soft break at the very end
        out += c;
    }
    return out;
}

// RFC 6868: ^n a line break, ^' a double quote, ^^ a caret; any other caret stays.
QString uncaret(const QString &text)
{
    if (!text.contains(u'^'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'^' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == u'n' || n == u'N') {
                out += u'\n';
                ++i;
                continue;
            }
            if (n == u'\'') {
                out += u'"';
                ++i;
                continue;
            }
            if (n == u'^') {
                out += u'^';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A logical line taken apart: [group "."] name *(";" param) ":" value.
struct Parsed
{
    QString group;
    QString name;
    QList<VCardParam> params;
    QByteArrayView value;
    QString error;
};

// Property groups repeat from card to card ("item1", "row2"): one copy of each.
class GroupNames
{
public:
    QString get(QByteArrayView bytes)
    {
        const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
        if (const auto it = m_names.constFind(key); it != m_names.cend())
            return *it;
        QString name = QString::fromLatin1(bytes).toUpper();
        m_names.insert(bytes.toByteArray(), name);
        return name;
    }

private:
    QHash<QByteArray, QString> m_names;
};

// The parameters of a line from its first ";" up to the value's ":". With `out` null the
// section is only walked: the same steps, nothing built. Returns where the walk stopped
// (the ":" when the section is well formed); an error is set in `error`.
qsizetype scanParams(QByteArrayView line, qsizetype i, QList<VCardParam> *out, QString &error)
{
    const qsizetype n = line.size();
    while (i < n && line[i] == ';') {
        ++i;
        const qsizetype nameStart = i;
        while (i < n && line[i] != '=' && line[i] != ';' && line[i] != ':')
            ++i;
        const QByteArrayView nameBytes = line.sliced(nameStart, i - nameStart).trimmed();
        if (i < n && line[i] == '=') {
            VCardParam param;
            if (out)
                param.name = upperName(nameBytes);
            do {
                ++i;
                if (i < n && line[i] == '"') {
                    const qsizetype close = line.indexOf('"', i + 1);
                    if (close < 0) {
                        error = QStringLiteral("the value of the parameter %1 opens a quote that does not close")
                                    .arg(upperName(nameBytes));
                        return i;
                    }
                    if (out)
                        param.values.append(uncaret(decode(line.sliced(i + 1, close - i - 1))));
                    i = close + 1;
                } else {
                    const qsizetype valueStart = i;
                    while (i < n && line[i] != ',' && line[i] != ';' && line[i] != ':')
                        ++i;
                    if (out)
                        param.values.append(uncaret(decode(line.sliced(valueStart, i - valueStart))));
                }
            } while (i < n && line[i] == ',');
            if (out)
                out->append(param);
        } else if (out && !nameBytes.isEmpty()) {
            // 2.1 writes the value alone: "TEL;WORK;CELL", "NOTE;QUOTED-PRINTABLE".
            static const QStringList encodings = {QStringLiteral("QUOTED-PRINTABLE"), QStringLiteral("BASE64"),
                                                  QStringLiteral("B"), QStringLiteral("8BIT"), QStringLiteral("7BIT")};
            // A value, so text as values are: UTF-8 (or Windows-1252), no NUL.
            const QString paramName = isAscii(nameBytes) ? upperName(nameBytes) : decode(nameBytes).toUpper();
            out->append(
                {encodings.contains(paramName) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE"), {paramName}});
        }
    }
    return i;
}

// Cards repeat the same parameter sections ("TYPE=cell", "X-QVPB-NOTE=office"): each is
// taken apart once and its list shared. A file full of sections seen once (ids, labels)
// stops adding to the cache at a bound.
class ParamSections
{
public:
    QList<VCardParam> get(QByteArrayView section, qsizetype from, QByteArrayView line)
    {
        const QByteArray key = QByteArray::fromRawData(section.data(), section.size());
        if (const auto it = m_lists.constFind(key); it != m_lists.cend())
            return *it;
        QList<VCardParam> params;
        QString error;
        scanParams(line, from, &params, error);
        if (m_lists.size() < kMaxSections && section.size() <= kMaxSectionBytes)
            m_lists.insert(section.toByteArray(), params);
        return params;
    }

private:
    static constexpr qsizetype kMaxSections = 1024;
    static constexpr qsizetype kMaxSectionBytes = 256;
    QHash<QByteArray, QList<VCardParam>> m_lists;
};

Parsed parseLine(QByteArrayView line, GroupNames &groups, ParamSections &sections)
{
    Parsed p;
    const qsizetype n = line.size();
    qsizetype i = 0;
    qsizetype start = 0;
    while (i < n && isNameChar(line[i]))
        ++i;
    if (i < n && line[i] == '.' && i > 0) {
        p.group = groups.get(line.sliced(0, i));
        start = ++i;
        while (i < n && isNameChar(line[i]))
            ++i;
    }
    if (i == start || i == n || (line[i] != ';' && line[i] != ':')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            p.error = QStringLiteral("the line has no \":\" between a name and a value");
        } else {
            qsizetype end = line.indexOf(';');
            if (end < 0 || end > colon)
                end = colon;
            p.error = QStringLiteral("\"%1\" is not a property name").arg(decode(line.sliced(0, end)).left(40));
        }
        return p;
    }
    p.name = upperName(line.sliced(start, i - start));
    if (line[i] == ';') {
        const qsizetype from = i;
        i = scanParams(line, from, nullptr, p.error);
        if (!p.error.isEmpty())
            return p;
        if (i < n && line[i] == ':')
            p.params = sections.get(line.sliced(from, i - from), from, line);
    }
    if (i >= n || line[i] != ':') {
        p.error = QStringLiteral("the line has no \":\" between a name and a value");
        return p;
    }
    p.value = line.sliced(i + 1);
    return p;
}

bool isVCardMark(const Parsed &p, const char *name)
{
    return p.error.isEmpty() && p.name == QLatin1String(name)
           && p.value.trimmed().compare(QByteArrayView("VCARD"), Qt::CaseInsensitive) == 0;
}

// Quoted-printable before the value's ":"; only the first physical line is looked at, so
// the soft breaks that follow can be joined while the line is put together.
bool announcesQuotedPrintable(QByteArrayView firstLine)
{
    static constexpr QByteArrayView kWord("QUOTED-PRINTABLE");
    const qsizetype colon = firstLine.indexOf(':');
    const QByteArrayView head = colon < 0 ? firstLine : firstLine.first(colon);
    for (qsizetype i = 0; i + kWord.size() <= head.size(); ++i)
        if ((head[i] == 'Q' || head[i] == 'q') && head.sliced(i, kWord.size()).compare(kWord, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isBinary(const QString &name)
{
    return name == QLatin1StringView("PHOTO") || name == QLatin1StringView("LOGO") || name == QLatin1StringView("SOUND")
           || name == QLatin1StringView("KEY");
}

} // namespace

VCardReadResult VCardReader::read(QByteArrayView data, IVCardProgress *progress)
{
    VCardReadResult cards;
    VCardReadResult result = read(data, progress, [&cards](VCard &&card, int number) {
        cards.cards.append(std::move(card));
        cards.cardNumbers.append(number);
    });
    result.cards = std::move(cards.cards);
    result.cardNumbers = std::move(cards.cardNumbers);
    return result;
}

VCardReadResult VCardReader::read(QByteArrayView data, IVCardProgress *progress, const CardSink &sink,
                                  const VCardLimits &limits)
{
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, progress, sink, limits);
}

VCardReadResult VCardReader::read(QIODevice &device, IVCardProgress *progress, const CardSink &sink,
                                  const VCardLimits &limits)
{
    VCardReadResult result;
    const qint64 total = device.isSequential() ? 0 : device.size() - device.pos();
    ByteSource source(device);
    Lines lines(source, limits.lineBytes);
    Joined joined(limits.lineBytes);
    auto told = [&](qint64 done) { // a device of unknown size is told as done up to where it got
        return progress->progress(IVCardProgress::Stage::Reading, total > 0 ? std::min(done, total) : done,
                                  std::max(total, done));
    };

    bool inCard = false;
    bool broken = false;
    bool reportedOutside = false;
    int nested = 0;
    int cardLines = 0;    // of the card being read, for progress
    int counted = 0;      // its lines after BEGIN
    qint64 cardBytes = 0; // of the lines it keeps
    VCard card;
    VCardProblem cardProblem;
    GroupNames groupNames;
    ParamSections paramSections;

    auto fail = [&](int line, const QString &reason) {
        if (broken)
            return;
        broken = true;
        cardProblem = {result.cardCount, line, VCardProblem::shortName(card.displayName()), reason};
    };
    // A sink that only reads the card leaves its property list, which the next card
    // fills again: no new list for each card.
    auto clearCard = [&] {
        card.version.clear();
        card.firstLine = 0;
        card.properties.clear();
    };
    auto finishCard = [&] {
        if (broken) {
            result.problems.append(cardProblem);
        } else {
            sink(std::move(card), result.cardCount);
        }
        clearCard();
        inCard = broken = false;
    };
    auto beginCard = [&](int line) {
        inCard = true;
        broken = false;
        reportedOutside = false;
        clearCard();
        card.firstLine = line;
        cardLines = counted = 0;
        cardBytes = 0;
        card.properties.reserve(32);
        ++result.cardCount;
    };

    while (!lines.atEnd()) {
        const Physical &first = lines.take();
        const int lineNo = lines.lineNumber();
        if (!first.cut() && isBlank(first.text))
            continue;

        // Put the logical line together: folds (CR LF and one blank), and for
        // quoted-printable the soft breaks ("=" at a line's end).
        const bool qp = announcesQuotedPrintable(first.text);
        joined.start(first);
        while (!lines.atEnd()) {
            if (lines.peek().size == 0 && lines.foldAfterEmptyLines())
                lines.skipEmptyLines(); // an empty line takes no fold: the fold goes on with this line
            const Physical &next = lines.peek();
            const bool folded = next.size > 0 && (next.text[0] == ' ' || next.text[0] == '\t');
            // A writer that ends a value with a stray "=" must not swallow the card's end.
            const bool softBreak =
                qp && joined.endsWithEquals()
                && (next.cut()
                    || QByteArrayView(next.text).trimmed().compare(QByteArrayView("END:VCARD"), Qt::CaseInsensitive)
                           != 0);
            if (!folded && !softBreak)
                break;
            if (softBreak)
                joined.chopEquals();
            joined.append(next, folded ? 1 : 0);
            lines.take();
        }
        const QByteArrayView line = joined.text();
        const bool tooLong = joined.tooLong();
        // Progress is told every so many cards, and within a long card every so many lines,
        // so Cancel acts inside a card too.
        if (inCard && progress && ++cardLines % kLinesPerReport == 0 && !told(lines.position())) {
            result.cancelled = true;
            return result;
        }

        // A line past the bound is never a card's BEGIN or END.
        Parsed p = parseLine(line, groupNames, paramSections);
        if (nested > 0) { // the card of a 2.1 AGENT: not one of ours to import
            if (!tooLong && isVCardMark(p, "BEGIN"))
                ++nested;
            else if (!tooLong && isVCardMark(p, "END"))
                --nested;
            continue;
        }
        if (!inCard) {
            if (!tooLong && isVCardMark(p, "BEGIN")) {
                beginCard(lineNo);
                if (progress && result.cardCount % 256 == 0 && !told(lines.position())) {
                    result.cancelled = true;
                    return result;
                }
            } else if (!reportedOutside) {
                result.problems.append({0, lineNo, {}, QStringLiteral("the line lies outside every card")});
                reportedOutside = true;
            }
            continue;
        }
        if (!tooLong && isVCardMark(p, "END")) {
            finishCard();
            continue;
        }
        if (!tooLong && isVCardMark(p, "BEGIN")) {
            if (!card.properties.isEmpty() && card.properties.last().name == QLatin1String("AGENT")) {
                nested = 1;
                continue;
            }
            fail(lineNo, QStringLiteral("a new card begins before this one ends with END:VCARD"));
            finishCard();
            beginCard(lineNo);
            continue;
        }
        if (++counted > limits.cardLines) {
            fail(lineNo, QStringLiteral("the card has more than %1 lines").arg(limits.cardLines));
            continue;
        }
        // Only a photo, a sound or a key may be longer: they are dropped unread.
        if (tooLong && (!p.error.isEmpty() || !isBinary(p.name))) {
            fail(lineNo, QStringLiteral("the line is longer than %1").arg(VCardLimits::sizeText(limits.lineBytes)));
            continue;
        }
        if (!p.error.isEmpty()) {
            fail(lineNo, p.error);
            continue;
        }
        if (broken) {
            if (p.name == QLatin1String("FN") && cardProblem.name.isEmpty())
                cardProblem.name = VCardProblem::shortName(VCardText::unescape(decode(p.value)).trimmed());
            continue;
        }

        VCardProperty prop;
        prop.group = std::move(p.group);
        prop.name = std::move(p.name);
        prop.params = std::move(p.params);
        prop.line = lineNo;
        const QString encoding = prop.firstParam(QStringLiteral("ENCODING")).toUpper();
        const bool binary = isBinary(prop.name);
        const bool base64 = encoding == QLatin1String("B") || encoding == QLatin1String("BASE64");
        if (binary && !base64) // nothing of ours; 4.0 carries them inline as data: URIs
            continue;
        if (base64) {
            // A photo or key: dropped unread. 2.1 lets the block run on without indent
            // up to a blank line.
            while (!lines.atEnd()) {
                const Physical &next = lines.peek();
                if ((!next.cut() && isBlank(next.text)) || next.colon)
                    break;
                lines.take();
            }
            continue;
        }
        cardBytes += line.size();
        if (cardBytes > limits.cardBytes) {
            fail(lineNo, QStringLiteral("the card is larger than %1").arg(VCardLimits::sizeText(limits.cardBytes)));
            continue;
        }
        const QString charset = prop.firstParam(QStringLiteral("CHARSET"));
        prop.value = encoding == QLatin1String("QUOTED-PRINTABLE") ? decode(fromQuotedPrintable(p.value), charset)
                                                                   : decode(p.value, charset);
        if (prop.name == QLatin1String("VERSION")) {
            card.version = prop.value.trimmed();
            continue;
        }
        card.properties.append(std::move(prop));
    }
    if (inCard) {
        fail(card.firstLine, QStringLiteral("the file ends before the card's END:VCARD"));
        finishCard();
    }
    result.readFailed = source.failed();
    if (progress && !told(source.bytesRead()))
        result.cancelled = true;
    return result;
}
