// LibreOffice reading what the copy command puts on the clipboard (saved to files as a
// program that takes it from the clipboard would), and line breaks inside cells of our
// RTF and HTML files.
#include "LibreOfficeHarness.h"
#include "export/GridClipboard.h"
#include "export/GridExportAsHTML.h"
#include "export/GridExportAsRTF.h"

#include <QMimeData>

TEST_F(LibreOffice, ReadsTheClipboardsCsvAndRtfWithNonAsciiNames)
{
    QMimeData data;
    FillGridMimeData(data, *grid);
    const QString csv = dir.write(QStringLiteral("clipboard.csv"), data.data(QStringLiteral("text/csv")));
    const QString rtf = dir.write(QStringLiteral("clipboard.rtf"), data.data(QStringLiteral("text/rtf")));
    // The CSV as the format is written: ";" between cells, double quotes, UTF-8.
    expectSameCells(convert(csv, csvFilter, QStringLiteral("Text - txt - csv (StarCalc):59,34,76,1")));
    expectCellsAsLines(convert(rtf, QStringLiteral("txt:Text (encoded):UTF8")));
}

TEST_F(LibreOffice, KeepsTheTwoLinesOfANoteInRtfAndHtml)
{
    db.execute(QStringLiteral("UPDATE t SET note = 'first line' || char(10) || 'second line' WHERE id = 1"));
    db.execute(QStringLiteral("UPDATE t SET note = 'one' || char(13) || char(10) || 'two' WHERE id = 2"));
    query.requery();
    grid->setColumns({column("name", QStringLiteral("Name")), column("note", QStringLiteral("Note"), 200)});
    selectAll();

    // Writer shows a cell's line break as a line of the plain text; without it the two
    // lines would run together ("first linesecond line").
    const QString text = convert(exportFile<TGridExportAsRTF>("note.rtf"), QStringLiteral("txt:Text (encoded):UTF8"));
    const QString lines = QString(text).remove(u'\r');
    EXPECT_TRUE(lines.contains(QStringLiteral("\nfirst line\nsecond line\n"))) << text.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("\none\ntwo\n"))) << text.toStdString();

    // Calc keeps the break inside the cell it reads from the HTML table.
    const QList<QStringList> rows = LibreOfficeHarness::csvRows(
        convert(exportFile<TGridExportAsHTML>("note.htm"), csvFilter, QStringLiteral("HTML (StarCalc)")));
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[1].value(1), QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(rows[2].value(1), QStringLiteral("one\ntwo"));
}
