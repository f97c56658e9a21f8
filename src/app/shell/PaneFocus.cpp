/*
 * Tracks which pane frame holds the keyboard focus, moves the focus between panes in list order on
 * F6 and Shift+F6, and outlines the focused frame. PaneFocus listens to the application's focus
 * changes and calls setMarked on every PaneFrame; a frame repaints only when its mark really
 * changes. paneOf maps a widget to the frame that contains it, and both cycle and scopeOf rely on
 * that mapping. muteInactiveSelection is a standalone palette helper that works on any view.
 */
#include "app/shell/PaneFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

void PaneFrame::setMarked(bool marked)
{
    // Returning early avoids a repaint on every focus change that leaves this frame's mark as it
    // was.
    if (m_marked == marked)
        return;
    m_marked = marked;
    update();
}

void PaneFrame::paintEvent(QPaintEvent *event)
{
    // The base class paints the box and its title first, so the outline is drawn on top of them.
    QGroupBox::paintEvent(event);
    if (!m_marked)
        return;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Around the contents, below the title, so the title stays clear of the line.
    const QRect frame = style()
                            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this)
                            .adjusted(-1, -1, 1, 1)
                            .intersected(rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
    // The 2-pixel pen is centred on the path, so shrinking the clipped rectangle by 1 keeps the
    // whole stroke inside the widget.
    p.drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), 2, 2);
}

PaneFocus::PaneFocus(QWidget *window, QList<Pane> panes) : QObject(window), m_window(window), m_panes(std::move(panes))
{
    // focusChanged fires for every focus move in the application, including moves in other
    // windows; updateMarks sorts out which ones count.
    connect(qApp, &QApplication::focusChanged, this, &PaneFocus::updateMarks);
}

bool PaneFocus::handleKey(const QKeyEvent *event)
{
    if (event->key() != Qt::Key_F6)
        return false;
    // The keypad flag is ignored. Ctrl+F6 or any other modifier returns false, which leaves the
    // key to other handlers.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F6 && modifiers == Qt::NoModifier)
        return cycle(true);
    if (event->key() == Qt::Key_F6 && modifiers == Qt::ShiftModifier)
        return cycle(false);
    return false;
}

QWidget *PaneFocus::targetOf(int pane) const
{
    // Null entries are skipped; the first entry that is visible relative to the window, enabled
    // and focusable wins.
    for (QWidget *w : m_panes[pane].focusTargets)
        if (w && w->isVisibleTo(m_window) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
            return w;
    return nullptr;
}

int PaneFocus::paneOf(const QWidget *widget) const
{
    // A frame counts as holding itself and all its descendants, and the first matching pane in
    // list order wins. A null widget, or one outside every frame, gives -1.
    for (int i = 0; i < m_panes.size(); ++i)
        if (widget && (widget == m_panes[i].frame || m_panes[i].frame->isAncestorOf(widget)))
            return i;
    return -1;
}

int PaneFocus::focusedPane() const
{
    return paneOf(QApplication::focusWidget());
}

KeyScope PaneFocus::scopeOf(const QWidget *widget) const
{
    const int pane = paneOf(widget);
    return pane < 0 ? KeyScope::Window : m_panes[pane].scope;
}

bool PaneFocus::cycle(bool forward)
{
    const int count = int(m_panes.size());
    const int from = focusedPane();
    for (int step = 1; step <= count; ++step) {
        // With no focused pane, the start sits just before pane 0 going forward and just after the
        // last pane going back. So forward begins at 0 and backward at count-1.
        const int start = from < 0 ? (forward ? -1 : count) : from;
        // Adding count before the second modulo keeps the index positive. For example, count 3,
        // from 0, backward, step 1 gives (-1 % 3 + 3) % 3 = 2. Forward from 1, the steps give 2,
        // 0, 1, and 1 is skipped as the current pane. With no panes the loop never runs, so there
        // is no modulo by zero.
        const int pane = ((start + (forward ? step : -step)) % count + count) % count;
        if (pane == from)
            continue;
        if (QWidget *target = targetOf(pane)) {
            // The Tab and Backtab reasons make the target react as if it had been reached with Tab
            // or Shift+Tab.
            target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            updateMarks();
            return true;
        }
    }
    return false;
}

void PaneFocus::updateMarks()
{
    // The mark shows only while this window is active or no window of the application is active.
    // While another window, such as a dialog, is active, focused is -1 and every mark is cleared.
    const int focused = m_window->isActiveWindow() || QApplication::activeWindow() == nullptr ? focusedPane() : -1;
    for (int i = 0; i < m_panes.size(); ++i)
        m_panes[i].frame->setMarked(i == focused);
}

void PaneFocus::muteInactiveSelection(QWidget *view)
{
    QPalette p = view->palette();
    const QColor highlight = p.color(QPalette::Active, QPalette::Highlight);
    const QColor base = p.color(QPalette::Active, QPalette::Base);
    // Halfway between the highlight and the background: clearly selected, clearly not focused.
    const QColor muted =
        QColor::fromRgbF((highlight.redF() + base.redF()) / 2, (highlight.greenF() + base.greenF()) / 2,
                         (highlight.blueF() + base.blueF()) / 2);
    p.setColor(QPalette::Inactive, QPalette::Highlight, muted);
    // Only the Inactive group changes, so the focused look stays as it was. Selected text takes
    // the normal text colour to stay readable on the lighter fill.
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    view->setPalette(p);
}
