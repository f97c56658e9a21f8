/*
 * Checks VCardReader against a table of inputs, against devices that hand over a few bytes at a
 * time, against UTF-16 text, and against progress reporting and cancelling. ReadsAsExpected reads
 * each Case whole. It finds each expected property by name and group, compares its text or its
 * joined components and any parameter values, matches the problems in order by substring, and
 * looks for properties no card may hold. The same inputs, plus two texts with byte-order marks,
 * are read again through Trickle in steps of 1 to 5 bytes. The transcript readThrough builds must
 * match the whole read line for line. CancelAfter allows a set number of progress calls and ends
 * the read on the last one.
 */
#include "support/QtPrinters.h"
#include "vcard/VCardProgress.h"
#include "vcard/VCardReader.h"

#include <QBuffer>
#include <QIODevice>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What one case expects of a property of a card: its unescaped text, or its components
// joined by "|" when `components` is set, and optionally a parameter's values.
struct Expect
{
    // Index into the cards that were read whole, not into the cards of the input.
    int card;
    QString name;
    QString value;
    // When set, the property's components are joined by "|", so empty components show as runs of
    // bars.
    bool components = false;
    // An empty group lets find take the first property of that name in any group.
    QString group = {};
    // An empty parameter name skips the parameter check.
    QString param = {};
    QStringList paramValues = {};
};

struct Case
{
    // PrintTo shows only this label when gtest prints a case, so a failure names the case rather
    // than dumping its bytes.
    const char *label;
    QByteArray input;
    int cards; // read whole
    QList<Expect> expects;
    QStringList problems = {}; // each problem's text must contain the matching entry
    QStringList absent = {};   // properties no card may hold
};

// Returns the first property with the name, so a card holding two TELs is checked only on the
// first. The pointer points into card.properties and holds only while the card lives.
const VCardProperty *find(const VCard &card, const QString &name, const QString &group)
{
    for (const VCardProperty &p : card.properties)
        if (p.name == name && (group.isEmpty() || p.group == group))
            return &p;
    return nullptr;
}

// gtest calls this to print a Case parameter.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.label;
}

class ReaderTable : public ::testing::TestWithParam<Case>
{};

TEST_P(ReaderTable, ReadsAsExpected)
{
    const Case &c = GetParam();
    const VCardReadResult r = VCardReader::read(c.input);
    // A wrong card count stops the case here, before r.cards[e.card] could index past the end.
    ASSERT_EQ(r.cards.size(), c.cards) << c.label;
    for (const Expect &e : c.expects) {
        const VCardProperty *p = find(r.cards[e.card], e.name, e.group);
        // A missing property stops the case, since the checks below dereference p.
        ASSERT_TRUE(p) << c.label << ": card " << e.card << " lacks " << e.name.toStdString();
        EXPECT_EQ(e.components ? p->components().join(u'|') : p->text(), e.value)
            << c.label << ": " << e.name.toStdString();
        if (!e.param.isEmpty()) {
            EXPECT_EQ(p->param(e.param), e.paramValues)
                << c.label << ": " << e.name.toStdString() << ";" << e.param.toStdString();
        }
    }
    // Counts are compared first. The message carries the first problem's text, because a count
    // alone gives no hint of what went wrong.
    ASSERT_EQ(r.problems.size(), c.problems.size())
        << c.label << ": " << (r.problems.isEmpty() ? "" : r.problems[0].text().toStdString());
    // Problems are matched by position, so a case expects them in the order the reader reports
    // them.
    for (int i = 0; i < c.problems.size(); ++i)
        EXPECT_TRUE(r.problems[i].text().contains(c.problems[i]))
            << c.label << ": " << r.problems[i].text().toStdString();
    // Absent names are checked in every card with the card's own find, not the local one.
    for (const VCard &card : r.cards)
        for (const QString &name : c.absent)
            EXPECT_EQ(card.find(name), nullptr) << c.label << ": " << name.toStdString();
}

// Also feeds AFileReadInPiecesReadsAsItDoesWhole, so every input here is read both whole and in
// chunks.
const QList<Case> kCases = {
    {"2.1 quoted-printable with charset and a soft line break",
     "BEGIN:VCARD\r\nVERSION:2.1\r\n"
     "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=D0=BE=D0=B2;=D0=9F=D0=B5=\r\n"
     "=D1=82=D1=80;;;\r\n"
     "NOTE;ENCODING=QUOTED-PRINTABLE:first=0D=0Asecond\r\n"
     "END:VCARD\r\n",
     1,
     {{0, "N", "Иванов|Петр|||", true}, {0, "NOTE", "first\r\nsecond"}}},
    {"2.1 bare parameters and a named 8-bit charset",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;WORK;CELL:+7 (900) 000-00-00\r\n"
     "FN;CHARSET=windows-1251;QUOTED-PRINTABLE:=CF=F0=E8=E2=E5=F2\r\nEND:VCARD\r\n",
     1,
     {{0, "TEL", "+7 (900) 000-00-00", false, {}, "TYPE", {"WORK", "CELL"}}, {0, "FN", "Привет"}}},
    {"2.1 base64 photo running on without indent up to a blank line",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\r\n"
     "AAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0a\r\n"
     "HBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDB\r\n\r\n"
     "TEL:123\r\nEND:VCARD\r\n",
     1,
     {{0, "FN", "Ann"}, {0, "TEL", "123"}},
     {},
     {"PHOTO"}},
    {"3.0 fold inside a UTF-8 sequence, and a folded base64 photo",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jos\xC3\r\n \xA9 Mart\xC3\xAD\r\n\tnez\r\n"
     "PHOTO;ENCODING=b;TYPE=JPEG:MIICajCCAdOgAwIBAgICBEUwDQYJKoZIhvcNAQEEBQAwdzELMAkGA1U\r\n"
     " EBhMCVVMxLDAqBgNVBAoTI05ldHNjYXBlIENvbW11bmljYXRpb25zIENvcnBvcmF0aW9uMRww\r\n"
     "EMAIL;TYPE=INTERNET,HOME:jose@example.com\r\nEND:VCARD\r\n",
     1,
     {{0, "FN", "José Martínez"}, {0, "EMAIL", "jose@example.com", false, {}, "TYPE", {"INTERNET", "HOME"}}},
     {},
     {"PHOTO"}},
    {"4.0 RFC 6868 parameter escapes, quoted values and property groups",
     "BEGIN:VCARD\nVERSION:4.0\nFN:Bo\nitem1.TEL;TYPE=\"work,voice\";X-NOTE=\"a^nb ^'q^' ^^; x:y\":tel:+1-555-0100\n"
     "item1.X-ABLabel:_$!<Mobile>!$_\nEND:VCARD\n",
     1,
     {{0, "TEL", "tel:+1-555-0100", false, "ITEM1", "X-NOTE", {"a\nb \"q\" ^; x:y"}},
      {0, "TEL", "tel:+1-555-0100", false, "ITEM1", "TYPE", {"work,voice"}},
      {0, "X-ABLABEL", "_$!<Mobile>!$_", false, "ITEM1"}}},
    {"escaped commas, semicolons, line breaks and backslashes",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nNOTE:a\\, b\\; c\\nd\\Ne\\\\f\r\nADR:;;Main St\\, 5;Town;;12345;\r\n"
     "CATEGORIES:Friends,Work\\, old\r\nEND:VCARD\r\n",
     1,
     {{0, "NOTE", "a, b; c\nd\ne\\f"}, {0, "ADR", "||Main St, 5|Town||12345|", true}}},
    {"several cards with LF line ends, unknown properties kept for the mapping to ignore",
     "BEGIN:VCARD\nVERSION:3.0\nFN:One\nX-UNKNOWN;FOO=bar:baz\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nFN:Two\nEND:VCARD\n"
     "begin:vcard\nversion:2.1\nfn:Three\nend:vcard\n",
     3,
     {{0, "FN", "One"}, {0, "X-UNKNOWN", "baz"}, {1, "FN", "Two"}, {2, "FN", "Three"}}},
    {"a stray \"=\" at the end of a quoted-printable value does not swallow END:VCARD",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Eq\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=3Db=\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Next\r\nEND:VCARD\r\n",
     2,
     {{0, "NOTE", "a=b"}, {1, "FN", "Next"}}},
    {"lines ended by CR alone",
     "BEGIN:VCARD\rVERSION:3.0\rFN:Mac\rTEL:1\rEND:VCARD\r",
     1,
     {{0, "FN", "Mac"}, {0, "TEL", "1"}}},
    {"a blank line of a file with CR line ends stays a line",
     "BEGIN:VCARD\rVERSION:3.0\rFN:Mac\r\rTEL:1\rEND:VCARD\r",
     1,
     {{0, "FN", "Mac"}, {0, "TEL", "1"}}},
    {"lines ended by CR CR LF, as a phone exports them, with folds",
     "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Jo\r\r\n hn\r\r\nNOTE:one\r\r\n  "
     "two\r\r\n\tthree\r\r\nTEL:1\r\r\r\nEND:VCARD\r\r\n",
     1,
     {{0, "FN", "John"}, {0, "NOTE", "one twothree"}, {0, "TEL", "1"}}},
    {"CR CR LF counts as one line end for the line numbers",
     "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Bad\r\r\nBROKEN\r\r\nEND:VCARD\r\r\n",
     0,
     {},
     {"card 1 (\"Bad\"), line 4: the line has no \":\""}},
    {"a fold after empty lines continues the line before them",
     "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\n\n  Lee\nNOTE:a\r\n\r\n\r\n b\nEND:VCARD\n",
     1,
     {{0, "FN", "Ann Lee"}, {0, "NOTE", "ab"}}},
    {"byte-order marks",
     "\xEF\xBB\xBF"
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bom\r\nEND:VCARD\r\n",
     1,
     {{0, "FN", "Bom"}}},
    {"Windows-1252 bytes without a charset",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ren\xE9 M\xFCller\r\nEND:VCARD\r\n",
     1,
     {{0, "FN", "René Müller"}}},
    {"a broken line skips its card only, naming the card and the line",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good One\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bad Two\r\nTHIS LINE IS BROKEN\r\nTEL:1\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good Three\r\nEND:VCARD\r\n",
     2,
     {{0, "FN", "Good One"}, {1, "FN", "Good Three"}},
     {"card 2 (\"Bad Two\"), line 8: the line has no \":\" between a name and a value"}},
    {"a property name with a blank in it",
     "BEGIN:VCARD\nVERSION:4.0\nFN:Blank\nBAD NAME;TYPE=x:value\nEND:VCARD\n",
     0,
     {},
     {"card 1 (\"Blank\"), line 4: \"BAD NAME\" is not a property name"}},
    {"a line without a colon, the name after the broken line",
     "BEGIN:VCARD\nVERSION:3.0\nNOCOLON\nFN:Late Name\nEND:VCARD\n",
     0,
     {},
     {"card 1 (\"Late Name\"), line 3: the line has no \":\""}},
    {"a quote that never closes",
     "BEGIN:VCARD\nVERSION:4.0\nFN:Q\nTEL;TYPE=\"cell:123\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nFN:R\nEND:VCARD\n",
     1,
     {{0, "FN", "R"}},
     {"card 1 (\"Q\"), line 4: the value of the parameter TYPE opens a quote"}},
    {"a card without END before the next BEGIN, and one cut off at the end",
     "BEGIN:VCARD\nVERSION:3.0\nFN:Open\nBEGIN:VCARD\nVERSION:3.0\nFN:Closed\nEND:VCARD\nBEGIN:VCARD\nFN:Cut\n",
     1,
     {{0, "FN", "Closed"}},
     {"card 1 (\"Open\"), line 4: a new card begins", "card 3 (\"Cut\"), line 8: the file ends before"}},
    {"a 2.1 AGENT's card inside a card",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Assistant\r\nEND:VCARD\r\n"
     "TEL:5\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:Next\r\nEND:VCARD\r\n",
     2,
     {{0, "FN", "Boss"}, {0, "TEL", "5"}, {1, "FN", "Next"}}},
    {"a bare parameter is text as a value is: UTF-8, no NUL",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann\r\nTEL;CE" + QByteArray(1, '\0')
         + "LL:1\r\nEMAIL;W\xC3\x96RK:a@b\r\nEND:VCARD\r\n",
     1,
     {{0, "TEL", "1", false, {}, "TYPE", {"CELL"}}, {0, "EMAIL", "a@b", false, {}, "TYPE", {"WÖRK"}}}},
    {"text outside every card is reported once per stretch",
     "junk\nmore junk\nBEGIN:VCARD\nVERSION:3.0\nFN:In\nEND:VCARD\ntrailer\n",
     1,
     {{0, "FN", "In"}},
     {"line 1: the line lies outside every card", "line 7: the line lies outside every card"}},
};

// Each entry of kCases becomes its own test.
INSTANTIATE_TEST_SUITE_P(Cards, ReaderTable, ::testing::ValuesIn(kCases));

// Hands out the bytes a few at a time, as a pipe may.
class Trickle : public QIODevice
{
public:
    // The device opens itself, so it can go straight to the reader.
    Trickle(const QByteArray &bytes, qint64 step) : m_bytes(bytes), m_step(step) { open(QIODevice::ReadOnly); }
    // Claiming to be sequential makes the device behave like a pipe to its reader: no size known
    // up front and no seeking.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *to, qint64 max) override
    {
        // Takes the least of the request, the step and the bytes left. For 10 bytes in steps of 3,
        // the reads return 3, 3, 3, 1 and then 0 once the bytes run out.
        const qint64 n = std::min({max, m_step, qint64(m_bytes.size()) - m_at});
        std::memcpy(to, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    // Read-only, so every write fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_step;
    qint64 m_at = 0;
};

// Turns one read into a list of lines. Each card gives its number, first line and version. Each
// property gives its line, group, name, first parameter's name and values, and value. The problem
// texts come last. Two reads can then be compared as plain lists.
QStringList readThrough(QIODevice &device)
{
    QStringList out;
    const VCardReadResult r = VCardReader::read(device, nullptr, [&out](VCard &&card, int number) {
        out.append(
            QStringLiteral("card %1 from line %2, version %3").arg(number).arg(card.firstLine).arg(card.version));
        for (const VCardProperty &p : card.properties)
            out.append(QStringLiteral("%1 %2.%3 %4=%5")
                           .arg(p.line)
                           .arg(p.group, p.name, p.params.value(0).name, p.params.value(0).values.join(u','))
                       + u':' + p.value);
    });
    for (const VCardProblem &p : r.problems)
        out.append(p.text());
    return out;
}

// The file comes in chunks; wherever a chunk ends (inside a line end, a fold, a run of
// CRs, a byte-order mark or a UTF-16 character), the cards read the same.
TEST(VCardReader, AFileReadInPiecesReadsAsItDoesWhole)
{
    QList<QByteArray> inputs;
    for (const Case &c : kCases)
        inputs.append(c.input);
    // A line ended by CR CR LF, a fold before "ë" and a line end led by three CRs, so chunk ends
    // can fall inside each of them.
    const QString text = QStringLiteral("BEGIN:VCARD\r\r\nVERSION:3.0\r\nFN:Zo\r\n ë\r\r\r\nEND:VCARD\r\n");
    // FF FE followed by the string's 16-bit code units as they lie in memory.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    inputs.append(utf16);
    // The same text as UTF-8 behind its three-byte mark.
    inputs.append("\xEF\xBB\xBF" + text.toUtf8());
    for (const QByteArray &input : inputs) {
        // QBuffer needs a non-const array, and input is const.
        QByteArray copy = input;
        QBuffer whole(&copy);
        whole.open(QIODevice::ReadOnly);
        const QStringList expected = readThrough(whole);
        // An empty transcript would make the comparisons below pass on two failed reads.
        ASSERT_FALSE(expected.isEmpty());
        // With steps of 1 to 5, chunk ends fall at every offset of a 3-byte mark, a CR CR LF and a
        // 2-byte UTF-16 unit.
        for (qint64 step = 1; step <= 5; ++step) {
            Trickle pieces(input, step);
            EXPECT_EQ(readThrough(pieces), expected) << "in pieces of " << step << " bytes:\n" << input.toStdString();
        }
    }
}

// The FF FE mark must make the reader decode 16-bit units, or "Zoë" and the version would not come
// through.
TEST(VCardReader, Utf16WithByteOrderMark)
{
    const QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë\r\nEND:VCARD\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const VCardReadResult r = VCardReader::read(bytes);
    ASSERT_EQ(r.cards.size(), 1);
    EXPECT_EQ(r.cards[0].displayName(), QStringLiteral("Zoë"));
    EXPECT_EQ(r.cards[0].version, QStringLiteral("3.0"));
}

// Each call counts down from calls. The call that brings the count to 0 returns false and so
// cancels the read. With 1 the very first report cancels; with 1000 the read goes on until the
// thousandth report.
class CancelAfter : public IVCardProgress
{
public:
    explicit CancelAfter(int calls) : m_left(calls) {}
    bool progress(Stage stage, qint64 done, qint64 total) override
    {
        // Every call is checked: the stage is always Reading and done never passes total.
        EXPECT_EQ(stage, Stage::Reading);
        EXPECT_LE(done, total);
        // Records done so the tests can check order, the final value and how far the read got.
        seen.append(done);
        return --m_left > 0;
    }
    QList<qint64> seen;

private:
    int m_left;
};

// A thousand small cards give the reader room to report several times.
TEST(VCardReader, ReportsProgressAndStopsWhenCancelled)
{
    QByteArray many;
    for (int i = 0; i < 1000; ++i)
        many += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:N" + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    // A budget of 1000 leaves room for every report, so the read must finish uncancelled.
    CancelAfter all(1000);
    const VCardReadResult whole = VCardReader::read(many, &all);
    EXPECT_FALSE(whole.cancelled);
    EXPECT_EQ(whole.cards.size(), 1000);
    ASSERT_GE(all.seen.size(), 3);
    EXPECT_TRUE(std::is_sorted(all.seen.begin(), all.seen.end()));
    // The last report covers every byte of the input.
    EXPECT_EQ(all.seen.last(), many.size());

    // A budget of one cancels at the first report, so some cards are never read.
    CancelAfter first(1);
    const VCardReadResult stopped = VCardReader::read(many, &first);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_LT(stopped.cards.size(), 1000);
}

// One card far longer than the cards between two reports: Cancel still stops it, and the
// card is not handed on.
TEST(VCardReader, CancelActsInsideALongCard)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Long\r\n";
    for (int i = 0; i < 50000; ++i)
        card += "row" + QByteArray::number(i) + ".TEL:" + QByteArray::number(i) + "\r\n";
    card += "END:VCARD\r\n";
    CancelAfter first(1);
    int handed = 0;
    const VCardReadResult r = VCardReader::read(card, &first, [&handed](VCard &&, int) { ++handed; });
    EXPECT_TRUE(r.cancelled);
    // After cancelling, the reader makes no further progress calls.
    ASSERT_EQ(first.seen.size(), 1);
    // The report came before half the bytes, so the cancel acted mid-card rather than at its END.
    EXPECT_LT(first.seen[0], card.size() / 2);
    // The cut-off card never reaches the callback.
    EXPECT_EQ(handed, 0);
}

} // namespace
