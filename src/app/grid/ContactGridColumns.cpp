/*
 * Implements the column part of IContactGrid on TContactGrid. Every setter changes a
 * ContactGridColumn through m_model->updateColumn, and the model stays the one record of width,
 * visibility, captions and sort state. Changes that affect the widget are then passed on to the
 * header, viewport or signals. m_applyingColumns is true only while the grid resizes header
 * sections or the row height itself. The current column is kept as an index, and moveColumn
 * re-finds it by field name.
 */
#include "app/grid/ContactGrid.h"

#include "app/grid/ContactGridModel.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/DataStorage.h"

#include <algorithm>

// --- IContactGrid: columns -------------------------------------------------------------------------

void TContactGrid::resetColumns(const QStringList &fieldNames)
{
    // The model rebuilds its columns first, so each signal goes out when its column already
    // exists.
    m_model->resetColumns(fieldNames);
    // New columns are shown: those who follow visibility by field hear of each.
    for (const QString &field : fieldNames)
        emit columnVisibilityChanged(field, true);
}

int TContactGrid::columnCount() const
{
    return m_model->columnCount();
}

QString TContactGrid::columnField(int column) const
{
    // An index outside the model gives an empty name, and callers such as moveColumn use that as
    // "no column".
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).fieldName : QString();
}

int TContactGrid::columnWidth(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).width : 0;
}

void TContactGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    m_model->updateColumn(column, [width](ContactGridColumn &c) {
        // A width below the column's minimum is raised to it: with minWidth 40, a request for 10
        // stores 40. widthGiven makes fitColumnsToContent skip the column from then on.
        c.width = std::max(width, c.minWidth);
        c.widthGiven = true;
    });
    m_applyingColumns = true;
    // The header takes the stored, possibly raised width, not the requested one.
    m_header->resizeSection(column, m_model->column(column).width);
    m_applyingColumns = false;
}

bool TContactGrid::columnVisible(int column) const
{
    return column >= 0 && column < m_model->columnCount() && m_model->column(column).visible;
}

void TContactGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    m_model->updateColumn(column, [visible](ContactGridColumn &c) { c.visible = visible; });
    // Hiding goes through the view as well as the model, so drawing and the stored flag agree.
    setColumnHidden(column, !visible);
    // A section shown again takes the stored width, not the header's zero.
    if (visible) {
        m_applyingColumns = true;
        m_header->resizeSection(column, m_model->column(column).width);
        m_applyingColumns = false;
    }
    // The scroll ranges and the header are refreshed after the section count that is shown
    // changes.
    updateGeometries();
    m_header->viewport()->update();
    emit columnVisibilityChanged(m_model->column(column).fieldName, visible);
}

IContactGrid::SortMarker TContactGrid::sortMarker(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).marker : smNone;
}

void TContactGrid::setSortMarker(int column, SortMarker marker)
{
    m_model->updateColumn(column, [marker](ContactGridColumn &c) { c.marker = marker; });
}

int TContactGrid::sortIndex(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).sortIndex : 0;
}

void TContactGrid::setSortIndex(int column, int index)
{
    m_model->updateColumn(column, [index](ContactGridColumn &c) { c.sortIndex = index; });
}

void TContactGrid::moveColumn(int from, int to)
{
    // The current column follows its field across the move. With "Name" current at column 2,
    // moving column 2 to 0 makes 0 current. With no valid current column the field is empty and
    // the index is left as it was.
    const int keep = m_currentColumn;
    const QString field = columnField(keep);
    m_model->moveColumn(from, to);
    if (!field.isEmpty()) {
        m_currentColumn = columnOfField(field);
        syncCurrentFromDataSet();
    }
}

void TContactGrid::columnDragged(int from, int to)
{
    moveColumn(from, to);
    // Only a drag by the user saves the layout; a call to moveColumn alone does not.
    if (m_storage)
        m_storage->SaveGridLayout();
}

QString TContactGrid::columnCaption(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).caption : QString();
}

void TContactGrid::setColumnCaption(int column, const QString &caption)
{
    m_model->updateColumn(column, [&caption](ContactGridColumn &c) { c.caption = caption; });
}

void TContactGrid::setColumnTitleHint(int column, const QString &hint)
{
    m_model->updateColumn(column, [&hint](ContactGridColumn &c) { c.titleHint = hint; });
}

void TContactGrid::setColumnMinWidth(int column, int width)
{
    m_model->updateColumn(column, [width](ContactGridColumn &c) { c.minWidth = width; });
}

void TContactGrid::setPictureColumn(int column, int titlePicture, PictureList list)
{
    m_model->updateColumn(column, [titlePicture, list](ContactGridColumn &c) {
        c.titlePicture = titlePicture;
        c.pictureList = int(list);
    });
    viewport()->update();
}

void TContactGrid::setExpandColumn(int column)
{
    // At most one column is the expand column; passing a column outside the range clears it on all
    // columns.
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_model->updateColumn(i, [on = i == column](ContactGridColumn &c) { c.expandColumn = on; });
    viewport()->update();
}

void TContactGrid::setHideDuplicates(int column, bool hide)
{
    m_model->updateColumn(column, [hide](ContactGridColumn &c) { c.hideDuplicates = hide; });
    viewport()->update();
}

bool TContactGrid::hideDuplicates(int column) const
{
    return column >= 0 && column < m_model->columnCount() && m_model->column(column).hideDuplicates;
}

void TContactGrid::setRowHeight(int pixels)
{
    m_rowHeight = pixels;
    m_applyingColumns = true;
    // m_rowHeight keeps the value given, but zero or a negative height shows rows at
    // kDefaultRowHeight.
    verticalHeader()->setDefaultSectionSize(pixels > 0 ? pixels : kDefaultRowHeight);
    m_applyingColumns = false;
}

void TContactGrid::clearSelection()
{
    QAbstractItemView::clearSelection();
    // The flag is cleared together with the view's own selection.
    m_allSelected = false;
}

int TContactGrid::currentColumn() const
{
    // A stored index left out of range by a column reset reads as -1.
    return m_currentColumn >= 0 && m_currentColumn < m_model->columnCount() ? m_currentColumn : -1;
}

void TContactGrid::setCurrentColumn(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    m_currentColumn = column;
    // Without a current index, the row comes from the dataset's record number, which is counted
    // from 1, hence the minus one.
    const int row = currentIndex().isValid() ? currentIndex().row() : (dataSet() ? dataSet()->recNo() - 1 : -1);
    if (row >= 0 && row < m_model->rowCount()) {
        m_syncing = true;
        // NoUpdate moves the current cell without touching the selection; m_syncing is true only
        // for the length of this call.
        selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
}

void TContactGrid::focusGrid()
{
    if (isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
}

// The refused field becomes the current cell, shown if the user had hidden its column
// (the layout keeps it shown: hiding it again is the user's choice), with the focus.
void TContactGrid::postRefused(const QString &fieldName)
{
    // An unknown field only takes the focus; nothing else changes.
    if (const int c = columnOfField(fieldName); c >= 0) {
        setCurrentColumn(c);
        if (!columnVisible(c)) {
            setColumnVisible(c, true);
            if (m_storage)
                m_storage->SaveGridLayout();
        }
    }
    focusGrid();
}

int TContactGrid::columnOfField(const QString &fieldName) const
{
    return m_model->columnOfField(fieldName);
}

QString TContactGrid::currentFieldName() const
{
    return columnField(currentColumn());
}

// --- Sort markers ----------------------------------------------------------------------------------

void TContactGrid::titleClicked(int column, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::AltModifier) {
        // Alt+click selects whole columns; with Ctrl or Shift as well, adds to them.
        GridSelection now = gridSelection();
        QList<int> columns;
        // Columns are added to the existing selection only when Ctrl or Shift is also held and
        // whole columns are already selected. Otherwise the clicked column alone is selected.
        if ((modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) && now.kind == GridSelectionKind::Columns)
            columns = now.columns;
        if (!columns.contains(column))
            columns.append(column);
        selectColumns(columns);
        return;
    }
    markSortColumn(column, modifiers);
}

void TContactGrid::markSortColumn(int column, Qt::KeyboardModifiers modifiers)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // Columns in their sort order, then the change, then the order numbered again from 1.
    QList<int> order;
    // Example: A is marked with index 1 and C with index 2. Ctrl-click on unmarked B gives order
    // A, C, B and indices 1, 2, 3. Ctrl-click on A turns it down and keeps the order. A further
    // Ctrl-click removes A, and C and B become 1 and 2.
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (sortMarker(i) != smNone)
            order.append(i);
    // stable_sort keeps equal indices in column order, so the renumbering is deterministic.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return sortIndex(a) < sortIndex(b); });
    const SortMarker old = sortMarker(column);
    if (modifiers & Qt::ControlModifier) {
        if (old == smNone) {
            order.append(column);
            setSortMarker(column, smUp);
        } else if (old == smUp) {
            setSortMarker(column, smDown);
        } else {
            order.removeAll(column);
            setSortMarker(column, smNone);
            setSortIndex(column, 0);
        }
    } else {
        // Without Ctrl the clicked column becomes the only sort column. It turns down only if it
        // was up; a column that was down or unmarked becomes up.
        for (int i : order)
            if (i != column) {
                setSortMarker(i, smNone);
                setSortIndex(i, 0);
            }
        order = {column};
        setSortMarker(column, old == smUp ? smDown : smUp);
    }
    for (int i = 0; i < order.size(); ++i)
        setSortIndex(order[i], i + 1);
    m_header->viewport()->update();
    // The signal fires once after all markers and indices are set, so listeners never see a
    // half-renumbered state.
    emit sortMarkingChanged();
}
