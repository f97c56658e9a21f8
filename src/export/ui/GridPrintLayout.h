#pragma once

#include "export/DataGrid.h"
#include "export/ui/PrintSettings.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QPagedPaintDevice;

// The paper as the printer reports it: the printable area in device pixels, the
// resolution, and where the printable area begins on the paper. The paper is taken as
// the printable size plus twice that offset (the same border on opposite sides).
struct PageMetrics
{
    QSize printable;
    int dpiX = 600;
    int dpiY = 600;
    QPoint offset;

    QSize paper() const { return printable + QSize(2 * offset.x(), 2 * offset.y()); }

    // What a machine without any printer gets: 4676 x 6744 pixels at 600 dpi, borders
    // of 130 pixels left and right and 150 top and bottom.
    static PageMetrics fallback();
    // The device's page; the fall-back when it offers no page size at all.
    static PageMetrics of(const QPagedPaintDevice &device);
};

// Which columns and rows of the grid a printout holds, by the grid's selection. Without
// a selection every row prints (unlike saving, which takes the current row).
struct PrintedPart
{
    QList<int> columns; // grid columns, in printed order
    QList<int> rows;    // grid rows, in printed order
    bool hasSelection = false;

    static PrintedPart of(const IDataGrid &grid);
};

// A font of the grid (pixel heights on a screen of screenDpi) as a printer font: its
// size in points, so it keeps its size on paper at any resolution.
QFont PrintFont(const FontSpec &spec, int screenDpi);

// One cell of the title rows in the drawing's coordinates (the title's top is 0).
struct PrintTitleCell
{
    QRect rect;
    QString text;
    int column = -1; // the grid column of a lowest-level cell; -1 above it
};

// Where everything of a page goes. The page area is in device pixels, in the device's
// own coordinates (from the corner of its printable area); everything else is in the
// drawing's coordinates, whose origin is the page area's corner and which are scaled
// by `scale` onto the device.
struct PrintLayout
{
    QRect area;
    double scale = 1.0;
    int width = 0;      // the drawing's width: the page area's, or the grid's when scaled down
    int height = 0;     // the page area's height in the drawing's units
    double ratio = 1.0; // printer pixels per screen pixel
    int lineWidth = 1;
    int cellMargin = 1;
    int gap = 0; // 1/20 inch: between header or footer texts and their lines

    struct Column
    {
        int grid = -1; // the grid column
        int x = 0;     // left edge of the cell (after the line to its left)
        int width = 0; // including the line at its right
    };
    QList<Column> columns;
    int gridWidth = 0;

    int headerTextHeight = 0;
    int headerHeight = 0; // the space the header takes, gaps and line included
    int footerTextHeight = 0;
    int footerHeight = 0;

    bool titleShown = true;
    int titleHeight = 0;
    QList<PrintTitleCell> titleCells;

    int rowHeight = 0;
    int rowsPerPage = 1;

    int gridTop() const { return headerHeight; }
    // Without titles a line of its own closes the grid at the top.
    int rowsTop() const { return headerHeight + (titleShown ? titleHeight : lineWidth); }
    int footerTop() const { return height - footerHeight; }
    int pageCount(int rows) const { return rows <= 0 ? 1 : (rows + rowsPerPage - 1) / rowsPerPage; }

    // Computed without drawing anything: font sizes are measured at the printer's
    // resolution. Throws QvError when the margins leave no room on the paper.
    static PrintLayout compute(const PageMetrics &page, const TPrintSettings &settings, const IDataGrid &grid,
                               const QList<int> &columns);
};
