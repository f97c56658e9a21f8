// Printouts rendered to PDF and read back: page numbers and their macros, titles on
// every page, the place and scale of the grid on the paper, text in any script, the
// flag pictures, and the grid's row after a printout however it ends.

#include "PrintFixture.h"

#include "platform/Error.h"

#include <QImage>
#include <QPainter>
#include <QSet>

namespace {

// Fixture for printouts into A4 PDF files that are read back with poppler's tools.
class GridPrinterTest : public PrintFixture
{
protected:
    // Name, Number and Phone, 120, 60 and 90 screen pixels wide, with Number right-aligned.
    void threeColumns()
    {
        GridColumn n = column(QStringLiteral("n"), QStringLiteral("Number"), 60);
        n.alignment = CellAlignment::Right;
        grid->setColumns({column(QStringLiteral("name"), QStringLiteral("Name"), 120), n,
                          column(QStringLiteral("phone"), QStringLiteral("Phone"), 90)});
    }

    // Rows for exactly `pages` pages with the default settings.
    int rowsFor(int pages)
    {
        // A layout needs an open grid with its columns, so one row is added only to measure
        // rowsPerPage on the A4 PDF device.
        addRows(1);
        open();
        threeColumns();
        const int perPage = a4Layout().rowsPerPage;
        // The measuring row is deleted, so the caller must add its own rows and open the grid
        // again.
        db.execute(QStringLiteral("DELETE FROM t"));
        // One row more than the full pages puts a single row on the last page. With 40 rows per
        // page, three pages take 81 rows.
        return (pages - 1) * perPage + 1;
    }
};

TEST_F(GridPrinterTest, ThreePagesCountedInTheFooterWithTitlesOnEveryPage)
{
    const int rows = rowsFor(3);
    // rowsFor left the table empty, so the rows are added, the grid reopened and the columns set
    // again.
    addRows(rows);
    open();
    threeColumns();
    TGridPrinter printer;
    PrintOutcome outcome;
    const QString pdf = print(printer, {}, &outcome);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.pages, 3);
    EXPECT_FALSE(outcome.cancelled);
    ASSERT_EQ(Pdf::pages(pdf), 3);
    EXPECT_EQ(Pdf::info(pdf, QStringLiteral("Title")), QStringLiteral("Tabular information"));

    EXPECT_TRUE(Pdf::text(pdf, 1).contains(QLatin1String("Page 1 of 3")));
    EXPECT_TRUE(Pdf::text(pdf, 2).contains(QLatin1String("Page 2 of 3")));
    EXPECT_TRUE(Pdf::text(pdf, 3).contains(QLatin1String("Page 3 of 3")));
    const QList<Pdf::Word> words = Pdf::words(pdf);
    // The titles repeat at the top of every page, not just the first.
    for (int page = 1; page <= 3; ++page)
        for (const char *title : {"Name", "Number", "Phone"})
            EXPECT_TRUE(Pdf::find(words, QString::fromLatin1(title), page)) << title << " on page " << page;
    // Every row once, in order, the last one alone on the last page.
    EXPECT_TRUE(Pdf::find(words, QStringLiteral("%1").arg(rows), 3));
    EXPECT_TRUE(Pdf::text(pdf, 1).contains(QLatin1String("Row 1 ")));
    // Counting "Row" words catches a row printed twice or lost at a page break; no title contains
    // that word.
    int found = 0;
    for (const Pdf::Word &w : words)
        if (w.text == QLatin1String("Row"))
            ++found;
    EXPECT_EQ(found, rows);
}

TEST_F(GridPrinterTest, EscapedAndMisspelledMacros)
{
    addRows(rowsFor(3));
    open();
    threeColumns();
    TGridPrinter printer;
    // No text names "&[Pages]" exactly: there is no counting pass and the total is 1.
    printer.settings.footerCentre = QStringList{QStringLiteral("at &&[Page] is &[page] of &[pages]")};
    // The escaped macro in the header must come out unchanged on every page.
    printer.settings.headerRight = QStringList{QStringLiteral("Fixed &&[PAGES]")};
    const QString pdf = print(printer);
    ASSERT_EQ(Pdf::pages(pdf), 3);
    EXPECT_TRUE(Pdf::text(pdf, 2).contains(QLatin1String("at &&[Page] is 2 of 1"))) << qPrintable(Pdf::text(pdf, 2));
    EXPECT_TRUE(Pdf::text(pdf, 3).contains(QLatin1String("Fixed &&[PAGES]")));
}

TEST_F(GridPrinterTest, ANarrowGridStandsAtTheLeftMarginAtItsNaturalSize)
{
    addRows(3);
    open();
    threeColumns();
    const QString pdf = print(TGridPrinter());
    const QList<Pdf::Word> words = Pdf::words(pdf);
    const Pdf::Word *first = Pdf::find(words, QStringLiteral("Row"));
    ASSERT_TRUE(first);
    // The left line and the cell margin: about two points from the margin.
    EXPECT_GE(first->xMin, Pdf::kLeftMargin);
    EXPECT_LE(first->xMin, Pdf::kLeftMargin + 3);
    // 120 + 61 + 91 screen pixels at 96 dpi: the grid ends 204 points further.
    const Pdf::Word *phone = Pdf::find(words, QStringLiteral("5551"));
    ASSERT_TRUE(phone);
    EXPECT_LT(phone->xMax, Pdf::kLeftMargin + 205);
    // Phone starts after 121 + 61 screen pixels, which is 136.5 points at 0.75 points per pixel.
    EXPECT_GT(phone->xMin, Pdf::kLeftMargin + (121 + 61) * 0.75);
    // The text is the grid's font (17 pixels at 96 dpi, 12.75 points) at its size.
    EXPECT_NEAR(first->yMax - first->yMin, 12.75 * 1.15, 3);
}

TEST_F(GridPrinterTest, AWideGridIsScaledToTheWidthBetweenTheMargins)
{
    addRows(3);
    open();
    QList<GridColumn> columns;
    for (int i = 0; i < 6; ++i)
        columns.append(column(QStringLiteral("name"), QStringLiteral("Col%1").arg(i), 200));
    // The right-aligned last column shows the phone, so row 1's "5551" marks the grid's right
    // edge.
    GridColumn last = column(QStringLiteral("phone"), QStringLiteral("Last"), 200);
    last.alignment = CellAlignment::Right;
    columns.append(last);
    grid->setColumns(columns);
    const QString pdf = print(TGridPrinter());
    const QList<Pdf::Word> words = Pdf::words(pdf);
    const Pdf::Word *first = Pdf::find(words, QStringLiteral("Row"));
    const Pdf::Word *right = Pdf::find(words, QStringLiteral("5551"));
    ASSERT_TRUE(first && right);
    // The right edge is the A4 width less the right margin, in points, where the fitted grid must
    // end.
    const double rightEdge = Pdf::kA4Width - Pdf::kRightMargin;
    EXPECT_GE(first->xMin, Pdf::kLeftMargin);
    EXPECT_LE(first->xMin, Pdf::kLeftMargin + 2);
    // Right-aligned in the last column: just inside the right margin.
    EXPECT_LE(right->xMax, rightEdge);
    EXPECT_GE(right->xMax, rightEdge - 3);
    // 1407 screen pixels (1055 points) into 501 points: fonts shrink by the same factor.
    const double scale = (rightEdge - Pdf::kLeftMargin) / ((7 * 201 + 1) * 0.75);
    EXPECT_NEAR(first->yMax - first->yMin, 12.75 * 1.15 * scale, 1.5);
    // The footer shrinks with the rest.
    const Pdf::Word *page = Pdf::find(words, QStringLiteral("Page"));
    ASSERT_TRUE(page);
    // The footer's text is bounded by its unscaled height times the same scale, plus a point of
    // slack.
    EXPECT_LT(page->yMax - page->yMin, 8.25 * 1.15 * scale + 1);
}

TEST_F(GridPrinterTest, NamesInAnyScriptComeOutAsText)
{
    const QStringList names = {QStringLiteral("Ёлкина Дарья"), QStringLiteral("王小明"), QStringLiteral("Émilie Dupré"),
                               QStringLiteral("Ὀδυσσεύς"), QStringLiteral("Łukasz Żółć")};
    for (const QString &name : names)
        addRow(name);
    open();
    threeColumns();
    const QString pdf = print(TGridPrinter());
    const QString text = Pdf::text(pdf);
    for (const QString &name : names)
        EXPECT_TRUE(text.contains(name)) << qPrintable(name);
    // Every font embedded with its map back to characters; the Chinese name drawn with
    // a font that has its letters (a missing glyph would be drawn as an empty box).
    const QString fonts = Pdf::tool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QLatin1String("WenQuanYi"))) << qPrintable(fonts);
    // pdffonts prints two heading lines before its table, hence mid(2).
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 7) << qPrintable(line);
        // Font names and types may contain spaces, so the fields are counted from the end. The
        // last five are emb, sub, uni and the two-part object id.
        EXPECT_EQ(f[f.size() - 5], QStringLiteral("yes")) << "embedded: " << qPrintable(line);
        EXPECT_EQ(f[f.size() - 3], QStringLiteral("yes")) << "ToUnicode: " << qPrintable(line);
    }
}

// Red for True, blue for False; the titles of picture columns show a green square.
class FlagPictures : public IGridPictures
{
public:
    // Mutable so that the const cellPicture can count its calls.
    mutable int cellCalls = 0;
    QImage cellPicture(int, const QVariant &value) const override
    {
        ++cellCalls;
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(value.toBool() ? Qt::red : Qt::blue);
        return image;
    }
    QImage titlePicture(int column) const override
    {
        // Only column 1's title gets a picture; every other column gets an empty image.
        if (column != 1)
            return {};
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    }
};

TEST_F(GridPrinterTest, FlagColumnsPrintTheirPicturesOnceEach)
{
    // Flags alternate true and false over 40 rows, and the last row carries no flag.
    for (int i = 0; i < 40; ++i)
        addRow(QStringLiteral("Flag %1").arg(i), i, {}, i % 2 == 0);
    addRow(QStringLiteral("No flag"));
    open();
    GridColumn flag = column(QStringLiteral("flag"), QStringLiteral("Active"), 30);
    flag.showsPictures = true;
    grid->setColumns({column(QStringLiteral("name"), QStringLiteral("Name"), 120), flag});
    FlagPictures pictures;
    PrintOptions options;
    options.pictures = &pictures;
    const QString pdf = print(TGridPrinter(), options);
    // The test expects one call per distinct value (true, false and the empty one), however many
    // rows show them.
    EXPECT_LE(pictures.cellCalls, 3) << "asked once per value";
    // One image object each for True, False and the title on a page, however many rows
    // show them.
    const QString list = Pdf::tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QSet<QString> objects;
    int uses = 0;
    // pdfimages -list prints two heading lines before its table.
    for (const QString &line : list.split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GT(f.size(), 11) << qPrintable(line);
        // Fields 0 and 10 are the page and the object number, so the set counts distinct picture
        // objects per page.
        objects.insert(f[0] + u'/' + f[10]); // page and object number
        ++uses;
    }
    // Each of the 41 rows draws a cell picture, and each page draws one title picture.
    EXPECT_EQ(uses, 41 + Pdf::pages(pdf));
    // Repeated drawings of the same picture on a page must share one object.
    EXPECT_LE(objects.size(), 3 * Pdf::pages(pdf)) << qPrintable(list);
    const QString text = Pdf::text(pdf);
    EXPECT_FALSE(text.contains(QLatin1String("Active"))) << "the title shows its picture instead";
    EXPECT_FALSE(text.contains(QLatin1String("true"))) << "no text in picture cells";

    // The page as a picture: red and blue squares in the flag column.
    const QString png = dir.file(QStringLiteral("flags"));
    // -singlefile renders only the first page and writes the path plus ".png", hence the suffix
    // when reading it back.
    Pdf::tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                           QStringLiteral("-singlefile"), pdf, png});
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    int red = 0, blue = 0, green = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Loose channel thresholds count pixels of each colour despite anti-aliased edges.
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            green += c.green() > 200 && c.red() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 20 * 9);
    EXPECT_GT(blue, 20 * 9);
    EXPECT_GT(green, 4);
}

TEST_F(GridPrinterTest, ColumnColoursAndFontColoursPrint)
{
    addRows(3);
    open();
    GridColumn yellow = column(QStringLiteral("name"), QStringLiteral("Name"), 120);
    yellow.color = 0x0000FFFFu; // 00BBGGRR
    GridColumn red = column(QStringLiteral("phone"), QStringLiteral("Phone"), 120);
    // The red byte at full gives red text. The 40-pixel font leaves enough red pixels to count.
    red.font.color = 0x000000FFu;
    red.font.height = -40;
    grid->setColumns({yellow, red});
    const QString pdf = print(TGridPrinter());
    const QString png = dir.file(QStringLiteral("colours"));
    Pdf::tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                           QStringLiteral("-singlefile"), pdf, png});
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    int yellowPixels = 0, redPixels = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            yellowPixels += c.red() > 240 && c.green() > 240 && c.blue() < 30;
            redPixels += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    // Three yellow cells (at 72 dpi a pixel is a point), less their text; the rest of
    // the page stays paper.
    const PrintLayout l = a4Layout();
    // One cell's area in points: its width and height less one line, converted from the PDF
    // writer's 1200 dpi to 72 dpi.
    const double cell = (l.columns[0].width - l.lineWidth) * 72.0 / 1200 * (l.rowHeight - l.lineWidth) * 72.0 / 1200;
    // Three cells less their text must stay between 60% and 105% of the full area, so nothing else
    // on the page may be yellow.
    EXPECT_GT(yellowPixels, 3 * cell * 0.6);
    EXPECT_LT(yellowPixels, 3 * cell * 1.05);
    EXPECT_GT(redPixels, 30);
}

TEST_F(GridPrinterTest, HiddenTitlesAreNotPrinted)
{
    addRows(3);
    open();
    threeColumns();
    setTitleShown(false);
    const QString pdf = print(TGridPrinter());
    const QString text = Pdf::text(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Row 1")));
    EXPECT_FALSE(text.contains(QLatin1String("Number")));
    const Pdf::Word *first = Pdf::find(Pdf::words(pdf), QStringLiteral("Row"));
    ASSERT_TRUE(first);
    // The 1.2 cm top margin is 34 points; the first row must start within 5 points of it, so no
    // title band remains.
    EXPECT_LT(first->yMin, 1.2 / 2.54 * 72 + 5) << "the rows begin at the top margin";
}

// Prints a FaultyGrid over its own query on the same table, so a test can count update pauses and
// make a row fail.
class GridPrinterEndTest : public GridPrinterTest
{
protected:
    void SetUp() override
    {
        GridPrinterTest::SetUp();
        // Three pages of rows, with the last row alone on the last page.
        addRows(rowsFor(3));
        query.setConnection(&db);
        query.setSql(QStringLiteral("SELECT * FROM t ORDER BY id"));
        query.open();
        faulty = std::make_unique<FaultyGrid>(query);
        faulty->setColumns({column(QStringLiteral("name"), QStringLiteral("Name"), 120)});
        // Row 4 is the current row that every printout, however it ends, must restore.
        faulty->setCurrentRow(4);
    }

    QString printFaulty(const PrintOptions &options, PrintOutcome *outcome)
    {
        const QString path = dir.file(QStringLiteral("faulty.pdf"));
        QPdfWriter writer(path);
        // Zero device margins on A4, as print() uses.
        setA4(writer);
        *outcome = TGridPrinter().Print(*faulty, writer, options);
        return path;
    }

    std::unique_ptr<FaultyGrid> faulty;
};

TEST_F(GridPrinterEndTest, TheGridReturnsToItsRowAfterAPrintout)
{
    PrintOutcome outcome;
    printFaulty({}, &outcome);
    EXPECT_EQ(outcome.pages, 3);
    // Updates are disabled and enabled once each for the whole printout, not once per page.
    EXPECT_EQ(faulty->currentRow(), 4);
    EXPECT_EQ(faulty->disabled, 1);
    EXPECT_EQ(faulty->enabled, 1);
}

TEST_F(GridPrinterEndTest, ACancelStopsBeforeTheNextPageAndTheGridReturnsToItsRow)
{
    QList<int> asked;
    PrintOptions options;
    // The callback gets each page number with the total. Returning false for page 2 cancels before
    // that page is drawn.
    options.pageStarting = [&](int page, int pages) {
        asked.append(page);
        EXPECT_EQ(pages, 3);
        return page < 2;
    };
    PrintOutcome outcome;
    const QString pdf = printFaulty(options, &outcome);
    EXPECT_TRUE(outcome.cancelled);
    // Only page 1 was drawn before the cancel.
    EXPECT_EQ(outcome.pages, 1);
    EXPECT_EQ(asked, (QList<int>{1, 2}));
    EXPECT_EQ(Pdf::pages(pdf), 1);
    EXPECT_EQ(faulty->currentRow(), 4);
    // Even after a cancel, every disable is matched by an enable.
    EXPECT_EQ(faulty->disabled, faulty->enabled);
}

TEST_F(GridPrinterEndTest, AnErrorEndsThePrintoutAndTheGridReturnsToItsRow)
{
    // setCurrentRow(2) throws QvError. The error must leave Print, yet the grid still returns to
    // row 4 with its updates back on.
    faulty->failRow = 2;
    PrintOutcome outcome;
    EXPECT_THROW(printFaulty({}, &outcome), QvError);
    EXPECT_EQ(faulty->currentRow(), 4);
    EXPECT_EQ(faulty->disabled, 1);
    EXPECT_EQ(faulty->enabled, 1);
}

} // namespace
