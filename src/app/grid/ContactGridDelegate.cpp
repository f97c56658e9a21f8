/*
 * Paints and edits the contact grid's cells for TContactGrid. paint picks background and
 * foreground from selection, current cell, focus and open-editor state. It then draws, in turn,
 * the tree marks in the expand column's button area, either a flag picture or the elided text with
 * any incremental-search prefix, the focus frame and the grid lines. The editor methods use
 * MaskedLineEdit: createEditor sets the field's mask, setEditorData loads the value, and
 * setModelData writes back only changed text. The text rectangle and the button area are computed
 * in one place, so painting, tooltips, size hints and the editor geometry all agree.
 */
#include "app/grid/ContactGridDelegate.h"

#include "app/grid/ContactGrid.h"
#include "app/grid/ContactGridModel.h"
#include "book/Query.h"
#include "contact/MaskedLineEdit.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>

namespace {

// Inner left and right margin of the text, in pixels.
constexpr int kTextMargin = 3;

// Dotted lines of the tree: every other pixel, as the classic tree view draws them.
void dottedVertical(QPainter &p, int x, int y1, int y2)
{
    // The parity is taken in absolute coordinates, so the dots of adjacent rows and columns join
    // into one unbroken dotted pattern.
    for (int y = y1; y <= y2; ++y)
        if ((x + y) % 2 == 0)
            p.drawPoint(x, y);
}

void dottedHorizontal(QPainter &p, int y, int x1, int x2)
{
    for (int x = x1; x <= x2; ++x)
        if ((x + y) % 2 == 0)
            p.drawPoint(x, y);
}

} // namespace

ContactGridDelegate::ContactGridDelegate(TContactGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{}

bool ContactGridDelegate::drawsButtonArea(const QModelIndex &index) const
{
    const ContactGridColumn &c = m_grid->contactModel()->column(index.column());
    // The button area exists only when both flags are set on the column.
    return c.expandColumn && c.hideDuplicates;
}

QRect ContactGridDelegate::textRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QRect r = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (drawsButtonArea(index))
        r.setLeft(option.rect.left() + kButtonArea);
    return r;
}

QColor ContactGridDelegate::markLineColor(const QPalette &palette)
{
    // Between the text and the background colour: the bevel colour (Dark) vanishes
    // against the cells of a dark palette.
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    // 55% text and 45% base: black text on a white base gives about 115 for each channel, a grey.
    auto mix = [](int t, int b) { return qRound(t * 0.55 + b * 0.45); };
    return QColor(mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue()));
}

void ContactGridDelegate::drawMarks(QPainter &p, const QRect &rect, RowPlace place, qint64 expandValue,
                                    bool editorMarks, const QPalette &palette)
{
    const QRect area(rect.left(), rect.top(), kButtonArea, rect.height());
    const int cx = area.left() + kButtonArea / 2;
    const int cy = area.top() + area.height() / 2;
    // The frame is drawn with drawRect one pixel smaller, so its outer edge spans kBoxSize pixels.
    const QRect box(area.left() + (kButtonArea - kBoxSize) / 2, area.top() + (area.height() - kBoxSize) / 2,
                    kBoxSize - 1, kBoxSize - 1);
    const int right = area.right();

    enum class Mark { Nothing, Plus, Minus, Middle, Last };
    Mark mark = Mark::Nothing;
    // Beside the editor, a Single row shows a plus box. In plain drawing, an expandValue of -1
    // gives a plus box for any place, a value of 1 or more follows the place, and any other value
    // draws nothing.
    if (editorMarks) {
        switch (place) {
        case RowPlace::First:
            mark = Mark::Minus;
            break;
        case RowPlace::Middle:
            mark = Mark::Middle;
            break;
        case RowPlace::Last:
            mark = Mark::Last;
            break;
        case RowPlace::Single:
            mark = Mark::Plus;
            break;
        case RowPlace::None:
            break;
        }
    } else if (expandValue == -1) {
        mark = Mark::Plus;
    } else if (expandValue >= 1) {
        switch (place) {
        case RowPlace::First:
            mark = Mark::Minus;
            break;
        case RowPlace::Middle:
            mark = Mark::Middle;
            break;
        case RowPlace::Last:
            mark = Mark::Last;
            break;
        default:
            break;
        }
    }
    if (mark == Mark::Nothing)
        return;

    p.save();
    // Antialiasing is off, so each dot stays on one whole pixel.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor shadow = markLineColor(palette);
    p.setPen(shadow);
    switch (mark) {
    case Mark::Plus:
        // Plus: a line from the top edge down to the box, and a branch from the box to the right
        // edge. Minus: from below the box down to the bottom edge.
        dottedVertical(p, cx, area.top(), box.top() - 1);
        dottedHorizontal(p, cy, box.right() + 1, right);
        break;
    case Mark::Minus:
        dottedVertical(p, cx, box.bottom() + 1, area.bottom());
        dottedHorizontal(p, cy, box.right() + 1, right);
        break;
    case Mark::Middle:
        // Middle is a full vertical line with a branch; Last stops at the centre, forming an
        // elbow.
        dottedVertical(p, cx, area.top(), area.bottom());
        dottedHorizontal(p, cy, cx + 1, right);
        break;
    case Mark::Last:
        dottedVertical(p, cx, area.top(), cy);
        dottedHorizontal(p, cy, cx + 1, right);
        break;
    case Mark::Nothing:
        break;
    }
    if (mark == Mark::Plus || mark == Mark::Minus) {
        // The box is filled with the base colour before its frame, so the sign sits on a plain
        // ground.
        p.fillRect(box, palette.color(QPalette::Base));
        p.setPen(shadow);
        p.drawRect(box);
        p.setPen(palette.color(QPalette::Text));
        // A sign of 5 pixels, centred in the box.
        p.drawLine(box.left() + 2, cy, box.left() + 6, cy);
        if (mark == Mark::Plus)
            p.drawLine(cx, box.top() + 2, cx, box.top() + 6);
    }
    p.restore();
}

void ContactGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ContactGridModel *model = m_grid->contactModel();
    const ContactGridColumn &column = model->column(index.column());
    const QPalette &pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const bool currentRow = index.row() == m_grid->currentIndex().row();
    const bool currentCell = currentRow && index.column() == m_grid->currentIndex().column();
    const bool focused = m_grid->hasFocus();

    painter->save();
    QColor background = pal.color(QPalette::Base);
    QColor foreground = pal.color(QPalette::Text);
    // The open editor covers this cell, so it gets neither highlight nor text.
    const bool editing = m_grid->isEditorOpen() && currentCell;
    // The current cell is highlighted only while the grid has focus; selected cells are
    // highlighted either way.
    if (!editing && (selected || (currentCell && focused))) {
        background = pal.color(QPalette::Highlight);
        foreground = pal.color(QPalette::HighlightedText);
    } else if (currentRow) {
        // The current row stands out without hiding the cells' text.
        background = pal.color(QPalette::Highlight);
        background.setAlpha(48);
        // A Base fill comes first, so the translucent highlight (alpha 48) blends with the cell
        // colour and not with whatever was painted before.
        painter->fillRect(option.rect, pal.color(QPalette::Base));
    }
    painter->fillRect(option.rect, background);

    if (drawsButtonArea(index)) {
        // PlaceRole carries the row's place among its duplicates as an int.
        const RowPlace place = RowPlace(model->data(index, ContactGridModel::PlaceRole).toInt());
        drawMarks(*painter, option.rect, place, model->expandValue(index.row()), editing, pal);
    }

    if (column.showsPictures()) {
        const QVariant flag = model->data(index, ContactGridModel::FlagRole);
        if (flag.isValid()) {
            // A flag value of 1 picks picture 0; any other valid value picks picture 1.
            const QPixmap pm = m_grid->flagPicture(column.pictureList, flag.toInt() == 1 ? 0 : 1);
            if (!pm.isNull()) {
                // The picture is square, limited by its own height and by the cell less 2 pixels
                // on each axis, and centred in the cell.
                const int side = std::min({pm.height(), option.rect.height() - 2, option.rect.width() - 2});
                if (side > 0)
                    painter->drawPixmap(
                        QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side),
                        pm);
            }
        }
    } else if (!editing) {
        const QString text = model->cellText(index.row(), index.column());
        if (!text.isEmpty()) {
            const QRect tr = textRect(option, index);
            const int align = model->data(index, Qt::TextAlignmentRole).toInt();
            painter->setFont(option.font);
            // The text is elided to the text rectangle, and the search highlight is measured on
            // this shown form.
            const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, tr.width());
            // The incremental search's match: the beginning of the current cell.
            const QString found = m_grid->incrementalSearchText();
            // The match is marked only on left-aligned text, because its width is measured from
            // the left edge of the rectangle.
            if (currentCell && m_grid->isIncrementalSearching() && !found.isEmpty() && (align & Qt::AlignLeft)
                && shown.startsWith(found, Qt::CaseInsensitive)) {
                // The matched prefix is drawn in plain Base and Text colours, and the rest starts
                // w pixels further right in the cell's own colour.
                const int w = option.fontMetrics.horizontalAdvance(shown.left(found.size()));
                const QRect mark(tr.left(), tr.top() + (tr.height() - option.fontMetrics.height()) / 2, w,
                                 option.fontMetrics.height());
                painter->fillRect(mark, pal.color(QPalette::Base));
                painter->setPen(pal.color(QPalette::Text));
                painter->drawText(mark, Qt::AlignLeft | Qt::AlignVCenter, shown.left(found.size()));
                painter->setPen(foreground);
                painter->drawText(tr.adjusted(w, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown.mid(found.size()));
            } else {
                painter->setPen(foreground);
                painter->drawText(tr, align, shown);
            }
        }
    }

    // A dotted frame marks the focused current cell; it is left off under an open editor.
    if (currentCell && focused && !editing) {
        painter->setPen(QPen(pal.color(QPalette::HighlightedText), 1, Qt::DotLine));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }

    const QColor line = pal.color(QPalette::Mid);
    painter->setPen(line);
    // Each cell draws only its right and bottom lines, so neighbouring cells never draw the same
    // line twice.
    if (m_grid->verticalLines())
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    if (m_grid->horizontalLines())
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize ContactGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = option.fontMetrics.size(Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    // Two margins plus 2 pixels; the button column adds kButtonArea, and a picture column is at
    // least 28 pixels wide.
    s.rwidth() += 2 * kTextMargin + 2;
    if (drawsButtonArea(index))
        s.rwidth() += kButtonArea;
    if (m_grid->contactModel()->column(index.column()).showsPictures())
        s.setWidth(std::max(s.width(), 28));
    return s;
}

QWidget *ContactGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    auto *edit = new MaskedLineEdit(parent);
    edit->setFrame(false);
    edit->setFont(option.font);
    const ContactGridModel *model = m_grid->contactModel();
    const ContactGridColumn &c = model->column(index.column());
    // A column bound to no field gets an editor without a mask.
    if (c.fieldIndex >= 0)
        edit->setEditMask(model->dataSet()->field(c.fieldIndex).editMask());
    return edit;
}

void ContactGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The cast relies on createEditor, which always makes a MaskedLineEdit.
    auto *edit = static_cast<MaskedLineEdit *>(editor);
    const ContactGridModel *model = m_grid->contactModel();
    const ContactGridColumn &c = model->column(index.column());
    // A masked field opens on its stored value, through the mask only when it fits.
    if (c.fieldIndex >= 0 && !edit->editMask().isEmpty())
        edit->setValue(model->dataSet()->value(index.row(), c.fieldIndex).toString());
    else
        edit->setValue(index.data(Qt::EditRole).toString());
    // A cell the user begins by typing keeps the typed key (the view sends it after this).
    edit->selectAll();
}

void ContactGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = static_cast<MaskedLineEdit *>(editor);
    // A cell the user only passed through keeps its value as it is stored.
    if (!edit->isChanged())
        return;
    // With a mask the editor's layout (literals and blanks) is what the mask reads back.
    model->setData(index, edit->editText(), Qt::EditRole);
}

void ContactGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    QRect r = option.rect.adjusted(0, 0, -1, -1);
    // The editor leaves the button area free, so the row's mark stays visible beside it.
    if (drawsButtonArea(index))
        r.setLeft(option.rect.left() + kButtonArea);
    editor->setGeometry(r);
}

bool ContactGridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QString text = m_grid->contactModel()->cellText(index.row(), index.column());
        const QRect tr = textRect(option, index);
        // A tooltip is shown only when the cell's text is wider than its text rectangle.
        if (!text.isEmpty() && option.fontMetrics.horizontalAdvance(text) > tr.width()) {
            QToolTip::showText(event->globalPos(), text, view, option.rect);
            return true;
        }
        // A cell that fits hides any tooltip still showing, and the event is consumed either way.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool ContactGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The grid is told of Enter and its modifiers before the base filter commits and closes
        // the editor.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            m_grid->noteEditorEnter(key->modifiers());
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
