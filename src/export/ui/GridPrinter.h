#pragma once

#include "export/DataGrid.h"
#include "export/ui/PrintSettings.h"

#include <QDateTime>
#include <QImage>
#include <QVariant>

#include <functional>

class QPagedPaintDevice;

// The pictures the grid draws that the grid interface does not carry: the active flags
// in their cells and the pictures in their titles.
class IGridPictures
{
public:
    virtual ~IGridPictures() = default;
    // The picture a cell of the column shows for its field's value; null: none.
    virtual QImage cellPicture(int column, const QVariant &value) const = 0;
    // The picture the column's title shows instead of its caption; null: the caption.
    virtual QImage titlePicture(int column) const = 0;
};

struct PrintOptions
{
    const IGridPictures *pictures = nullptr;
    // Runs before each page (from 1) is drawn; false stops the printout there (the user
    // cancelled). Empty: every page is drawn.
    std::function<bool(int page, int pages)> pageStarting;
    // The date and time the macros give; invalid: now.
    QDateTime moment;
};

struct PrintOutcome
{
    bool started = false; // false: the grid had no data to print
    int pages = 0;        // pages drawn
    int pageCount = 0;    // pages the printout has
    bool cancelled = false;
};

// The grid printer (PrintDBGrid): draws the selected part of the grid (all of it without
// a selection) as pages on any paged device - a printer, the print preview, a PDF
// file. Every page repeats the titles; a grid wider than the page area is scaled down
// to fit its width, fonts included.
class TGridPrinter
{
public:
    TPrintSettings settings;

    // The grid's current row and screen updates are restored afterwards, also when an
    // error (QvError) or a cancel ends the printout.
    PrintOutcome Print(IDataGrid &grid, QPagedPaintDevice &device, const PrintOptions &options = {}) const;
};
