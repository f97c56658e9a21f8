/*
 * Prints a grid on a paged device such as a printer or a PDF writer. TGridPrinter::Print takes the
 * columns and rows from the selection, computes one PrintLayout for the whole printout, then walks
 * the pages and hands each page's slice of rows to a PageDrawer. The drawer makes each row the
 * grid's current row and reads its cell values through the column fields. It prepares fonts,
 * colours and metrics for each column once, and keeps one picture cache across all pages. The
 * drawer holds the grid, painter, settings and layout by reference, so these must outlive it.
 */
#include "export/ui/GridPrinter.h"

#include "export/GridExport.h"
#include "export/SystemColors.h"
#include "export/ui/GridPrintLayout.h"
#include "export/ui/PrintMacros.h"
#include "platform/Error.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace {

// Colour values go through SystemColors::resolve into plain RGB before the painter sees them.
QColor colour(uint32_t value)
{
    const SystemColors::Rgb rgb = SystemColors::resolve(value);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

Qt::Alignment alignmentOf(CellAlignment a)
{
    switch (a) {
    case CellAlignment::Right:
        return Qt::AlignRight;
    case CellAlignment::Center:
        return Qt::AlignHCenter;
    case CellAlignment::Left:
        // Left, and any value outside the three, draws left-aligned.
        break;
    }
    return Qt::AlignLeft;
}

// A cell shows one line: line breaks and tabs inside a value become blanks.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    return text;
}

// One page after the other on one painter.
class PageDrawer
{
public:
    // Each printed column is prepared once: its field, its fonts at print size, its metrics on the
    // painter's device and its colours. Without colour printing every text is black and no cell is
    // filled.
    PageDrawer(IDataGrid &grid, QPainter &painter, const TPrintSettings &settings, const PrintLayout &layout,
               const PrintOptions &options)
        : m_grid(grid), m_painter(painter), m_settings(settings), m_layout(layout), m_pictures(options.pictures)
    {
        const GridLook look = grid.look();
        m_look = look;
        const int screenDpi = look.pixelsPerInch > 0 ? look.pixelsPerInch : 96;
        m_lineColour = colour(0xFF000010u); // the button shadow, as the grid draws its lines
        m_titleFill = colour(look.fixedColor);
        m_upperTitleFont = PrintFont(look.titleFont, screenDpi);
        m_upperTitleColour = settings.colour ? colour(look.titleFont.color) : QColor(Qt::black);
        for (const PrintLayout::Column &c : layout.columns) {
            Cell cell;
            cell.info = grid.column(c.grid);
            cell.field = grid.columnField(c.grid);
            cell.font = PrintFont(cell.info.font, screenDpi);
            cell.metrics = QFontMetricsF(cell.font, painter.device());
            cell.titleFont = PrintFont(cell.info.titleFont, screenDpi);
            cell.textColour = settings.colour ? colour(cell.info.font.color) : QColor(Qt::black);
            const QColor fill = colour(cell.info.color);
            // A cell is filled only when printing in colour and its colour is neither white nor
            // kColorNone, so otherwise the paper shows through.
            cell.fill = settings.colour && fill != QColor(Qt::white) && cell.info.color != kColorNone;
            cell.fillColour = fill;
            cell.titleColour = settings.colour ? colour(cell.info.titleFont.color) : QColor(Qt::black);
            cell.align = alignmentOf(cell.info.alignment) | Qt::AlignVCenter;
            m_cells.append(cell);
            // Titles name grid columns, and this maps each one back to its index in m_cells.
            m_cellOfColumn.insert(c.grid, int(m_cells.size()) - 1);
        }
        // Header and footer fonts use the settings' own pixels per inch rather than the screen's,
        // matching the heights that compute measured.
        m_headerFont = PrintFont(settings.headerFont, TPrintSettings::kFontPixelsPerInch);
        m_footerFont = PrintFont(settings.footerFont, TPrintSettings::kFontPixelsPerInch);
    }

    // Draws one page in the layout's drawing coordinates: header texts and line, titles or a top
    // line, the rows from rowsTop, the grid lines and then the footer.
    void draw(const QList<int> &rows, const PrintMacroValues &values)
    {
        const PrintLayout &l = m_layout;
        // The painter's state comes back also when a row cannot be read.
        struct Saved
        {
            QPainter &p;
            explicit Saved(QPainter &painter) : p(painter) { p.save(); }
            ~Saved() { p.restore(); }
        } saved(m_painter);
        m_painter.translate(l.area.topLeft());
        m_painter.scale(l.scale, l.scale);
        drawTexts(0, l.headerTextHeight, Qt::AlignTop, m_headerFont, m_settings.headerFont,
                  {m_settings.headerLeft, m_settings.headerCentre, m_settings.headerRight}, values);
        if (m_settings.headerLine)
            horizontalLine(l.headerHeight - l.gap, 0, l.width, QColor(Qt::black));
        if (l.titleShown)
            drawTitles();
        else
            horizontalLine(l.gridTop(), 0, l.gridWidth, m_lineColour);
        int y = l.rowsTop();
        for (int row : rows) {
            // Cell values come from the grid's current row, so the move must come before drawRow.
            m_grid.setCurrentRow(row);
            drawRow(y);
            y += l.rowHeight;
        }
        // Lines are drawn after all cells so that fills do not cover them; a page without rows
        // gets none.
        if (!rows.isEmpty())
            drawGridLines(l.rowsTop(), y);
        if (m_settings.footerLine)
            horizontalLine(l.footerTop() + l.gap, 0, l.width, QColor(Qt::black));
        drawTexts(l.height - l.footerTextHeight, l.footerTextHeight, Qt::AlignBottom, m_footerFont,
                  m_settings.footerFont, {m_settings.footerLeft, m_settings.footerCentre, m_settings.footerRight},
                  values);
    }

private:
    struct Cell
    {
        GridColumn info;
        IGridField *field = nullptr;
        QFont font;
        QFontMetricsF metrics{QFont()};
        QFont titleFont;
        QColor textColour, fillColour, titleColour;
        bool fill = false;
        Qt::Alignment align;
    };

    void horizontalLine(int y, int x, int width, const QColor &c)
    {
        m_painter.fillRect(QRect(x, y, width, m_layout.lineWidth), c);
    }

    // Header texts hang from the top of the page area, footer texts stand on its bottom.
    void drawTexts(int top, int height, Qt::Alignment vertical, const QFont &font, const FontSpec &spec,
                   const QList<QStringList> &texts, const PrintMacroValues &values)
    {
        // A height of 0 means all three texts were empty when the layout was measured.
        if (height <= 0)
            return;
        m_painter.setFont(font);
        m_painter.setPen(m_settings.colour ? colour(spec.color) : QColor(Qt::black));
        const QRect box(0, top, m_layout.width, height);
        const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // The left, centre and right texts share one box as wide as the drawing, and each is
        // expanded with this page's macro values.
        for (int i = 0; i < 3; ++i)
            if (!texts[i].isEmpty())
                m_painter.drawText(box, int(aligns[i] | vertical), PrintMacros::Expand(texts[i], values));
    }

    void drawTitles()
    {
        const PrintLayout &l = m_layout;
        const int top = l.gridTop();
        const int lw = l.lineWidth;
        // Each cell is filled and gets lines on its right and bottom. Top-level cells also get a
        // line above, reaching one line width further left to cover the corner.
        for (const PrintTitleCell &t : l.titleCells) {
            const QRect r = t.rect.translated(0, top);
            m_painter.fillRect(r, m_titleFill);
            if (t.rect.top() == 0)
                m_painter.fillRect(QRect(r.left() - lw, r.top(), r.width() + lw, lw), m_lineColour);
            m_painter.fillRect(QRect(r.right() - lw + 1, r.top(), lw, r.height()), m_lineColour);
            m_painter.fillRect(QRect(r.left(), r.bottom() - lw + 1, r.width(), lw), m_lineColour);
            const QRect inner = r.adjusted(l.cellMargin, lw, -l.cellMargin - lw, -lw);
            const int cellIndex = t.column >= 0 ? m_cellOfColumn.value(t.column, -1) : -1;
            // A leaf title with a title picture shows the picture instead of its text.
            if (cellIndex >= 0 && m_pictures) {
                const QImage picture = m_pictures->titlePicture(t.column);
                if (!picture.isNull()) {
                    drawPicture(inner, picture);
                    continue;
                }
            }
            // Leaf cells use their column's title font and colour; upper cells all use the grid's
            // title font.
            const QFont &font = cellIndex >= 0 ? m_cells[cellIndex].titleFont : m_upperTitleFont;
            m_painter.setFont(font);
            m_painter.setPen(cellIndex >= 0 ? m_cells[cellIndex].titleColour : m_upperTitleColour);
            const QFontMetricsF fm(font, m_painter.device());
            m_painter.drawText(inner, Qt::AlignHCenter | Qt::AlignVCenter,
                               fm.elidedText(oneLine(t.text), Qt::ElideRight, inner.width()));
        }
        // One line down the grid's far left closes the title cells.
        if (!l.titleCells.isEmpty())
            m_painter.fillRect(QRect(0, top, lw, l.titleHeight), m_lineColour);
    }

    void drawRow(int y)
    {
        const PrintLayout &l = m_layout;
        const int lw = l.lineWidth;
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            Cell &cell = m_cells[i];
            const PrintLayout::Column &c = l.columns[i];
            // The body leaves out the line widths on the right and bottom, which drawGridLines
            // fills later.
            const QRect body(c.x, y, c.width - lw, l.rowHeight - lw);
            if (cell.fill)
                m_painter.fillRect(body, cell.fillColour);
            const QRect inner = body.adjusted(l.cellMargin, l.cellMargin, -l.cellMargin, -l.cellMargin);
            // A picture column draws the picture for its field's value, and nothing without
            // pictures or a field; other columns draw GridCellText flattened to one line.
            if (cell.info.showsPictures) {
                if (m_pictures && cell.field)
                    drawPicture(inner, picture(c.grid, cell.field->value()));
            } else {
                QString text = oneLine(GridCellText(cell.info, cell.field));
                if (!text.isEmpty())
                    drawCellText(cell, inner, text);
            }
        }
    }

    // One line of text placed by hand: drawing at a point skips the text layout that a
    // rectangle with alignment flags goes through, which is most of the cost of a large
    // printout.
    void drawCellText(const Cell &cell, const QRect &box, QString text)
    {
        qreal width = cell.metrics.horizontalAdvance(text);
        // Text wider than the box is elided and measured again, so the alignment uses the width
        // actually drawn.
        if (width > box.width()) {
            text = cell.metrics.elidedText(text, Qt::ElideRight, box.width());
            width = cell.metrics.horizontalAdvance(text);
        }
        qreal x = box.left();
        if (cell.align & Qt::AlignRight)
            x = box.left() + box.width() - width;
        else if (cell.align & Qt::AlignHCenter)
            x = box.left() + (box.width() - width) / 2;
        // The font's height is centred in the box, and adding the ascent turns that top into the
        // baseline that drawText at a point needs.
        const qreal baseline = box.top() + (box.height() - cell.metrics.height()) / 2 + cell.metrics.ascent();
        m_painter.setFont(cell.font);
        m_painter.setPen(cell.textColour);
        m_painter.drawText(QPointF(x, baseline), text);
    }

    // The lines between the rows and columns of a page, in one go.
    void drawGridLines(int top, int bottom)
    {
        const PrintLayout &l = m_layout;
        const int lw = l.lineWidth;
        QList<QRect> lines;
        if (m_look.horizontalLines)
            for (int y = top + l.rowHeight; y <= bottom; y += l.rowHeight)
                lines.append(QRect(0, y - lw, l.gridWidth, lw));
        if (m_look.verticalLines) {
            lines.append(QRect(0, top, lw, bottom - top));
            for (const PrintLayout::Column &c : l.columns)
                lines.append(QRect(c.x + c.width - lw, top, lw, bottom - top));
        }
        if (lines.isEmpty())
            return;
        // All lines are filled as rectangles with the brush and no pen, so no outline widens them.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(m_lineColour);
        m_painter.drawRects(lines);
        m_painter.setBrush(Qt::NoBrush);
    }

    // One copy of each picture per printout, so a PDF holds it once.
    QImage picture(int column, const QVariant &value)
    {
        // The key combines the column with one of three states: 0 for an invalid or null value, 1
        // for true and 2 for false. Column 3 holding true uses key 13. Any other value is reduced
        // to its boolean, so values that convert alike share a picture.
        const int state = value.isValid() && !value.isNull() ? (value.toBool() ? 1 : 2) : 0;
        const qint64 key = qint64(column) * 4 + state;
        auto it = m_pictureCache.find(key);
        if (it == m_pictureCache.end())
            it = m_pictureCache.insert(key, m_pictures->cellPicture(column, value));
        return it.value();
    }

    void drawPicture(const QRect &box, const QImage &image)
    {
        if (image.isNull() || box.isEmpty())
            return;
        // The picture is drawn as a square, centred, with its height scaled by the ratio and
        // capped by the box; 16 pixels at ratio 6.25 gives 100, cut to 80 in a box 80 tall.
        const int natural = qRound(image.height() * m_layout.ratio);
        const int side = std::min({natural, box.height(), box.width()});
        if (side <= 0)
            return;
        const QRect target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        m_painter.drawImage(target, image);
    }

    IDataGrid &m_grid;
    QPainter &m_painter;
    const TPrintSettings &m_settings;
    const PrintLayout &m_layout;
    const IGridPictures *m_pictures;
    GridLook m_look;
    QList<Cell> m_cells;
    QHash<int, int> m_cellOfColumn;
    QHash<qint64, QImage> m_pictureCache;
    QColor m_lineColour, m_titleFill, m_upperTitleColour;
    QFont m_upperTitleFont, m_headerFont, m_footerFont;
};

} // namespace

PrintOutcome TGridPrinter::Print(IDataGrid &grid, QPagedPaintDevice &device, const PrintOptions &options) const
{
    PrintOutcome outcome;
    // A grid without columns prints nothing, and the outcome stays not started.
    if (grid.columnCount() == 0)
        return outcome; // no open data set
    // The guard stays for the whole of Print, across every page and any exception.
    GridWalkGuard guard(grid);
    const PrintedPart part = PrintedPart::of(grid);
    // One moment serves every page, so the date and time macros agree; an invalid moment in the
    // options means now.
    PrintMacroValues values =
        PrintMacroValues::at(options.moment.isValid() ? options.moment : QDateTime::currentDateTime());

    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setDocName(settings.jobName);
    else if (auto *writer = dynamic_cast<QPdfWriter *>(&device))
        writer->setTitle(settings.jobName);

    // Zero rows still make one page, which holds header, titles and footer.
    const PrintLayout layout = PrintLayout::compute(PageMetrics::of(device), settings, grid, part.columns);
    const int pages = layout.pageCount(int(part.rows.size()));
    // The counting pass: only a text that names "&[Pages]" exactly learns the total.
    values.pages = PrintMacros::NeedsPageCount({settings.headerLeft, settings.headerCentre, settings.headerRight,
                                                settings.footerLeft, settings.footerCentre, settings.footerRight})
                       ? pages
                       : 1;
    // Started is set before the painter opens the device.
    outcome.started = true;
    outcome.pageCount = pages;

    QPainter painter;
    if (!painter.begin(&device)) {
        // Printing to a file: the file is what failed.
        const auto *printer = dynamic_cast<const QPrinter *>(&device);
        if (printer && !printer->outputFileName().isEmpty())
            throw QvError(QStringLiteral("The printer cannot start the printout: the file \"%1\" cannot be written.")
                              .arg(printer->outputFileName()));
        throw QvError(QStringLiteral("The printer cannot start the printout."));
    }
    // Pictures are scaled up by the ratio, so smooth scaling is asked for.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PageDrawer drawer(grid, painter, settings, layout, options);
    for (int page = 1; page <= pages; ++page) {
        // The callback may cancel before any page. Pages already drawn stay, and outcome.pages
        // counts them.
        if (options.pageStarting && !options.pageStarting(page, pages)) {
            outcome.cancelled = true;
            break;
        }
        // begin opens the first page, so newPage is called only between pages.
        if (page > 1 && !device.newPage())
            throw QvError(QStringLiteral("The printer cannot start page %1.").arg(page));
        values.page = page;
        // Page n prints rows from (n - 1) * rowsPerPage, and mid cuts the last slice short. For
        // example, 45 rows at 20 per page make 3 pages, and the last holds 5 rows.
        const qsizetype first = qsizetype(page - 1) * layout.rowsPerPage;
        drawer.draw(part.rows.mid(first, layout.rowsPerPage), values);
        outcome.pages = page;
    }
    // A failing end throws even after every page was drawn, since the output may be incomplete.
    if (!painter.end())
        throw QvError(QStringLiteral("The printer could not finish the printout."));
    return outcome;
}
