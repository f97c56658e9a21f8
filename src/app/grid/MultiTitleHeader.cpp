/*
 * A horizontal header that draws multi-level column titles itself. A caption split by '|' becomes
 * a chain of nodes in a GridTitleLayout, and an upper node spans every column that shares it.
 * nodeRects turns the layout into viewport rectangles, which painting and tooltips both use, and
 * paintPinned draws one column's chain into a given width. Section moves made by the user are
 * undone at once and only reported as columnDragged. A press and release on the same section,
 * without dragging or resizing, emits titleClicked.
 */
#include "app/grid/MultiTitleHeader.h"

#include "app/grid/ContactGridModel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kTextMargin = 4;
constexpr int kMarkerWidth = 9;

} // namespace

MultiTitleHeader::MultiTitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Clicks are ours (sort markers); a clickable header would also select the column.
    setSectionsClickable(false);
    // Moves are allowed so the user can drag a title, but sectionWasMoved puts each one back.
    setSectionsMovable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(10);
    connect(this, &QHeaderView::sectionMoved, this, &MultiTitleHeader::sectionWasMoved);
}

void MultiTitleHeader::setContactModel(ContactGridModel *model)
{
    m_model = model;
    // The header keeps the contact model for its columns and also sets it as the header's own
    // model.
    setModel(model);
}

void MultiTitleHeader::setTitleImages(const ImageList &images)
{
    m_images = images;
    // Titles repaint with the new images at once.
    viewport()->update();
}

void MultiTitleHeader::sectionWasMoved(int, int oldVisual, int newVisual)
{
    // moveSection emits sectionMoved again; without this flag, moving back would recurse.
    if (m_movingBack)
        return;
    m_movingBack = true;
    // The visual order is restored at once, so the header never keeps the user's move; only the
    // signal carries it.
    moveSection(newVisual, oldVisual);
    m_movingBack = false;
    // After the header has finished its own handling of the drop.
    QMetaObject::invokeMethod(
        this, [this, oldVisual, newVisual] { emit columnDragged(oldVisual, newVisual); }, Qt::QueuedConnection);
}

GridTitleLayout MultiTitleHeader::titleLayout() const
{
    // Each model column's field, caption and visibility are copied, and the layout is built with
    // the current level height.
    QList<GridColumn> columns;
    if (m_model)
        for (const ContactGridColumn &c : m_model->columns()) {
            GridColumn g;
            g.fieldName = c.fieldName;
            g.titleCaption = c.caption;
            g.visible = c.visible;
            columns.append(g);
        }
    return GridTitleLayout::fromColumns(columns, levelHeight());
}

int MultiTitleHeader::levelCount() const
{
    // There is at least one level; visible captions "Name" and "Phone|Note" give two, and hidden
    // columns do not count.
    qsizetype levels = 1;
    if (m_model)
        for (const ContactGridColumn &c : m_model->columns())
            if (c.visible)
                levels = std::max(levels, c.caption.count(u'|') + 1);
    return int(levels);
}

int MultiTitleHeader::levelHeight() const
{
    // Each level is the font height plus 6 pixels of padding.
    return fontMetrics().height() + 6;
}

QSize MultiTitleHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // With a 13-pixel font and two levels: 2 × 19 + 1 = 39 pixels.
    s.setHeight(levelCount() * levelHeight() + 1);
    return s;
}

bool MultiTitleHeader::nearHandle(int x) const
{
    // A press within the grip margin plus one pixel of either section edge counts as being on the
    // resize handle, not as a click.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this) + 1;
    const int section = logicalIndexAt(x);
    // A point past the last section is near no handle.
    if (section < 0)
        return false;
    const int left = sectionViewportPosition(section);
    const int right = left + sectionSize(section);
    return x - left <= margin || right - x <= margin;
}

// The rectangles of all nodes: an upper node spans the columns that share it, from the
// left edge of the first to the right edge of the last.
QList<QRect> MultiTitleHeader::nodeRects(const GridTitleLayout &layout) const
{
    QList<QRect> rects(layout.nodes.size());
    const int levelH = levelHeight();
    const int total = height();
    for (int c = 0; c < layout.leafOf.size(); ++c) {
        // Hidden sections and columns the model marks invisible add nothing; a node that only such
        // columns use stays a null rectangle and is not drawn.
        if (isSectionHidden(c) || !m_model || !m_model->column(c).visible)
            continue;
        const int x = sectionViewportPosition(c);
        const int w = sectionSize(c);
        QList<int> chain;
        // The walk goes from leaf to root, and prepending puts the root first, so position i in
        // the chain is level i.
        for (int n = layout.leafOf[c]; n >= 0; n = layout.nodes[n].parent)
            chain.prepend(n);
        for (int i = 0; i < chain.size(); ++i) {
            const bool leaf = i == chain.size() - 1;
            const int y = i * levelH;
            // A leaf takes the rest of the height, so a shallow column's title reaches the bottom.
            // In a 39-pixel header with 19-pixel levels, a leaf at level 1 starts at y = 19 and is
            // 20 tall.
            const QRect r(x, y, w, leaf ? total - y : levelH);
            QRect &known = rects[chain[i]];
            // Uniting widens an upper node over every visible column that shares it.
            known = known.isNull() ? r : known.united(r);
        }
    }
    if (m_pinnedWidth > 0) {
        // Upper titles end at the pinned column: drawn under it, their caption would be cut
        // or centred where nobody sees it.
        for (int n = 0; n < rects.size(); ++n) {
            // Leaves are left as they are; only upper nodes are clipped at the pinned column.
            if (rects[n].isNull() || layout.leafOf.contains(n))
                continue;
            if (rects[n].left() < m_pinnedWidth)
                rects[n].setLeft(m_pinnedWidth);
            // A node wholly under the pinned column becomes null and is not drawn.
            if (rects[n].width() <= 0)
                rects[n] = QRect();
        }
    }
    return rects;
}

void MultiTitleHeader::setPinnedWidth(int width)
{
    // An unchanged width causes no repaint.
    if (width == m_pinnedWidth)
        return;
    m_pinnedWidth = width;
    viewport()->update();
}

QRect MultiTitleHeader::nodeRect(const GridTitleLayout &layout, int node) const
{
    // All rectangles are built to answer for a single node; an index out of range gives a null
    // rectangle.
    const QList<QRect> rects = nodeRects(layout);
    return node >= 0 && node < rects.size() ? rects[node] : QRect();
}

void MultiTitleHeader::paintNode(QPainter &p, const QRect &rect, const QString &text, bool leaf, int column) const
{
    const QPalette &pal = palette();
    p.fillRect(rect, pal.button());
    // A light edge at top and left, a shadow at right and bottom: the classic raised title.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(rect.topLeft(), rect.topRight());
    p.drawLine(rect.topLeft(), rect.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());

    // Text keeps 4 pixels clear on each side and 1 pixel at the top and bottom.
    QRect textRect = rect.adjusted(kTextMargin, 1, -kTextMargin, -1);
    if (leaf && m_model && column >= 0) {
        const ContactGridColumn &c = m_model->column(column);
        if (c.marker != IContactGrid::smNone) {
            // The marker and, with several sort columns, the column's place in the order.
            int sorted = 0;
            // The order number is shown only with more than one sorted column: with two, a column
            // whose sortIndex is 2 shows "2" after its triangle.
            for (const ContactGridColumn &o : m_model->columns())
                if (o.marker != IContactGrid::smNone)
                    ++sorted;
            QString order = sorted > 1 ? QString::number(c.sortIndex) : QString();
            const int orderWidth = order.isEmpty() ? 0 : p.fontMetrics().horizontalAdvance(order) + 2;
            // The marker sits at the right of the text area, left of the order number's width.
            const int cx = textRect.right() - kMarkerWidth - orderWidth;
            const int cy = rect.center().y();
            QPolygon tri;
            // An upward marker has its apex at the top; any other marker has its apex at the
            // bottom.
            if (c.marker == IContactGrid::smUp)
                tri << QPoint(cx, cy + 3) << QPoint(cx + kMarkerWidth - 1, cy + 3)
                    << QPoint(cx + kMarkerWidth / 2, cy - 3);
            else
                tri << QPoint(cx, cy - 3) << QPoint(cx + kMarkerWidth - 1, cy - 3)
                    << QPoint(cx + kMarkerWidth / 2, cy + 3);
            p.setPen(pal.color(QPalette::Dark));
            p.setBrush(pal.color(QPalette::ButtonText));
            p.drawPolygon(tri);
            p.setBrush(Qt::NoBrush);
            if (!order.isEmpty()) {
                QFont small = p.font();
                // The order number uses a smaller font, two thirds of the line height but at least
                // 8 pixels.
                small.setPixelSize(std::max(8, p.fontMetrics().height() * 2 / 3));
                p.save();
                p.setFont(small);
                p.setPen(pal.color(QPalette::ButtonText));
                p.drawText(QRect(cx + kMarkerWidth + 1, rect.top(), orderWidth + 4, rect.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, order);
                p.restore();
            }
            // The caption is confined to the space left of the marker.
            textRect.setRight(cx - 2);
        }
        if (c.titlePicture >= 0 && !m_images.isEmpty()) {
            const QPixmap pm = m_images.pixmap(c.titlePicture);
            if (!pm.isNull()) {
                // The picture is drawn as a square whose side is the smallest of its height and
                // the text area's height and width, centred in that area.
                const int side = std::min({pm.height(), textRect.height(), textRect.width()});
                if (side > 0) {
                    const QRect target(textRect.center().x() - side / 2, textRect.center().y() - side / 2, side, side);
                    p.drawPixmap(target, pm);
                    // A drawn picture replaces the caption.
                    return;
                }
            }
        }
    }
    p.setPen(pal.color(QPalette::ButtonText));
    // A caption too wide for its area is cut with an ellipsis; the tooltip then shows it whole.
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter, shown);
}

void MultiTitleHeader::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.setFont(font());
    // The whole viewport is filled first, so the area past the last section has a background too.
    p.fillRect(viewport()->rect(), palette().window());
    if (!m_model)
        return;
    const GridTitleLayout layout = titleLayout();
    const QList<QRect> rects = nodeRects(layout);
    // Maps each leaf node to its column; upper nodes keep -1, which also tells paintNode they are
    // not leaves.
    QList<int> columnOfLeaf(layout.nodes.size(), -1);
    for (int c = 0; c < layout.leafOf.size(); ++c)
        columnOfLeaf[layout.leafOf[c]] = c;
    for (int n = 0; n < rects.size(); ++n) {
        // Null and off-screen nodes are skipped.
        if (rects[n].isNull() || !rects[n].intersects(viewport()->rect()))
            continue;
        paintNode(p, rects[n], layout.nodes[n].text, columnOfLeaf[n] >= 0, columnOfLeaf[n]);
    }
}

void MultiTitleHeader::paintPinned(QPainter &p, int column, int width) const
{
    if (!m_model)
        return;
    p.setFont(font());
    const GridTitleLayout layout = titleLayout();
    // A column outside the layout draws nothing.
    if (column < 0 || column >= layout.leafOf.size())
        return;
    QList<int> chain;
    for (int n = layout.leafOf[column]; n >= 0; n = layout.nodes[n].parent)
        chain.prepend(n);
    const int levelH = levelHeight();
    for (int i = 0; i < chain.size(); ++i) {
        const bool leaf = i == chain.size() - 1;
        const int y = i * levelH;
        // The pinned column's chain is drawn from x = 0 at the given width, with the same level
        // heights as the scrolling titles.
        paintNode(p, QRect(0, y, width, leaf ? height() - y : levelH), layout.nodes[chain[i]].text, leaf,
                  leaf ? column : -1);
    }
}

void MultiTitleHeader::mousePressEvent(QMouseEvent *event)
{
    // Reset on every press; only a left press away from a resize handle can become a click.
    m_pressedSection = -1;
    if (event->button() == Qt::LeftButton) {
        const int x = event->position().toPoint().x();
        if (!nearHandle(x)) {
            m_pressedSection = logicalIndexAt(x);
            m_pressPos = event->position().toPoint();
            // The size is recorded so that a resize between press and release is not taken as a
            // click.
            m_pressedSize = m_pressedSection >= 0 ? sectionSize(m_pressedSection) : -1;
        }
    }
    // The base view still handles the press, so moving and resizing work as usual.
    QHeaderView::mousePressEvent(event);
}

void MultiTitleHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // The base view finishes its own move or resize before the click is judged.
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || m_pressedSection < 0)
        return;
    const int section = m_pressedSection;
    m_pressedSection = -1;
    const QPoint pos = event->position().toPoint();
    // Moving the pointer at least the start-drag distance makes the gesture a drag, not a click.
    if ((pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        return; // a drag
    // A release over another section, a section past the count, or a changed size means no click.
    if (logicalIndexAt(pos.x()) != section || section >= count() || sectionSize(section) != m_pressedSize)
        return;
    emit titleClicked(section, event->modifiers());
}

bool MultiTitleHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_model) {
        auto *help = static_cast<QHelpEvent *>(event);
        const GridTitleLayout layout = titleLayout();
        const QList<QRect> rects = nodeRects(layout);
        for (int n = 0; n < rects.size(); ++n) {
            if (!rects[n].contains(help->pos()))
                continue;
            QString tip;
            // Only leaves appear in leafOf, so an upper node gets -1 and shows no column hint.
            const int column = int(layout.leafOf.indexOf(n));
            if (column >= 0)
                tip = m_model->column(column).titleHint;
            const QString &text = layout.nodes[n].text;
            // Without a hint, the caption is offered only when it is wider than its rectangle
            // minus both margins.
            if (tip.isEmpty() && fontMetrics().horizontalAdvance(text) > rects[n].width() - 2 * kTextMargin)
                tip = text; // cut with an ellipsis: show the whole caption
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, this, rects[n]);
                return true;
            }
            // The first rectangle containing the point decides; when it yields no tip, the search
            // stops.
            break;
        }
        // With no tip, any tooltip already showing is hidden, and the event counts as handled so
        // the base view shows none of its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QHeaderView::viewportEvent(event);
}
