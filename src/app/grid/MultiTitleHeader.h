#pragma once

#include "gui/ImageList.h"
#include "export/DataGrid.h"

#include <QHeaderView>
#include <QRect>

class ContactGridModel;

// The grid's title row: captions split at "|" into levels, neighbouring columns whose
// captions begin alike sharing one merged title cell over them (the same grouping the
// exports draw), sort markers with their order, and title pictures for the picture
// columns. The columns' order in the model is the order on screen: a section the user
// drags elsewhere is reported (columnDragged) and put back, and the grid moves the
// column in the model instead.
class MultiTitleHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit MultiTitleHeader(QWidget *parent = nullptr);

    void setContactModel(ContactGridModel *model);
    void setTitleImages(const ImageList &images);
    const ImageList &titleImages() const { return m_images; }

    // The title levels of the columns shown, as the layout the exports use.
    GridTitleLayout titleLayout() const;
    int levelCount() const;
    int levelHeight() const;
    // Where a node of the layout is drawn (viewport coordinates); empty when off screen.
    // An upper title leaves out the strip of the pinned name column, so its caption is
    // centred over the part of it one sees.
    QRect nodeRect(const GridTitleLayout &layout, int node) const;
    // The width of the pinned name column at the left edge; 0 while nothing is pinned.
    void setPinnedWidth(int width);

    // Draws the titles of one column at the left edge, width pixels wide: the pinned name
    // column, each title level its own cell (an upper title it shares is repeated).
    void paintPinned(QPainter &p, int column, int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A click on a title (not a drag, not a resize).
    void titleClicked(int column, Qt::KeyboardModifiers modifiers);
    // The user dropped a title at another place (visual indexes).
    void columnDragged(int from, int to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void sectionWasMoved(int logical, int oldVisual, int newVisual);
    void paintNode(QPainter &p, const QRect &rect, const QString &text, bool leaf, int column) const;
    QList<QRect> nodeRects(const GridTitleLayout &layout) const;
    bool nearHandle(int x) const;

    ContactGridModel *m_model = nullptr;
    ImageList m_images;
    int m_pressedSection = -1;
    QPoint m_pressPos;
    int m_pressedSize = -1;
    bool m_movingBack = false;
    int m_pinnedWidth = 0;
};
