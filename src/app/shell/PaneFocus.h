#pragma once

#include "app/commands/KeyTable.h"

#include <QGroupBox>
#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;

// The frame around one pane of the window (the group tree, the contacts): drawn with an
// accent line in the palette's highlight colour while the keyboard focus is inside it.
class PaneFrame : public QGroupBox
{
    Q_OBJECT

public:
    explicit PaneFrame(QWidget *parent = nullptr) : QGroupBox(parent) {}
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_marked = false;
};

// Moving between the panes with F6 and Shift+F6 (Tab stays inside the grid, where it moves
// between cells), the mark on the pane that has the focus, and which pane's keys apply to
// a key. The tree's selected group is drawn muted while the tree has no focus, so the eye
// finds the focused pane.
class PaneFocus : public QObject
{
    Q_OBJECT

public:
    // panes: the frames in F6 order; in each, the first visible and enabled widget of
    // focusTargets that accepts the focus takes it. scope: the keys of the key table that
    // apply inside the frame.
    struct Pane
    {
        PaneFrame *frame;
        QList<QWidget *> focusTargets;
        KeyScope scope;
    };
    PaneFocus(QWidget *window, QList<Pane> panes);

    // F6 and Shift+F6; true when the key was taken.
    bool handleKey(const QKeyEvent *event);
    // The keys that apply to a key going to widget (the focused one): the scope of the
    // pane holding it, Window outside the panes.
    KeyScope scopeOf(const QWidget *widget) const;
    // Moves the focus to the next (or previous) pane that can take it; false when none can.
    bool cycle(bool forward);
    // The pane holding the focus now; -1 when none.
    int focusedPane() const;
    void updateMarks();
    // The selection colours of a view without the focus: muted, but still to be seen.
    static void muteInactiveSelection(QWidget *view);

private:
    QWidget *targetOf(int pane) const;
    // The pane whose frame holds widget; -1 when none.
    int paneOf(const QWidget *widget) const;

    QWidget *m_window;
    QList<Pane> m_panes;
};
