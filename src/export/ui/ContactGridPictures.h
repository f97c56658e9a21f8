#pragma once

#include "export/ui/GridPrinter.h"
#include "gui/GridAppearance.h"

#include <QList>

// What makes a grid column a picture column: the flag list its value is drawn from (an
// IContactGrid::PictureList; -1: none) and the picture its title shows (-1: its caption).
struct PictureColumn
{
    int list = -1;
    int titlePicture = -1;
};

// The contact grid's pictures for the printer: the active flags (picture 0 for True, 1
// for False of the column's list) and the title pictures of those columns.
class ContactGridPictures : public IGridPictures
{
public:
    // columns: one per grid column, in the grid's order.
    ContactGridPictures(GridPictures pictures, QList<PictureColumn> columns)
        : m_pictures(std::move(pictures)), m_columns(std::move(columns))
    {}

    QImage cellPicture(int column, const QVariant &value) const override;
    QImage titlePicture(int column) const override;

private:
    GridPictures m_pictures;
    QList<PictureColumn> m_columns;
};
