/*
 * Builds the multi-level title layout from column captions and gives IDataGrid its default
 * helpers, each a loop over column(i) for every index.
 */
#include "export/DataGrid.h"

#include <algorithm>

GridTitleLayout GridTitleLayout::fromColumns(const QList<GridColumn> &columns, int lineHeight)
{
    GridTitleLayout layout;
    QList<QStringList> parts;
    qsizetype levels = 1;
    for (const GridColumn &c : columns) {
        parts.append(c.titleCaption.split(u'|'));
        // Only visible columns count toward the number of levels.
        if (c.visible)
            levels = std::max(levels, parts.last().size());
    }
    // Example: "Name|First" and "Name|Last" with lineHeight 18 give two levels and a 36-pixel
    // title; both columns share one "Name" node 18 high, and each leaf is 18 high.
    const int titleHeight = int(levels) * lineHeight;

    QList<int> prevChain; // upper nodes of the previous visible column, highest first
    QStringList prevParts;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QStringList &p = parts[c];
        const qsizetype uppers = p.size() - 1;
        QList<int> chain;
        int parent = -1;
        for (qsizetype i = 0; i < uppers; ++i) {
            // A part is shared only by a visible column whose previous visible neighbour has the
            // same text at that level under the same node above, so equal texts under different
            // parents stay apart.
            const bool shared = columns[c].visible && i < prevChain.size() && prevParts.at(i) == p.at(i)
                                && (i == 0 || chain.value(i - 1) == prevChain.at(i - 1));
            if (shared) {
                parent = prevChain.at(i);
            } else {
                layout.nodes.append(GridTitleNode{p.at(i), parent, lineHeight});
                parent = int(layout.nodes.size()) - 1;
            }
            chain.append(parent);
        }
        // The leaf takes what the upper levels leave of the title height, so a one-part caption
        // fills the whole title.
        layout.nodes.append(GridTitleNode{p.last(), parent, titleHeight - int(uppers) * lineHeight});
        layout.leafOf.append(int(layout.nodes.size()) - 1);
        // Hidden columns get their own nodes but never become the neighbour that later columns
        // share with.
        if (columns[c].visible) {
            prevChain = chain;
            prevParts = p;
        }
    }
    return layout;
}

GridTitleLayout IDataGrid::titleLayout() const
{
    QList<GridColumn> columns;
    for (int i = 0; i < columnCount(); ++i)
        columns.append(column(i));
    return GridTitleLayout::fromColumns(columns);
}

QList<int> IDataGrid::visibleColumns() const
{
    QList<int> out;
    for (int i = 0; i < columnCount(); ++i)
        if (column(i).visible)
            out.append(i);
    return out;
}

IGridField *IDataGrid::fieldByName(const QString &name)
{
    for (int i = 0; i < columnCount(); ++i)
        if (column(i).fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return columnField(i);
    return nullptr;
}
