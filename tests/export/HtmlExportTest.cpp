/*
 * Checks the HTML grid export byte for byte. The fixture holds one row whose name is full of
 * markup characters, shown in three columns with different fonts, colors and alignment. Tests vary
 * whether titles are shown, the grid's lines and multi-level captions, and call fontWrapped
 * directly to check how a font is turned into tags.
 */
#include "GridFixture.h"
#include "export/GridExportAsHTML.h"

namespace {

// Fixed preamble written before every table: a UTF-8 charset and DBGrid as the title.
const QByteArray kHead = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n"
                         "<HTML>\r\n"
                         "<HEAD>\r\n"
                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n"
                         "<TITLE>\r\n"
                         "DBGrid\r\n"
                         "</TITLE>\r\n"
                         "</HEAD>\r\n"
                         "<BODY>\r\n";
const QByteArray kTail = "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";

// The default color, kClWindowText, comes out as #000000 in the expected HTML.
FontSpec font(const QString &name, int height, uint32_t color = FontSpec::kClWindowText)
{
    FontSpec f;
    f.name = name;
    f.height = height;
    f.color = color;
    return f;
}

} // namespace

class HtmlExport : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        // The name holds <, >, & and quotes, so the expected cell shows how each is escaped.
        addRow("A<B> & \"C\"", 12);
        open();
        GridColumn name = column("name", "Name", 100);
        name.font = font("Arial", -16, 0x000000FF); // 12 pt, red
        name.font.bold = name.font.italic = name.font.underline = true;
        name.titleFont = font("Tahoma", -13); // 10 pt
        GridColumn n = column("n", "N", 50);
        n.alignment = CellAlignment::Right;
        // Colors are stored with red in the low byte: 0x00CCBBAA comes out as BGCOLOR=#AABBCC.
        n.color = 0x00CCBBAA;
        n.font = font("Arial", -16);
        n.titleFont = font("Tahoma", -13);
        GridColumn flag = column("flag", "Active", 20);
        // No flag value was given to addRow, and the cell comes out as &nbsp.
        flag.showsPictures = true;
        flag.alignment = CellAlignment::Center;
        flag.font = font("Arial", -16);
        flag.titleFont = font("Tahoma", -13);
        grid->setColumns({name, n, flag});
        selectAll();
    }
};

TEST_F(HtmlExport, OneTableWithTitleAndRow)
{
    // Title cells are always centered and have no BGCOLOR; data cells get #FFFFFF unless the
    // column sets a color. The table takes the default fixed color #F0F0F0, and an empty line
    // follows its tag.
    const QByteArray expected =
        kHead + "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 BGCOLOR=#F0F0F0>\r\n\r\n"
        + "<TR>\r\n"
          "  <TD WIDTH=100 ALIGN=\"CENTER\"><FONT STYLE=\"font-family: Tahoma; font-size: 10pt; color: "
          "#000000\">Name</FONT></TD>\r\n"
          "  <TD WIDTH=50 ALIGN=\"CENTER\"><FONT STYLE=\"font-family: Tahoma; font-size: 10pt; color: "
          "#000000\">N</FONT></TD>\r\n"
          "  <TD WIDTH=20 ALIGN=\"CENTER\"><FONT STYLE=\"font-family: Tahoma; font-size: 10pt; color: "
          "#000000\">Active</FONT></TD>\r\n"
          "</TR>\r\n"
          "<TR>\r\n"
          "  <TD WIDTH=100 ALIGN=\"LEFT\" BGCOLOR=#FFFFFF><FONT STYLE=\"font-family: Arial; font-size: 12pt; "
          "color: #FF0000\"><B><I><U>A&ltB&gt &amp &quotC&quot</B></I></U></FONT></TD>\r\n"
          "  <TD WIDTH=50 ALIGN=\"RIGHT\" BGCOLOR=#AABBCC><FONT STYLE=\"font-family: Arial; font-size: 12pt; "
          "color: #000000\">12</FONT></TD>\r\n"
          "  <TD WIDTH=20 ALIGN=\"CENTER\" BGCOLOR=#FFFFFF><FONT STYLE=\"font-family: Arial; font-size: 12pt; "
          "color: #000000\">&nbsp</FONT></TD>\r\n"
          "</TR>\r\n"
        + kTail;
    EXPECT_EQ(run<TGridExportAsHTML>(), expected);
}

TEST_F(HtmlExport, TitleHiddenGivesOnlyDataRows)
{
    // With titles hidden, only the one data row is left.
    setTitleShown(false);
    const QByteArray out = run<TGridExportAsHTML>();
    EXPECT_EQ(out.count("<TR>"), 1);
    EXPECT_FALSE(out.contains(">Name<"));
}

TEST_F(HtmlExport, TableTagFollowsTheGridLines)
{
    struct Case
    {
        bool vertical, horizontal, flat, ctl3D;
        const char *tag;
    };
    // In these cases BORDER is 1 exactly when horizontal lines are on; the last case, neither flat
    // nor 3D, also widens CELLSPACING to 1 and CELLPADDING to 2. fixedColor 0x00102030 becomes
    // BGCOLOR=#302010 by the same byte order as the cell colors.
    for (const Case &c : {Case{true, true, true, true, "BORDER=1 CELLSPACING=0 CELLPADDING=1"},
                          Case{false, true, true, true, "BORDER=1 CELLSPACING=0 CELLPADDING=1"},
                          Case{false, false, true, true, "BORDER=0 CELLSPACING=0 CELLPADDING=1"},
                          Case{true, false, false, false, "BORDER=0 CELLSPACING=1 CELLPADDING=2"}}) {
        GridLook look;
        look.verticalLines = c.vertical;
        look.horizontalLines = c.horizontal;
        look.flat = c.flat;
        look.ctl3D = c.ctl3D;
        look.fixedColor = 0x00102030;
        grid->setLook(look);
        EXPECT_TRUE(run<TGridExportAsHTML>().contains(QByteArray("<TABLE ") + c.tag + " BGCOLOR=#302010>\r\n\r\n"))
            << c.tag;
    }
}

TEST_F(HtmlExport, FontStylesOpenAndCloseInTheSameOrder)
{
    FontSpec f = font("X", -16);
    f.bold = f.strikeOut = true;
    // With 96 as the third argument, height -16 gives 12pt, that is 16 × 72 / 96. Closing tags
    // follow the opening order, B then STRIKE.
    EXPECT_EQ(TGridExportAsHTML::fontWrapped("t", f, 96),
              "<FONT STYLE=\"font-family: X; font-size: 12pt; color: #000000\"><B><STRIKE>t</B></STRIKE></FONT>");
    // kColorNone still prints #000000, and empty text becomes &nbsp inside the style tags.
    f.color = kColorNone;
    EXPECT_TRUE(TGridExportAsHTML::fontWrapped("", f, 96).contains("color: #000000\"><B><STRIKE>&nbsp</B>"));
}

TEST_F(HtmlExport, MultiLevelTitleSpansRowsAndColumns)
{
    GridLook look;
    look.titleFont = font("Tahoma", -13);
    grid->setLook(look);
    GridColumn name = column("name", "Name", 100);
    // "|" splits a caption into levels: Number and Note share the upper caption Phone.
    GridColumn number = column("n", "Phone|Number", 80);
    GridColumn note = column("note", "Phone|Note", 60);
    for (GridColumn *c : {&name, &number, &note})
        c->titleFont = font("Arial", -13);
    grid->setColumns({name, number, note});
    const QByteArray out = run<TGridExportAsHTML>();
    const QByteArray wrapT = "<FONT STYLE=\"font-family: Tahoma; font-size: 10pt; color: #000000\">";
    const QByteArray wrapA = "<FONT STYLE=\"font-family: Arial; font-size: 10pt; color: #000000\">";
    // Name has no second level, so it spans two rows; Phone spans its two columns. Upper cells
    // carry no WIDTH, while lower cells take their columns' widths.
    const QByteArray title = "<TR>\r\n"
                             "  <TD ALIGN=\"CENTER\" ROWSPAN = \"2\">"
                             + wrapT
                             + "Name</FONT></TD>\r\n"
                               "  <TD ALIGN=\"CENTER\" COLSPAN = \"2\">"
                             + wrapT
                             + "Phone</FONT></TD>\r\n"
                               "</TR>\r\n"
                               "<TR>\r\n"
                               "  <TD WIDTH=80 ALIGN=\"CENTER\">"
                             + wrapA
                             + "Number</FONT></TD>\r\n"
                               "  <TD WIDTH=60 ALIGN=\"CENTER\">"
                             + wrapA
                             + "Note</FONT></TD>\r\n"
                               "</TR>\r\n"
                               "<TR>\r\n";
    EXPECT_TRUE(out.contains("BGCOLOR=#F0F0F0>\r\n\r\n" + title)) << out.toStdString();
}
