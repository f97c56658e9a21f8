/*
 * Text, CSV and file export of a grid is checked here for cell formatting, titles, encoding marks
 * and each selection kind. Further cases check recovery when a row fails or the file cannot be
 * created. The TextExport fixture fills four rows with quotes, a null, an embedded tab and line
 * break and an empty name, and run<>() returns a writer's output for the grid. Parameterised cases
 * pair a selection with the exact text it exports, and the last tests map save-dialog filter
 * indexes and file names to formats.
 */
#include "GridFixture.h"
#include "export/GridClipboard.h"
#include "export/GridExportAsText.h"
#include "platform/Error.h"

#include <QMimeData>

class TextExport : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        addRow("Ann", 5);
        addRow("Bob \"B\"", kNull);
        // The embedded tab and CR LF go out unchanged in text export and inside quotes in CSV.
        addRow("tab\there\r\nnext", -1);
        addRow("", 7);
        open();
        GridColumn flag = column("flag", "Active");
        // A picture column exports an empty cell.
        flag.showsPictures = true;
        // The title "Number|Count" is written as it stands, not split.
        grid->setColumns({column("name", "Name"), column("n", "Number|Count"), flag});
        selectAll();
    }
};

TEST_F(TextExport, TextWithTitles)
{
    // Tabs separate cells and CR LF separates lines, with none after the last row.
    EXPECT_EQ(run<TGridExportAsText>(), QByteArray("Name\tNumber|Count\tActive\r\n"
                                                   "Ann\t5\t\r\n"
                                                   "Bob \"B\"\t\t\r\n"
                                                   "tab\there\r\nnext\t-1\t\r\n"
                                                   "\t7\t"));
}

TEST_F(TextExport, CsvWithTitles)
{
    // Every cell is quoted, cells are separated by semicolons and inner quotes are doubled.
    EXPECT_EQ(run<TGridExportAsCSV>(), QByteArray("\"Name\";\"Number|Count\";\"Active\"\r\n"
                                                  "\"Ann\";\"5\";\"\"\r\n"
                                                  "\"Bob \"\"B\"\"\";\"\";\"\"\r\n"
                                                  "\"tab\there\r\nnext\";\"-1\";\"\"\r\n"
                                                  "\"\";\"7\";\"\""));
}

TEST_F(TextExport, TitlesHiddenGiveOnlyRows)
{
    setTitleShown(false);
    EXPECT_EQ(run<TGridExportAsCSV>(), QByteArray("\"Ann\";\"5\";\"\"\r\n"
                                                  "\"Bob \"\"B\"\"\";\"\";\"\"\r\n"
                                                  "\"tab\there\r\nnext\";\"-1\";\"\"\r\n"
                                                  "\"\";\"7\";\"\""));
}

// A CSV file starts with the UTF-8 byte-order mark, which spreadsheets take as its
// encoding; the rest of every file is the writer's stream output, and the clipboard's CSV
// goes without the mark.
TEST_F(TextExport, OnlyACsvFileStartsWithTheUtf8Mark)
{
    grid->setColumns({column("name", QStringLiteral("Name Müller Ирина")), column("n", "N")});
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case
    {
        ExportFormat format;
        const char *file;
        QByteArray mark;
    };
    const Case cases[] = {
        {ExportFormat::Text, "out.txt", {}}, {ExportFormat::CSV, "out.csv", bom}, {ExportFormat::HTML, "out.htm", {}},
        {ExportFormat::RTF, "out.rtf", {}},  {ExportFormat::XLS, "out.xls", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.file(QLatin1String(c.file));
        ExportGridToFile(c.format, *grid, path);
        const std::unique_ptr<TGridExport> writer = CreateGridExport(int(c.format), *grid);
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        writer->RunExport(stream);
        ASSERT_FALSE(stream.data().isEmpty());
        EXPECT_FALSE(stream.data().startsWith(bom));
        // The file must equal the case's mark plus what the same writer puts into a stream, and
        // only CSV has a mark.
        EXPECT_EQ(TestDir::read(path), c.mark + stream.data());
    }
    EXPECT_TRUE(TestDir::read(dir.file(QStringLiteral("out.csv")))
                    .startsWith(bom + QStringLiteral("\"Name Müller Ирина\";\"N\"\r\n").toUtf8()));

    QMimeData clipboard;
    FillGridMimeData(clipboard, *grid);
    // The clipboard's CSV is the writer's output as it stands, without the mark.
    EXPECT_EQ(clipboard.data(GridMime::Csv), run<TGridExportAsCSV>());
    EXPECT_TRUE(clipboard.data(GridMime::Csv).startsWith("\"Name M"));
}

TEST_F(TextExport, NonAsciiIsWrittenAsUtf8)
{
    grid->setColumns({column("name", QStringLiteral("Ämter"))});
    setTitleShown(true);
    EXPECT_TRUE(run<TGridExportAsText>().startsWith(QStringLiteral("Ämter\r\n").toUtf8()));
}

struct SelectionCase
{
    const char *label;
    GridSelection selection;
    QByteArray expected;
};

// Lets googletest print a case by its label in failure messages.
void PrintTo(const SelectionCase &c, std::ostream *os)
{
    *os << c.label;
}

class TextSelection : public GridFixture, public ::testing::WithParamInterface<SelectionCase>
{};

TEST_P(TextSelection, ExportsTheSelectedPart)
{
    for (const char *name : {"r0", "r1", "r2", "r3", "r4"})
        addRow(QString::fromLatin1(name), QByteArray(name).mid(1).toInt());
    open();
    GridColumn hidden = column("f", "F");
    hidden.visible = false;
    grid->setColumns({column("id", "Id"), hidden, column("name", "Name"), column("n", "N")});
    grid->setSelection(GetParam().selection);
    query.setRecNo(4);

    EXPECT_EQ(run<TGridExportAsText>(), GetParam().expected);
    // The walk returns to where the grid stood, with updates on again.
    EXPECT_EQ(query.recNo(), 4);
    EXPECT_FALSE(query.controlsDisabled());
}

// Rows {3, 0, 3} export rows 0 and 3 once each, in ascending order. Columns {3, 1} keeps the
// listed order and includes the hidden F column. A rectangle is top, bottom, left, right, clipped
// to the last row. No selection exports nothing, titles included.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TextSelection,
    ::testing::Values(
        SelectionCase{"none", {}, QByteArray()},
        SelectionCase{
            "rows", {GridSelectionKind::Rows, {3, 0, 3}, -1, -1, -1, -1, {}}, "Id\tName\tN\r\n1\tr0\t0\r\n4\tr3\t3"},
        SelectionCase{"rectangle", {GridSelectionKind::Rectangle, {}, 1, 2, 0, 2, {}}, "Id\tName\r\n2\tr1\r\n3\tr2"},
        SelectionCase{
            "rectangle past the end", {GridSelectionKind::Rectangle, {}, 3, 9, 2, 3, {}}, "Name\tN\r\nr3\t3\r\nr4\t4"},
        SelectionCase{"columns",
                      {GridSelectionKind::Columns, {}, -1, -1, -1, -1, {3, 1}},
                      "N\tF\r\n0\t\r\n1\t\r\n2\t\r\n3\t\r\n4\t"},
        SelectionCase{"all",
                      {GridSelectionKind::All, {}, -1, -1, -1, -1, {}},
                      "Id\tName\tN\r\n1\tr0\t0\r\n2\tr1\t1\r\n3\tr2\t2\r\n4\tr3\t3\r\n5\tr4\t4"}),
    [](const auto &info) {
        // googletest accepts only letters, digits and underscores in test names, so blanks become
        // underscores.
        std::string s = info.param.label;
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    });

// A grid whose field fails on one row: the export ends, and the grid still returns to
// its place with updates on.
class FailingGrid : public TDataSetGrid
{
public:
    using TDataSetGrid::TDataSetGrid;
    int failAt = -1;
    // Throws on reaching failAt as the export walks the rows.
    void setCurrentRow(int row) override
    {
        if (row == failAt)
            throw QvError(QStringLiteral("row unreadable"));
        TDataSetGrid::setCurrentRow(row);
    }
};

TEST_F(GridFixture, ErrorInARowRestoresPositionAndKeepsWhatWasWritten)
{
    addRow("a", 1);
    addRow("b", 2);
    addRow("c", 3);
    query.setConnection(&db);
    query.setSql(QStringLiteral("SELECT * FROM t ORDER BY id"));
    query.open();
    FailingGrid failing(query);
    failing.setColumns({column("name", "Name")});
    failing.setSelection({GridSelectionKind::All, {}, -1, -1, -1, -1, {}});
    failing.failAt = 2;
    // This is the position the export must come back to after the failure.
    query.setRecNo(2);

    const QString path = dir.file(QStringLiteral("out.txt"));
    TGridExportAsText w(failing);
    // Rows before the failing one are already in the file, with no line end after the last.
    EXPECT_THROW(w.RunExportToFile(path), QvError);
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_FALSE(query.controlsDisabled());
    EXPECT_EQ(TestDir::read(path), QByteArray("Name\r\na\r\nb"));
}

TEST_F(GridFixture, FileThatCannotBeCreatedNamesItAndLeavesTheGrid)
{
    addRow("a", 1);
    open();
    grid->setColumns({column("name", "Name")});
    selectAll();
    query.last();
    const QString path = dir.file(QStringLiteral("no/such/folder/out.csv"));
    try {
        ExportGridToFile(ExportFormat::CSV, *grid, path);
        FAIL() << "no error";
    } catch (const QvError &e) {
        // The error message names the path that could not be created.
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    // The query stays on the record it stood on.
    EXPECT_EQ(query.recNo(), 1);
}

TEST(ExportFormats, FilterIndexPicksWriterAndExtension)
{
    // Indexes count the formats from 1; 6 is past the last and has no extension.
    EXPECT_EQ(ExportExtension(1), "txt");
    EXPECT_EQ(ExportExtension(5), "xls");
    EXPECT_EQ(ExportExtension(6), QString());
    // The extension is appended unless the name already ends in it, in any case; "page.html" does
    // not end in ".htm", so it gains one.
    EXPECT_EQ(ExportFileName("Friends", "csv"), "Friends.csv");
    EXPECT_EQ(ExportFileName("Friends.CSV", "csv"), "Friends.CSV");
    EXPECT_EQ(ExportFileName("page.html", "htm"), "page.html.htm");
    // A name already ending in one of the formats' extensions names its format.
    const std::pair<const char *, int> named[] = {
        {"typed.csv", 2}, {"/a/b/Notes.TXT", 1}, {"page.htm", 3}, {"doc.Rtf", 4}, {"x.y.xls", 5},
        {"page.html", 0}, {"Friends", 0},        {"mycsv", 0},    {"csv.", 0},    {"list.csv.bak", 0},
    };
    // Only the last extension counts, matched without regard to case; names without a known one
    // give 0.
    for (const auto &[name, index] : named)
        EXPECT_EQ(ExportFormatOfName(QString::fromLatin1(name)), index) << name;
    ASSERT_EQ(kGridSaveFilter.size(), 5);
    EXPECT_EQ(kGridSaveFilter[0], "Text files (*.txt *.TXT)");
    EXPECT_EQ(kGridSaveFilter[1], "Comma separated values (*.csv *.CSV)");
}
