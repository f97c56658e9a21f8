#pragma once

#include "export/DataGrid.h"

#include <QList>

// The title of the exported columns as rows of title nodes, for the writers that draw
// the multi-level title (HTML, RTF). Row 0 is the lowest level (each column's leaf); the
// title is written from the highest row down.
class TitleLevels
{
public:
    // Built bottom-up: each pass lifts the columns with the least accumulated height to
    // their parents, so a part drawn over several levels keeps its node in each of them.
    TitleLevels(const GridTitleLayout &layout, const QList<int> &gridColumns);

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(m_columns); }
    int node(int row, int column) const { return m_rows[row][column]; }

    struct Span
    {
        int rows = 1;
        int columns = 1;
    };

    bool consumed(int row, int column) const { return m_consumed[row][column]; }
    // The spans of the cell at (row, column): the same node further down its column and
    // further right in its row. The entries it covers (not itself) are consumed. A
    // consumed entry gives spans of 1 and consumes nothing.
    Span take(int row, int column);

private:
    qsizetype m_columns = 0;
    QList<QList<int>> m_rows;
    QList<QList<bool>> m_consumed;
};
