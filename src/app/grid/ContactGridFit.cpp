#include "app/grid/ContactGrid.h"

#include "app/grid/ContactGridDelegate.h"
#include "app/grid/ContactGridModel.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/SchemaNames.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

// --- Column widths fitted to the content ---------------------------------------------------------

void TContactGrid::setAutoFitColumns(bool on)
{
    m_autoFit = on;
    if (!on || m_fitPending)
        return;
    // The data module names the columns' titles after the layout: fit once it is done.
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        if (m_autoFit)
            fitColumnsToContent();
    });
}

namespace {
// The rows of the first screen; a group of a hundred thousand rows is not measured.
int screenfulOfRows(int viewportHeight, int rowHeight, int rowCount)
{
    return std::min(rowCount, std::clamp(viewportHeight / std::max(1, rowHeight) + 1, 20, 100));
}
} // namespace

void TContactGrid::widenNameColumnToContent()
{
    const int c = columnOfField(BookColumn::Name);
    if (c < 0 || m_nameWidthByUser || isColumnHidden(c))
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 10;
    const int rows = screenfulOfRows(viewport()->height(), rowHeight(), m_model->rowCount());
    int wanted = 0;
    for (int r = 0; r < rows; ++r)
        wanted = std::max(wanted, itemDelegate()->sizeHint(option, m_model->index(r, c)).width() + padding);
    wanted = std::min(wanted, int(viewport()->width() * kNameShare));
    if (wanted <= columnWidth(c))
        return;
    m_applyingColumns = true;
    m_model->updateColumn(c, [wanted](ContactGridColumn &col) { col.width = wanted; });
    m_header->resizeSection(c, wanted);
    m_applyingColumns = false;
    updateGeometries();
}

void TContactGrid::fitColumnsToContent()
{
    const int columns = m_model->columnCount();
    if (columns == 0)
        return;
    const int rows = screenfulOfRows(viewport()->height(), rowHeight(), m_model->rowCount());
    // Cells are measured as the delegate lays them out (its font and margins), so the
    // width found is the width drawn.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QFontMetrics titles(titleFont());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 10;

    m_applyingColumns = true;
    for (int c = 0; c < columns; ++c) {
        const ContactGridColumn &column = m_model->column(c);
        if (column.widthGiven || !column.visible || column.showsPictures())
            continue;
        // With multi-level titles the column's own title is the last part.
        const QString title = column.caption.section(u'|', -1);
        int width = titles.horizontalAdvance(title) + padding + 8;
        for (int r = 0; r < rows; ++r)
            width = std::max(width, itemDelegate()->sizeHint(option, m_model->index(r, c)).width() + padding);
        if (column.expandColumn && rows == 0)
            width += ContactGridDelegate::kButtonArea;
        width = std::clamp(width, std::max(column.minWidth, 40), kMaxFittedWidth);
        m_model->updateColumn(c, [width](ContactGridColumn &col) { col.width = width; });
        m_header->resizeSection(c, width);
    }
    m_applyingColumns = false;
    updateGeometries();
}
