// Page layouts computed without a printer: the page area from the margins, column widths
// by the resolutions, fitting to the width, title cells, rows per page, and which
// columns and rows each kind of selection prints.

#include "PrintFixture.h"

#include "platform/Error.h"

namespace {

// Fixture for the layout tests: the table gets five rows and the grid is opened before each test,
// so layouts are computed from a real grid on a page described only by PageMetrics.
class GridPrintLayoutTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        // The base setup runs first, before any rows are added or the grid is opened.
        PrintFixture::SetUp();
        addRows(5);
        open();
    }

    void setColumns(const QList<GridColumn> &columns) { grid->setColumns(columns); }

    // Uses the columns that the grid's current selection would print, so a test that sets a
    // selection first gets the layout for just those columns.
    PrintLayout layout(const PageMetrics &page, const TPrintSettings &settings = {})
    {
        return PrintLayout::compute(page, settings, *grid, PrintedPart::of(*grid).columns);
    }
};

TEST_F(GridPrintLayoutTest, WithoutPrinterThePageAreaComesFromTheFallBackPage)
{
    setColumns({column(QStringLiteral("name"), QStringLiteral("Name"))});
    // The area's corners are the margins less the borders, so left is 472 - 130 = 342 and top is
    // 283 - 150 = 133. right() and bottom() are inclusive, which is where the -1 comes from; the
    // area is 4157 pixels wide.
    const PrintLayout l = layout(PageMetrics::fallback());
    // Paper 4936 x 7044 at 600 dpi; margins 2.0, 1.3, 1.2, 1.2 cm are 472, 307, 283, 283
    // pixels, less the borders of 130 and 150 pixels.
    EXPECT_EQ(l.area, QRect(QPoint(472 - 130, 283 - 150), QPoint(4936 - 307 - 130 - 1, 7044 - 283 - 150 - 1)));
}

TEST_F(GridPrintLayoutTest, MarginsAreMeasuredFromThePaperWhateverThePrinterCannotReach)
{
    setColumns({column(QStringLiteral("name"), QStringLiteral("Name"))});
    // The three offsets are none, an unreachable border on both axes, and an odd one on x only.
    // The margins must land in the same place on the paper in every case.
    for (const QPoint offset : {QPoint(0, 0), QPoint(100, 120), QPoint(37, 0)}) {
        PageMetrics page;
        page.dpiX = page.dpiY = 600;
        page.offset = offset;
        // The printable part shrinks by the offset on both sides, so it stays centred on a paper
        // of 4960 x 7016 pixels.
        page.printable = QSize(4960, 7016) - QSize(2 * offset.x(), 2 * offset.y());
        const PrintLayout l = layout(page);
        // Back in the paper's coordinates the area stands where the margins say.
        EXPECT_EQ(l.area.left() + offset.x(), 472);
        EXPECT_EQ(l.area.top() + offset.y(), 283);
        // right() is inclusive, so right() + 1 is the first pixel past the area. What remains up
        // to the paper's edge must be the 307-pixel right margin.
        EXPECT_EQ(4960 - (l.area.right() + 1 + offset.x()), 307);
        EXPECT_EQ(7016 - (l.area.bottom() + 1 + offset.y()), 283);
    }
}

TEST_F(GridPrintLayoutTest, APdfDeviceReportsItsPageAndBorder)
{
    const QString path = dir.file(QStringLiteral("m.pdf"));
    QPdfWriter writer(path);
    writer.setResolution(600);
    // Ten-millimetre margins on A4 at 600 dpi should give an offset of about 236 pixels and a
    // paper of about 4961 x 7016 pixels.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    const PageMetrics m = PageMetrics::of(writer);
    EXPECT_EQ(m.dpiX, 600);
    // Qt keeps page layouts in whole points: within a point (8 pixels) of the millimetres.
    EXPECT_NEAR(m.offset.x(), 10 / 25.4 * 600, 8);
    EXPECT_NEAR(m.paper().width(), 210 / 25.4 * 600, 8);
    EXPECT_NEAR(m.paper().height(), 297 / 25.4 * 600, 8);
}

TEST_F(GridPrintLayoutTest, MarginsWiderThanThePaperAreRefused)
{
    // Margins of 15 cm each add up to 30 cm, more than the fallback paper's 4936 pixels at 600 dpi
    // (about 20.9 cm). compute is expected to throw rather than return a layout.
    setColumns({column(QStringLiteral("name"), QStringLiteral("Name"))});
    TPrintSettings s;
    s.marginLeft = 15;
    s.marginRight = 15;
    EXPECT_THROW(layout(PageMetrics::fallback(), s), QvError);
}

TEST_F(GridPrintLayoutTest, ColumnsWidenByTheResolutionRatioAndANarrowGridKeepsItsSize)
{
    // With the one-pixel line each, the screen widths 64 and 99 become 65 and 100. That gives
    // 406.25 and 625 printer pixels, which end as 406 and 625.
    setColumns({column(QStringLiteral("name"), QStringLiteral("Name"), 64),
                column(QStringLiteral("n"), QStringLiteral("N"), 99)});
    const PrintLayout l = layout(PageMetrics::fallback());
    // 600 / 96 = 6.25 printer pixels per screen pixel; a column is its width + 1.
    ASSERT_EQ(l.columns.size(), 2);
    EXPECT_EQ(l.columns[0].width, 406); // 65 x 6.25 = 406.25
    EXPECT_EQ(l.columns[1].width, 625);
    // Columns start after the grid's left line, and each one starts at the previous x plus the
    // previous width.
    EXPECT_EQ(l.columns[0].x, l.lineWidth);
    EXPECT_EQ(l.columns[1].x, l.lineWidth + 406);
    EXPECT_EQ(l.gridWidth, l.lineWidth + 406 + 625);
    // The grid is far narrower than the area, so scale stays 1 and the layout's width is the
    // area's width, not the grid's.
    EXPECT_EQ(l.scale, 1.0);
    EXPECT_EQ(l.width, l.area.width());
}

TEST_F(GridPrintLayoutTest, AWideGridIsScaledDownToFillTheWidthExactly)
{
    QList<GridColumn> columns;
    // Eight columns of 151 screen pixels come to about 7550 printer pixels, well past the
    // 4157-pixel area, so fitting applies.
    for (int i = 0; i < 8; ++i)
        columns.append(column(QStringLiteral("name"), QStringLiteral("Name %1").arg(i), 150));
    setColumns(columns);
    const PrintLayout l = layout(PageMetrics::fallback());
    ASSERT_GT(l.gridWidth, l.area.width());
    // Scale is the area width over the grid width, about 0.55 here. The layout width becomes the
    // grid width and the height grows by 1/scale, so the scaled page fills the area both ways.
    EXPECT_DOUBLE_EQ(l.scale, double(l.area.width()) / l.gridWidth);
    EXPECT_EQ(l.width, l.gridWidth);
    EXPECT_NEAR(l.width * l.scale, l.area.width(), 0.5);
    EXPECT_NEAR(l.height * l.scale, l.area.height(), 1.0);

    TPrintSettings noFit;
    noFit.fitToPageWidth = false;
    // With fitting off, the same wide grid keeps scale 1 even though it is wider than the area.
    EXPECT_EQ(layout(PageMetrics::fallback(), noFit).scale, 1.0);
}

TEST_F(GridPrintLayoutTest, HeaderAndFooterTakeTheirTextsGapsAndLines)
{
    setColumns({column(QStringLiteral("name"), QStringLiteral("Name"))});
    // With default settings there are no header texts and no header line, but there is a footer
    // with text and a line, as the expectations below show.
    TPrintSettings s;
    const PrintLayout plain = layout(PageMetrics::fallback(), s);
    EXPECT_EQ(plain.headerHeight, 0) << "no header texts and no header line";
    EXPECT_EQ(plain.gap, 30); // 1/20 inch at 600 dpi
    EXPECT_GT(plain.footerTextHeight, 0);
    // With its line the footer takes its text and two gaps. Turning the line off below leaves one
    // gap.
    EXPECT_EQ(plain.footerHeight, plain.footerTextHeight + 2 * plain.gap);

    s.headerLeft = QStringList{QStringLiteral("one"), QStringLiteral("two")};
    s.footerLine = false;
    const PrintLayout texts = layout(PageMetrics::fallback(), s);
    // The footer's single line serves as the measure of one line of text.
    EXPECT_GT(texts.headerTextHeight, plain.footerTextHeight * 3 / 2) << "two lines are taller than one";
    EXPECT_EQ(texts.headerHeight, texts.headerTextHeight + texts.gap);
    EXPECT_EQ(texts.footerHeight, texts.footerTextHeight + texts.gap);
    // The grid starts right under the header, so with no header it starts at 0.
    EXPECT_EQ(texts.gridTop(), texts.headerHeight);
}

TEST_F(GridPrintLayoutTest, RowsFillThePageBetweenTitlesAndFooter)
{
    setColumns({column(QStringLiteral("name"), QStringLiteral("Name"))});
    const PrintLayout l = layout(PageMetrics::fallback());
    // A row must hold more than its two cell margins, leaving room for text.
    EXPECT_GT(l.rowHeight, 2 * l.cellMargin);
    // rowsPerPage is the largest count whose rows end at or above the footer's top; one more row
    // would cross it.
    EXPECT_LE(l.rowsTop() + l.rowsPerPage * l.rowHeight, l.footerTop());
    EXPECT_GT(l.rowsTop() + (l.rowsPerPage + 1) * l.rowHeight, l.footerTop());
    // An empty grid still takes one page. Otherwise the count is the rows divided by rowsPerPage,
    // rounded up.
    EXPECT_EQ(l.pageCount(0), 1);
    EXPECT_EQ(l.pageCount(l.rowsPerPage), 1);
    EXPECT_EQ(l.pageCount(l.rowsPerPage + 1), 2);
    EXPECT_EQ(l.pageCount(3 * l.rowsPerPage), 3);
}

TEST_F(GridPrintLayoutTest, TitlesSharedByNeighboursMergeAcrossThePrintedColumns)
{
    // Titles split at "|" into levels. Contact and Phone are each shared by two neighbours, and
    // Sum has a single level.
    setColumns({column(QStringLiteral("name"), QStringLiteral("Contact|Name")),
                column(QStringLiteral("note"), QStringLiteral("Contact|Note")),
                column(QStringLiteral("phone"), QStringLiteral("Phone|Number")),
                column(QStringLiteral("n"), QStringLiteral("Phone|Count")),
                column(QStringLiteral("f"), QStringLiteral("Sum"))});
    auto cellsOf = [](const PrintLayout &l) {
        QStringList out;
        for (const PrintTitleCell &c : l.titleCells)
            out.append(c.text);
        return out;
    };
    const PrintLayout l = layout(PageMetrics::fallback());
    // Cells come column by column, each upper title before the leaves under it.
    EXPECT_EQ(cellsOf(l), (QStringList{QStringLiteral("Contact"), QStringLiteral("Name"), QStringLiteral("Note"),
                                       QStringLiteral("Phone"), QStringLiteral("Number"), QStringLiteral("Count"),
                                       QStringLiteral("Sum")}));
    const PrintTitleCell &contact = l.titleCells[0];
    // A merged cell runs from its first column's left to its last column's inclusive right edge.
    // Its column is -1 because it belongs to no single column.
    EXPECT_EQ(contact.rect.left(), l.columns[0].x);
    EXPECT_EQ(contact.rect.right(), l.columns[1].x + l.columns[1].width - 1);
    EXPECT_EQ(contact.column, -1);
    const PrintTitleCell &name = l.titleCells[1];
    // A leaf starts one pixel under its upper cell and ends at the bottom of the title band.
    EXPECT_EQ(name.rect.top(), contact.rect.bottom() + 1);
    EXPECT_EQ(name.rect.bottom(), l.titleHeight - 1);
    EXPECT_EQ(name.column, 0);
    const PrintTitleCell &sum = l.titleCells[6];
    EXPECT_EQ(sum.rect, QRect(l.columns[4].x, 0, l.columns[4].width, l.titleHeight)) << "one level fills the height";

    // A block holding only one column of each pair still prints both upper titles, each
    // over its one column.
    grid->setSelection(GridSelection{GridSelectionKind::Rectangle, {}, 0, 1, 1, 2, {}});
    const PrintLayout block = layout(PageMetrics::fallback());
    EXPECT_EQ(cellsOf(block), (QStringList{QStringLiteral("Contact"), QStringLiteral("Note"), QStringLiteral("Phone"),
                                           QStringLiteral("Number")}));
    // Contact now spans only Note, so its cell is exactly as wide as the first printed column.
    EXPECT_EQ(block.titleCells[0].rect.width(), block.columns[0].width);
}

TEST_F(GridPrintLayoutTest, TitleLevelsGrowWhenThePrinterFontNeedsMoreRoom)
{
    QList<GridColumn> columns = {column(QStringLiteral("name"), QStringLiteral("Contact|Name"))};
    // The check below reads -40 as 40 screen pixels, which is 250 printer pixels at 6.25 printer
    // pixels per screen pixel.
    columns[0].titleFont.height = -40; // far taller than the layout's 18-pixel levels
    setColumns(columns);
    const PrintLayout l = layout(PageMetrics::fallback());
    ASSERT_EQ(l.titleCells.size(), 2);
    EXPECT_GE(l.titleCells[1].rect.height(), 40 * 6.25) << "the leaf's font fits";
    // The two levels still tile the title band exactly, so the band grows as a whole.
    EXPECT_EQ(l.titleCells[0].rect.height() + l.titleCells[1].rect.height(), l.titleHeight);
}

// One case of the parameterized test: the selection set on the grid and the column and row indices
// PrintedPart is expected to yield.
struct SelectionCase
{
    const char *name;
    GridSelection selection;
    QList<int> columns;
    QList<int> rows;
    bool hasSelection;
};

// Lets gtest name the case in its messages instead of dumping the struct's bytes.
void PrintTo(const SelectionCase &c, std::ostream *os)
{
    *os << c.name;
}

// Inherits the layout fixture, so each case starts from the five rows and the open grid.
class PrintedPartTest : public GridPrintLayoutTest, public ::testing::WithParamInterface<SelectionCase>
{};

TEST_P(PrintedPartTest, FollowsTheSelection)
{
    QList<GridColumn> columns = {column(QStringLiteral("name"), QStringLiteral("Name")),
                                 column(QStringLiteral("n"), QStringLiteral("N")),
                                 column(QStringLiteral("phone"), QStringLiteral("Phone")),
                                 column(QStringLiteral("note"), QStringLiteral("Note"))};
    // Column 1 is hidden, so it prints only where a column selection names it.
    columns[1].visible = false;
    setColumns(columns);
    grid->setSelection(GetParam().selection);
    const PrintedPart part = PrintedPart::of(*grid);
    EXPECT_EQ(part.columns, GetParam().columns);
    EXPECT_EQ(part.rows, GetParam().rows);
    EXPECT_EQ(part.hasSelection, GetParam().hasSelection);
}

// Row selections come back ascending, without the duplicate 3 and without 9, which is past the
// five rows. Rectangle corners may come in either order and are clipped to the grid, skipping the
// hidden column. A column selection keeps its own order, hidden column included. All prints what
// no selection prints but reports a selection. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrintedPartTest,
    ::testing::Values(
        // Without a selection every row prints, not just the current one.
        SelectionCase{"None", {}, {0, 2, 3}, {0, 1, 2, 3, 4}, false},
        SelectionCase{"Rows", {GridSelectionKind::Rows, {3, 1, 3, 9}, -1, -1, -1, -1, {}}, {0, 2, 3}, {1, 3}, true},
        SelectionCase{"Rectangle", {GridSelectionKind::Rectangle, {}, 3, 1, 0, 2, {}}, {0, 2}, {1, 2, 3}, true},
        SelectionCase{"RectanglePastTheEnd", {GridSelectionKind::Rectangle, {}, 3, 9, 2, 3, {}}, {2, 3}, {3, 4}, true},
        SelectionCase{
            "Columns", {GridSelectionKind::Columns, {}, -1, -1, -1, -1, {3, 1}}, {3, 1}, {0, 1, 2, 3, 4}, true},
        SelectionCase{"All", {GridSelectionKind::All, {}, -1, -1, -1, -1, {}}, {0, 2, 3}, {0, 1, 2, 3, 4}, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
