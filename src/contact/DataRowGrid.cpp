#include "contact/DataRowGrid.h"

#include "contact/ContactDataModel.h"
#include "contact/HistoryCompleter.h"
#include "contact/MaskedLineEdit.h"
#include "platform/Error.h"
#include "settings/ValueHistory.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Tool-tips of the cells come a second after the pointer came to rest (the style says
// how long the application waits before it asks a widget for its tool-tip).
class ToolTipDelayStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return DataRowGrid::kToolTipDelay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// The cell editors: a line edit with the field's mask and, for the columns that have one,
// the value history's drop-down. What the user types goes into the row at once, so the
// row counts as being edited from the first key on.
class DataRowDelegate : public QStyledItemDelegate
{
public:
    explicit DataRowDelegate(DataRowGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    MaskedLineEdit *editor() const { return m_editor; }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Every grid marks the row all five share.
        if (index.data(ContactDataModel::CurrentRowRole).toBool()) {
            QColor mark = option->palette.color(QPalette::Highlight);
            mark.setAlpha(40);
            option->backgroundBrush = mark;
        }
        option->state &= ~QStyle::State_HasFocus;
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ContactDataModel *model = m_grid->dataModel();
        auto *edit = new MaskedLineEdit(parent);
        edit->setFrame(false);
        edit->setFont(option.font);
        edit->setEditMask(model->dataSet()->field(index.column()).editMask());
        if (TValueHistory *history = model->history(index.column()); history && history->isActive())
            new HistoryCompleter(edit, history);
        // What the cell held when the editor opened decides the stored-value rules.
        edit->setProperty("before", model->dataSet()->value(index.row(), index.column()).toString());
        const QPersistentModelIndex cell(index);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [model, edit, cell] {
            if (cell.isValid())
                model->writeText(cell.row(), cell.column(), edit->editText());
        });
        m_editor = edit;
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Once only: what the user types is written to the row as it comes, and the row's
        // change notices must not put the text back under the cursor.
        auto *edit = static_cast<MaskedLineEdit *>(editor);
        if (edit->property("filled").toBool())
            return;
        edit->setProperty("filled", true);
        // A masked field opens on its stored value, through the mask only when it fits.
        if (edit->editMask().isEmpty())
            edit->setValue(index.data(Qt::EditRole).toString());
        else
            edit->setValue(m_grid->dataModel()->dataSet()->value(index.row(), index.column()).toString());
        edit->selectAll();
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *edit = static_cast<MaskedLineEdit *>(editor);
        // A cell the user only passed through keeps its value as it is stored.
        if (!edit->isChanged())
            return;
        // With a mask the editor's layout (literals and blanks) is what the mask reads back.
        m_grid->dataModel()->storeText(index.row(), index.column(), edit->editText(),
                                       edit->property("before").toString());
        edit->setProperty("before", m_grid->dataModel()->dataSet()->value(index.row(), index.column()).toString());
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor == m_editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const int k = key->key();
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            // Enter is Tab here; both leave the grid after the last cell of an untouched
            // new row.
            if ((k == Qt::Key_Tab || isEnterKey(k)) && !(mods & Qt::ControlModifier)) {
                if (!m_grid->moveToNextCell(!(mods & Qt::ShiftModifier)))
                    m_grid->leave(!(mods & Qt::ShiftModifier));
                return true;
            }
            if (k == Qt::Key_Backtab) {
                if (!m_grid->moveToNextCell(false))
                    m_grid->leave(false);
                return true;
            }
            if (k == Qt::Key_Escape) {
                m_grid->cancelRow();
                return true;
            }
            if (k == Qt::Key_Delete && mods == Qt::ControlModifier) {
                m_grid->deleteRow();
                return true;
            }
            if ((k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Insert) && mods == Qt::NoModifier) {
                QApplication::sendEvent(m_grid, event);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DataRowGrid *m_grid;
    mutable MaskedLineEdit *m_editor = nullptr;
};

DataRowGrid::DataRowGrid(ContactDataModel *model, const QStringList &fields, QWidget *parent)
    : QTableView(parent), m_model(model), m_delegate(new DataRowDelegate(this)), m_fields(fields)
{
    setModel(model);
    setItemDelegate(m_delegate);
    setEditTriggers(NoEditTriggers); // the editor opens with the focus, not by a trigger
    setSelectionMode(NoSelection);
    setTabKeyNavigation(true);
    // A contact may have more rows than the form has room for: they are scrolled to, as
    // are columns wider than a small screen leaves.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(10);
    applyFont();
    auto *style = new ToolTipDelayStyle;
    style->setParent(this);
    viewport()->setStyle(style);

    connect(model, &QAbstractItemModel::modelReset, this, &DataRowGrid::applyColumns);
    connect(model, &ContactDataModel::currentRowChanged, this, &DataRowGrid::followDataSet);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const bool wasIn = old && (old == this || isAncestorOf(old));
        const bool isIn = now && (now == this || isAncestorOf(now));
        if (wasIn && !isIn && now && now->window() == window())
            focusLeft();
        else if (!wasIn && isIn)
            focusEntered();
    });
    applyColumns();
}

DataRowGrid::~DataRowGrid() = default;

int DataRowGrid::columnOfField(const QString &field) const
{
    for (const QString &f : m_fields)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return m_model->columnOfField(f);
    return -1;
}

QLineEdit *DataRowGrid::cellEditor() const
{
    return m_delegate->editor();
}

bool DataRowGrid::hasFocusInside() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void DataRowGrid::setFieldWidth(const QString &field, int width)
{
    m_widths.insert(field.toLower(), width);
    applyColumns();
    updateGeometry();
}

int DataRowGrid::dataRowHeight() const
{
    return fontMetrics().height() + 8;
}

void DataRowGrid::applyFont()
{
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(dataRowHeight());
    updateGeometry();
}

void DataRowGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyFont();
}

QSize DataRowGrid::sizeFor(int rows) const
{
    const int frame = 2 * frameWidth();
    const QHeaderView *header = horizontalHeader();
    const int titles = header->isHidden() ? 0 : header->sizeHint().height();
    // The columns of a set width, and room for a few words in each column that shares the
    // rest; the scroll bar beside them when the rows are more than the room.
    int width = 0;
    for (const QString &f : m_fields) {
        const int c = m_model->columnOfField(f);
        if (c < 0 || isColumnHidden(c))
            continue;
        width += m_widths.value(f.toLower(), fontMetrics().averageCharWidth() * 12);
    }
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {frame + width + scrollBar, frame + titles + rows * dataRowHeight()};
}

QSize DataRowGrid::sizeHint() const
{
    // The contact's rows and a place for the next one.
    return sizeFor(std::clamp(m_model->rowCount() + 1, kFewestRows, kMostRows));
}

QSize DataRowGrid::minimumSizeHint() const
{
    const QSize one = sizeFor(1);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The title row and one row; as narrow as a column and the scroll bar, the rest scrolls.
    return {2 * frameWidth() + scrollBar + fontMetrics().averageCharWidth() * 12, one.height()};
}

void DataRowGrid::applyColumns()
{
    QHeaderView *header = horizontalHeader();
    const int count = m_model->columnCount();
    if (count == 0)
        return;
    QList<int> shown;
    for (const QString &f : m_fields)
        if (const int c = m_model->columnOfField(f); c >= 0)
            shown.append(c);
    for (int c = 0; c < count; ++c)
        setColumnHidden(c, !shown.contains(c));
    // The grid's columns in its own order.
    for (int i = 0; i < shown.size(); ++i) {
        const int from = header->visualIndex(shown[i]);
        if (from != i)
            header->moveSection(from, i);
    }
    bool stretched = false;
    for (int c : shown) {
        const QString field = m_model->fieldName(c).toLower();
        if (m_widths.contains(field)) {
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            header->resizeSection(c, m_widths.value(field));
        } else if (m_model->isFlagColumn(c)) {
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        } else {
            header->setSectionResizeMode(c, QHeaderView::Stretch);
            stretched = true;
        }
    }
    // A grid must fill its width: without a free column the last one takes the rest.
    if (!stretched && !shown.isEmpty())
        header->setSectionResizeMode(shown.last(), QHeaderView::Stretch);
}

bool DataRowGrid::isEditableColumn(int column) const
{
    return column >= 0 && !isColumnHidden(column)
           && (m_model->flags(m_model->index(0, column)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

QList<int> DataRowGrid::editableColumns() const
{
    QList<int> columns;
    for (const QString &f : m_fields) {
        const int c = m_model->columnOfField(f);
        if (c >= 0 && !isColumnHidden(c) && !m_model->dataSet()->field(c).isReadOnly())
            columns.append(c);
    }
    return columns;
}

void DataRowGrid::reportError(const QString &message)
{
    if (showError)
        showError(message);
}

void DataRowGrid::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        reportError(e.message());
    }
}

void DataRowGrid::setCurrentCell(int row, int column)
{
    const bool was = m_following;
    m_following = true;
    setCurrentIndex(m_model->index(row, column));
    m_following = was;
}

void DataRowGrid::followDataSet(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (currentIndex().row() == row)
        return;
    QList<int> columns = editableColumns();
    const int column = currentIndex().isValid() ? currentIndex().column() : columns.value(0, 0);
    setCurrentCell(row, column);
}

void DataRowGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous); // stores and closes the editor of the cell left
    if (m_following || !current.isValid() || m_model->isNotifying())
        return;
    Query *q = m_model->dataSet();
    if (q && q->isOpen() && q->recNo() != current.row() + 1) {
        bool moved = false;
        guarded([&] {
            // The row left is posted (or dropped when untouched) first; the rows after a
            // dropped one move up, and the view's current cell with them.
            q->checkBrowseMode();
            const int row = currentIndex().row();
            if (row >= 0)
                q->setRecNo(row + 1);
            moved = true;
        });
        if (!moved)
            followDataSet(q->recNo() - 1);
    }
    showEditor();
}

void DataRowGrid::focusEntered()
{
    Query *q = m_model->dataSet();
    if (!q || !q->isOpen())
        return;
    // A grid without rows offers one to type into; left untouched, it goes again.
    if (m_model->rowCount() == 0)
        guarded([q] { q->append(); });
    const QList<int> columns = editableColumns();
    if (!currentIndex().isValid() && m_model->rowCount() > 0 && !columns.isEmpty())
        setCurrentCell(std::max(0, q->recNo() - 1), columns.first());
    showEditor();
}

void DataRowGrid::focusLeft()
{
    commitEditor();
    Query *q = m_model->dataSet();
    if (q && q->isOpen() && q->state() == DataSetState::Insert && !q->isModified())
        q->cancel();
}

void DataRowGrid::showEditor()
{
    if (!hasFocusInside())
        return;
    const QModelIndex index = currentIndex();
    if (!index.isValid() || m_model->isFlagColumn(index.column()) || !(m_model->flags(index) & Qt::ItemIsEditable))
        return;
    if (cellEditor() && state() == EditingState)
        return;
    edit(index);
}

void DataRowGrid::commitEditor()
{
    if (QLineEdit *editor = cellEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool DataRowGrid::moveToNextCell(bool forward)
{
    commitEditor();
    const QList<int> columns = editableColumns();
    Query *q = m_model->dataSet();
    if (columns.isEmpty() || !q || !q->isOpen())
        return false;
    const int rows = m_model->rowCount();
    if (rows == 0)
        return false;
    const int row = std::max(0, currentIndex().row());
    const qsizetype at = columns.indexOf(currentIndex().column());
    if (forward) {
        if (at >= 0 && at + 1 < columns.size()) {
            setCurrentIndex(m_model->index(row, columns[at + 1]));
        } else if (row + 1 < rows) {
            setCurrentIndex(m_model->index(row + 1, columns.first()));
        } else {
            // After the last cell: a new row, unless this one is new and untouched.
            if (q->state() == DataSetState::Insert && !q->isModified())
                return false;
            appendRow();
            return true;
        }
    } else {
        if (at > 0)
            setCurrentIndex(m_model->index(row, columns[at - 1]));
        else if (row > 0)
            setCurrentIndex(m_model->index(row - 1, columns.last()));
        else
            return false;
    }
    showEditor();
    return true;
}

void DataRowGrid::leave(bool forward)
{
    // The table's own override would move to the next cell: leaving the grid is the
    // widget's chain, past the table.
    QWidget::focusNextPrevChild(forward); // NOLINT(bugprone-parent-virtual-call)
}

void DataRowGrid::appendRow()
{
    addRow([](Query &q) {
        q.checkBrowseMode(); // a row that cannot be posted stays, and so does the cell
        q.append();
    });
}

void DataRowGrid::insertRow()
{
    addRow([](Query &q) { q.insert(); });
}

void DataRowGrid::addRow(const std::function<void(Query &)> &add)
{
    commitEditor();
    Query *q = m_model->dataSet();
    if (!q || !q->isOpen())
        return;
    bool added = false;
    guarded([&] {
        add(*q);
        added = true;
    });
    const QList<int> columns = editableColumns();
    if (added && q->recNo() > 0 && !columns.isEmpty())
        setCurrentCell(q->recNo() - 1, columns.first());
    showEditor();
}

void DataRowGrid::deleteRow()
{
    commitEditor();
    Query *q = m_model->dataSet();
    if (!q || !q->isOpen() || m_model->rowCount() == 0)
        return;
    if (confirmDelete && !confirmDelete()) {
        showEditor();
        return;
    }
    guarded([q] { q->remove(); });
    followDataSet(q->recNo() - 1);
    showEditor();
}

void DataRowGrid::discardEditor()
{
    if (QLineEdit *editor = cellEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DataRowGrid::cancelRow()
{
    // The editor's text is dropped, not stored: the row goes back to what it was.
    discardEditor();
    Query *q = m_model->dataSet();
    if (q && q->isOpen())
        guarded([q] { q->cancel(); });
    if (q && q->recNo() > 0)
        followDataSet(q->recNo() - 1);
    showEditor();
}

void DataRowGrid::keyPressEvent(QKeyEvent *event)
{
    const int k = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex current = currentIndex();
    if ((k == Qt::Key_Tab || k == Qt::Key_Backtab || isEnterKey(k)) && !(mods & Qt::ControlModifier)) {
        const bool forward = k != Qt::Key_Backtab && !(mods & Qt::ShiftModifier);
        if (moveToNextCell(forward)) {
            event->accept();
        } else if (isEnterKey(k)) {
            leave(forward);
            event->accept();
        } else {
            event->ignore(); // Tab: the focus goes on to the next control
        }
        return;
    }
    if (k == Qt::Key_Space && mods == Qt::NoModifier && current.isValid() && m_model->isFlagColumn(current.column())) {
        m_model->writeFlag(current.row(), current.column(),
                           !m_model->dataSet()->value(current.row(), current.column()).toBool());
        event->accept();
        return;
    }
    if (k == Qt::Key_Down && mods == Qt::NoModifier && current.isValid() && current.row() == m_model->rowCount() - 1) {
        Query *q = m_model->dataSet();
        if (!(q->state() == DataSetState::Insert && !q->isModified()))
            appendRow();
        event->accept();
        return;
    }
    if (k == Qt::Key_Insert && mods == Qt::NoModifier) {
        insertRow();
        event->accept();
        return;
    }
    if (k == Qt::Key_Delete && mods == Qt::ControlModifier) {
        deleteRow();
        event->accept();
        return;
    }
    if (k == Qt::Key_Escape) {
        cancelRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
    showEditor();
}
