#pragma once

#include "app/commands/CommandIds.h"
#include "app/grid/ContactsMime.h"
#include "book/ContactGridInterface.h"
#include "book/DataStorage.h"
#include "export/DataGrid.h"
#include "gui/ImageList.h"
#include "platform/FontSpec.h"
#include "search/IncrementalMatch.h"

#include <QFont>
#include <QPersistentModelIndex>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <memory>

class ContactGridDelegate;
class ContactGridModel;
class MultiTitleHeader;
class QMenu;
class QMimeData;
class Query;
class TDataStorage;

// What failed in the grid, so the window can say it in plain words: saving the row being
// edited, entering a value into a cell, or reading the rows again (sorting, expanding).
enum class GridFailure { SaveRow, EnterValue, ShowRows };

// The contact grid "DBGrid": a table view over the contact dataset (through a model that
// adapts it, no copy of the rows), with multi-level titles, sort markers, the indicator
// column, expand and collapse of contacts drawn as a small tree, link cells, in-place
// editing with masks and the incremental search.
//
// The grid decides nothing about the book: it reports the user's sort marking
// (sortMarkingChanged), calls the data module it is attached to for expanding, collapsing,
// refreshing and storing the layout, asks the window for the contact form
// (GridEditAbonent) with commandRequested, and reports errors with
// errorOccurred. The data module sets its columns up through IContactGrid; export,
// printing, paste and search walk it through dataGrid() (IDataGrid); a drag of contacts
// carries their ids (ContactsMime) to the group tree.
//
// The sources: ContactGrid.cpp (wiring, model and view in step, options),
// ContactGridColumns.cpp (IContactGrid, sort markers), ContactGridSelection.cpp
// (selection, the contacts it means, dragging), ContactGridMouse.cpp (mouse, links,
// expand buttons, the indicator), ContactGridKeys.cpp, ContactGridIncremental.cpp.
class TContactGrid : public QTableView, public IContactGrid
{
    Q_OBJECT

public:
    static constexpr int kDefaultRowHeight = 25;
    static constexpr int kIncrementalTimeout = 1500; // ms, for a search started by typing
    static constexpr int kLinkTag = 2;

    explicit TContactGrid(QWidget *parent = nullptr);
    ~TContactGrid() override;

    // --- Wiring.
    void setDataSet(Query *dataSet);
    Query *dataSet() const;
    // The dataset (and an attached data module) must outlive the grid, or be taken
    // away first with setDataSet(nullptr).
    //
    // Connects the grid and the data module both ways: the module's grid, the dataset,
    // the row places, expansion, refresh, layout saving and the sort rule.
    void attach(TDataStorage &storage);
    ContactGridModel *contactModel() const { return m_model; }
    MultiTitleHeader *titleHeader() const { return m_header; }
    // The grid as export, printing, paste and search see it.
    IDataGrid &dataGrid();
    // One column per visible field, in field order (a grid used without the data module).
    void setDefaultColumns();

    // --- Options (the commands GridShowTitle, GridShowIndicator, GridShowVertLines,
    // GridShowHorLines, GridMultiTitles).
    void setTitleShown(bool shown);
    bool titleShown() const { return m_titleShown; }
    void setIndicatorShown(bool shown);
    bool indicatorShown() const { return m_indicatorShown; }
    void setVerticalLines(bool on);
    bool verticalLines() const { return m_verticalLines; }
    void setHorizontalLines(bool on);
    bool horizontalLines() const { return m_horizontalLines; }
    void setMultiTitles(bool on) { m_multiTitles = on; }
    GridLook look() const;

    // --- Fonts and pictures.
    void setGridFont(const QFont &font);
    void setGridFont(const FontSpec &font);
    QFont gridFont() const { return font(); }
    void setTitleFont(const QFont &font);
    void setTitleFont(const FontSpec &font);
    QFont titleFont() const;
    // ilImages32: the title pictures of the active-flag columns.
    void setTitleImages(const ImageList &images);
    // ilPhones, ilAddress, ilE_mail, ilWeb: picture 0 True, 1 False.
    void setFlagImages(PictureList list, const ImageList &images);
    QPixmap flagPicture(int list, int index) const;

    // --- Context menus: pmGridData (rows) and pmGridTitle (titles); the window owns them.
    void setDataMenu(QMenu *menu) { m_dataMenu = menu; }
    void setTitleMenu(QMenu *menu) { m_titleMenu = menu; }
    QMenu *dataMenu() const { return m_dataMenu; }
    QMenu *titleMenu() const { return m_titleMenu; }
    // The menu a context-menu request at this viewport point would show (none while the
    // cell editor is open or after F2 switched the grid's own menu off).
    QMenu *contextMenuAt(const QPoint &viewportPos) const;

    // --- Columns.
    int columnOfField(const QString &fieldName) const;
    QString currentFieldName() const;
    // A title click: without Ctrl the column becomes the only sort column (ascending, or
    // descending when it was ascending); with Ctrl it is added (ascending), turned to
    // descending, or taken out of the sort. Then sortMarkingChanged.
    void markSortColumn(int column, Qt::KeyboardModifiers modifiers);

    // --- Selection.
    GridSelection gridSelection() const;
    void selectRows(const QList<int> &rows);
    void selectColumns(const QList<int> &columns);
    void selectBlock(int top, int left, int bottom, int right);
    void selectAll() override;
    // The contacts the selected rows or block stand for (all rows when everything is
    // selected), each once, in the order of their first row; none for no selection or
    // selected columns.
    QList<qint64> selectedContactIds() const;
    // What a drag from the grid carries: the contacts of the selected rows, block or
    // everything; with nothing selected, the current row's contact; with columns
    // selected, nothing (empty ids).
    ContactsDrag contactsDrag() const;
    // The drag's MIME data (ContactsMime); null when nothing can travel.
    QMimeData *contactsMimeData() const;

    // --- Rows and expansion.
    RowPlace rowPlace(int row) const;
    // The button area of the expand column at a viewport point, on a first or single row:
    // the row; otherwise -1.
    int buttonRowAt(const QPoint &viewportPos) const;

    // --- Link cells (url, e_mail).
    // 2 while the pointer rests over a url or e_mail cell below the titles, else 0.
    int linkTag() const { return m_linkTag; }
    // The hand pointer while Ctrl is held over a link cell (the window calls it from its
    // own key handling too).
    void updateLinkPointer(Qt::KeyboardModifiers modifiers);
    bool showsHandPointer() const { return m_handShown; }

    // --- Incremental search.
    // timed: the search ends incrementalTimeout() after the last keystroke (a search
    // started by typing); otherwise it runs until ended.
    void startIncrementalSearch(const QString &text = {}, bool timed = false);
    void endIncrementalSearch();
    bool isIncrementalSearching() const { return m_incremental; }
    QString incrementalSearchText() const { return m_incrementalText; }
    void setIncrementalTimeout(int ms) { m_incrementalTimeout = ms; }
    int incrementalTimeout() const { return m_incrementalTimeout; }
    bool isIncrementalSearchTimed() const { return m_incrementalTimer.isActive(); }

    // Fits every shown column without a stored or user-given width to its title and the
    // text of the first screenful of rows (never to every row of a large group), within
    // sensible bounds. Runs by itself after the data module set the columns up.
    void fitColumnsToContent();
    // The widest a fitted column becomes.
    static constexpr int kMaxFittedWidth = 360;
    // Widens the name column to the longest name of the first screenful of rows, up to
    // kNameShare of the grid's width, unless the user set its width in this session. A
    // layout stored while the book was empty would otherwise cut every name for good.
    // Runs by itself whenever the grid gets its rows; never narrows the column.
    void widenNameColumnToContent();
    static constexpr double kNameShare = 0.4;

    // --- The pinned name column: while the name column is scrolled off to the left it is
    // drawn at the left edge, titles included, so one sees whose row one reads; mouse
    // actions on it act on the name column itself (ContactGridPinned.cpp).
    int pinnedColumn() const;
    bool isNamePinned() const;
    // Draws the pinned column's visible cells at the left edge of a viewport-sized area.
    void paintPinnedCells(QPainter &p) const;

    // The in-place cell editor is showing.
    bool isEditorOpen() const { return state() == EditingState; }

    // Called by the cell editor when Enter is pressed in it (with which modifiers).
    void noteEditorEnter(Qt::KeyboardModifiers modifiers)
    {
        m_editorEnterModifiers = modifiers;
        m_editorEnter = true;
    }

    // --- IContactGrid.
    void resetColumns(const QStringList &fieldNames) override;
    int columnCount() const override;
    QString columnField(int column) const override;
    int columnWidth(int column) const override;
    void setColumnWidth(int column, int width) override;
    bool columnVisible(int column) const override;
    void setColumnVisible(int column, bool visible) override;
    SortMarker sortMarker(int column) const override;
    void setSortMarker(int column, SortMarker marker) override;
    int sortIndex(int column) const override;
    void setSortIndex(int column, int index) override;
    void moveColumn(int from, int to) override;
    QString columnCaption(int column) const override;
    void setColumnCaption(int column, const QString &caption) override;
    void setColumnTitleHint(int column, const QString &hint) override;
    void setColumnMinWidth(int column, int width) override;
    void setPictureColumn(int column, int titlePicture, PictureList list) override;
    void setExpandColumn(int column) override;
    void setHideDuplicates(int column, bool hide) override;
    bool hideDuplicates(int column) const override;
    using QTableView::rowHeight;
    using QTableView::setRowHeight;
    int rowHeight() const override { return m_rowHeight > 0 ? m_rowHeight : kDefaultRowHeight; }
    void setRowHeight(int pixels) override;
    int rowLines() const override { return m_rowLines > 0 ? m_rowLines : 1; }
    void setRowLines(int lines) override { m_rowLines = lines; }
    // Switched on once the data module has set the columns up: the columns whose width no
    // stored layout gave are then fitted to their content (fitColumnsToContent).
    void setAutoFitColumns(bool on) override;
    bool multiTitles() const override { return m_multiTitles; }
    void clearSelection() override;
    int currentColumn() const override;
    void setCurrentColumn(int column) override;
    void focusGrid() override;
    void postRefused(const QString &fieldName) override;

signals:
    // The user changed the sort markers; the core's sort rule re-opens and sorts.
    void sortMarkingChanged();
    // A press in the data area (the window re-evaluates the SMS command).
    void dataAreaPressed();
    void incrementalSearchChanged();
    // Alt+Enter, Ctrl+F2 or a double click on the indicator asks for a window command
    // (GridEditAbonent); the window runs it when its rule allows. The window's other
    // command keys never reach the grid while their commands are enabled.
    void commandRequested(CommandId command);
    // An edit, a post or a step of the data module failed: reason is the technical text,
    // what says what failed (for EnterValue, fieldName names the column). Nobody
    // listening: a warning in the log.
    void errorOccurred(const QString &reason, GridFailure what, const QString &fieldName);
    // A column was shown or hidden (by a command, Ctrl+H, a restored layout, or new
    // columns, which are shown); the title menu's check marks follow by field name.
    void columnVisibilityChanged(const QString &fieldName, bool visible);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyboardSearch(const QString &search) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs the drag of contacts, taking the MIME data; tests replace it to see what
    // travels without a platform drag.
    virtual Qt::DropAction execContactsDrag(QMimeData *mime);

private:
    class GridAccess;
    enum class SelectionOrigin { Block, Rows, Columns };

    void modelWasReset();
    void setupPinning();
    void updatePinned();
    void datasetRowChanged(int row);
    void applyColumnsToView();
    void syncCurrentFromDataSet();
    void titleClicked(int column, Qt::KeyboardModifiers modifiers);
    void columnDragged(int from, int to);
    void headerSectionResized(int column, int oldSize, int newSize);
    void rowSectionResized(int row, int oldSize, int newSize);
    void selectionWasChanged();
    bool isLinkColumn(int column) const;
    void openLink(int row, int column);
    void error(const QString &reason, GridFailure what, const QString &fieldName = {});
    bool browsing() const;
    void moveToNextCell();
    void postRow();
    bool indicatorMouseEvent(QMouseEvent *event);
    bool incrementalKey(QKeyEvent *event);
    bool incrementalFind(const QString &text, IncrementalStart start);
    int firstVisibleColumn() const;
    // Dragging contacts: a press inside the selection arms a drag (the selection stays);
    // a press elsewhere selects as usual, and reaching a drop target with the button
    // held drags the contact of the row pressed.
    bool rowInSelection(int row) const;
    bool cellInSelection(const QModelIndex &index) const;
    void armDrag(const QPoint &globalPos, int row);
    void noteSelectingPress(const QPoint &globalPos, const QModelIndex &cell, bool onIndicator);
    void selectPressedRow();
    // true when the move started the drag (or belongs to an armed one).
    bool dragMove(QMouseEvent *event);
    void startContactsDrag();
    void guarded(const std::function<void()> &action);
    // guarded() with the busy pointer, for work that asks nothing (sorting, expanding).
    void busy(const std::function<void()> &action);

    ContactGridModel *m_model;
    MultiTitleHeader *m_header;
    ContactGridDelegate *m_delegate;
    std::unique_ptr<GridAccess> m_access;
    TDataStorage *m_storage = nullptr;

    QMenu *m_dataMenu = nullptr;
    QMenu *m_titleMenu = nullptr;
    ImageList m_flagImages[4];

    bool m_titleShown = true;
    bool m_indicatorShown = true;
    bool m_verticalLines = true;
    bool m_horizontalLines = true;
    bool m_multiTitles = false;
    bool m_autoFit = false;
    bool m_fitPending = false;
    bool m_nameWidthByUser = false;
    QWidget *m_pinnedCells = nullptr;
    QWidget *m_pinnedTitle = nullptr;
    int m_rowHeight = 0; // 0: the default
    int m_rowLines = 0;

    int m_currentColumn = -1;
    bool m_syncing = false;
    bool m_applyingColumns = false;

    SelectionOrigin m_origin = SelectionOrigin::Block;
    bool m_allSelected = false;
    bool m_selectingAll = false;

    bool m_dragArmed = false;        // a left press inside the selection, not yet moved far
    bool m_selectingByMouse = false; // a left press that selects; a drop target reached drags
    QPoint m_pressGlobal;
    QPersistentModelIndex m_pressCell; // where a selecting press landed
    bool m_pressOnIndicator = false;
    bool m_dragDone = false; // this press has dragged; its further moves select nothing
    int m_buttonPressRow = -1;
    QPersistentModelIndex m_linkPress;
    int m_linkTag = 0;
    bool m_handShown = false;
    bool m_contextMenuOff = false;
    bool m_editorEnter = false;
    Qt::KeyboardModifiers m_editorEnterModifiers;

    bool m_incremental = false;
    QString m_incrementalText;
    int m_incrementalTimeout = kIncrementalTimeout;
    QTimer m_incrementalTimer;
};
