#pragma once

#include "platform/FontSpec.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

// The grid as export, printing, paste and search see it. The grid widget implements it
// over its table model; TDataSetGrid implements the row and field parts over a dataset,
// so tests and the command-line tool can drive the writers and readers without a widget.
//
// Rows are numbered from 0 in the grid's (the dataset's) current order; columns are
// numbered from 0 in display order, hidden columns included.

enum class CellAlignment { Left, Right, Center };

// How the user selected: nothing, a set of whole rows, a block of cells, whole columns,
// or everything.
enum class GridSelectionKind { None, Rows, Rectangle, Columns, All };

struct GridSelection
{
    GridSelectionKind kind = GridSelectionKind::None;
    QList<int> rows; // Rows: the selected rows, in any order
    int top = -1;    // Rectangle: first and last row (inclusive)
    int bottom = -1;
    int left = -1; // Rectangle: first and last column (inclusive, display order)
    int right = -1;
    QList<int> columns; // Columns: the selected columns, in the order they are exported
};

// Colours are 32-bit as in FontSpec: 00BBGGRR, or FF0000xx for system colour xx.
constexpr uint32_t kColorNone = 0x1FFFFFFFu; // "no colour"
constexpr uint32_t kColorBlack = 0x00000000u;
constexpr uint32_t kColorWhite = 0x00FFFFFFu;
constexpr uint32_t kColorBtnFace = 0xFF00000Fu; // the button face: titles
constexpr uint32_t kColorWindow = 0xFF000005u;  // the window background: cells

// What a column shows, as a plain value.
struct GridColumn
{
    QString fieldName;    // empty: the column has no field
    QString titleCaption; // the whole caption; "|" separates the title levels
    FontSpec titleFont;
    uint32_t titleColor = kColorBtnFace;
    CellAlignment titleAlignment = CellAlignment::Left;
    int width = 64; // pixels
    FontSpec font;
    uint32_t color = kColorWindow;
    CellAlignment alignment = CellAlignment::Left;
    bool visible = true;
    bool readOnly = false;       // the column cannot be edited
    bool showsPictures = false;  // the value is drawn as a picture (the active flags): no text
    QString displayFormat;       // the column's own display format; empty: the field's rules
    bool hideDuplicates = false; // the further rows of a contact show no text here (sorted by name)
};

// The look of the grid as a whole, as far as the writers reproduce it.
struct GridLook
{
    QString name = QStringLiteral("DBGrid"); // the component name (the HTML page title)
    bool titleShown = true;
    bool verticalLines = true;
    bool horizontalLines = true;
    bool flat = true;
    bool ctl3D = true;
    uint32_t fixedColor = kColorBtnFace; // the title area
    FontSpec titleFont;                  // the title font of levels above the lowest
    int titleVerticalMargin = 10;        // pixels
    int pixelsPerInch = 96;              // the screen's, for points and twips
};

// The multi-level title layout: every column has a leaf node (its lowest caption part);
// every node a parent (-1: the layout's root) and a height in pixels. Columns next to
// each other whose captions begin with the same parts share those upper nodes.
struct GridTitleNode
{
    QString text;
    int parent = -1;
    int height = 0;
};

struct GridTitleLayout
{
    QList<GridTitleNode> nodes;
    QList<int> leafOf; // per grid column (display order): its leaf node

    // The layout a grid draws for these columns: captions split at "|", parts shared by
    // neighbouring visible columns whose captions begin alike (a column's lowest part is
    // never shared), each upper level lineHeight pixels high and the lowest part of every
    // column filling the rest of the title height (levels × lineHeight).
    static GridTitleLayout fromColumns(const QList<GridColumn> &columns, int lineHeight = 18);
};

// The position a long walk returns to: the current row and its place among the rows on
// screen. The token is the implementer's own (a bookmark).
struct GridPosition
{
    int row = -1;
    int rowInView = 0;
    QVariant token;
};

enum class GridEditState { Browse, Edit, Insert };

// A column's field on the grid's current row.
class IGridField
{
public:
    enum class Kind { Unknown, Integer, Float, Boolean, Text, LongText, DateTime, Binary };

    virtual ~IGridField() = default;
    virtual Kind kind() const = 0;
    // Null is an invalid QVariant. Integer qint64, Float double, Boolean bool, texts
    // QString, DateTime QDateTime, Binary QByteArray.
    virtual QVariant value() const = 0;
    // The field's own display text (edit mask, date format; the whole text of a long
    // text), or, given a display format, the value formatted by it.
    virtual QString displayText(const QString &displayFormat = {}) const = 0;
    virtual QString editMask() const = 0;
    virtual bool readOnly() const = 0;
    // Both need the row in edit or insert state; a value that does not fit throws QvError.
    virtual void setText(const QString &text) = 0;
    virtual void setValue(const QVariant &value) = 0;
};

class IDataGrid
{
public:
    virtual ~IDataGrid() = default;

    // --- Columns.
    virtual int columnCount() const = 0;
    virtual GridColumn column(int index) const = 0;
    // Null for a column without a field. Lives as long as the grid's columns.
    virtual IGridField *columnField(int index) = 0;
    // A field of the grid's rows by its name (case ignored), shown in a column or not;
    // null when there is none. By default: the field of the first column showing it.
    virtual IGridField *fieldByName(const QString &name);
    virtual int currentColumn() const = 0;
    virtual GridLook look() const = 0;
    virtual GridTitleLayout titleLayout() const;

    // --- Selection.
    virtual GridSelection selection() const = 0;

    // --- Rows. Moving finishes a pending row (posts it when changed).
    virtual int rowCount() const = 0;
    virtual int currentRow() const = 0; // -1 when there is no row
    virtual void setCurrentRow(int row) = 0;
    virtual GridPosition position() const = 0;
    virtual void setPosition(const GridPosition &position) = 0;
    // Screen updates off and on again; counted.
    virtual void disableUpdates() = 0;
    virtual void enableUpdates() = 0;

    // --- Changes.
    virtual GridEditState editState() const = 0;
    // In insert state: the new row stands after the last row (it was appended).
    virtual bool newRowAtEnd() const = 0;
    virtual bool canModify() const = 0;
    virtual bool allowsAppend() const { return true; }
    virtual void edit() = 0;
    // A new row before the current one / after the last one; a pending row is finished.
    virtual void insertRow() = 0;
    virtual void appendRow() = 0;
    virtual void post() = 0;
    // Drops the changes of the row being edited or inserted.
    virtual void cancel() = 0;

    // The columns shown, in display order.
    QList<int> visibleColumns() const;
};

// A long walk over the grid (export, printing, search) runs with the screen updates off
// and returns to the grid's position afterwards, however it ends.
class GridWalkGuard
{
public:
    explicit GridWalkGuard(IDataGrid &grid) : m_grid(grid)
    {
        m_grid.disableUpdates();
        try {
            m_position = m_grid.position();
        } catch (...) {
            m_grid.enableUpdates();
            throw;
        }
    }
    ~GridWalkGuard()
    {
        try {
            m_grid.setPosition(m_position);
        } catch (...) {
            // The row may be gone; the walk's own error (if any) is what the user sees.
        }
        m_grid.enableUpdates();
    }
    GridWalkGuard(const GridWalkGuard &) = delete;
    GridWalkGuard &operator=(const GridWalkGuard &) = delete;

private:
    IDataGrid &m_grid;
    GridPosition m_position;
};
