#pragma once

#include "export/DataGrid.h"

#include <optional>

// A grid that hands every call to another one. Commands derive from it to watch a walk
// (progress, cancel) or to show the writers another selection, without the writers and
// readers knowing.
class ForwardingGrid : public IDataGrid
{
public:
    explicit ForwardingGrid(IDataGrid &inner) : m_inner(inner) {}

    IDataGrid &inner() const { return m_inner; }
    // The selection the walk sees instead of the grid's own (the current row alone when the
    // user selected nothing, say).
    void overrideSelection(const GridSelection &selection) { m_selection = selection; }

    int columnCount() const override { return m_inner.columnCount(); }
    GridColumn column(int index) const override { return m_inner.column(index); }
    IGridField *columnField(int index) override { return m_inner.columnField(index); }
    int currentColumn() const override { return m_inner.currentColumn(); }
    GridLook look() const override { return m_inner.look(); }
    GridTitleLayout titleLayout() const override { return m_inner.titleLayout(); }
    GridSelection selection() const override { return m_selection ? *m_selection : m_inner.selection(); }

    int rowCount() const override { return m_inner.rowCount(); }
    int currentRow() const override { return m_inner.currentRow(); }
    void setCurrentRow(int row) override { m_inner.setCurrentRow(row); }
    GridPosition position() const override { return m_inner.position(); }
    void setPosition(const GridPosition &position) override { m_inner.setPosition(position); }
    void disableUpdates() override { m_inner.disableUpdates(); }
    void enableUpdates() override { m_inner.enableUpdates(); }

    GridEditState editState() const override { return m_inner.editState(); }
    bool newRowAtEnd() const override { return m_inner.newRowAtEnd(); }
    bool canModify() const override { return m_inner.canModify(); }
    bool allowsAppend() const override { return m_inner.allowsAppend(); }
    void edit() override { m_inner.edit(); }
    void insertRow() override { m_inner.insertRow(); }
    void appendRow() override { m_inner.appendRow(); }
    void post() override { m_inner.post(); }
    void cancel() override { m_inner.cancel(); }

private:
    IDataGrid &m_inner;
    std::optional<GridSelection> m_selection;
};
