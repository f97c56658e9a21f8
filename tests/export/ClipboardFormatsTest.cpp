// The grid's clipboard contents as another program reads them, the paste source chosen
// from what other programs put there, and line breaks inside cells in RTF and HTML.
#include "GridFixture.h"
#include "export/GridClipboard.h"
#include "export/GridExportAsHTML.h"
#include "export/GridExportAsInterchange.h"
#include "export/GridExportAsRTF.h"
#include "export/GridExportAsText.h"
#include "export/GridImport.h"
#include "platform/Error.h"
#include "settings/Language.h"

#include <QMimeData>

class ClipboardFormats : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        language.Load(QStringLiteral(QV_DATA_SOURCE_DIR "/"), QStringLiteral("english"));
        addRow(QStringLiteral("Jürgen \"J\""), 5, 2.5, true, QStringLiteral("first line\r\nsecond line"));
        addRow(QStringLiteral("Zoë"), -1, {}, false, QStringLiteral("one\ntwo\rthree"));
        open();
        grid->setColumns({column("name", "Name"), column("n", "N"), column("note", "Note")});
    }

    TLanguage language;
};

TEST_F(ClipboardFormats, CopyPutsEveryWriterUnderItsNamesWithoutATrailingZero)
{
    grid->setSelection({GridSelectionKind::Rectangle, {}, 0, 1, 0, 1, {}}); // rows 0-1, name and N
    QMimeData data;
    FillGridMimeData(data, *grid);

    const QByteArray text = run<TGridExportAsText>();
    const QByteArray csv = run<TGridExportAsCSV>();
    const QByteArray rtf = run<TGridExportAsRTF>();
    const QByteArray interchange = run<TGridExportAsInterchange>();
    ASSERT_TRUE(data.hasText());
    EXPECT_EQ(data.text(), QString::fromUtf8(text));
    EXPECT_TRUE(data.text().startsWith(QStringLiteral("Name\tN\r\nJürgen \"J\"\t5\r\nZoë\t-1")));
    EXPECT_EQ(data.data("text/csv"), csv);
    for (const char *rtfName :
         {"text/rtf", "text/richtext", "application/x-qt-windows-mime;value=\"Rich Text Format\""})
        EXPECT_EQ(data.data(QString::fromLatin1(rtfName)), rtf) << rtfName;
    EXPECT_EQ(data.data("application/x-vcldbif"), interchange);
    // Each block ends where its format ends: no zero byte after it.
    EXPECT_TRUE(csv.endsWith("\"-1\"")) << csv.toStdString();
    EXPECT_TRUE(rtf.endsWith('}'));
    EXPECT_TRUE(interchange.endsWith(QByteArray(1, '\0'))); // the stream's own end byte, no more
    EXPECT_EQ(TGridImportAsInterchange::CheckStream(interchange, language), 2);
}

TEST_F(ClipboardFormats, LineBreaksInACellAreTheFormatsOwnBreaks)
{
    grid->setColumns({column("note", "Note")});
    selectAll();
    const QByteArray rtf = run<TGridExportAsRTF>();
    EXPECT_TRUE(rtf.contains(" first line\\line second line\\cell}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(" one\\line two\\line three\\cell}")) << rtf.toStdString();
    // "\line " ends the control word; a letter right after it would make another word.
    EXPECT_FALSE(rtf.contains("\\linesecond"));
    const QByteArray html = run<TGridExportAsHTML>();
    EXPECT_TRUE(html.contains(">first line<br>second line</FONT>")) << html.toStdString();
    EXPECT_TRUE(html.contains(">one<br>two<br>three</FONT>")) << html.toStdString();
    // Text and CSV keep the breaks as they are.
    EXPECT_TRUE(run<TGridExportAsCSV>().contains("\"first line\r\nsecond line\""));
    EXPECT_TRUE(run<TGridExportAsText>().contains("one\ntwo\rthree"));
}

TEST_F(ClipboardFormats, PasteTakesTheInterchangeFirstThenTextFromAnyProgram)
{
    EXPECT_EQ(GridPasteSource(nullptr).kind, GridPasteData::Kind::None);
    QMimeData empty;
    empty.setData("image/png", "x");
    EXPECT_EQ(GridPasteSource(&empty).kind, GridPasteData::Kind::None);
    EXPECT_FALSE(GridCanPaste(&empty));

    // Text as another program puts it: LF line ends, no zero, non-ASCII.
    QMimeData text;
    text.setText(QStringLiteral("Ærø\t1\nÅse\t2\n"));
    const GridPasteData fromText = GridPasteSource(&text);
    EXPECT_EQ(fromText.kind, GridPasteData::Kind::Text);
    EXPECT_EQ(fromText.bytes, QStringLiteral("Ærø\t1\nÅse\t2\n").toUtf8());
    EXPECT_EQ(GridPasteRecords(fromText, language), 2);
    EXPECT_TRUE(GridCanPaste(&text));

    QMimeData both;
    both.setText(QStringLiteral("ignored"));
    both.setData("application/x-vcldbif", QByteArray("VCLDBIF\x01\x00\x00\x00\x00\x00", 13));
    const GridPasteData fromBoth = GridPasteSource(&both);
    EXPECT_EQ(fromBoth.kind, GridPasteData::Kind::Interchange);
    EXPECT_EQ(GridPasteRecords(fromBoth, language), 0);

    // A damaged stream is refused by the count already, with the reader's text.
    both.setData("application/x-vcldbif", QByteArray("VCLDBIF\x01\x01\x00\x00\x00\x01\x00\x05\xff", 14));
    try {
        GridPasteRecords(GridPasteSource(&both), language);
        ADD_FAILURE() << "accepted";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), "TGridImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format");
    }
}

TEST_F(ClipboardFormats, InterchangeCheckCountsRecordsAndIgnoresBytesAfterTheEnd)
{
    selectAll();
    const QByteArray stream = run<TGridExportAsInterchange>();
    EXPECT_EQ(TGridImportAsInterchange::CheckStream(stream, language), 2);
    // Some clipboards round a block up to a whole unit; what follows the end byte is not read.
    EXPECT_EQ(TGridImportAsInterchange::CheckStream(stream + QByteArray(7, '\xAB'), language), 2);
    // A last record with fewer values than columns still counts as a record.
    QByteArray partial = stream.chopped(1);
    partial += char(2);
    partial += char(0);
    EXPECT_EQ(TGridImportAsInterchange::CheckStream(partial, language), 3);
}

TEST_F(ClipboardFormats, SingleCellCopyGivesTheFieldValueAsText)
{
    query.fieldByName("phone").setEditMask(QStringLiteral("!\\(999\\)000-0000;0;"));
    {
        query.first();
        query.edit();
        query.fieldByName("phone").setText("5551234567");
        query.fieldByName("d").setValue(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        query.post();
    }
    grid->setColumns({column("name", "Name"), column("n", "N"), column("f", "F"), column("flag", "Flag"),
                      column("phone", "Phone"), column("d", "Date"), column("note", "Note")});
    query.first();
    struct Case
    {
        int column;
        QString text;
    };
    const Case cases[] = {
        {0, QStringLiteral("Jürgen \"J\"")},
        {1, QStringLiteral("5")},
        {2, QStringLiteral("2.5")},
        {3, QStringLiteral("True")},
        {4, QStringLiteral("5551234567")}, // the stored digits, not the masked display
        {5, grid->columnField(5)->displayText()},
        {6, QStringLiteral("first line\r\nsecond line")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridFieldValueText(grid->columnField(c.column)), c.text) << c.column;
    EXPECT_FALSE(GridFieldValueText(grid->columnField(5)).isEmpty());
    query.next();
    EXPECT_EQ(GridFieldValueText(grid->columnField(2)), QString()); // Null
    EXPECT_EQ(GridFieldValueText(nullptr), QString());
}
