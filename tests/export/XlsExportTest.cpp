#include "GridFixture.h"
#include "export/GridExportAsXLS.h"
#include "platform/Error.h"

#include <QtEndian>

#include <cstring>

namespace {

QByteArray w(std::initializer_list<int> words)
{
    QByteArray out;
    for (int v : words) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    }
    return out;
}

const QByteArray kBof = w({0x0809, 8, 0, 0x0010, 0, 0}) + w({0x0042, 2, 65001});
const QByteArray kEof = w({0x000A, 0});

QByteArray label(int row, int col, const QByteArray &text)
{
    return w({0x0204, int(text.size()) + 8, row, col, 0, int(text.size())}) + text;
}

QByteArray blank(int row, int col)
{
    return w({0x0201, 6, row, col, 0});
}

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
        grid->setColumns({column("name", "Name"), column("n", "N"), column("f", "F"), flag, column({}, "Empty")});
        selectAll();
    }
};

TEST_F(XlsExport, RecordsWithTitles)
{
    const QByteArray expected = kBof + label(0, 0, "Name") + label(0, 1, "N") + label(0, 2, "F")
                                + label(0, 3, "Active") + label(0, 4, "Empty")
                                // 5 is the RK value 22; a boolean picture column is an empty label
                                + label(1, 0, "Ann") + rk(1, 1, QByteArray("\x16\0\0\0", 4)) + number(1, 2, 2.5)
                                + label(1, 3, "") + blank(1, 4)
                                // -1 is the RK value -2; Null values are blanks
                                + label(2, 0, QStringLiteral("Jürgen").toUtf8())
                                + rk(2, 1, QByteArray("\xFE\xFF\xFF\xFF", 4)) + blank(2, 2) + blank(2, 3)
                                + blank(2, 4) + kEof;
    EXPECT_EQ(run<TGridExportAsXLS>().toHex(' '), expected.toHex(' '));
}

TEST_F(XlsExport, TitlesHiddenStartTheDataInRowZero)
{
    setTitleShown(false);
    grid->setColumns({column("name", "Name")});
    EXPECT_EQ(run<TGridExportAsXLS>().toHex(' '),
              (kBof + label(0, 0, "Ann") + label(1, 0, QStringLiteral("Jürgen").toUtf8()) + kEof).toHex(' '));
}

TEST_F(XlsExport, NullIntegerIsBlankNotZero)
{
    addRow("Null", kNull);
    query.requery();
    setTitleShown(false);
    grid->setColumns({column("n", "N")});
    const QByteArray out = run<TGridExportAsXLS>();
    EXPECT_TRUE(out.endsWith(blank(2, 0) + kEof)) << out.toHex(' ').toStdString();
}

TEST_F(XlsExport, OverlongTextIsCutAtACharacterBoundary)
{
    setTitleShown(false);
    addRow(QString(40000, QChar(0x00E4))); // two bytes each: 80000 bytes
    query.requery();
    grid->setColumns({column("name", "Name")});
    GridSelection s;
    s.kind = GridSelectionKind::Rows;
    s.rows = {2};
    grid->setSelection(s);
    const QByteArray out = run<TGridExportAsXLS>();
    const QByteArray head = out.mid(kBof.size(), 12);
    const int length = qFromLittleEndian<quint16>(head.constData() + 10);
    EXPECT_EQ(length, 65526); // the longest whole-character prefix within 65527 bytes
    EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 2), length + 8);
    EXPECT_EQ(out.size(), kBof.size() + 12 + length + kEof.size());
}
