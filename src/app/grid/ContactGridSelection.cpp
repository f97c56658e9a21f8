#include "app/grid/ContactGrid.h"

#include "app/grid/ContactGridModel.h"
#include "book/Query.h"
#include "book/SchemaNames.h"

#include <QApplication>
#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <set>

namespace {

// The contact of a row of the dataset (rows from 0); -1 without one.
qint64 contactOfRow(const Query &q, int row)
{
    const Field *id = q.findField(BookJoin::ContactId);
    if (!id)
        id = q.findField(BookColumn::SubscriberId);
    if (!id || row < 0 || row >= q.recordCount())
        return -1;
    return q.value(row, id->index()).toLongLong();
}

// A drop target under the pointer (the group tree, or any widget that takes drops).
bool overDropTarget(const QPoint &globalPos)
{
    for (QWidget *w = QApplication::widgetAt(globalPos); w; w = w->parentWidget())
        if (w->acceptDrops())
            return true;
    return false;
}

} // namespace

// --- Selection -------------------------------------------------------------------------------------

void TContactGrid::selectionWasChanged()
{
    if (!m_selectingAll)
        m_allSelected = false;
}

GridSelection TContactGrid::gridSelection() const
{
    GridSelection s;
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (rows == 0 || columns == 0)
        return s;
    if (m_allSelected) {
        s.kind = GridSelectionKind::All;
        return s;
    }
    const QItemSelection ranges = selectionModel()->selection();
    if (ranges.isEmpty())
        return s;
    // The rows (or columns) the ranges cover, each once, in order.
    auto covered = [&ranges](bool byColumn) {
        std::set<int> set;
        for (const QItemSelectionRange &r : ranges)
            for (int i = byColumn ? r.left() : r.top(); i <= (byColumn ? r.right() : r.bottom()); ++i)
                set.insert(i);
        return QList<int>(set.begin(), set.end());
    };
    switch (m_origin) {
    case SelectionOrigin::Rows:
        s.kind = GridSelectionKind::Rows;
        s.rows = covered(false);
        return s;
    case SelectionOrigin::Columns:
        s.kind = GridSelectionKind::Columns;
        s.columns = covered(true);
        return s;
    case SelectionOrigin::Block:
        break;
    }
    int top = rows, bottom = -1, left = columns, right = -1;
    for (const QItemSelectionRange &r : ranges) {
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
        left = std::min(left, r.left());
        right = std::max(right, r.right());
    }
    // A click selects the cell it lands on; that alone is no block.
    if (top == bottom && left == right)
        return s;
    s.kind = GridSelectionKind::Rectangle;
    s.top = top;
    s.bottom = bottom;
    s.left = left;
    s.right = right;
    return s;
}

void TContactGrid::selectRows(const QList<int> &rows)
{
    QItemSelection sel;
    const int last = m_model->columnCount() - 1;
    for (int r : rows)
        if (r >= 0 && r < m_model->rowCount() && last >= 0)
            sel.select(m_model->index(r, 0), m_model->index(r, last));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_origin = SelectionOrigin::Rows;
}

void TContactGrid::selectColumns(const QList<int> &columns)
{
    QItemSelection sel;
    const int last = m_model->rowCount() - 1;
    for (int c : columns)
        if (c >= 0 && c < m_model->columnCount() && last >= 0)
            sel.select(m_model->index(0, c), m_model->index(last, c));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_origin = SelectionOrigin::Columns;
}

void TContactGrid::selectBlock(int top, int left, int bottom, int right)
{
    if (m_model->rowCount() == 0 || m_model->columnCount() == 0)
        return;
    top = std::clamp(top, 0, m_model->rowCount() - 1);
    bottom = std::clamp(bottom, 0, m_model->rowCount() - 1);
    left = std::clamp(left, 0, m_model->columnCount() - 1);
    right = std::clamp(right, 0, m_model->columnCount() - 1);
    selectionModel()->select(QItemSelection(m_model->index(top, left), m_model->index(bottom, right)),
                             QItemSelectionModel::ClearAndSelect);
    m_origin = SelectionOrigin::Block;
}

void TContactGrid::selectAll()
{
    m_selectingAll = true;
    QTableView::selectAll();
    m_selectingAll = false;
    m_allSelected = m_model->rowCount() > 0;
}

// --- The contacts a selection means ----------------------------------------------------------

QList<qint64> TContactGrid::selectedContactIds() const
{
    QList<qint64> ids;
    const Query *q = dataSet();
    if (!q || !q->isOpen())
        return ids;
    const GridSelection s = gridSelection();
    int first = 0, last = -1;
    QList<int> rows;
    switch (s.kind) {
    case GridSelectionKind::All:
        last = m_model->rowCount() - 1;
        break;
    case GridSelectionKind::Rectangle:
        first = s.top;
        last = s.bottom;
        break;
    case GridSelectionKind::Rows:
        rows = s.rows;
        break;
    case GridSelectionKind::None:
    case GridSelectionKind::Columns:
        return ids;
    }
    for (int r = first; r <= last; ++r)
        rows.append(r);
    // Every row of a contact sends its id; the contact counts once.
    std::set<qint64> seen;
    for (int r : rows) {
        const qint64 id = contactOfRow(*q, r);
        if (id >= 0 && seen.insert(id).second)
            ids.append(id);
    }
    return ids;
}

ContactsDrag TContactGrid::contactsDrag() const
{
    ContactsDrag drag;
    const Query *q = dataSet();
    if (!q || !q->isOpen())
        return drag;
    switch (gridSelection().kind) {
    case GridSelectionKind::All:
        drag.everything = true;
        drag.ids = selectedContactIds();
        break;
    case GridSelectionKind::Rows:
    case GridSelectionKind::Rectangle:
        drag.ids = selectedContactIds();
        break;
    case GridSelectionKind::None: {
        // A drag from a cell or an indicator that selected nothing more: that row's contact.
        const qint64 id = contactOfRow(*q, currentIndex().isValid() ? currentIndex().row() : q->recNo() - 1);
        if (id >= 0)
            drag.ids = {id};
        break;
    }
    case GridSelectionKind::Columns:
        break; // columns mean no contacts
    }
    return drag;
}

QMimeData *TContactGrid::contactsMimeData() const
{
    const ContactsDrag drag = contactsDrag();
    return drag.ids.isEmpty() ? nullptr : ContactsMime::toMimeData(drag);
}

// --- Dragging contacts -------------------------------------------------------------------------

bool TContactGrid::rowInSelection(int row) const
{
    const GridSelection s = gridSelection();
    switch (s.kind) {
    case GridSelectionKind::All:
        return true;
    case GridSelectionKind::Rows:
        return s.rows.contains(row);
    case GridSelectionKind::Rectangle:
        return row >= s.top && row <= s.bottom;
    default:
        return false;
    }
}

bool TContactGrid::cellInSelection(const QModelIndex &index) const
{
    if (!index.isValid() || !rowInSelection(index.row()))
        return false;
    const GridSelection s = gridSelection();
    return s.kind != GridSelectionKind::Rectangle || (index.column() >= s.left && index.column() <= s.right);
}

void TContactGrid::armDrag(const QPoint &globalPos, int row)
{
    m_dragArmed = true;
    m_selectingByMouse = false;
    m_dragDone = false;
    m_pressGlobal = globalPos;
    // The pressed row becomes current; the selection stays, to be dragged.
    const int column = currentColumn() >= 0 ? currentColumn() : std::max(firstVisibleColumn(), 0);
    if (row >= 0 && row < m_model->rowCount())
        selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
}

bool TContactGrid::dragMove(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        m_dragArmed = false;
        m_selectingByMouse = false;
        m_dragDone = false;
        return false;
    }
    // The rest of a press that already dragged selects nothing more.
    if (m_dragDone)
        return true;
    const QPoint global = event->globalPosition().toPoint();
    if (m_dragArmed) {
        if ((global - m_pressGlobal).manhattanLength() >= QApplication::startDragDistance())
            startContactsDrag();
        return true;
    }
    // Selecting with the button held: outside the grid the view scrolls and selects on,
    // unless the pointer reached a drop target. Then the gesture becomes a drag of the
    // contact it began on; the rows the pointer crossed on its way there stay behind (a
    // drag of a block or of rows starts inside them).
    if (m_selectingByMouse && !rect().contains(mapFromGlobal(global)) && overDropTarget(global)) {
        selectPressedRow();
        startContactsDrag();
        return true;
    }
    return false;
}

void TContactGrid::noteSelectingPress(const QPoint &globalPos, const QModelIndex &cell, bool onIndicator)
{
    m_dragArmed = false;
    m_dragDone = false;
    m_selectingByMouse = cell.isValid();
    m_pressGlobal = globalPos;
    m_pressCell = cell;
    m_pressOnIndicator = onIndicator;
}

void TContactGrid::selectPressedRow()
{
    if (!m_pressCell.isValid())
        return;
    const QModelIndex cell = m_pressCell;
    if (m_pressOnIndicator) {
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        selectRows({cell.row()});
    } else {
        m_origin = SelectionOrigin::Block;
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    }
}

void TContactGrid::startContactsDrag()
{
    m_dragArmed = false;
    m_selectingByMouse = false;
    m_dragDone = true;
    // The release ends the drag, not the view's selecting: stop that now, or it would go
    // on scrolling while the pointer is over the tree.
    stopAutoScroll();
    setState(NoState);
    const ContactsDrag payload = contactsDrag();
    if (payload.ids.isEmpty())
        return;
    execContactsDrag(ContactsMime::toMimeData(payload));
}

Qt::DropAction TContactGrid::execContactsDrag(QMimeData *mime)
{
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    return drag->exec(Qt::MoveAction);
}
