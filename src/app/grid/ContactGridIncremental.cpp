/*
 * Runs the grid's incremental search from its state: the on flag, the search text and a timer that
 * restarts on each key. keyboardSearch starts a timed search and extends the text. incrementalKey
 * handles keys while the search is on. incrementalFind asks IncrementalMatchRow for a row whose
 * current-column field text matches, and moves there. Every change repaints the viewport and emits
 * incrementalSearchChanged, so the delegate's match highlight follows.
 */
#include "app/grid/ContactGrid.h"

#include "app/grid/ContactGridModel.h"
#include "search/IncrementalMatch.h"

#include <QKeyEvent>

// --- Incremental search ----------------------------------------------------------------------------

void TContactGrid::startIncrementalSearch(const QString &text, bool timed)
{
    m_incremental = true;
    m_incrementalText = text;
    // Only a timed search runs out after m_incrementalTimeout; an untimed one lasts until it is
    // ended.
    if (timed)
        m_incrementalTimer.start(m_incrementalTimeout);
    else
        m_incrementalTimer.stop();
    viewport()->update();
    emit incrementalSearchChanged();
}

void TContactGrid::endIncrementalSearch()
{
    // Ending when no search is on does nothing, not even emit.
    if (!m_incremental)
        return;
    m_incremental = false;
    m_incrementalText.clear();
    m_incrementalTimer.stop();
    viewport()->update();
    emit incrementalSearchChanged();
}

// Typing into a column that cannot be edited searches it.
void TContactGrid::keyboardSearch(const QString &search)
{
    if (search.isEmpty() || !browsing())
        return;
    if (!m_incremental)
        startIncrementalSearch(QString(), true);
    incrementalFind(m_incrementalText + search, IncrementalStart::Current);
}

// On a match the grid moves there and the search text takes the cell's own letter case;
// otherwise nothing moves.
bool TContactGrid::incrementalFind(const QString &text, IncrementalStart start)
{
    // Without a valid current column there is nothing to search.
    const int column = currentColumn();
    if (column < 0)
        return false;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int found = IncrementalMatchRow(text, start, current, m_model->rowCount(),
                                          [this, column](int row) { return m_model->fieldText(row, column); });
    if (found < 0)
        return false;
    if (found != current)
        setCurrentIndex(m_model->index(found, column));
    if (currentIndex().row() != found)
        return false; // the pending row could not be left
    // Example: "smi" matching "Smith" becomes "Smi", so the highlight shows the cell's own
    // spelling.
    m_incrementalText = m_model->fieldText(found, column).left(text.size());
    viewport()->update();
    emit incrementalSearchChanged();
    return true;
}

bool TContactGrid::incrementalKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // The timer restarts only if it is already running, so an untimed search stays untimed.
    if (m_incrementalTimer.isActive())
        m_incrementalTimer.start(m_incrementalTimeout);
    // Ctrl+Enter finds the next match below, Ctrl+Shift+Enter the one above; the text stays as it
    // is.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::ControlModifier)) {
        incrementalFind(m_incrementalText,
                        (mods & Qt::ShiftModifier) ? IncrementalStart::Above : IncrementalStart::Below);
        return true;
    }
    if (mods == Qt::NoModifier
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_F2)) {
        endIncrementalSearch();
        return true;
    }
    if (key == Qt::Key_Backspace) {
        if (!m_incrementalText.isEmpty()) {
            m_incrementalText.chop(1);
            // A trailing surrogate pair is removed whole, not half.
            if (!m_incrementalText.isEmpty() && m_incrementalText.back().isHighSurrogate())
                m_incrementalText.chop(1);
        }
        viewport()->update();
        emit incrementalSearchChanged();
        return true;
    }
    const QString text = event->text();
    // A printable key without Ctrl or Alt extends the search while browsing; a failed find leaves
    // the text unchanged.
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && browsing()) {
        incrementalFind(m_incrementalText + text, IncrementalStart::Current);
        return true;
    }
    return false;
}
