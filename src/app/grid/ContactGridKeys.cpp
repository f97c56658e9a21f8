/*
 * Turns key presses into grid actions before the table view's own key handling runs. keyPressEvent
 * tries, in order, the incremental search, Enter, Ctrl+R, the keypad expansion keys, F2 and Esc,
 * and each of these accepts the key and returns; every other key goes to QTableView. Enter inside
 * a cell editor is finished in closeEditor, which reads the Enter flag and modifiers kept on the
 * grid and clears the flag. That way Ctrl (post), Alt (contact form) and plain (next cell) mean
 * the same there as while browsing.
 */
#include "app/grid/ContactGrid.h"

#include "app/grid/ContactGridModel.h"
#include "book/DataStorage.h"
#include "book/Query.h"

#include <QKeyEvent>

// --- Keys ------------------------------------------------------------------------------------------
//
// The grid's own keys: moving between cells, starting and ending an edit (Enter, F2, Esc and
// their Ctrl and Alt forms, which also post the row or open the contact form), the
// incremental search, expanding contacts with the keypad and Ctrl+R. The window's commands
// (Del, Ctrl+N, Ctrl+E, Ctrl+C, Ctrl+A, ...) are taken by the window's key table before the
// grid sees them; a key whose command is disabled reaches the table view.

void TContactGrid::postRow()
{
    // Without a dataset there is no row to post; the post runs through guarded.
    Query *q = dataSet();
    if (!q)
        return;
    guarded([q] { q->post(); });
}

void TContactGrid::moveToNextCell()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    int row = cur.row();
    int column = cur.column();
    // The count bounds the search. Example: at row 2, column 4 of 5, the column becomes 5, so the
    // search moves to column 0 of row 3, and on to column 1 if column 0 is hidden.
    for (int tries = 0; tries < m_model->columnCount() * 2; ++tries) {
        ++column;
        if (column >= m_model->columnCount()) {
            // Past the last column of the last row the current cell stays where it is.
            if (row + 1 >= m_model->rowCount())
                return;
            column = 0;
            ++row;
        }
        if (!isColumnHidden(column))
            break;
    }
    setCurrentIndex(m_model->index(row, column));
}

void TContactGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter counts only when the flag was set and the editor commits. The base then gets NoHint,
    // so it does not move the cursor itself.
    const bool enter = m_editorEnter && hint == QAbstractItemDelegate::SubmitModelCache;
    const Qt::KeyboardModifiers modifiers = m_editorEnterModifiers;
    // The flag is cleared before the base call, so a later close without Enter is never taken for
    // one.
    m_editorEnter = false;
    QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    if (!enter)
        return;
    // Ctrl and Alt may both apply; only with neither does the cursor go to the next cell.
    if (modifiers & Qt::ControlModifier)
        postRow();
    if (modifiers & Qt::AltModifier)
        emit commandRequested(CommandId::GridEditAbonent);
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        moveToNextCell();
}

void TContactGrid::keyPressEvent(QKeyEvent *event)
{
    // The keypad bit is stripped so that tests such as mods == Qt::ControlModifier also hold for
    // keypad keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const int key = event->key();

    // The press of Ctrl itself may not yet carry its own modifier, so Control is added here for
    // the hand pointer.
    if (key == Qt::Key_Control)
        updateLinkPointer(event->modifiers() | Qt::ControlModifier);

    // While incremental search is on it sees the key first, and a key it takes does nothing else.
    if (m_incremental && incrementalKey(event))
        return;

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Ctrl+Enter posts the row while editing; while browsing it opens the current cell when
        // that is a URL or e-mail column.
        if (mods & Qt::ControlModifier) {
            const QModelIndex cur = currentIndex();
            if (!browsing())
                postRow();
            else if (cur.isValid() && isLinkColumn(cur.column()))
                openLink(cur.row(), cur.column());
        }
        if (mods & Qt::AltModifier)
            emit commandRequested(CommandId::GridEditAbonent);
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
            moveToNextCell();
        event->accept();
        return;
    }
    if (key == Qt::Key_R && mods == Qt::ControlModifier) {
        if (m_storage)
            busy([this] { m_storage->RefreshContacts(); });
        event->accept();
        return;
    }
    // Only unmodified keypad keys while browsing act here; with other modifiers, or while editing,
    // the key goes on to the view.
    if (keypad && mods == Qt::NoModifier && browsing()) {
        switch (key) {
        case Qt::Key_Asterisk:
            if (m_storage)
                busy([this] { m_storage->SetAllContactsExpansion(true); });
            event->accept();
            return;
        case Qt::Key_Plus:
            if (m_storage)
                busy([this] { m_storage->ToggleContactExpansion(true, true); });
            event->accept();
            return;
        case Qt::Key_Minus:
            if (m_storage)
                busy([this] { m_storage->ToggleContactExpansion(false, true); });
            event->accept();
            return;
        case Qt::Key_Slash:
            if (m_storage)
                busy([this] { m_storage->SetAllContactsExpansion(false); });
            event->accept();
            return;
        default:
            break;
        }
    }
    // Plain F2 falls through to the view, which opens the cell editor.
    if (key == Qt::Key_F2) {
        // The cell editor's own menu applies from here on.
        m_contextMenuOff = true;
        if (mods & Qt::ControlModifier) {
            emit commandRequested(CommandId::GridEditAbonent);
            event->accept();
            return;
        }
    }
    // Esc while browsing but with the record in edit cancels the record; Esc inside a cell editor
    // is left to the editor.
    if (key == Qt::Key_Escape && state() != EditingState) {
        Query *q = dataSet();
        if (q && q->isEditing()) {
            q->cancel();
            event->accept();
            return;
        }
    }
    // Shift marks the selection as a block before the view extends it.
    if (mods & Qt::ShiftModifier)
        m_origin = SelectionOrigin::Block;
    QTableView::keyPressEvent(event);
}

void TContactGrid::keyReleaseEvent(QKeyEvent *event)
{
    // The release of Ctrl may still list Control among the modifiers, so it is removed.
    if (event->key() == Qt::Key_Control)
        updateLinkPointer(event->modifiers() & ~Qt::ControlModifier);
    QTableView::keyReleaseEvent(event);
}
