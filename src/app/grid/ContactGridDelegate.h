#pragma once

#include "book/DataStorage.h"

#include <QStyledItemDelegate>

class TContactGrid;

// Draws the contact grid's cells: the expand button area with its tree marks, hidden
// duplicates, the active flags as pictures, the lines between cells, the current row and
// the incremental search's match; and makes the in-place editors (with the phone and ICQ
// masks).
class ContactGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Width of the button area at the left of the expand column.
    static constexpr int kButtonArea = 18;
    static constexpr int kBoxSize = 9;

    explicit ContactGridDelegate(TContactGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The tree marks of a place in the button area at the left of rect. editorMarks: the
    // marks shown beside the open cell editor (a plus box for a single row).
    static void drawMarks(QPainter &p, const QRect &rect, RowPlace place, qint64 expandValue, bool editorMarks,
                          const QPalette &palette);
    // The colour of the tree lines and box frames: visible on light and dark cells alike.
    static QColor markLineColor(const QPalette &palette);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // The column draws the expand button area (it is the expand column and hides duplicates).
    bool drawsButtonArea(const QModelIndex &index) const;
    QRect textRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    TContactGrid *m_grid;
};
