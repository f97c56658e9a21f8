#pragma once

#include "export/ui/GridPrinter.h"

#include <QString>

class IPrintPreview;
class IPrompt;
class TContactGrid;

// The contact grid's pictures for the printer: the active flags (picture 0 for True, 1
// for False of the column's list) and the title pictures of those columns.
class ContactGridPictures : public IGridPictures
{
public:
    explicit ContactGridPictures(const TContactGrid &grid) : m_grid(grid) {}

    QImage cellPicture(int column, const QVariant &value) const override;
    QImage titlePicture(int column) const override;

private:
    const TContactGrid &m_grid;
};

// The command FilePrint on the contact grid (RunFilePrint with the grid's pictures). A
// grid without an open data set prints nothing.
void PrintContactGrid(TGridPrinter &printer, TContactGrid &grid, const QString &groupName, IPrintPreview &preview,
                      IPrompt &prompt);
