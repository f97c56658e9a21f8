/*
 * Builds the contact grid view and keeps it in step with its model and dataset. The constructor
 * creates the model, title header, indicator header and delegate, then wires their signals. attach
 * and setDataSet join the grid to a dataset and data module. After every model reset, the column
 * sizes and visibility are pushed to the view and the current cell is moved to the dataset's
 * record. Two flags, m_syncing and m_applyingColumns, keep the view's own resize and
 * current-change notifications from being written back while the code itself is driving them.
 */
#include "app/grid/ContactGrid.h"

#include "app/grid/ContactGridAccess.h"
#include "app/grid/ContactGridDelegate.h"
#include "app/grid/ContactGridModel.h"
#include "app/grid/IndicatorHeader.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "book/SchemaNames.h"
#include "gui/WaitCursor.h"
#include "platform/Error.h"
#include "platform/ui/FontConvert.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMetaMethod>
#include <QTimer>

#include <algorithm>

// --- Construction and wiring ---------------------------------------------------------------------

TContactGrid::TContactGrid(QWidget *parent)
    : QTableView(parent), m_model(new ContactGridModel(this)), m_header(new MultiTitleHeader(this)),
      m_delegate(new ContactGridDelegate(this))
{
    // look() reports this object name as the grid's name.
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
    // The selection is made of cells; whole rows or columns are selected through selectRows and
    // selectColumns.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The vertical scroll moves by whole rows, while the horizontal scroll moves by pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The grid starts its drags of contacts itself (ContactGridSelection.cpp): the view's
    // own drag would start on every press and leave no way to select a block by mouse.
    setDragEnabled(false);
    setMouseTracking(true);
    setMinimumSize(200, 40);
    // Lets eventFilter see the indicator column's events before the vertical header handles them.
    verticalHeader()->viewport()->installEventFilter(this);
    // With custom policies, the lambdas below pop up the window's menus instead of the default
    // ones.
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);

    // The timer fires once, ending a timed incremental search.
    m_incrementalTimer.setSingleShot(true);
    connect(&m_incrementalTimer, &QTimer::timeout, this, &TContactGrid::endIncrementalSearch);

    connect(m_model, &QAbstractItemModel::modelReset, this, &TContactGrid::modelWasReset);
    connect(m_model, &ContactGridModel::currentRowChanged, this, &TContactGrid::datasetRowChanged);
    // The indicator column shows the edit state, so it is repainted whenever that state changes.
    connect(m_model, &ContactGridModel::editStateChanged, verticalHeader()->viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] {
        m_header->viewport()->update();
        updateGeometries();
    });
    // Model errors come from entering a cell value; field names the column involved.
    connect(m_model, &ContactGridModel::errorOccurred, this,
            [this](const QString &message, const QString &field) { error(message, GridFailure::EnterValue, field); });
    connect(m_header, &MultiTitleHeader::titleClicked, this, &TContactGrid::titleClicked);
    connect(m_header, &MultiTitleHeader::columnDragged, this, &TContactGrid::columnDragged);
    connect(m_header, &QHeaderView::sectionResized, this, &TContactGrid::headerSectionResized);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, &TContactGrid::rowSectionResized);
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_titleMenu)
            m_titleMenu->popup(m_header->viewport()->mapToGlobal(pos));
    });
    connect(verticalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The row menu is withheld while the cell editor is open.
        if (m_dataMenu && state() != EditingState)
            m_dataMenu->popup(verticalHeader()->viewport()->mapToGlobal(pos));
    });
    // setModel replaces the selection model, so this connection must come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TContactGrid::selectionWasChanged);
    setupPinning();
}

TContactGrid::~TContactGrid()
{
    // The storage's grid pointer is cleared only if it still points at this grid, so a grid
    // attached later is left in place.
    if (m_storage && m_storage->grid() == this)
        m_storage->setGrid(nullptr);
}

void TContactGrid::setDataSet(Query *dataSet)
{
    // GridAccess holds references to the grid and the dataset, so it is destroyed before the
    // dataset changes. With a null dataset none is rebuilt, and dataGrid() throws.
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
    m_model->setPlaceSource(&storage);
    // The sort marking is handed to the data module under busy(), so its failures are reported as
    // ShowRows.
    connect(this, &TContactGrid::sortMarkingChanged, this,
            [this, &storage] { busy([&storage] { storage.SortMarkingChanged(); }); });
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
    // A missing or closed dataset yields an empty list, and resetColumns then gets no columns.
    if (q && q->isOpen())
        for (int i = 0; i < q->fieldCount(); ++i)
            if (q->field(i).isVisible())
                names.append(q->field(i).name());
    resetColumns(names);
}

void TContactGrid::error(const QString &reason, GridFailure what, const QString &fieldName)
{
    // The signal is emitted only when a receiver is connected; otherwise the reason goes to the
    // log.
    if (isSignalConnected(QMetaMethod::fromSignal(&TContactGrid::errorOccurred)))
        emit errorOccurred(reason, what, fieldName);
    else
        qWarning("%s", qPrintable(reason));
}

// Posts the row; what it throws becomes a message, a refused post stays silent.
void TContactGrid::guarded(const std::function<void()> &action)
{
    // Exceptions other than QvSilentAbort and QvError pass through to the caller.
    try {
        action();
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        error(e.message(), GridFailure::SaveRow);
    }
}

void TContactGrid::busy(const std::function<void()> &action)
{
    QString failure;
    {
        // The inner scope restores the normal pointer before any error message is shown.
        WaitCursor wait;
        try {
            action();
        } catch (const QvSilentAbort &) {
        } catch (const QvError &e) {
            failure = e.message();
        }
    }
    if (!failure.isEmpty())
        error(failure, GridFailure::ShowRows);
}

bool TContactGrid::browsing() const
{
    const Query *q = dataSet();
    // A grid without a dataset counts as browsing.
    return !q || !q->isEditing();
}

// --- Model and view in step ----------------------------------------------------------------------

void TContactGrid::applyColumnsToView()
{
    // Stops headerSectionResized and rowSectionResized from recording these sizes as user-given
    // widths.
    m_applyingColumns = true;
    const auto &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        // The minimum width wins; for example, width 20 with minWidth 40 gives a 40-pixel section.
        m_header->resizeSection(i, std::max(columns[i].width, columns[i].minWidth));
        setColumnHidden(i, !columns[i].visible);
    }
    m_applyingColumns = false;
    updateGeometries();
}

void TContactGrid::modelWasReset()
{
    // Order matters: the view's columns first, then GridAccess's copy of them, then the current
    // cell, which relies on hidden columns.
    applyColumnsToView();
    if (m_access)
        m_access->syncColumns();
    syncCurrentFromDataSet();
    // After the stored layout and the first fitting, which wait for the event loop too.
    QTimer::singleShot(0, this, &TContactGrid::widenNameColumnToContent);
}

void TContactGrid::syncCurrentFromDataSet()
{
    const Query *q = dataSet();
    // recNo is 1-based, and below 1 there is no current record.
    if (!q || !q->isOpen() || q->recNo() < 1 || m_model->columnCount() == 0)
        return;
    int column = m_currentColumn;
    // A remembered column that is gone or hidden falls back to the leftmost shown column; with
    // every column hidden there is nothing to select.
    if (column < 0 || column >= m_model->columnCount() || isColumnHidden(column))
        column = firstVisibleColumn();
    if (column < 0)
        return;
    // For example, recNo 5 gives model row 4.
    const QModelIndex index = m_model->index(q->recNo() - 1, column);
    if (index == currentIndex())
        return;
    // m_syncing keeps currentChanged from pushing this row back to the dataset, and NoUpdate
    // leaves the selection untouched.
    m_syncing = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_syncing = false;
    scrollTo(index);
}

void TContactGrid::datasetRowChanged(int)
{
    // A row change that currentChanged itself caused is not synced back, but the indicator is
    // repainted either way.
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
    // Remembered so that syncCurrentFromDataSet keeps the column when the record moves.
    if (current.isValid())
        m_currentColumn = current.column();
    verticalHeader()->viewport()->update();
    if (m_syncing || !current.isValid())
        return;
    Query *q = dataSet();
    // When the dataset is already on that record, nothing is posted or moved.
    if (!q || !q->isOpen() || q->recNo() == current.row() + 1)
        return;
    // Moving to another row finishes the pending one; when that is refused the cursor
    // stays, and so does the grid.
    m_syncing = true;
    try {
        // The model row maps to the record number; for example, row 0 gives recNo 1.
        q->setRecNo(current.row() + 1);
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        // The flag is cleared before reporting, so the resync below can move the view back to the
        // record the dataset kept.
        m_syncing = false;
        error(e.message(), GridFailure::SaveRow);
        syncCurrentFromDataSet();
        return;
    }
    m_syncing = false;
    // This resync also corrects the view if the dataset settled on a record other than the one
    // clicked.
    syncCurrentFromDataSet();
}

void TContactGrid::headerSectionResized(int column, int, int newSize)
{
    if (m_applyingColumns || column >= m_model->columnCount())
        return;
    m_model->updateColumn(column, [newSize](ContactGridColumn &c) {
        c.width = newSize;
        // widthGiven marks the width as user-set, so fitColumnsToContent leaves this column alone.
        c.widthGiven = true;
    });
    // After the user resizes the name column, widenNameColumnToContent no longer widens it in this
    // session.
    if (m_model->column(column).fieldName == BookColumn::Name)
        m_nameWidthByUser = true;
}

void TContactGrid::rowSectionResized(int row, int, int newSize)
{
    if (m_applyingColumns)
        return;
    // One row height for all rows: the user's new height becomes every row's.
    Q_UNUSED(row);
    // Changing the default size resizes every row, which would signal back into this slot; the
    // flag stops that.
    m_applyingColumns = true;
    verticalHeader()->setDefaultSectionSize(newSize);
    m_applyingColumns = false;
    // rowHeight() returns this value from now on instead of kDefaultRowHeight.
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
    // Falls back to 96 when the device reports no logical DPI.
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
    // A new font can change the header's height, so its geometry and the view's layout are
    // recomputed before repainting.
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
    // Only the four lists held in m_flagImages are stored; any other value is ignored, but the
    // view still repaints.
    if (i >= 0 && i < 4)
        m_flagImages[i] = images;
    viewport()->update();
}

QPixmap TContactGrid::flagPicture(int list, int index) const
{
    // Returns an empty pixmap for a list outside 0 to 3.
    return list >= 0 && list < 4 ? m_flagImages[list].pixmap(index) : QPixmap();
}
