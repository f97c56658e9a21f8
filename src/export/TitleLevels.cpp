/*
 * Arranges the title nodes over the exported columns in rows, from each column's leaf upward. The
 * constructor lifts columns level by level and fills a consumed flag per entry, and writers then
 * call take on each entry to learn its span, marking the entries it covers.
 */
#include "export/TitleLevels.h"

#include <algorithm>

TitleLevels::TitleLevels(const GridTitleLayout &layout, const QList<int> &gridColumns) : m_columns(gridColumns.size())
{
    if (gridColumns.isEmpty())
        return;
    auto parentOf = [&](int node) { return node >= 0 && node < layout.nodes.size() ? layout.nodes[node].parent : -1; };
    auto heightOf = [&](int node) { return node >= 0 && node < layout.nodes.size() ? layout.nodes[node].height : 0; };

    QList<int> current;
    QList<int> height;
    for (int c : gridColumns) {
        const int leaf = layout.leafOf.value(c, -1);
        current.append(leaf);
        height.append(heightOf(leaf));
    }
    // A snapshot becomes a row on the first pass and after every pass that lifted a node;
    // the first pass that lifts nothing ends the construction. The bound only guards a
    // layout whose parents form a cycle.
    const qsizetype bound = layout.nodes.size() + 1;
    bool moved = true;
    // Example: column A's leaf is 18 high under parent P (18); column B's leaf is 36 high with no
    // parent. Row 0 is A, B and only A is lifted, to P (36). Row 1 is P, B, and nothing can be
    // lifted, so there are 2 rows with B kept in both.
    while (moved && m_rows.size() <= bound) {
        m_rows.append(current);
        const int least = *std::min_element(height.cbegin(), height.cend());
        moved = false;
        for (qsizetype j = 0; j < current.size(); ++j) {
            const int parent = parentOf(current[j]);
            if (height[j] == least && parent >= 0) {
                current[j] = parent;
                height[j] += heightOf(parent);
                moved = true;
            }
        }
    }
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        m_consumed.append(QList<bool>(m_columns, false));
}

// Row spans count rows below with the same node, and column spans count entries to the right. In
// the example above, take(1, 1) consumes row 0's B and gives 2 rows; the entry itself stays
// unconsumed.
TitleLevels::Span TitleLevels::take(int row, int column)
{
    Span span;
    if (m_consumed[row][column])
        return span;
    const int n = m_rows[row][column];
    for (int r = row - 1; r >= 0 && m_rows[r][column] == n; --r) {
        m_consumed[r][column] = true;
        ++span.rows;
    }
    for (qsizetype j = column + 1; j < m_columns && m_rows[row][j] == n; ++j) {
        m_consumed[row][j] = true;
        ++span.columns;
    }
    for (int r = row - 1; r > row - span.rows; --r)
        for (int j = column + 1; j < column + span.columns; ++j)
            m_consumed[r][j] = true;
    return span;
}
