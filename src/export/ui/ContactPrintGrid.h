#pragma once

#include "book/ContactGridInterface.h"
#include "export/ui/ContactGridPictures.h"
#include "gui/GridAppearance.h"

#include <QList>
#include <QString>

#include <memory>

class IDataGrid;
class Query;

// The contact grid of a printout made without a window. The data module sets its columns
// up through IContactGrid (order, widths, captions, visibility, sort markers, picture
// columns) and it keeps them as plain values; dataGrid() shows them over the contact
// dataset with the window's fonts and grid options. So it prints what the window's grid
// shows right after the book opens, before the window fits columns to their content.
class TContactPrintGrid : public IContactGrid
{
public:
    // The dataset must outlive the grid.
    TContactPrintGrid(Query &contacts, GridAppearance appearance);
    ~TContactPrintGrid() override;

    // The grid as the printer walks it, with the columns as they are now.
    IDataGrid &dataGrid();
    // The pictures of its active-flag columns and of their titles.
    ContactGridPictures pictures() const;

    // --- IContactGrid.
    void resetColumns(const QStringList &fieldNames) override;
    int columnCount() const override { return int(m_columns.size()); }
    QString columnField(int column) const override;
    int columnWidth(int column) const override;
    void setColumnWidth(int column, int width) override;
    bool columnVisible(int column) const override;
    void setColumnVisible(int column, bool visible) override;
    SortMarker sortMarker(int column) const override;
    void setSortMarker(int column, SortMarker marker) override;
    int sortIndex(int column) const override;
    void setSortIndex(int column, int index) override;
    void moveColumn(int from, int to) override;
    QString columnCaption(int column) const override;
    void setColumnCaption(int column, const QString &caption) override;
    // Paper shows no hints, draws no expand buttons and is not fitted to a screen.
    void setColumnTitleHint(int, const QString &) override {}
    void setExpandColumn(int) override {}
    void setAutoFitColumns(bool) override {}
    void setColumnMinWidth(int column, int width) override;
    void setPictureColumn(int column, int titlePicture, PictureList list) override;
    void setHideDuplicates(int column, bool hide) override;
    bool hideDuplicates(int column) const override;
    int rowHeight() const override { return m_rowHeight; }
    void setRowHeight(int pixels) override { m_rowHeight = pixels; }
    int rowLines() const override { return m_rowLines; }
    void setRowLines(int lines) override { m_rowLines = lines; }
    bool multiTitles() const override { return m_appearance.multiTitles; }
    // Nothing is ever selected or edited, and there is no focus to take.
    void clearSelection() override {}
    int currentColumn() const override { return m_currentColumn; }
    void setCurrentColumn(int column) override;
    void focusGrid() override {}
    void postRefused(const QString &) override {}

private:
    struct Column
    {
        QString fieldName;
        QString caption;
        int width = 64;
        int minWidth = 10;
        bool visible = true;
        SortMarker marker = smNone;
        int sortIndex = 0;
        bool hideDuplicates = false;
        PictureColumn picture;
    };
    class Rows;

    bool has(int column) const { return column >= 0 && column < m_columns.size(); }

    Query &m_contacts;
    GridAppearance m_appearance;
    QList<Column> m_columns;
    std::unique_ptr<Rows> m_rows;
    int m_currentColumn = -1;
    int m_rowHeight = 0;
    int m_rowLines = 0;
};
