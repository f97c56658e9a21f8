/*
 * A vertical header that paints every row title as a button-coloured cell with dark right and
 * bottom edges. Only the current row also gets a mark, chosen from the dataset's state.
 */
#include "app/grid/IndicatorHeader.h"

#include "app/grid/ContactGrid.h"
#include "book/Query.h"

#include <QPainter>

IndicatorHeader::IndicatorHeader(TContactGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    // Rows can be resized down to 8 pixels.
    setMinimumSectionSize(8);
    // Row titles start at the grid's default row height.
    setDefaultSectionSize(TContactGrid::kDefaultRowHeight);
}

QSize IndicatorHeader::sizeHint() const
{
    return QSize(kWidth, QHeaderView::sizeHint().height());
}

QSize IndicatorHeader::minimumSizeHint() const
{
    return QSize(kWidth, 0);
}

void IndicatorHeader::paintSection(QPainter *p, const QRect &rect, int logicalIndex) const
{
    const QPalette &pal = palette();
    p->fillRect(rect, pal.button());
    p->setPen(pal.color(QPalette::Dark));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    // Only the current index's row gets a mark; with no current index, the row is -1 and matches
    // no section.
    if (logicalIndex != m_grid->currentIndex().row())
        return;
    const Query *q = m_grid->dataSet();
    // Without a dataset the state counts as inactive, which draws the browsing triangle.
    const DataSetState state = q ? q->state() : DataSetState::Inactive;
    const QPoint c = rect.center();
    p->setPen(pal.color(QPalette::ButtonText));
    p->setBrush(pal.color(QPalette::ButtonText));
    if (state == DataSetState::Edit) {
        // A vertical bar 10 pixels tall with 4-pixel serifs at its ends.
        p->drawLine(c.x(), c.y() - 5, c.x(), c.y() + 5);
        p->drawLine(c.x() - 2, c.y() - 5, c.x() + 2, c.y() - 5);
        p->drawLine(c.x() - 2, c.y() + 5, c.x() + 2, c.y() + 5);
    } else if (state == DataSetState::Insert) {
        p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
    } else {
        QPolygon tri;
        // A right-pointing triangle, 4 pixels wide and 8 tall, centred on the section.
        tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 2, c.y()) << QPoint(c.x() - 2, c.y() + 4);
        p->drawPolygon(tri);
    }
    // The brush is reset so later drawing with this painter is not filled.
    p->setBrush(Qt::NoBrush);
}
