// Opens our XLS, RTF and HTML exports in LibreOffice (headless) and checks that it shows
// the same cell texts, non-ASCII names included. Needs "soffice" on the PATH.
#include "LibreOfficeHarness.h"
#include "export/GridExportAsHTML.h"
#include "export/GridExportAsRTF.h"
#include "export/GridExportAsXLS.h"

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
