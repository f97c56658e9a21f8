#pragma once

#include "export/DataGrid.h"

#include <memory>
#include <vector>

class Field;
class Query;

// The row and field parts of the grid interface over an open dataset; columns, selection
// and look are plain values the owner sets. The command-line export and the tests use it
// as it is; a grid widget can take it as its base and keep columns and selection in step
// with what it shows.
class TDataSetGrid : public IDataGrid
{
public:
    explicit TDataSetGrid(Query &dataSet);
    ~TDataSetGrid() override;

    Query &dataSet() const { return m_query; }

    // One column per visible field, in field order, titled with the field name.
    void setDefaultColumns();
    void setColumns(const QList<GridColumn> &columns);
    void setSelection(const GridSelection &selection) { m_selection = selection; }
    void setLook(const GridLook &look) { m_look = look; }
    void setCurrentColumn(int column) { m_currentColumn = column; }
    void setAllowsAppend(bool allow) { m_allowsAppend = allow; }

    int columnCount() const override { return int(m_columns.size()); }
    GridColumn column(int index) const override { return m_columns.at(index); }
    IGridField *columnField(int index) override;
    // Any field of the dataset, whether a column shows it or not.
    IGridField *fieldByName(const QString &name) override;
    int currentColumn() const override { return m_currentColumn; }
    GridLook look() const override { return m_look; }
    GridSelection selection() const override { return m_selection; }

    int rowCount() const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    GridPosition position() const override;
    void setPosition(const GridPosition &position) override;
    void disableUpdates() override;
    void enableUpdates() override;

    GridEditState editState() const override;
    bool newRowAtEnd() const override;
    bool canModify() const override;
    bool allowsAppend() const override { return m_allowsAppend; }
    void edit() override;
    void insertRow() override;
    void appendRow() override;
    void post() override;
    void cancel() override;

    // The field kind of a dataset field as the grid interface names it.
    static IGridField::Kind kindOf(const Field &field);

private:
    class FieldAdapter;

    Query &m_query;
    QList<GridColumn> m_columns;
    std::vector<std::unique_ptr<FieldAdapter>> m_fields; // per column; null without a field
    std::vector<std::unique_ptr<FieldAdapter>> m_named;  // fields asked for by name
    GridSelection m_selection;
    GridLook m_look;
    int m_currentColumn = 0;
    bool m_allowsAppend = true;
};
