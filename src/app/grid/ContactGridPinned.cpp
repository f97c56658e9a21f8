/*
 * Keeps the name column in view when the grid is scrolled past it. Two PinnedPiece overlays, one
 * over the cells and one over the titles, take the name column's width, are painted by the grid
 * and its header, and forward mouse and wheel events to the widget beneath, shifted to the real
 * column. setupPinning creates them and connects scrolling, header resizes, model changes and
 * selection changes to updatePinned. updatePinned also runs after the view scrolls, resizes or
 * lays out; it decides whether pinning applies and passes the pinned width to the header.
 */
#include "app/grid/ContactGrid.h"

#include "app/grid/ContactGridModel.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/SchemaNames.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// One of the two pieces of the pinned name column (the cells, or its titles): drawn by
// the grid, its mouse events handed to the part of the grid it stands for, moved to where
// the name column really is.
class PinnedPiece : public QWidget
{
public:
    PinnedPiece(TContactGrid *grid, bool title) : QWidget(grid), m_grid(grid), m_title(title)
    {
        setMouseTracking(true);
        // The piece paints its whole area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Hidden until updatePinned finds the name column scrolled out.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int column = m_grid->pinnedColumn();
        if (m_title) {
            m_grid->titleHeader()->paintPinned(p, column, width());
        } else {
            p.fillRect(rect(), palette().base());
            m_grid->paintPinnedCells(p);
        }
        // A shadow line on the right: the columns scroll under the pinned one.
        p.setPen(palette().color(QPalette::Shadow));
        p.drawLine(width() - 1, 0, width() - 1, height());
    }
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The x is shifted onto the real column. Example: with the column starting at -50, a
            // press at x 10 reaches the viewport at x -40.
            QMouseEvent moved(mouse->type(), target(mouse->position()), mouse->globalPosition(), mouse->button(),
                              mouse->buttons(), mouse->modifiers());
            QApplication::sendEvent(targetWidget(), &moved);
            return true;
        }
        case QEvent::Wheel: {
            auto *wheel = static_cast<QWheelEvent *>(event);
            QWheelEvent moved(target(wheel->position()), wheel->globalPosition(), wheel->pixelDelta(),
                              wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                              wheel->inverted());
            QApplication::sendEvent(targetWidget(), &moved);
            return true;
        }
        default:
            return QWidget::event(event);
        }
    }

private:
    QWidget *targetWidget() const { return m_title ? m_grid->titleHeader()->viewport() : m_grid->viewport(); }
    QPointF target(QPointF pos) const
    {
        const int column = m_grid->pinnedColumn();
        pos.rx() += m_grid->titleHeader()->sectionViewportPosition(column);
        return pos;
    }

    TContactGrid *m_grid;
    bool m_title;
};

} // namespace

int TContactGrid::pinnedColumn() const
{
    const int column = columnOfField(BookColumn::Name);
    // A missing or hidden name column gives -1, and nothing is pinned.
    return column >= 0 && !isColumnHidden(column) ? column : -1;
}

bool TContactGrid::isNamePinned() const
{
    return m_pinnedCells && m_pinnedCells->isVisible();
}

void TContactGrid::setupPinning()
{
    m_pinnedCells = new PinnedPiece(this, false);
    m_pinnedTitle = new PinnedPiece(this, true);
    // Each of these changes the column's position, width or cells, so the pieces are placed and
    // painted again.
    auto later = [this] { updatePinned(); };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, later);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    connect(m_header, &QHeaderView::sectionResized, this, later);
    connect(m_model, &QAbstractItemModel::modelReset, this, later);
    connect(m_model, &QAbstractItemModel::dataChanged, this, later);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, later);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, later);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, later);
}

void TContactGrid::updatePinned()
{
    if (!m_pinnedCells)
        return;
    const int column = pinnedColumn();
    // Pinned only while the column's left edge is scrolled out of view.
    const bool pinned =
        column >= 0 && m_header->sectionViewportPosition(column) < 0 && viewport()->width() > 2 * columnWidth(column);
    if (!pinned) {
        // A width of 0 is passed to the header when nothing is pinned.
        m_header->setPinnedWidth(0);
        m_pinnedCells->hide();
        m_pinnedTitle->hide();
        return;
    }
    const int width = m_header->sectionSize(column);
    m_header->setPinnedWidth(width);
    const QRect cells = viewport()->geometry();
    m_pinnedCells->setGeometry(cells.left(), cells.top(), width, cells.height());
    const QRect titles = m_header->geometry();
    m_pinnedTitle->setGeometry(titles.left(), titles.top(), width, titles.height());
    // The title piece shows only while the header does.
    m_pinnedTitle->setVisible(m_header->isVisible());
    m_pinnedCells->show();
    // Raised so the overlays cover the viewport and the header.
    m_pinnedCells->raise();
    m_pinnedTitle->raise();
    m_pinnedCells->update();
    m_pinnedTitle->update();
}

void TContactGrid::paintPinnedCells(QPainter &p) const
{
    const int column = pinnedColumn();
    if (column < 0)
        return;
    const int width = m_header->sectionSize(column);
    const int first = rowAt(0);
    // An empty grid has no first row, and nothing is painted.
    if (first < 0)
        return;
    // When the rows end above the viewport's bottom, rowAt gives -1 and the last row is used
    // instead.
    const int last = rowAt(viewport()->height() - 1) >= 0 ? rowAt(viewport()->height() - 1) : m_model->rowCount() - 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, column);
        QStyleOptionViewItem o = option;
        // x is 0 because the piece starts at the viewport's left edge; y matches the real row.
        o.rect = QRect(0, rowViewportPosition(row), width, rowHeight(row));
        if (selectionModel()->isSelected(index))
            o.state |= QStyle::State_Selected;
        if (index == currentIndex() && hasFocus())
            o.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&p, o, index);
    }
}

void TContactGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The base scrolls first, so the section positions are current when the pinned pieces are
    // placed.
    updatePinned();
}

void TContactGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updatePinned();
}

void TContactGrid::updateGeometries()
{
    QTableView::updateGeometries();
    updatePinned();
}
