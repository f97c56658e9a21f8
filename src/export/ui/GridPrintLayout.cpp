/*
 * Works out, without drawing anything, how a grid printout sits on a page. PageMetrics::of reads
 * the resolution, the printable size and the printable area's offset from a paged device, and
 * falls back to fixed metrics when the device reports none. PrintedPart::of turns the grid's
 * selection into the lists of columns and rows to print. PrintLayout::compute converts screen
 * widths to printer pixels and measures fonts on an off-screen image at the printer's resolution.
 * From these it lays out the header, footer, title cells and rows per page. PrintFont gives the
 * point sizes that both the layout and the drawer use.
 */
#include "export/ui/GridPrintLayout.h"

#include "platform/ui/FontConvert.h"

#include "export/ui/PrintMacros.h"
#include "platform/Error.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>

#include <algorithm>
#include <cmath>

namespace {

// A device of the printer's resolution to measure fonts on, without a printer.
class Measure
{
public:
    // A one-pixel image that carries the printer's dots per metre makes QFontMetricsF report sizes
    // in printer pixels; for example, 600 dpi gives qRound(600 / 0.0254) = 23622 dots per metre.
    Measure(int dpiX, int dpiY) : m_image(1, 1, QImage::Format_Mono)
    {
        m_image.setDotsPerMeterX(qRound(dpiX / 0.0254));
        m_image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    }
    QFontMetricsF operator()(const QFont &font) const { return QFontMetricsF(font, &m_image); }
    // The height of a text of one or more lines; 0 for an empty text.
    int textHeight(const QFont &font, const QString &text) const
    {
        if (text.isEmpty())
            return 0;
        const QFontMetricsF fm = (*this)(font);
        // Lines are counted by their line breaks, so "a\nb" is two lines: twice the font height
        // plus one leading, rounded up.
        const qsizetype lines = text.count(u'\n') + 1;
        return int(std::ceil(fm.height() * double(lines) + fm.leading() * double(lines - 1)));
    }
    int lineHeight(const QFont &font) const { return int(std::ceil((*this)(font).height())); }

private:
    QImage m_image;
};

// Centimetres to device pixels: 2 cm at 600 dpi is qRound(2 / 2.54 * 600) = 472.
int cmToPixels(double cm, int dpi)
{
    return qRound(cm / 2.54 * dpi);
}

// Each list is joined into lines and the tallest wins; the result is 0 when every text is empty,
// so an empty header takes no height.
int tallest(const Measure &measure, const QFont &font, const QList<QStringList> &texts)
{
    int h = 0;
    for (const QStringList &t : texts)
        h = std::max(h, measure.textHeight(font, t.join(u'\n')));
    return h;
}

} // namespace

PageMetrics PageMetrics::fallback()
{
    PageMetrics m;
    m.printable = QSize(4676, 6744);
    m.dpiX = m.dpiY = 600;
    m.offset = QPoint(130, 150);
    return m;
}

PageMetrics PageMetrics::of(const QPagedPaintDevice &device)
{
    PageMetrics m;
    m.dpiX = device.logicalDpiX();
    m.dpiY = device.logicalDpiY();
    m.printable = QSize(device.width(), device.height());
    // A zero or negative resolution, or an empty page, returns the whole fall-back instead of
    // mixing its values with the device's.
    if (m.dpiX <= 0 || m.dpiY <= 0 || m.printable.isEmpty())
        return fallback();
    const QPageLayout layout = device.pageLayout();
    // The offset stays (0,0) unless the page layout is valid and in standard mode; then the paint
    // rectangle's corner in pixels gives it.
    if (layout.isValid() && layout.mode() == QPageLayout::StandardMode)
        m.offset = layout.paintRectPixels(m.dpiX).topLeft();
    return m;
}

PrintedPart PrintedPart::of(const IDataGrid &grid)
{
    PrintedPart part;
    const GridSelection sel = grid.selection();
    const int rowCount = grid.rowCount();
    auto allRows = [&] {
        part.rows.reserve(rowCount);
        for (int r = 0; r < rowCount; ++r)
            part.rows.append(r);
    };
    // Every kind except None counts as a selection, so select-all does too.
    part.hasSelection = sel.kind != GridSelectionKind::None;
    switch (sel.kind) {
    // No selection and select-all both print every visible column over every row.
    case GridSelectionKind::None:
    case GridSelectionKind::All:
        part.columns = grid.visibleColumns();
        allRows();
        break;
    case GridSelectionKind::Rows: {
        part.columns = grid.visibleColumns();
        // Selected rows are sorted and made unique so that each prints once, in grid order; for
        // example, {5, 2, 5, 9} over 6 rows gives 2, 5, because 9 is out of range.
        QList<int> rows = sel.rows;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int r : rows)
            if (r >= 0 && r < rowCount)
                part.rows.append(r);
        break;
    }
    case GridSelectionKind::Rectangle: {
        // The rectangle's corners may come in either order. Both ranges are put in order, clamped
        // at 0 and cut at the grid's size, and hidden columns inside the rectangle are skipped.
        const int left = std::max(std::min(sel.left, sel.right), 0);
        const int right = std::max(sel.left, sel.right);
        for (int c = left; c <= right && c < grid.columnCount(); ++c)
            if (grid.column(c).visible)
                part.columns.append(c);
        const int top = std::max(std::min(sel.top, sel.bottom), 0);
        const int bottom = std::max(sel.top, sel.bottom);
        for (int r = top; r <= bottom && r < rowCount; ++r)
            part.rows.append(r);
        break;
    }
    // Selected columns keep the selection's order and are not checked for visibility or
    // duplicates; only out-of-range indexes are dropped.
    case GridSelectionKind::Columns:
        for (int c : sel.columns)
            if (c >= 0 && c < grid.columnCount())
                part.columns.append(c);
        allRows();
        break;
    }
    return part;
}

QFont PrintFont(const FontSpec &spec, int screenDpi)
{
    // The screen's pixel height as points, so the printer's resolution scales it.
    QFont font = toQFont(spec);
    // A negative height counts by its size. For example, 16 pixels on a 96 dpi screen is 16 * 72 /
    // 96 = 12 points. A height of 0 gives 8 points, and a screen dpi of 0 or less is taken as 96.
    const int pixels = spec.height < 0 ? -spec.height : spec.height;
    font.setPointSizeF(pixels > 0 ? pixels * 72.0 / (screenDpi > 0 ? screenDpi : 96) : 8.0);
    return font;
}

PrintLayout PrintLayout::compute(const PageMetrics &page, const TPrintSettings &settings, const IDataGrid &grid,
                                 const QList<int> &columns)
{
    PrintLayout l;
    const GridLook look = grid.look();
    const int screenDpi = look.pixelsPerInch > 0 ? look.pixelsPerInch : 96;
    const Measure measure(page.dpiX, page.dpiY);

    // The page area: margins from the paper's edges, less the unprintable border.
    const QSize paper = page.paper();
    // Margins are measured from the paper's edge, but the device draws from the printable corner,
    // so the offset is subtracted. For example, a 1 cm margin at 600 dpi with offset 130 gives 236
    // - 130 = 106.
    const int left = cmToPixels(settings.marginLeft, page.dpiX) - page.offset.x();
    const int top = cmToPixels(settings.marginTop, page.dpiY) - page.offset.y();
    const int right = paper.width() - cmToPixels(settings.marginRight, page.dpiX) - page.offset.x();
    const int bottom = paper.height() - cmToPixels(settings.marginBottom, page.dpiY) - page.offset.y();
    // A QRect built from two corners includes both, hence the minus one on the right and bottom.
    l.area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (l.area.width() <= 0 || l.area.height() <= 0)
        throw QvError(QStringLiteral("The paper is too small for the print margins."));

    // Screen pixels become printer pixels by the ratio of the two resolutions.
    l.ratio = double(std::max(page.dpiX, screenDpi)) / double(std::min(page.dpiX, screenDpi));
    l.lineWidth = std::max(1, qRound(l.ratio));
    l.cellMargin = std::max(1, qRound(2 * l.ratio));
    l.gap = qRound(page.dpiY / 20.0);

    int x = l.lineWidth; // the grid's left border line comes first
    QList<GridColumn> info;
    for (int c : columns) {
        const GridColumn col = grid.column(c);
        info.append(col);
        // Each column's screen width plus one for its line is scaled; 64 pixels at ratio 6.25
        // gives qRound(65 * 6.25) = 406.
        const int w = qRound((col.width + 1) * l.ratio);
        l.columns.append(Column{c, x, w});
        x += w;
    }
    l.gridWidth = x;

    // The layout scales down only when fitting to width is asked for and the grid is wider than
    // the area. A 6000-wide grid on a 4400-wide area gives a scale of about 0.733. The drawing is
    // then as wide as the grid, and its height is the area's divided by the scale, so a scaled
    // page holds more rows.
    l.scale = settings.fitToPageWidth && l.gridWidth > l.area.width() ? double(l.area.width()) / l.gridWidth : 1.0;
    l.width = l.scale < 1.0 ? l.gridWidth : l.area.width();
    l.height = int(std::floor(l.area.height() / l.scale));

    // Header and footer: the tallest text, 1/20 inch, and 1/20 inch more for a line.
    l.headerTextHeight = tallest(measure, PrintFont(settings.headerFont, TPrintSettings::kFontPixelsPerInch),
                                 {settings.headerLeft, settings.headerCentre, settings.headerRight});
    l.footerTextHeight = tallest(measure, PrintFont(settings.footerFont, TPrintSettings::kFontPixelsPerInch),
                                 {settings.footerLeft, settings.footerCentre, settings.footerRight});
    // A header or footer takes no space with neither text nor line; otherwise it takes its text
    // and one gap, plus a second gap when it has a line.
    auto space = [&](int text, bool line) {
        if (text == 0 && !line)
            return 0;
        return text + l.gap + (line ? l.gap : 0);
    };
    l.headerHeight = space(l.headerTextHeight, settings.headerLine);
    l.footerHeight = space(l.footerTextHeight, settings.footerLine);

    // Rows: one line of the tallest cell font plus the cell margins and the line below.
    int text = 0;
    for (const GridColumn &col : info)
        text = std::max(text, measure.lineHeight(PrintFont(col.font, screenDpi)));
    // With no columns, the default font sets the row height.
    if (info.isEmpty())
        text = measure.lineHeight(PrintFont(FontSpec{}, screenDpi));
    l.rowHeight = text + 2 * l.cellMargin + l.lineWidth;

    // Titles: the grid's title layout in printer pixels, made taller as a whole where a
    // font does not fit its level (a printer font may be relatively larger).
    l.titleShown = look.titleShown;
    const GridTitleLayout tl = grid.titleLayout();
    // Each printed column's chain is found by walking parents up from its leaf and prepending, so
    // index 0 is the highest title; a column without a leaf entry gets an empty chain.
    QList<QList<int>> chains; // per printed column: its nodes, highest first
    for (const Column &c : std::as_const(l.columns)) {
        QList<int> chain;
        if (c.grid < tl.leafOf.size())
            for (int n = tl.leafOf[c.grid]; n >= 0 && n < tl.nodes.size(); n = tl.nodes[n].parent)
                chain.prepend(n);
        chains.append(chain);
    }
    const QFont upperFont = PrintFont(look.titleFont, screenDpi);
    // The stretch is the largest ratio, over every node of every chain, of the height its font
    // needs to the node's scaled height. All levels are multiplied by it, so they stay in
    // proportion. A node of height 0 counts its needed pixels as the ratio.
    double stretch = 1.0;
    for (qsizetype i = 0; i < chains.size(); ++i) {
        const QFont leafFont = PrintFont(info[i].titleFont, screenDpi);
        for (qsizetype d = 0; d < chains[i].size(); ++d) {
            const bool leaf = d == chains[i].size() - 1;
            const int need = measure.lineHeight(leaf ? leafFont : upperFont) + 2 * l.cellMargin + l.lineWidth;
            const double has = tl.nodes[chains[i][d]].height * l.ratio;
            stretch = std::max(stretch, has > 0 ? need / has : double(need));
        }
    }
    auto nodeHeight = [&](int node) {
        // A node height of 0 counts as one screen pixel, and the result is at least one printer
        // pixel.
        return std::max(1, qRound(std::max(tl.nodes[node].height, 1) * l.ratio * stretch));
    };
    // A column without a chain gets one title line in the first column's title font, or in the
    // grid's title font when no columns print, plus margins and a line.
    const int oneLevel =
        measure.lineHeight(PrintFont(info.isEmpty() ? look.titleFont : info.first().titleFont, screenDpi))
        + 2 * l.cellMargin + l.lineWidth;
    l.titleHeight = 0;
    for (const QList<int> &chain : std::as_const(chains)) {
        int h = 0;
        for (int n : chain)
            h += nodeHeight(n);
        l.titleHeight = std::max(l.titleHeight, chain.isEmpty() ? oneLevel : h);
    }
    QList<int> previousCells; // the previous column's title cells, by depth
    for (qsizetype i = 0; i < chains.size(); ++i) {
        const Column &c = l.columns[i];
        const QList<int> &chain = chains[i];
        QList<int> cells;
        int y = 0;
        if (chain.isEmpty()) {
            l.titleCells.append(PrintTitleCell{QRect(c.x, 0, c.width, l.titleHeight), info[i].titleCaption, c.grid});
            // A column without a chain stops any cell sharing with the column after it.
            previousCells.clear();
            continue;
        }
        for (qsizetype d = 0; d < chain.size(); ++d) {
            const bool leaf = d == chain.size() - 1;
            // The leaf takes whatever is left down to titleHeight, so shorter chains grow at their
            // lowest level and every column's titles end on the same line.
            const int h = leaf ? l.titleHeight - y : nodeHeight(chain[d]);
            // Neighbours under the same upper title share one cell.
            if (!leaf && i > 0 && d < chains[i - 1].size() - 1 && chains[i - 1][d] == chain[d]
                && d < previousCells.size()) {
                // The cell that the previous column already has at this depth is widened to this
                // column's right edge instead of adding a new one. Two columns under one upper
                // title therefore share one upper cell spanning both.
                QRect &r = l.titleCells[previousCells[d]].rect;
                r.setRight(c.x + c.width - 1);
                cells.append(previousCells[d]);
            } else {
                l.titleCells.append(
                    PrintTitleCell{QRect(c.x, y, c.width, h), tl.nodes[chain[d]].text, leaf ? c.grid : -1});
                cells.append(int(l.titleCells.size()) - 1);
            }
            y += h;
        }
        previousCells = cells;
    }

    const int rowsRoom = l.footerTop() - l.rowsTop();
    // Rows fill the space between the titles and the footer. At least one row goes on each page
    // even if it overflows, so pageCount never divides by zero.
    l.rowsPerPage = std::max(1, rowsRoom / l.rowHeight);
    return l;
}
