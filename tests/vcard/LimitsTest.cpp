#include "VCardBooks.h"

#include "vcard/VCardImport.h"

#include <QRegularExpression>

namespace {

using namespace VCardBooks;

// Small bounds, so that files past them stay small.
VCardLimits smallLimits()
{
    VCardLimits limits;
    limits.lineBytes = 64;
    limits.cardBytes = 1024;
    limits.cardLines = 20;
    limits.contactRows = 3;
    return limits;
}

QByteArray card(const QByteArray &name, const QByteArray &lines)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\n" + lines + "END:VCARD\r\n";
}

QByteArray repeated(const QByteArray &line, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += line;
    return out;
}

// A value of n bytes folded as writers fold it: 75 octets to a line.
QByteArray folded(const QByteArray &head, qsizetype n)
{
    QByteArray out = head;
    qsizetype room = 75 - head.size();
    while (n > 0) {
        const qsizetype take = std::min(room, n);
        out += QByteArray(take, 'A');
        n -= take;
        out += "\r\n";
        if (n > 0)
            out += ' ';
        room = 74;
    }
    return out;
}

// The second of three cards, Bea, holds the case's lines from line 9 on (Ann takes lines
// 1 to 5, Bea's BEGIN, VERSION and FN lines 6 to 8).
struct LimitCase
{
    const char *label;
    QByteArray lines;
    QString problem; // empty: Bea is imported
};

void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.label;
}

class Limits : public ::testing::TestWithParam<LimitCase>
{};

TEST_P(Limits, SkipTheCardNamingItAndTheLine)
{
    const LimitCase &c = GetParam();
    BookWorld w;
    ASSERT_TRUE(w.profile.Open(makeBook(w.dir, QStringLiteral("book"), {{1, 0, QStringLiteral("Friends")}}, {})));
    w.view.selectGroup(w.tree.FindGroupNode(1));
    const QByteArray file = card("Ann", "TEL:1\r\n") + card("Bea", c.lines) + card("Cy", "TEL:3\r\n");

    VCardImport import(w.storage, w.tree);
    import.setLimits(smallLimits());
    const VCardImportResult r = import.importBytes(file, {1, false});
    EXPECT_EQ(r.cards, 3);
    QStringList names;
    for (const ContactRecord &contact : allContacts(w))
        names.append(contact.name.toString());
    if (c.problem.isEmpty()) {
        EXPECT_TRUE(r.problems.isEmpty()) << r.problems.value(0).text().toStdString();
        EXPECT_EQ(names, (QStringList{"Ann", "Bea", "Cy"}));
        return;
    }
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_EQ(r.problems[0].text(), c.problem);
    // Nothing of Bea is stored; the cards around her are.
    EXPECT_EQ(names, (QStringList{"Ann", "Cy"}));
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from data")), 2);
}

const QList<LimitCase> kLimitCases = {
    {"a text line of 65 bytes, folded", folded("NOTE:", 60),
     "card 2 (\"Bea\"), line 9: the line is longer than 64 bytes"},
    {"a text line of 65 bytes on one line", "NOTE:" + QByteArray(60, 'x') + "\r\n",
     "card 2 (\"Bea\"), line 9: the line is longer than 64 bytes"},
    {"a line of 64 bytes", "NOTE:" + QByteArray(59, 'x') + "\r\n", {}},
    {"a folded photo far longer than a line may be is dropped as before",
     folded("PHOTO;ENCODING=b;TYPE=JPEG:", 5000) + "TEL:2\r\n",
     {}},
    {"a 4.0 photo inline, the same", folded("PHOTO:data:image/jpeg;base64,", 5000) + "TEL:2\r\n", {}},
    {"a 2.1 base64 photo running on without indent",
     "PHOTO;ENCODING=BASE64;TYPE=JPEG:" + repeated(QByteArray(60, 'B') + "\r\n", 30) + "\r\nTEL:2\r\n",
     {}},
    // The lines after BEGIN count, END does not: VERSION and FN are 17 bytes.
    {"the lines of the card past 1 KiB", repeated("NOTE:" + QByteArray(55, 'n') + "\r\n", 17),
     "card 2 (\"Bea\"), line 25: the card is larger than 1 KiB"},
    {"the 21st line of the card", repeated("X-A:1\r\n", 20),
     "card 2 (\"Bea\"), line 27: the card has more than 20 lines"},
    {"twenty lines", repeated("X-A:1\r\n", 18), {}},
    {"a 4th phone number makes a 4th row", repeated("TEL:2\r\n", 4),
     "card 2 (\"Bea\"), line 12: the card gives its contact more than 3 rows"},
    {"a 4th own row",
     "row1.X-QVPB-ROW:1\r\nrow2.X-QVPB-ROW:0\r\nrow3.X-QVPB-ROW:0\r\nrow4.X-QVPB-ROW:0\r\nrow4.TEL:2\r\n",
     "card 2 (\"Bea\"), line 12: the card gives its contact more than 3 rows"},
    {"3 own rows and a value beside them",
     "row1.X-QVPB-ROW:1\r\nrow2.X-QVPB-ROW:0\r\nrow3.X-QVPB-ROW:0\r\nEMAIL:a@x\r\n",
     "card 2 (\"Bea\"), line 12: the card gives its contact more than 3 rows"},
    // Where the rows come from in the file decides the line: the 4th row is the marker.
    {"a value before 3 own rows", "EMAIL:a@x\r\nrow1.X-QVPB-ROW:1\r\nrow2.X-QVPB-ROW:0\r\nrow3.X-QVPB-ROW:0\r\n",
     "card 2 (\"Bea\"), line 12: the card gives its contact more than 3 rows"},
    {"3 rows", "TEL:1\r\nTEL:2\r\nEMAIL:a@x\r\nEMAIL:b@x\r\nEMAIL:c@x\r\n", {}},
};

INSTANTIATE_TEST_SUITE_P(Cards, Limits, ::testing::ValuesIn(kLimitCases));

TEST(VCardLimits, SizesAsMessagesNameThem)
{
    EXPECT_EQ(VCardLimits::sizeText(VCardLimits::kLineBytes), QStringLiteral("8 MiB"));
    EXPECT_EQ(VCardLimits::sizeText(VCardLimits::kCardBytes), QStringLiteral("64 MiB"));
    EXPECT_EQ(VCardLimits::sizeText(2048), QStringLiteral("2 KiB"));
    EXPECT_EQ(VCardLimits::sizeText(1000), QStringLiteral("1000 bytes"));
}

// The peak of the process's resident memory since the last reset, in KiB (Linux).
qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s*(\\d+)"));
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A file much larger than a line may be, made of one folded photo and one folded note:
// it is read as a stream, and neither line is held past the limit, so memory does not grow
// with the file. The photo is dropped as ever; the note skips its card.
TEST(VCardLimits, AFileOfHugeLinesIsReadWithoutHoldingThem)
{
    BookWorld w;
    ASSERT_TRUE(w.profile.Open(makeBook(w.dir, QStringLiteral("book"), {{1, 0, QStringLiteral("Friends")}}, {})));
    w.view.selectGroup(w.tree.FindGroupNode(1));
    constexpr qsizetype kLine = 24 << 20;
    const QString path = w.dir.file(QStringLiteral("huge.vcf"));
    int beaNote = 0; // Bea's BEGIN, VERSION and FN come after Ann's lines
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray ann = card("Ann", folded("PHOTO;ENCODING=b;TYPE=JPEG:", kLine) + "TEL:1\r\n");
        beaNote = int(ann.count("\r\n")) + 4;
        f.write(ann);
        f.write(card("Bea", folded("NOTE:", kLine)));
        f.write(card("Cy", "TEL:3\r\n"));
    }
    ASSERT_GT(QFileInfo(path).size(), 2 * kLine);

    VCardImport import(w.storage, w.tree);
    VCardLimits limits;
    limits.lineBytes = 1 << 20;
    import.setLimits(limits);
    if (!resetPeak() || peakKiB() < 0)
        GTEST_SKIP() << "the peak of resident memory cannot be read here";
    const qint64 before = peakKiB();
    const VCardImportResult r = import.importFile(path, {1, false});
    const qint64 grown = peakKiB() - before;

    EXPECT_LT(grown, 16 * 1024) << "KiB";
    EXPECT_EQ(r.imported(), 2);
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_EQ(r.problems[0].text(),
              QStringLiteral("card 2 (\"Bea\"), line %1: the line is longer than 1 MiB").arg(beaNote));
}

} // namespace
