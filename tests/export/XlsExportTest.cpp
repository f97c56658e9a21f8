/*
 * Checks the Excel worksheet writer byte for byte against records built here. Each helper packs
 * one record as little-endian 16-bit words: a type and a length, then row, column and a zero word.
 * The tests join these records between kBof and kEof and compare the result with what the writer
 * produces. The fixture fills a grid of two contacts over five columns and selects everything.
 * Comparisons go through hex dumps so that a failure shows the differing bytes.
 */
#include "GridFixture.h"
#include "export/GridExportAsXLS.h"
#include "platform/Error.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Only the low 16 bits of each value are kept, low byte first, so -2 becomes FE FF.
QByteArray w(std::initializer_list<int> words)
{
    QByteArray out;
    for (int v : words) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    }
    return out;
}

// Every expected stream starts with these two records and ends with kEof, a record of length zero.
const QByteArray kBof = w({0x0809, 8, 0x0600, 0x0010, 0, 0}) + w({0x0042, 2, 1200});
const QByteArray kEof = w({0x000A, 0});

// A LABEL with its characters as 8-bit (all below 256) or UTF-16 units.
QByteArray label(int row, int col, const QString &text)
{
    // One character above 0xFF turns the whole text into two-byte units; otherwise each character
    // takes a single byte.
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
    QByteArray chars;
    for (QChar c : text) {
        chars += char(c.unicode() & 0xFF);
        if (wide)
            chars += char(c.unicode() >> 8);
    }
    // The length counts row, column, zero word and character count (eight bytes), plus the flag
    // byte and the characters: "Name" gives 9 + 4 = 13, and "Дим €" in two-byte units gives 9 + 10
    // = 19.
    return w({0x0204, int(chars.size()) + 9, row, col, 0, int(text.size())}) + char(wide ? 1 : 0) + chars;
}

QByteArray blank(int row, int col)
{
    return w({0x0201, 6, row, col, 0});
}

// value is the four raw RK bytes, which makes each record 4 + 10 = 14 bytes.
QByteArray rk(int row, int col, const QByteArray &value)
{
    return w({0x027E, 10, row, col, 0}) + value;
}

QByteArray number(int row, int col, double d)
{
    QByteArray bytes(8, 0);
    std::memcpy(bytes.data(), &d, 8); // the test machines are little-endian like the format
    return w({0x0203, 14, row, col, 0}) + bytes;
}

} // namespace

class XlsExport : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        addRow("Ann", 5, 2.5, true);
        addRow(QStringLiteral("Jürgen"), -1, {}, {});
        open();
        GridColumn flag = column("flag", "Active");
        flag.showsPictures = true;
        // The "Empty" column has no field, so its cells come out blank; the picture column turns a
        // true value into an empty label.
        grid->setColumns({column("name", "Name"), column("n", "N"), column("f", "F"), flag, column({}, "Empty")});
        selectAll();
    }
};

TEST_F(XlsExport, RecordsWithTitles)
{
    // An RK integer is shifted left two bits with the flag 2 added: 5 × 4 + 2 = 22, and -1 × 4 + 2
    // = -2.
    const QByteArray expected = kBof + label(0, 0, "Name") + label(0, 1, "N") + label(0, 2, "F") + label(0, 3, "Active")
                                + label(0, 4, "Empty")
                                // 5 is the RK value 22; a boolean picture column is an empty label
                                + label(1, 0, "Ann") + rk(1, 1, QByteArray("\x16\0\0\0", 4)) + number(1, 2, 2.5)
                                + label(1, 3, "")
                                + blank(1, 4)
                                // -1 is the RK value -2; Null values are blanks
                                + label(2, 0, QStringLiteral("Jürgen")) + rk(2, 1, QByteArray("\xFE\xFF\xFF\xFF", 4))
                                + blank(2, 2) + blank(2, 3) + blank(2, 4) + kEof;
    EXPECT_EQ(run<TGridExportAsXLS>().toHex(' '), expected.toHex(' '));
}

TEST_F(XlsExport, TitlesHiddenStartTheDataInRowZero)
{
    setTitleShown(false);
    grid->setColumns({column("name", "Name")});
    EXPECT_EQ(run<TGridExportAsXLS>().toHex(' '),
              (kBof + label(0, 0, "Ann") + label(1, 0, QStringLiteral("Jürgen")) + kEof).toHex(' '));
}

TEST_F(XlsExport, NullIntegerIsBlankNotZero)
{
    // With titles hidden, this third row lands at worksheet row 2.
    addRow("Null", kNull);
    query.requery();
    setTitleShown(false);
    grid->setColumns({column("n", "N")});
    const QByteArray out = run<TGridExportAsXLS>();
    EXPECT_TRUE(out.endsWith(blank(2, 0) + kEof)) << out.toHex(' ').toStdString();
}

TEST_F(XlsExport, TextBeyondLatin1IsWrittenAsUtf16)
{
    addRow(QStringLiteral("Дим €"));
    query.requery();
    setTitleShown(false);
    grid->setColumns({column("name", "Name")});
    GridSelection s;
    s.kind = GridSelectionKind::Rows;
    // Only the third contact is selected, so its label is written at row 0.
    s.rows = {2};
    grid->setSelection(s);
    EXPECT_EQ(run<TGridExportAsXLS>().toHex(' '), (kBof + w({0x0204, 9 + 10, 0, 0, 0, 5}) + char(1)
                                                   + QByteArray("\x14\x04\x38\x04\x3C\x04\x20\x00\xAC\x20", 10) + kEof)
                                                      .toHex(' '));
}

struct Overlong
{
    QString text;
    int chars;     // what the LABEL keeps
    int bytesEach; // per character
};

// Latin-1 text stops at 32767 characters, while two-byte text stops where the length would pass
// 65535: 9 + 32763 × 2 = 65535. Keeping the pair after 32762 'x' would need 32764 units, so the
// cut falls before the pair.
TEST_F(XlsExport, OverlongTextIsCutWithinTheRecordLength)
{
    setTitleShown(false);
    grid->setColumns({column("name", "Name")});
    const QString surrogate = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const Overlong &c :
         {Overlong{QString(40000, QChar(0x00E4)), 32767, 1}, Overlong{QString(40000, QChar(0x0434)), 32763, 2},
          // a surrogate pair is never split
          Overlong{QString(32762, u'x') + surrogate + u'y', 32762, 2}}) {
        db.execute("DELETE FROM t");
        // The dataset refuses a text longer than its column; a book from elsewhere may
        // still hold one, so it goes in past the dataset.
        db.execute(QStringLiteral("INSERT INTO t (name) VALUES ('%1')").arg(c.text));
        query.requery();
        selectAll();
        const QByteArray out = run<TGridExportAsXLS>();
        // The head holds the type, the length at offset 2, row, column, the zero word and the
        // character count at offset 10.
        const QByteArray head = out.mid(kBof.size(), 12);
        EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 10), c.chars);
        EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 2), 9 + c.chars * c.bytesEach);
        EXPECT_EQ(out.size(), kBof.size() + 4 + 9 + c.chars * c.bytesEach + kEof.size());
    }
}

TEST_F(GridFixture, ExcelRowsBeyondTheFormatEndTheExportInsteadOfWrapping)
{
    // The title plus 65536 rows would need worksheet row 65536, one past what a 16-bit row field
    // holds.
    db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65536) "
                              "INSERT INTO t (id, n) SELECT i, i FROM n"));
    open();
    grid->setColumns({column("n", "N")});
    selectAll();
    TGridExportAsXLS writer(*grid);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_THROW(writer.RunExport(buffer), QvError);
    // The title and 65535 rows fit; nothing was written with a wrapped row number.
    const QByteArray out = buffer.data();
    // The title label for "N" takes 4 + 9 + 1 bytes; each data cell after it is a 14-byte RK
    // record.
    const qsizetype records = (out.size() - kBof.size() - (4 + 9 + 1)) / 14;
    EXPECT_EQ(records, 65535);
    // The row word sits four bytes into the last record, after its type and length.
    EXPECT_EQ(qFromLittleEndian<quint16>(out.constData() + out.size() - 14 + 4), 65535);
    // The failed export still gives the query back its controls.
    EXPECT_FALSE(query.controlsDisabled());
}
