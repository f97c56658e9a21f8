/*
 * Adapts the contact grid to the TDataSetGrid interface, so that code working on that interface
 * sees the grid's live columns. Each column description is rebuilt on demand from the model's
 * column, the grid's current fonts and, while the dataset is open, the bound field. Because of
 * this, a change of caption, width or font shows on the next call without any copying.
 */
#include "app/grid/ContactGridAccess.h"

#include "app/grid/ContactGridModel.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/Query.h"
#include "platform/ui/FontConvert.h"

TContactGrid::GridAccess::GridAccess(TContactGrid &grid, Query &dataSet) : TDataSetGrid(dataSet), m_grid(grid)
{
    // The base class's column list is filled at once, so it matches the model before the first
    // caller asks.
    syncColumns();
}

void TContactGrid::GridAccess::syncColumns()
{
    QList<GridColumn> columns;
    for (int i = 0; i < m_grid.m_model->columnCount(); ++i)
        columns.append(column(i));
    setColumns(columns);
}

int TContactGrid::GridAccess::columnCount() const
{
    return m_grid.m_model->columnCount();
}

GridColumn TContactGrid::GridAccess::column(int index) const
{
    const ContactGridColumn &c = m_grid.m_model->column(index);
    GridColumn g;
    g.fieldName = c.fieldName;
    g.titleCaption = c.caption;
    g.titleFont = toFontSpec(m_grid.titleFont());
    g.width = c.width;
    g.font = toFontSpec(m_grid.font());
    g.visible = c.visible;
    g.hideDuplicates = c.hideDuplicates;
    g.showsPictures = c.showsPictures();
    // A column bound to no field (negative index), or a closed dataset, leaves readOnly and
    // alignment at the GridColumn defaults.
    if (c.fieldIndex >= 0 && dataSet().isOpen()) {
        const Field &f = dataSet().field(c.fieldIndex);
        g.readOnly = f.isReadOnly();
        if (f.type() == FieldType::Integer || f.type() == FieldType::Float)
            g.alignment = CellAlignment::Right;
    }
    // This runs after the numeric check, so a picture column is centred even when its field is an
    // Integer or Float.
    if (c.showsPictures())
        g.alignment = CellAlignment::Center;
    return g;
}

GridTitleLayout TContactGrid::GridAccess::titleLayout() const
{
    return m_grid.m_header->titleLayout();
}
