#pragma once

#include "app/grid/ContactGrid.h"
#include "export/DataSetGrid.h"

// The grid as export, printing, paste and search see it. Rows and fields come from the
// dataset (TDataSetGrid); columns, selection, look and the current column are read from
// the widget each time, so they are never out of step.
class TContactGrid::GridAccess : public TDataSetGrid
{
public:
    GridAccess(TContactGrid &grid, Query &dataSet);

    // The field adapters follow the column order; called whenever the columns change.
    void syncColumns();

    int columnCount() const override;
    GridColumn column(int index) const override;
    int currentColumn() const override { return m_grid.currentColumn(); }
    GridLook look() const override { return m_grid.look(); }
    GridSelection selection() const override { return m_grid.gridSelection(); }
    GridTitleLayout titleLayout() const override;

private:
    TContactGrid &m_grid;
};
