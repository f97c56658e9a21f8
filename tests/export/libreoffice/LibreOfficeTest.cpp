// Opens our XLS, RTF, HTML and CSV exports in LibreOffice (headless) and checks that it
// shows the same cell texts, non-ASCII names included, and the RTF cells in their colours.
// Needs "soffice" on the PATH (and poppler's pdftoppm and pdftotext for the colours).
#include "LibreOfficeHarness.h"
#include "export/GridClipboard.h"
#include "export/GridExportAsHTML.h"
#include "export/GridExportAsRTF.h"
#include "export/GridExportAsXLS.h"

#include <QMimeData>

TEST_F(LibreOffice, ReadsOurExcelWorksheet)
{
    expectSameCells(convert(exportFile<TGridExportAsXLS>("grid.xls"), csvFilter));
}

TEST_F(LibreOffice, ReadsOurHtmlTable)
{
    expectSameCells(convert(exportFile<TGridExportAsHTML>("grid.htm"), csvFilter, QStringLiteral("HTML (StarCalc)")));
}

TEST_F(LibreOffice, ReadsOurRtfTable)
{
    expectCellsAsLines(convert(exportFile<TGridExportAsRTF>("grid.rtf"), QStringLiteral("txt:Text (encoded):UTF8")));
}

// A double-click opens a CSV file in LibreOffice's Text Import, which starts with comma,
// semicolon and tab as separators and double quotes around texts, and takes the character
// set from the file's byte-order mark: our file, mark and all, reads back cell for cell,
// the mark not part of the first one.
TEST_F(LibreOffice, ReadsOurCsvFileAsItsTextImportStartsOut)
{
    const QString csv = exportFile<TGridExportAsCSV>("grid.csv");
    ASSERT_TRUE(TestDir::read(csv).startsWith("\xEF\xBB\xBF"));
    expectSameCells(convert(csv, csvFilter, QStringLiteral("Text - txt - csv (StarCalc):44/59/9,34,76")));
}

// The cells of our RTF, saved as a file and as the clipboard gives it, show in their
// colours: a pixel beside the text of a coloured cell and of a white one.
TEST_F(LibreOffice, ShowsTheCellColoursOfOurRtf)
{
    if (!hasPoppler())
        GTEST_SKIP() << "pdftoppm or pdftotext not installed";
    GridColumn name = column("name", QStringLiteral("Name"), 300);
    name.color = 0x00336699; // red 0x99, green 0x66, blue 0x33: the grid keeps red in the low byte
    GridColumn number = column("n", QStringLiteral("Number"), 300);
    number.color = kColorWhite;
    grid->setColumns({name, number});
    selectAll();
    QMimeData clipboard;
    FillGridMimeData(clipboard, *grid);
    const std::pair<const char *, QString> sources[] = {
        {"file", exportFile<TGridExportAsRTF>("colours.rtf")},
        {"clipboard", dir.write(QStringLiteral("clipboard-colours.rtf"), clipboard.data(GridMime::Rtf))},
    };
    for (const auto &[label, rtf] : sources) {
        SCOPED_TRACE(label);
        const QString pdf = convertedFile(rtf, QStringLiteral("pdf"));
        // Text 12 points high in cells 225 points wide: 20 points right of a short text is
        // still inside its cell and clear of its letters.
        const QRectF coloured = wordBox(pdf, QStringLiteral("Groß"));
        const QRectF white = wordBox(pdf, QStringLiteral("1234567"));
        ASSERT_FALSE(coloured.isNull());
        ASSERT_FALSE(white.isNull());
        EXPECT_EQ(pixelAt(pdf, {coloured.right() + 20, coloured.center().y()}), (std::array<int, 3>{153, 102, 51}));
        EXPECT_EQ(pixelAt(pdf, {white.right() + 20, white.center().y()}), (std::array<int, 3>{255, 255, 255}));
    }
}
