/*
 * Handles the pointer on the contact grid: the expand button area in an expand column, Ctrl+click
 * on URL and e-mail cells, drags that start inside the selection, and the row indicator, whose
 * events eventFilter passes to indicatorMouseEvent. A press records what it started in
 * m_buttonPressRow, m_linkPress or the drag state, and the matching release acts on that record
 * alone. m_origin tells whether the selection came from cell blocks or whole rows, and the
 * indicator's Ctrl and right-click logic reads it before choosing which rows stay selected.
 */
#include "app/grid/ContactGrid.h"

#include "app/grid/ContactGridDelegate.h"
#include "app/grid/ContactGridModel.h"
#include "book/DataStorage.h"
#include "book/SchemaNames.h"
#include "platform/Shell.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>

// --- Rows and expansion ----------------------------------------------------------------------------

RowPlace TContactGrid::rowPlace(int row) const
{
    return m_model->place(row);
}

int TContactGrid::buttonRowAt(const QPoint &viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid())
        return -1;
    const ContactGridColumn &c = m_model->column(index.column());
    // Only an expand column that also hides duplicates has a button.
    if (!c.expandColumn || !c.hideDuplicates)
        return -1;
    const QRect rect = visualRect(index);
    // The button is the leftmost kButtonArea pixels of the cell.
    if (viewportPos.x() - rect.left() >= ContactGridDelegate::kButtonArea)
        return -1;
    const RowPlace p = m_model->place(index.row());
    // Only the first or single row of a contact carries the button.
    return p == RowPlace::First || p == RowPlace::Single ? index.row() : -1;
}

// --- Links -----------------------------------------------------------------------------------------

bool TContactGrid::isLinkColumn(int column) const
{
    const QString f = columnField(column);
    return f.compare(BookColumn::Url, Qt::CaseInsensitive) == 0
           || f.compare(BookColumn::EMail, Qt::CaseInsensitive) == 0;
}

void TContactGrid::openLink(int row, int column)
{
    const QString text = m_model->fieldText(row, column);
    if (columnField(column).compare(BookColumn::Url, Qt::CaseInsensitive) == 0)
        OpenWebAddress(text);
    else
        OpenMailAddress(text);
}

void TContactGrid::updateLinkPointer(Qt::KeyboardModifiers modifiers)
{
    // The hand shows only over a link cell with Ctrl held; m_handShown keeps the cursor from being
    // set again on every move.
    const bool hand = m_linkTag == kLinkTag && (modifiers & Qt::ControlModifier);
    if (hand == m_handShown)
        return;
    m_handShown = hand;
    if (hand)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TContactGrid::mouseMoveEvent(QMouseEvent *event)
{
    // A drag in progress takes the move.
    if (dragMove(event))
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    m_linkTag = index.isValid() && isLinkColumn(index.column()) ? kLinkTag : 0;
    updateLinkPointer(event->modifiers());
    QTableView::mouseMoveEvent(event);
}

void TContactGrid::leaveEvent(QEvent *event)
{
    m_linkTag = 0;
    updateLinkPointer(Qt::NoModifier);
    QTableView::leaveEvent(event);
}

// --- Mouse -----------------------------------------------------------------------------------------

void TContactGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Each press clears what the last press started.
    m_buttonPressRow = -1;
    m_linkPress = QPersistentModelIndex();
    m_dragDone = false;
    if (index.isValid()) {
        // A press on a cell turns the context menu back on after F2 turned it off.
        m_contextMenuOff = false;
        emit dataAreaPressed();
        m_linkTag = isLinkColumn(index.column()) ? kLinkTag : 0;
        updateLinkPointer(event->modifiers());
        if (event->button() == Qt::LeftButton) {
            // m_handShown was just updated from this press's modifiers.
            if (m_handShown) {
                // Ctrl+click on a link: the cell becomes current and opens on release;
                // the selection stays as it was.
                setCurrentIndex(index);
                m_linkPress = index;
                return;
            }
            m_buttonPressRow = buttonRowAt(pos);
            if (m_buttonPressRow >= 0) {
                m_origin = SelectionOrigin::Block;
                setCurrentIndex(index);
                return;
            }
            // A plain press inside the selection while not editing keeps the selection, so it may
            // be dragged; the release or move decides.
            if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))
                && state() != EditingState && cellInSelection(index)) {
                armDrag(event->globalPosition().toPoint(), index.row());
                event->accept();
                return;
            }
        }
    }
    // Every other press selects a block through the view.
    m_origin = SelectionOrigin::Block;
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        noteSelectingPress(event->globalPosition().toPoint(), index, false);
}

void TContactGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_selectingByMouse = false;
    // The release is checked against the press's records in order: a finished drag, an armed drag,
    // a link, then a button. Each of these returns without the view seeing the release.
    if (m_dragDone) {
        // The drag took the release (a platform drag never lets it through).
        m_dragDone = false;
        return;
    }
    if (m_dragArmed) {
        // A click inside the selection that never became a drag: that cell alone, as a
        // click anywhere else.
        m_dragArmed = false;
        if (index.isValid()) {
            m_origin = SelectionOrigin::Block;
            setCurrentIndex(index);
        }
        return;
    }
    if (m_linkPress.isValid()) {
        const QPersistentModelIndex pressed = m_linkPress;
        m_linkPress = QPersistentModelIndex();
        // The link opens only if the release lands on the pressed cell.
        if (index == pressed)
            openLink(index.row(), index.column());
        return;
    }
    if (m_buttonPressRow >= 0) {
        const int row = m_buttonPressRow;
        m_buttonPressRow = -1;
        if (index.isValid() && index.row() == row && m_storage) {
            // A row whose expand value is -1 is expanded by the click; any other value collapses
            // it.
            const bool expand = m_model->expandValue(row) == -1;
            busy([this, expand] { m_storage->ToggleContactExpansion(expand, true); });
        }
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void TContactGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on the button area is two button clicks, never an edit.
    if (buttonRowAt(event->position().toPoint()) >= 0) {
        // Replayed as a press, so the release toggles the contact again.
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool TContactGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only the row indicator's viewport is filtered; true keeps the event from the header.
    if (watched == verticalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (indicatorMouseEvent(static_cast<QMouseEvent *>(event)))
                return true;
            break;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// The indicator column: rows are selected, dragged and opened here. true: the event is
// handled (the header does not see it).
bool TContactGrid::indicatorMouseEvent(QMouseEvent *me)
{
    const QEvent::Type type = me->type();
    const int row = verticalHeader()->logicalIndexAt(me->position().toPoint().y());
    // The indicator selects in the current column, or in column 0 when there is none.
    const int column = currentColumn() >= 0 ? currentColumn() : 0;
    if (type == QEvent::MouseMove)
        return dragMove(me);
    if (type == QEvent::MouseButtonRelease) {
        m_selectingByMouse = false;
        if (m_dragDone) {
            m_dragDone = false;
            return true;
        }
        // A release after a press that armed no drag belongs to the header.
        if (!m_dragArmed)
            return false;
        // A click on a selected row that never became a drag: that row alone.
        m_dragArmed = false;
        if (row >= 0) {
            selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
            selectRows({row});
        }
        return true;
    }

    // Every press or double click on the indicator clears the finished-drag mark and turns the
    // context menu on again.
    m_dragDone = false;
    m_contextMenuOff = false;
    emit dataAreaPressed();
    if (row < 0)
        return false;
    // A double click opens the contact form and clears the selection.
    if (type == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton) {
        emit commandRequested(CommandId::GridEditAbonent);
        clearSelection();
        return true;
    }
    if (me->button() == Qt::RightButton) {
        // The row under the pointer joins the selected rows (alone without Ctrl or
        // Shift) and becomes current.
        QList<int> rows;
        // With Ctrl or Shift, the selected rows are kept only when the selection came from rows.
        // false lets the event go on, so the context menu can open.
        if ((me->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) && m_origin == SelectionOrigin::Rows)
            rows = gridSelection().rows;
        selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
        if (!rows.contains(row))
            rows.append(row);
        selectRows(rows);
        return false;
    }
    if (me->button() != Qt::LeftButton)
        return false;
    if (me->modifiers() & Qt::ControlModifier) {
        // Ctrl adds the row to the selected rows, or takes it out again.
        QList<int> rows = m_origin == SelectionOrigin::Rows ? gridSelection().rows : QList<int>();
        if (rows.contains(row))
            rows.removeAll(row);
        else
            rows.append(row);
        selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
        selectRows(rows);
        return true;
    }
    if (type == QEvent::MouseButtonPress && !(me->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))
        && state() != EditingState && rowInSelection(row)) {
        // A press on a selected row keeps the selection: it may be dragged.
        armDrag(me->globalPosition().toPoint(), row);
        return true;
    }
    // The header selects the row (and more while the button is held).
    m_origin = SelectionOrigin::Rows;
    noteSelectingPress(me->globalPosition().toPoint(), m_model->index(row, column), true);
    return false;
}

QMenu *TContactGrid::contextMenuAt(const QPoint &) const
{
    // No menu while editing or after F2, so the cell editor's own menu is the one that applies.
    if (m_contextMenuOff || state() == EditingState)
        return nullptr;
    return m_dataMenu;
}

void TContactGrid::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = contextMenuAt(event->pos());
    if (!menu)
        return;
    menu->popup(event->globalPos());
    event->accept();
}
