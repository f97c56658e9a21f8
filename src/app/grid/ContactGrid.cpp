#include "app/grid/ContactGrid.h"
#include "app/shell/WaitCursor.h"

#include "app/grid/ContactGridDelegate.h"
#include "app/grid/ContactGridModel.h"
#include "platform/ui/FontConvert.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "export/DataSetGrid.h"
#include "platform/Error.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <set>

// --- The grid as export, printing, paste and search see it -----------------------------------

// Rows and fields come from the dataset (TDataSetGrid); columns, selection, look and the
// current column are read from the widget each time, so they are never out of step.
class TContactGrid::GridAccess : public TDataSetGrid
{
public:
    GridAccess(TContactGrid &grid, Query &dataSet) : TDataSetGrid(dataSet), m_grid(grid) { syncColumns(); }

    // The field adapters follow the column order; called whenever the columns change.
    void syncColumns()
    {
        QList<GridColumn> columns;
        for (int i = 0; i < m_grid.m_model->columnCount(); ++i)
            columns.append(column(i));
        setColumns(columns);
    }

    int columnCount() const override { return m_grid.m_model->columnCount(); }
    GridColumn column(int index) const override
    {
        const ContactGridColumn &c = m_grid.m_model->column(index);
        GridColumn g;
        g.fieldName = c.fieldName;
        g.titleCaption = c.caption;
        g.titleFont = toFontSpec(m_grid.titleFont());
        g.width = c.width;
        g.font = toFontSpec(m_grid.font());
        g.visible = c.visible;
        g.showsPictures = c.showsPictures();
        if (c.fieldIndex >= 0 && dataSet().isOpen()) {
            const Field &f = dataSet().field(c.fieldIndex);
            g.readOnly = f.isReadOnly();
            if (f.type() == FieldType::Integer || f.type() == FieldType::Float)
                g.alignment = CellAlignment::Right;
        }
        if (c.showsPictures())
            g.alignment = CellAlignment::Center;
        return g;
    }
    int currentColumn() const override { return m_grid.currentColumn(); }
    GridLook look() const override { return m_grid.look(); }
    GridSelection selection() const override { return m_grid.gridSelection(); }
    GridTitleLayout titleLayout() const override { return m_grid.m_header->titleLayout(); }

private:
    TContactGrid &m_grid;
};

// --- The indicator column ------------------------------------------------------------------------

namespace {

// The row titles are the indicator column: the current row's mark (a triangle while
// browsing, a bar while editing, an asterisk while inserting), nothing else.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(TContactGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Interactive);
        setMinimumSectionSize(8);
        setDefaultSectionSize(TContactGrid::kDefaultRowHeight);
    }

    QSize sizeHint() const override { return QSize(kWidth, QHeaderView::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(kWidth, 0); }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override
    {
        const QPalette &pal = palette();
        p->fillRect(rect, pal.button());
        p->setPen(pal.color(QPalette::Dark));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        if (logicalIndex != m_grid->currentIndex().row())
            return;
        const Query *q = m_grid->dataSet();
        const DataSetState state = q ? q->state() : DataSetState::Inactive;
        const QPoint c = rect.center();
        p->setPen(pal.color(QPalette::ButtonText));
        p->setBrush(pal.color(QPalette::ButtonText));
        if (state == DataSetState::Edit) {
            p->drawLine(c.x(), c.y() - 5, c.x(), c.y() + 5);
            p->drawLine(c.x() - 2, c.y() - 5, c.x() + 2, c.y() - 5);
            p->drawLine(c.x() - 2, c.y() + 5, c.x() + 2, c.y() + 5);
        } else if (state == DataSetState::Insert) {
            p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else {
            QPolygon tri;
            tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 2, c.y()) << QPoint(c.x() - 2, c.y() + 4);
            p->drawPolygon(tri);
        }
        p->setBrush(Qt::NoBrush);
    }

private:
    static constexpr int kWidth = 14;
    TContactGrid *m_grid;
};



} // namespace

// --- Construction and wiring ---------------------------------------------------------------------

TContactGrid::TContactGrid(QWidget *parent)
    : QTableView(parent), m_model(new ContactGridModel(this)), m_header(new MultiTitleHeader(this)),
      m_delegate(new ContactGridDelegate(this))
{
    setObjectName(QStringLiteral("DBGrid"));
    setHorizontalHeader(m_header);
    setVerticalHeader(new IndicatorHeader(this));
    m_header->setContactModel(m_model);
    setModel(m_model);
    setItemDelegate(m_delegate);

    setShowGrid(false); // the delegate draws vertical and horizontal lines separately
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setMouseTracking(true);
    setMinimumSize(200, 40);
    verticalHeader()->viewport()->installEventFilter(this);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);

    m_incrementalTimer.setSingleShot(true);
    connect(&m_incrementalTimer, &QTimer::timeout, this, &TContactGrid::endIncrementalSearch);

    connect(m_model, &QAbstractItemModel::modelReset, this, &TContactGrid::modelWasReset);
    connect(m_model, &ContactGridModel::currentRowChanged, this, &TContactGrid::datasetRowChanged);
    connect(m_model, &ContactGridModel::editStateChanged, verticalHeader()->viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] {
        m_header->viewport()->update();
        updateGeometries();
    });
    m_model->onError = [this](const QString &message) { error(message); };
    connect(m_header, &MultiTitleHeader::titleClicked, this, &TContactGrid::titleClicked);
    connect(m_header, &MultiTitleHeader::columnDragged, this, &TContactGrid::columnDragged);
    connect(m_header, &QHeaderView::sectionResized, this, &TContactGrid::headerSectionResized);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, &TContactGrid::rowSectionResized);
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_titleMenu)
            m_titleMenu->popup(m_header->viewport()->mapToGlobal(pos));
    });
    connect(verticalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_dataMenu && state() != EditingState)
            m_dataMenu->popup(verticalHeader()->viewport()->mapToGlobal(pos));
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TContactGrid::selectionWasChanged);
}

TContactGrid::~TContactGrid()
{
    if (m_storage && m_storage->grid() == this)
        m_storage->setGrid(nullptr);
}

void TContactGrid::setDataSet(Query *dataSet)
{
    m_access.reset();
    m_model->setDataSet(dataSet);
    if (dataSet)
        m_access = std::make_unique<GridAccess>(*this, *dataSet);
}

Query *TContactGrid::dataSet() const
{
    return m_model->dataSet();
}

void TContactGrid::attach(TDataStorage &storage)
{
    m_storage = &storage;
    storage.setGrid(this);
    setDataSet(&storage.contacts());
    m_model->placeOfRow = [&storage](int recNo) { return storage.PlaceOfRow(recNo); };
    toggleContactExpansion = [&storage](bool expand, bool refresh) {
        return storage.ToggleContactExpansion(expand, refresh);
    };
    setAllContactsExpansion = [&storage](bool expand) { return storage.SetAllContactsExpansion(expand); };
    refreshContacts = [&storage] { storage.RefreshContacts(); };
    saveGridLayout = [&storage] { storage.SaveGridLayout(); };
    connect(this, &TContactGrid::sortMarkingChanged, this, [this, &storage] { busy([&storage] { storage.SortMarkingChanged(); }); });
}

IDataGrid &TContactGrid::dataGrid()
{
    if (!m_access)
        throw QvError(QStringLiteral("The grid has no data set."));
    return *m_access;
}

void TContactGrid::setDefaultColumns()
{
    QStringList names;
    const Query *q = dataSet();
    if (q && q->isOpen())
        for (int i = 0; i < q->fieldCount(); ++i)
            if (q->field(i).isVisible())
                names.append(q->field(i).name());
    resetColumns(names);
}

void TContactGrid::error(const QString &message)
{
    if (showError)
        showError(message);
    else
        qWarning("%s", qPrintable(message));
}

void TContactGrid::command(const QString &name)
{
    if (runCommand)
        runCommand(name);
}

// Runs a step of the core; what it throws becomes a message, a refused post stays silent.
void TContactGrid::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        error(e.message());
    }
}

void TContactGrid::busy(const std::function<void()> &action)
{
    QString failure;
    {
        WaitCursor wait;
        try {
            action();
        } catch (const QvSilentAbort &) {
        } catch (const QvError &e) {
            failure = e.message();
        }
    }
    if (!failure.isEmpty())
        error(failure);
}

bool TContactGrid::browsing() const
{
    const Query *q = dataSet();
    return !q || !q->isEditing();
}

// --- Model and view in step ----------------------------------------------------------------------

void TContactGrid::applyColumnsToView()
{
    m_applyingColumns = true;
    const auto &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        m_header->resizeSection(i, std::max(columns[i].width, columns[i].minWidth));
        setColumnHidden(i, !columns[i].visible);
    }
    m_applyingColumns = false;
    updateGeometries();
}

void TContactGrid::modelWasReset()
{
    applyColumnsToView();
    if (m_access)
        m_access->syncColumns();
    syncCurrentFromDataSet();
}

void TContactGrid::syncCurrentFromDataSet()
{
    const Query *q = dataSet();
    if (!q || !q->isOpen() || q->recNo() < 1 || m_model->columnCount() == 0)
        return;
    int column = m_currentColumn;
    if (column < 0 || column >= m_model->columnCount() || isColumnHidden(column))
        column = firstVisibleColumn();
    if (column < 0)
        return;
    const QModelIndex index = m_model->index(q->recNo() - 1, column);
    if (index == currentIndex())
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_syncing = false;
    scrollTo(index);
}

void TContactGrid::datasetRowChanged(int)
{
    if (!m_syncing)
        syncCurrentFromDataSet();
    verticalHeader()->viewport()->update();
}

int TContactGrid::firstVisibleColumn() const
{
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (!isColumnHidden(i))
            return i;
    return -1;
}

void TContactGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_currentColumn = current.column();
    verticalHeader()->viewport()->update();
    if (m_syncing || !current.isValid())
        return;
    Query *q = dataSet();
    if (!q || !q->isOpen() || q->recNo() == current.row() + 1)
        return;
    // Moving to another row finishes the pending one; when that is refused the cursor
    // stays, and so does the grid.
    m_syncing = true;
    try {
        q->setRecNo(current.row() + 1);
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        m_syncing = false;
        error(e.message());
        syncCurrentFromDataSet();
        return;
    }
    m_syncing = false;
    syncCurrentFromDataSet();
}

void TContactGrid::headerSectionResized(int column, int, int newSize)
{
    if (m_applyingColumns || column >= m_model->columnCount())
        return;
    m_model->updateColumn(column, [newSize](ContactGridColumn &c) { c.width = newSize; });
}

void TContactGrid::rowSectionResized(int row, int, int newSize)
{
    if (m_applyingColumns)
        return;
    // One row height for all rows: the user's new height becomes every row's.
    Q_UNUSED(row);
    m_applyingColumns = true;
    verticalHeader()->setDefaultSectionSize(newSize);
    m_applyingColumns = false;
    m_rowHeight = newSize;
}

// --- Options ---------------------------------------------------------------------------------------

void TContactGrid::setTitleShown(bool shown)
{
    m_titleShown = shown;
    m_header->setVisible(shown);
}

void TContactGrid::setIndicatorShown(bool shown)
{
    m_indicatorShown = shown;
    verticalHeader()->setVisible(shown);
}

void TContactGrid::setVerticalLines(bool on)
{
    m_verticalLines = on;
    viewport()->update();
}

void TContactGrid::setHorizontalLines(bool on)
{
    m_horizontalLines = on;
    viewport()->update();
}

GridLook TContactGrid::look() const
{
    GridLook l;
    l.name = objectName();
    l.titleShown = m_titleShown;
    l.verticalLines = m_verticalLines;
    l.horizontalLines = m_horizontalLines;
    l.titleFont = toFontSpec(titleFont());
    l.pixelsPerInch = logicalDpiY() > 0 ? logicalDpiY() : 96;
    return l;
}

void TContactGrid::setGridFont(const QFont &f)
{
    setFont(f);
    viewport()->update();
}

void TContactGrid::setGridFont(const FontSpec &f)
{
    setGridFont(toQFont(f));
}

void TContactGrid::setTitleFont(const QFont &f)
{
    m_header->setFont(f);
    m_header->updateGeometry();
    updateGeometries();
    m_header->viewport()->update();
}

void TContactGrid::setTitleFont(const FontSpec &f)
{
    setTitleFont(toQFont(f));
}

QFont TContactGrid::titleFont() const
{
    return m_header->font();
}

void TContactGrid::setTitleImages(const ImageList &images)
{
    m_header->setTitleImages(images);
}

void TContactGrid::setFlagImages(PictureList list, const ImageList &images)
{
    const int i = int(list);
    if (i >= 0 && i < 4)
        m_flagImages[i] = images;
    viewport()->update();
}

QPixmap TContactGrid::flagPicture(int list, int index) const
{
    return list >= 0 && list < 4 ? m_flagImages[list].pixmap(index) : QPixmap();
}

// --- IContactGrid: columns -------------------------------------------------------------------------

void TContactGrid::resetColumns(const QStringList &fieldNames)
{
    m_model->resetColumns(fieldNames);
    // New columns are shown: those who follow visibility by field hear of each.
    for (const QString &field : fieldNames)
        emit columnVisibilityChanged(field, true);
}

int TContactGrid::columnCount() const
{
    return m_model->columnCount();
}

QString TContactGrid::columnField(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).fieldName : QString();
}

int TContactGrid::columnWidth(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).width : 0;
}

void TContactGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    m_model->updateColumn(column, [width](ContactGridColumn &c) { c.width = std::max(width, c.minWidth); });
    m_applyingColumns = true;
    m_header->resizeSection(column, m_model->column(column).width);
    m_applyingColumns = false;
}

bool TContactGrid::columnVisible(int column) const
{
    return column >= 0 && column < m_model->columnCount() && m_model->column(column).visible;
}

void TContactGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    m_model->updateColumn(column, [visible](ContactGridColumn &c) { c.visible = visible; });
    setColumnHidden(column, !visible);
    // A section shown again takes the stored width, not the header's zero.
    if (visible) {
        m_applyingColumns = true;
        m_header->resizeSection(column, m_model->column(column).width);
        m_applyingColumns = false;
    }
    updateGeometries();
    m_header->viewport()->update();
    emit columnVisibilityChanged(columnField(column), visible);
}

IContactGrid::SortMarker TContactGrid::sortMarker(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).marker : smNone;
}

void TContactGrid::setSortMarker(int column, SortMarker marker)
{
    m_model->updateColumn(column, [marker](ContactGridColumn &c) { c.marker = marker; });
}

int TContactGrid::sortIndex(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).sortIndex : 0;
}

void TContactGrid::setSortIndex(int column, int index)
{
    m_model->updateColumn(column, [index](ContactGridColumn &c) { c.sortIndex = index; });
}

void TContactGrid::moveColumn(int from, int to)
{
    const int keep = m_currentColumn;
    const QString field = columnField(keep);
    m_model->moveColumn(from, to);
    if (!field.isEmpty()) {
        m_currentColumn = columnOfField(field);
        syncCurrentFromDataSet();
    }
}

void TContactGrid::columnDragged(int from, int to)
{
    moveColumn(from, to);
    if (saveGridLayout)
        saveGridLayout();
}

QString TContactGrid::columnCaption(int column) const
{
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).caption : QString();
}

void TContactGrid::setColumnCaption(int column, const QString &caption)
{
    m_model->updateColumn(column, [&caption](ContactGridColumn &c) { c.caption = caption; });
}

void TContactGrid::setColumnTitleHint(int column, const QString &hint)
{
    m_model->updateColumn(column, [&hint](ContactGridColumn &c) { c.titleHint = hint; });
}

void TContactGrid::setColumnMinWidth(int column, int width)
{
    m_model->updateColumn(column, [width](ContactGridColumn &c) { c.minWidth = width; });
}

void TContactGrid::setPictureColumn(int column, int titlePicture, PictureList list)
{
    m_model->updateColumn(column, [titlePicture, list](ContactGridColumn &c) {
        c.titlePicture = titlePicture;
        c.pictureList = int(list);
    });
    viewport()->update();
}

void TContactGrid::setExpandColumn(int column)
{
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_model->updateColumn(i, [on = i == column](ContactGridColumn &c) { c.expandColumn = on; });
    viewport()->update();
}

void TContactGrid::setHideDuplicates(int column, bool hide)
{
    m_model->updateColumn(column, [hide](ContactGridColumn &c) { c.hideDuplicates = hide; });
    viewport()->update();
}

bool TContactGrid::hideDuplicates(int column) const
{
    return column >= 0 && column < m_model->columnCount() && m_model->column(column).hideDuplicates;
}

void TContactGrid::setRowHeight(int pixels)
{
    m_rowHeight = pixels;
    m_applyingColumns = true;
    verticalHeader()->setDefaultSectionSize(pixels > 0 ? pixels : kDefaultRowHeight);
    m_applyingColumns = false;
}

void TContactGrid::clearSelection()
{
    QAbstractItemView::clearSelection();
    m_allSelected = false;
}

int TContactGrid::currentColumn() const
{
    return m_currentColumn >= 0 && m_currentColumn < m_model->columnCount() ? m_currentColumn : -1;
}

void TContactGrid::setCurrentColumn(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    m_currentColumn = column;
    const int row = currentIndex().isValid() ? currentIndex().row() : (dataSet() ? dataSet()->recNo() - 1 : -1);
    if (row >= 0 && row < m_model->rowCount()) {
        m_syncing = true;
        selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
}

void TContactGrid::focusGrid()
{
    if (isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
}

int TContactGrid::columnOfField(const QString &fieldName) const
{
    return m_model->columnOfField(fieldName);
}

QString TContactGrid::currentFieldName() const
{
    return columnField(currentColumn());
}

// --- Sort markers ----------------------------------------------------------------------------------

void TContactGrid::titleClicked(int column, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::AltModifier) {
        // Alt+click selects whole columns; with Ctrl or Shift as well, adds to them.
        GridSelection now = gridSelection();
        QList<int> columns;
        if ((modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) && now.kind == GridSelectionKind::Columns)
            columns = now.columns;
        if (!columns.contains(column))
            columns.append(column);
        selectColumns(columns);
        return;
    }
    markSortColumn(column, modifiers);
}

void TContactGrid::markSortColumn(int column, Qt::KeyboardModifiers modifiers)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // Columns in their sort order, then the change, then the order numbered again from 1.
    QList<int> order;
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (sortMarker(i) != smNone)
            order.append(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return sortIndex(a) < sortIndex(b); });
    const SortMarker old = sortMarker(column);
    if (modifiers & Qt::ControlModifier) {
        if (old == smNone) {
            order.append(column);
            setSortMarker(column, smUp);
        } else if (old == smUp) {
            setSortMarker(column, smDown);
        } else {
            order.removeAll(column);
            setSortMarker(column, smNone);
            setSortIndex(column, 0);
        }
    } else {
        for (int i : order)
            if (i != column) {
                setSortMarker(i, smNone);
                setSortIndex(i, 0);
            }
        order = {column};
        setSortMarker(column, old == smUp ? smDown : smUp);
    }
    for (int i = 0; i < order.size(); ++i)
        setSortIndex(order[i], i + 1);
    m_header->viewport()->update();
    emit sortMarkingChanged();
}

// --- Selection -------------------------------------------------------------------------------------

void TContactGrid::selectionWasChanged()
{
    if (!m_selectingAll)
        m_allSelected = false;
}

GridSelection TContactGrid::gridSelection() const
{
    GridSelection s;
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (rows == 0 || columns == 0)
        return s;
    if (m_allSelected) {
        s.kind = GridSelectionKind::All;
        return s;
    }
    const QItemSelection ranges = selectionModel()->selection();
    if (ranges.isEmpty())
        return s;
    switch (m_origin) {
    case SelectionOrigin::Rows: {
        std::set<int> set;
        for (const QItemSelectionRange &r : ranges)
            for (int row = r.top(); row <= r.bottom(); ++row)
                set.insert(row);
        s.kind = GridSelectionKind::Rows;
        s.rows = QList<int>(set.begin(), set.end());
        return s;
    }
    case SelectionOrigin::Columns: {
        std::set<int> set;
        for (const QItemSelectionRange &r : ranges)
            for (int c = r.left(); c <= r.right(); ++c)
                set.insert(c);
        s.kind = GridSelectionKind::Columns;
        s.columns = QList<int>(set.begin(), set.end());
        return s;
    }
    case SelectionOrigin::Block:
        break;
    }
    int top = rows, bottom = -1, left = columns, right = -1;
    for (const QItemSelectionRange &r : ranges) {
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
        left = std::min(left, r.left());
        right = std::max(right, r.right());
    }
    // A click selects the cell it lands on; that alone is no block.
    if (top == bottom && left == right)
        return s;
    s.kind = GridSelectionKind::Rectangle;
    s.top = top;
    s.bottom = bottom;
    s.left = left;
    s.right = right;
    return s;
}

void TContactGrid::selectRows(const QList<int> &rows)
{
    QItemSelection sel;
    const int last = m_model->columnCount() - 1;
    for (int r : rows)
        if (r >= 0 && r < m_model->rowCount() && last >= 0)
            sel.select(m_model->index(r, 0), m_model->index(r, last));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_origin = SelectionOrigin::Rows;
}

void TContactGrid::selectColumns(const QList<int> &columns)
{
    QItemSelection sel;
    const int last = m_model->rowCount() - 1;
    for (int c : columns)
        if (c >= 0 && c < m_model->columnCount() && last >= 0)
            sel.select(m_model->index(0, c), m_model->index(last, c));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_origin = SelectionOrigin::Columns;
}

void TContactGrid::selectBlock(int top, int left, int bottom, int right)
{
    if (m_model->rowCount() == 0 || m_model->columnCount() == 0)
        return;
    top = std::clamp(top, 0, m_model->rowCount() - 1);
    bottom = std::clamp(bottom, 0, m_model->rowCount() - 1);
    left = std::clamp(left, 0, m_model->columnCount() - 1);
    right = std::clamp(right, 0, m_model->columnCount() - 1);
    selectionModel()->select(QItemSelection(m_model->index(top, left), m_model->index(bottom, right)),
                             QItemSelectionModel::ClearAndSelect);
    m_origin = SelectionOrigin::Block;
}

void TContactGrid::selectAll()
{
    m_selectingAll = true;
    QTableView::selectAll();
    m_selectingAll = false;
    m_allSelected = m_model->rowCount() > 0;
}

QList<qint64> TContactGrid::selectedContactIds() const
{
    QList<qint64> ids;
    const Query *q = dataSet();
    if (!q || !q->isOpen())
        return ids;
    const Field *id = q->findField(QStringLiteral("s.subscriber_id"));
    if (!id)
        id = q->findField(QStringLiteral("subscriber_id"));
    if (!id)
        return ids;
    const GridSelection s = gridSelection();
    QList<int> rows;
    if (s.kind == GridSelectionKind::All) {
        for (int r = 0; r < m_model->rowCount(); ++r)
            rows.append(r);
    } else if (s.kind == GridSelectionKind::Rows) {
        rows = s.rows;
    } else if (s.kind == GridSelectionKind::Rectangle) {
        for (int r = s.top; r <= s.bottom; ++r)
            rows.append(r);
    }
    std::set<qint64> seen;
    for (int r : rows) {
        const qint64 v = q->value(r, id->index()).toLongLong();
        if (seen.insert(v).second)
            ids.append(v);
    }
    return ids;
}

QMimeData *TContactGrid::contactsMimeData() const
{
    // Only whole rows travel (onto a group of the tree); a block of cells does not.
    const GridSelection s = gridSelection();
    if (s.kind != GridSelectionKind::Rows && s.kind != GridSelectionKind::All)
        return nullptr;
    const QList<qint64> ids = selectedContactIds();
    if (ids.isEmpty())
        return nullptr;
    QStringList parts;
    for (qint64 id : ids)
        parts.append(QString::number(id));
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kContactsMime), parts.join(QStringLiteral(", ")).toLatin1());
    return mime;
}

void TContactGrid::startDrag(Qt::DropActions)
{
    QMimeData *mime = contactsMimeData();
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

// --- Rows and expansion ----------------------------------------------------------------------------

RowPlace TContactGrid::rowPlace(int row) const
{
    return m_model->place(row);
}

int TContactGrid::buttonRowAt(const QPoint &viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid())
        return -1;
    const ContactGridColumn &c = m_model->column(index.column());
    if (!c.expandColumn || !c.hideDuplicates)
        return -1;
    const QRect rect = visualRect(index);
    if (viewportPos.x() - rect.left() >= ContactGridDelegate::kButtonArea)
        return -1;
    const RowPlace p = m_model->place(index.row());
    return p == RowPlace::First || p == RowPlace::Single ? index.row() : -1;
}

// --- Links -----------------------------------------------------------------------------------------

bool TContactGrid::isLinkColumn(int column) const
{
    const QString f = columnField(column);
    return f.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0
           || f.compare(QLatin1String("e_mail"), Qt::CaseInsensitive) == 0;
}

void TContactGrid::openLink(int row, int column)
{
    const QString text = m_model->fieldText(row, column);
    if (columnField(column).compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
        OpenWebAddress(text);
    else
        OpenMailAddress(text);
}

void TContactGrid::updateLinkPointer(Qt::KeyboardModifiers modifiers)
{
    const bool hand = m_linkTag == kLinkTag && (modifiers & Qt::ControlModifier);
    if (hand == m_handShown)
        return;
    m_handShown = hand;
    if (hand)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TContactGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_linkTag = index.isValid() && isLinkColumn(index.column()) ? kLinkTag : 0;
    updateLinkPointer(event->modifiers());
    QTableView::mouseMoveEvent(event);
}

void TContactGrid::leaveEvent(QEvent *event)
{
    m_linkTag = 0;
    updateLinkPointer(Qt::NoModifier);
    QTableView::leaveEvent(event);
}

// --- Mouse -----------------------------------------------------------------------------------------

void TContactGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    m_buttonPressRow = -1;
    m_linkPress = QPersistentModelIndex();
    if (index.isValid()) {
        m_contextMenuOff = false;
        emit dataAreaPressed();
        m_linkTag = isLinkColumn(index.column()) ? kLinkTag : 0;
        updateLinkPointer(event->modifiers());
        if (event->button() == Qt::LeftButton) {
            if (m_handShown) {
                // Ctrl+click on a link: the cell becomes current and opens on release;
                // the selection stays as it was.
                setCurrentIndex(index);
                m_linkPress = index;
                return;
            }
            m_buttonPressRow = buttonRowAt(pos);
            if (m_buttonPressRow >= 0) {
                m_origin = SelectionOrigin::Block;
                setCurrentIndex(index);
                return;
            }
        }
    }
    m_origin = SelectionOrigin::Block;
    QTableView::mousePressEvent(event);
}

void TContactGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_linkPress.isValid()) {
        const QPersistentModelIndex pressed = m_linkPress;
        m_linkPress = QPersistentModelIndex();
        if (index == pressed)
            openLink(index.row(), index.column());
        return;
    }
    if (m_buttonPressRow >= 0) {
        const int row = m_buttonPressRow;
        m_buttonPressRow = -1;
        if (index.isValid() && index.row() == row && toggleContactExpansion) {
            const bool expand = m_model->expandValue(row) == -1;
            busy([this, expand] { toggleContactExpansion(expand, true); });
        }
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void TContactGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on the button area is two button clicks, never an edit.
    if (buttonRowAt(event->position().toPoint()) >= 0) {
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool TContactGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == verticalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto *me = static_cast<QMouseEvent *>(event);
            const int row = verticalHeader()->logicalIndexAt(me->position().toPoint().y());
            m_contextMenuOff = false;
            emit dataAreaPressed();
            if (row >= 0 && event->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton) {
                command(QStringLiteral("GridEditAbonent"));
                clearSelection();
                return true;
            }
            if (row >= 0 && me->button() == Qt::RightButton) {
                // The row under the pointer joins the selected rows (alone without Ctrl
                // or Shift) and becomes current.
                QList<int> rows;
                if ((me->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) && m_origin == SelectionOrigin::Rows)
                    rows = gridSelection().rows;
                const QModelIndex target = m_model->index(row, currentColumn() >= 0 ? currentColumn() : 0);
                selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
                if (!rows.contains(row))
                    rows.append(row);
                selectRows(rows);
                return false;
            }
            if (row >= 0 && me->button() == Qt::LeftButton && (me->modifiers() & Qt::ControlModifier)) {
                // Ctrl adds the row to the selected rows, or takes it out again.
                QList<int> rows = m_origin == SelectionOrigin::Rows ? gridSelection().rows : QList<int>();
                if (rows.contains(row))
                    rows.removeAll(row);
                else
                    rows.append(row);
                selectionModel()->setCurrentIndex(m_model->index(row, currentColumn() >= 0 ? currentColumn() : 0),
                                                  QItemSelectionModel::NoUpdate);
                selectRows(rows);
                return true;
            }
            if (me->button() == Qt::LeftButton)
                m_origin = SelectionOrigin::Rows;
        }
    }
    return QTableView::eventFilter(watched, event);
}

QMenu *TContactGrid::contextMenuAt(const QPoint &) const
{
    if (m_contextMenuOff || state() == EditingState)
        return nullptr;
    return m_dataMenu;
}

void TContactGrid::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = contextMenuAt(event->pos());
    if (!menu)
        return;
    menu->popup(event->globalPos());
    event->accept();
}

// --- Keys ------------------------------------------------------------------------------------------

void TContactGrid::postRow()
{
    Query *q = dataSet();
    if (!q)
        return;
    guarded([q] { q->post(); });
}

void TContactGrid::moveToNextCell()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    int row = cur.row();
    int column = cur.column();
    for (int tries = 0; tries < m_model->columnCount() * 2; ++tries) {
        ++column;
        if (column >= m_model->columnCount()) {
            if (row + 1 >= m_model->rowCount())
                return;
            column = 0;
            ++row;
        }
        if (!isColumnHidden(column))
            break;
    }
    setCurrentIndex(m_model->index(row, column));
}

void TContactGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool enter = m_editorEnter && hint == QAbstractItemDelegate::SubmitModelCache;
    const Qt::KeyboardModifiers modifiers = m_editorEnterModifiers;
    m_editorEnter = false;
    QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    if (!enter)
        return;
    if (modifiers & Qt::ControlModifier)
        postRow();
    if (modifiers & Qt::AltModifier)
        command(QStringLiteral("GridEditAbonent"));
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        moveToNextCell();
}

void TContactGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const int key = event->key();

    if (key == Qt::Key_Control)
        updateLinkPointer(event->modifiers() | Qt::ControlModifier);

    if (m_incremental && incrementalKey(event))
        return;

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods & Qt::ControlModifier) {
            const QModelIndex cur = currentIndex();
            if (!browsing())
                postRow();
            else if (cur.isValid() && isLinkColumn(cur.column()))
                openLink(cur.row(), cur.column());
        }
        if (mods & Qt::AltModifier)
            command(QStringLiteral("GridEditAbonent"));
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
            moveToNextCell();
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
        if (browsing())
            command(QStringLiteral("GridDelete"));
        event->accept();
        return;
    }
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_N:
            command(QStringLiteral("GridNewAbonent"));
            event->accept();
            return;
        case Qt::Key_E:
            command(QStringLiteral("GridEditAbonent"));
            event->accept();
            return;
        case Qt::Key_R:
            if (refreshContacts)
                busy([this] { refreshContacts(); });
            event->accept();
            return;
        default:
            break;
        }
    }
    if (keypad && mods == Qt::NoModifier && browsing()) {
        switch (key) {
        case Qt::Key_Asterisk:
            if (setAllContactsExpansion)
                busy([this] { setAllContactsExpansion(true); });
            event->accept();
            return;
        case Qt::Key_Plus:
            if (toggleContactExpansion)
                busy([this] { toggleContactExpansion(true, true); });
            event->accept();
            return;
        case Qt::Key_Minus:
            if (toggleContactExpansion)
                busy([this] { toggleContactExpansion(false, true); });
            event->accept();
            return;
        case Qt::Key_Slash:
            if (setAllContactsExpansion)
                busy([this] { setAllContactsExpansion(false); });
            event->accept();
            return;
        default:
            break;
        }
    }
    if (key == Qt::Key_F2) {
        // The cell editor's own menu applies from here on.
        m_contextMenuOff = true;
        if (mods & Qt::ControlModifier) {
            command(QStringLiteral("GridEditAbonent"));
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Escape && state() != EditingState) {
        Query *q = dataSet();
        if (q && q->isEditing()) {
            q->cancel();
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    if (mods & Qt::ShiftModifier)
        m_origin = SelectionOrigin::Block;
    QTableView::keyPressEvent(event);
}

void TContactGrid::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        updateLinkPointer(event->modifiers() & ~Qt::ControlModifier);
    QTableView::keyReleaseEvent(event);
}

// --- Incremental search ----------------------------------------------------------------------------

void TContactGrid::startIncrementalSearch(const QString &text, int timeoutMs)
{
    m_incremental = true;
    m_incrementalText = text;
    if (timeoutMs > 0)
        m_incrementalTimer.start(timeoutMs);
    else
        m_incrementalTimer.stop();
    viewport()->update();
    emit incrementalSearchChanged();
}

void TContactGrid::endIncrementalSearch()
{
    if (!m_incremental)
        return;
    m_incremental = false;
    m_incrementalText.clear();
    m_incrementalTimer.stop();
    viewport()->update();
    emit incrementalSearchChanged();
}

// Typing into a column that cannot be edited searches it.
void TContactGrid::keyboardSearch(const QString &search)
{
    if (search.isEmpty() || !browsing())
        return;
    if (!m_incremental)
        startIncrementalSearch(QString(), kIncrementalTimeout);
    const QString wanted = m_incrementalText + search;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    incrementalFind(wanted, row, 1, true);
}

// Looks for a row whose text in the current column begins with the text (upper-cased by
// the locale); keepCurrent: the current row is kept when it matches, otherwise the
// search runs from the first row down. On a match the grid moves there and the search
// text takes the cell's own letter case; otherwise nothing moves.
bool TContactGrid::incrementalFind(const QString &text, int from, int step, bool keepCurrent)
{
    const int column = currentColumn();
    const int rows = m_model->rowCount();
    if (text.isEmpty() || column < 0 || rows == 0)
        return false;
    const QLocale locale;
    const QString wanted = locale.toUpper(text);
    auto matches = [&](int row) { return locale.toUpper(m_model->fieldText(row, column)).startsWith(wanted); };
    int found = -1;
    if (keepCurrent) {
        const int current = currentIndex().isValid() ? currentIndex().row() : -1;
        if (current >= 0 && matches(current))
            found = current;
        else
            from = 0;
    }
    for (int row = from; found < 0 && row >= 0 && row < rows; row += step)
        if (matches(row))
            found = row;
    if (found < 0)
        return false;
    if (found != currentIndex().row())
        setCurrentIndex(m_model->index(found, column));
    if (currentIndex().row() != found)
        return false; // the pending row could not be left
    m_incrementalText = m_model->fieldText(found, column).left(text.size());
    viewport()->update();
    emit incrementalSearchChanged();
    return true;
}

bool TContactGrid::incrementalKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (m_incrementalTimer.isActive())
        m_incrementalTimer.start(kIncrementalTimeout);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::ControlModifier)) {
        const int row = currentIndex().isValid() ? currentIndex().row() : 0;
        if (mods & Qt::ShiftModifier)
            incrementalFind(m_incrementalText, row - 1, -1, false);
        else
            incrementalFind(m_incrementalText, row + 1, 1, false);
        return true;
    }
    if (mods == Qt::NoModifier
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_F2)) {
        endIncrementalSearch();
        return true;
    }
    if (key == Qt::Key_Backspace) {
        if (!m_incrementalText.isEmpty()) {
            m_incrementalText.chop(1);
            if (!m_incrementalText.isEmpty() && m_incrementalText.back().isHighSurrogate())
                m_incrementalText.chop(1);
        }
        viewport()->update();
        emit incrementalSearchChanged();
        return true;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && browsing()) {
        const int row = currentIndex().isValid() ? currentIndex().row() : 0;
        incrementalFind(m_incrementalText + text, row, 1, true);
        return true;
    }
    return false;
}
