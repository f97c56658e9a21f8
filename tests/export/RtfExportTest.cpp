/*
 * RTF export is checked against whole expected documents: a colour table, a font table, then for
 * each grid row a row definition with one cell definition per column, followed by the cells' text.
 * The fixture has one row whose name holds a backslash and braces, and three columns with their
 * own fonts and alignment, one of them a coloured picture column. def() builds the cell
 * definitions in the writer's form. Further cases cover hidden titles, two-level titles split at
 * "|" and the escaping of text.
 */
#include "GridFixture.h"
#include "export/GridExportAsRTF.h"

namespace {

FontSpec font(const QString &name, int height)
{
    FontSpec f;
    f.name = name;
    f.height = height;
    return f;
}

// A cell definition with the sides given as letters of "ltbr"; the shading is the cell's
// background colour.
QByteArray def(const char *sides, int shading, int edge)
{
    QByteArray out;
    // Sides are written in the order given, so "ltbr" and "lbr" differ only by the missing top
    // border.
    for (const char *s = sides; *s; ++s)
        out += QByteArray("\\clbrdr") + *s + "\\brdrs\\brdrcf0\r\n";
    return out + "\\clcbpat" + QByteArray::number(shading) + "\\cellx" + QByteArray::number(edge) + "\r\n";
}

} // namespace

class RtfExport : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        addRow("a\\b{c}", 5);
        open();
        GridColumn name = column("name", "Name", 100);
        name.font = font("Arial", -16);
        name.font.bold = true;
        name.titleFont = font("Tahoma", -13);
        GridColumn n = column("n", "N", 50);
        // Differs from "Arial" only in case, and shares its font-table entry \f1.
        n.font = font("ARIAL", -16);
        n.alignment = CellAlignment::Right;
        n.titleFont = font("Tahoma", -13);
        GridColumn flag = column("flag", "Active", 80);
        // A picture column writes no text, only its colour shading.
        flag.showsPictures = true;
        flag.alignment = CellAlignment::Center;
        // The low byte is red: 0x99, 0x66, 0x33 become colour-table entry 3, red 153 green 102
        // blue 51.
        flag.color = 0x00336699;
        flag.font = font("Arial", -16);
        flag.titleFont = font("Tahoma", -13);
        grid->setColumns({name, n, flag});
        selectAll();
    }
};

TEST_F(RtfExport, DocumentWithSingleLevelTitle)
{
    // Fonts are numbered in order of first use, so the titles' Tahoma is \f0 and both Arial
    // spellings \f1. Right edges add 15 twips per pixel: 100 gives 1500, +50 gives 2250, +80 gives
    // 3450. Titles use shading 2 and \fs20 from height -13; data cells use white, index 1, except
    // the flag column on 3, with \fs24 from height -16.
    const QByteArray expected =
        "{\\rtf0\\ansi\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red240\\green240\\blue240;"
        "\\red153\\green102\\blue51;}\r\n"
        "{\\fonttbl\\f0\\fnil Tahoma;\\f1\\fnil Arial;}\r\n"
        "\\trowd\\trgaph40\r\n"
        + def("ltbr", 2, 1500) + def("ltbr", 2, 2250) + def("ltbr", 2, 3450)
        + "{\\trrh0\r\n"
          "\\pard\\intbl{\\qc\\sb55\\sa55\\fs20\\f0\\cf0\\cb2 Name\\cell}\r\n"
          "\\pard\\intbl{\\qc\\sb55\\sa55\\fs20\\f0\\cf0\\cb2 N\\cell}\r\n"
          "\\pard\\intbl{\\qc\\sb55\\sa55\\fs20\\f0\\cf0\\cb2 Active\\cell}\r\n"
          "\\pard\\intbl\\row}\r\n"
          "\\trowd\\trgaph40\r\n"
        + def("ltbr", 1, 1500) + def("ltbr", 1, 2250) + def("ltbr", 3, 3450)
        + "{\\trrh0\r\n"
          "\\pard\\intbl{\\ql\\sb12\\sa12\\fs24\\b\\f1\\cf0\\cb1 a\\\\b\\{c\\}\\cell}\r\n"
          "\\pard\\intbl{\\qr\\sb12\\sa12\\fs24\\f1\\cf0\\cb1 5\\cell}\r\n"
          "\\pard\\intbl{\\qc\\sb12\\sa12\\fs24\\f1\\cf0\\cb3 \\cell}\r\n"
          "\\pard\\intbl\\row}\r\n"
          "}";
    EXPECT_EQ(run<TGridExportAsRTF>(), expected);
}

TEST_F(RtfExport, ColourTableStartsWithBlackWhiteButtonFaceWithoutTitles)
{
    // Without titles Tahoma is never used, so Arial becomes \f0, while the colour table keeps its
    // first three entries.
    setTitleShown(false);
    const QByteArray out = run<TGridExportAsRTF>();
    EXPECT_TRUE(out.startsWith("{\\rtf0\\ansi\r\n{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;"
                               "\\red240\\green240\\blue240;\\red153\\green102\\blue51;}\r\n"
                               "{\\fonttbl\\f0\\fnil Arial;}\r\n\\trowd"));
    EXPECT_FALSE(out.contains("Name"));
}

TEST_F(RtfExport, SpanningTitlePartsLeaveOutInnerBorders)
{
    GridLook look;
    look.titleFont = font("Tahoma", -13);
    look.fixedColor = 0x00FFFFFF; // white: index 1
    grid->setLook(look);
    GridColumn name = column("name", "Name", 100);
    // Titles split at "|" give two title rows, with "Phone" spanning the N and Note columns.
    GridColumn number = column("n", "Phone|Number", 50);
    GridColumn note = column("note", "Phone|Note", 80);
    for (GridColumn *c : {&name, &number, &note})
        c->titleFont = font("Tahoma", -13);
    grid->setColumns({name, number, note});
    const QByteArray run0 = "\\fs20\\f0\\cf0\\cb";
    // In the upper row Name lacks a bottom border, running into the row below, while Phone lacks a
    // right and the empty third cell a left border, so the two read as one. In the lower row
    // Name's part lacks a top border. Empty continuation cells carry no spacing; the upper row is
    // shaded with the look's colour, the lower with index 2.
    const QByteArray title = "\\trowd\\trgaph40\r\n" + def("ltr", 1, 1500) + def("ltb", 1, 2250) + def("tbr", 1, 3450)
                             + "{\\trrh0\r\n"
                               "\\pard\\intbl{\\qc\\sb55\\sa55"
                             + run0
                             + "1 Name\\cell}\r\n"
                               "\\pard\\intbl{\\qc\\sb55\\sa55"
                             + run0
                             + "1 Phone\\cell}\r\n"
                               "\\pard\\intbl{\\qc"
                             + run0
                             + "1 \\cell}\r\n"
                               "\\pard\\intbl\\row}\r\n"
                               "\\trowd\\trgaph40\r\n"
                             + def("lbr", 2, 1500) + def("ltbr", 2, 2250) + def("ltbr", 2, 3450)
                             + "{\\trrh0\r\n"
                               "\\pard\\intbl{\\qc"
                             + run0
                             + "2 \\cell}\r\n"
                               "\\pard\\intbl{\\qc\\sb55\\sa55"
                             + run0
                             + "2 Number\\cell}\r\n"
                               "\\pard\\intbl{\\qc\\sb55\\sa55"
                             + run0
                             + "2 Note\\cell}\r\n"
                               "\\pard\\intbl\\row}\r\n";
    const QByteArray out = run<TGridExportAsRTF>();
    // Only the title rows are compared; the whole output goes into the failure message.
    EXPECT_TRUE(out.contains("}\r\n" + title + "\\trowd")) << out.toStdString();
}

TEST(RtfEscapes, BackslashBracesAndNonAscii)
{
    // A line break (CR LF, LF or CR) is RTF's own \line; the blank ends the control word.
    EXPECT_EQ(TGridExportAsRTF::escaped(QStringLiteral("a\\{b}\r\nc\nd\re")),
              QByteArray("a\\\\\\{b\\}\\line c\\line d\\line e"));
    // UTF-16 units as signed 16-bit numbers, each with one fallback character.
    EXPECT_EQ(TGridExportAsRTF::escaped(QStringLiteral("Jürgen")), QByteArray("J\\u252?rgen"));
    // 0xFF21 is 65313, written as 65313 - 65536 = -223.
    EXPECT_EQ(TGridExportAsRTF::escaped(QString::fromUtf8("\xEF\xBC\xA1")), QByteArray("\\u-223?")); // U+FF21
    // The pair's units 0xD83D and 0xDE00, 55357 and 56832, each less 65536.
    EXPECT_EQ(TGridExportAsRTF::escaped(QString::fromUtf8("\xF0\x9F\x98\x80")),
              QByteArray("\\u-10179?\\u-8704?")); // a surrogate pair
}
