/*
 * Keeps the print settings of the contact columns (field, caption, width, visibility, sort state,
 * picture) in m_columns; every setter ignores a column has() rejects. dataGrid rebuilds the grid's
 * columns and look from these settings on each call, so it is called after changes to pick them
 * up. pictures collects the matching picture settings.
 */
#include "export/ui/ContactPrintGrid.h"

#include "book/Query.h"
#include "export/DataSetGrid.h"
#include "platform/ui/FontConvert.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// A font as a widget of the window holds it: what Qt's font keeps of the stored one (no
// colour, no character set), the rest from the application's font.
QFont screenFont(const FontSpec &spec)
{
    // Unset attributes of the stored font are filled from the application's font.
    return toQFont(spec).resolve(QGuiApplication::font());
}

int screenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // 96 when there is no primary screen or it reports no positive density.
    return screen && screen->logicalDotsPerInchY() > 0 ? qRound(screen->logicalDotsPerInchY()) : 96;
}

// The first width of a column before a stored layout gives it one, by its field's kind.
int firstWidth(const Field *field)
{
    if (!field)
        return 64;
    switch (field->type()) {
    case FieldType::Boolean:
        return 40;
    case FieldType::Integer:
        return 70;
    case FieldType::Float:
        return 80;
    case FieldType::DateTime:
        return 90;
    case FieldType::LongText:
        return 150;
    default:
        return 120;
    }
}

} // namespace

// The dataset's rows under titles split into levels as high as the title font's line, as
// the window's title row draws them.
class TContactPrintGrid::Rows : public TDataSetGrid
{
public:
    using TDataSetGrid::TDataSetGrid;

    // Read by titleLayout on each call, so the value set last in dataGrid is the one layouts use.
    int levelHeight = 18;

    GridTitleLayout titleLayout() const override
    {
        QList<GridColumn> columns;
        for (int i = 0; i < columnCount(); ++i)
            columns.append(column(i));
        return GridTitleLayout::fromColumns(columns, levelHeight);
    }
};

TContactPrintGrid::TContactPrintGrid(Query &contacts, GridAppearance appearance)
    : m_contacts(contacts), m_appearance(std::move(appearance)), m_rows(std::make_unique<Rows>(contacts))
{}

TContactPrintGrid::~TContactPrintGrid() = default;

IDataGrid &TContactPrintGrid::dataGrid()
{
    // The title font goes through screenFont and back to a FontSpec, so the grid gets what Qt
    // keeps of it.
    const QFont title = screenFont(m_appearance.fonts.title);
    const FontSpec titleSpec = toFontSpec(title);
    const FontSpec gridSpec = toFontSpec(screenFont(m_appearance.fonts.grid));
    const bool open = m_contacts.isOpen();

    QList<GridColumn> columns;
    for (const Column &c : std::as_const(m_columns)) {
        GridColumn g;
        g.fieldName = c.fieldName;
        g.titleCaption = c.caption;
        g.titleFont = titleSpec;
        g.width = c.width;
        g.font = gridSpec;
        g.visible = c.visible;
        g.hideDuplicates = c.hideDuplicates;
        g.showsPictures = c.picture.list >= 0;
        // Read-only state and numeric right alignment come from the field only while the query is
        // open and has the field.
        if (const Field *f = open ? m_contacts.findField(c.fieldName) : nullptr) {
            g.readOnly = f->isReadOnly();
            if (f->type() == FieldType::Integer || f->type() == FieldType::Float)
                g.alignment = CellAlignment::Right;
        }
        // Picture columns are centred, overriding the right alignment of numeric fields.
        if (g.showsPictures)
            g.alignment = CellAlignment::Center;
        columns.append(g);
    }
    m_rows->setColumns(columns);
    m_rows->setCurrentColumn(m_currentColumn);

    GridLook look;
    look.titleShown = m_appearance.titleShown;
    look.verticalLines = m_appearance.verticalLines;
    look.horizontalLines = m_appearance.horizontalLines;
    look.titleFont = titleSpec;
    look.pixelsPerInch = screenPixelsPerInch();
    m_rows->setLook(look);
    // A title level: the title font's line and a little room above and below it.
    m_rows->levelHeight = QFontMetrics(title).height() + 6;
    return *m_rows;
}

ContactGridPictures TContactPrintGrid::pictures() const
{
    QList<PictureColumn> columns;
    for (const Column &c : m_columns)
        columns.append(c.picture);
    return ContactGridPictures(m_appearance.pictures, columns);
}

void TContactPrintGrid::resetColumns(const QStringList &fieldNames)
{
    m_columns.clear();
    const bool open = m_contacts.isOpen();
    for (const QString &name : fieldNames) {
        Column c;
        c.fieldName = name;
        c.caption = name;
        // The field's kind sets the width only while the query is open and has the field;
        // otherwise Column's own default width stays.
        if (const Field *f = open ? m_contacts.findField(name) : nullptr)
            c.width = firstWidth(f);
        m_columns.append(c);
    }
    // No column is current after a reset.
    m_currentColumn = -1;
}

QString TContactPrintGrid::columnField(int column) const
{
    return has(column) ? m_columns[column].fieldName : QString();
}

int TContactPrintGrid::columnWidth(int column) const
{
    return has(column) ? m_columns[column].width : 0;
}

void TContactPrintGrid::setColumnWidth(int column, int width)
{
    // Clamped to the minimum: minimum 30 and width 10 store 30.
    if (has(column))
        m_columns[column].width = std::max(width, m_columns[column].minWidth);
}

bool TContactPrintGrid::columnVisible(int column) const
{
    return has(column) && m_columns[column].visible;
}

void TContactPrintGrid::setColumnVisible(int column, bool visible)
{
    if (has(column))
        m_columns[column].visible = visible;
}

IContactGrid::SortMarker TContactPrintGrid::sortMarker(int column) const
{
    return has(column) ? m_columns[column].marker : smNone;
}

void TContactPrintGrid::setSortMarker(int column, SortMarker marker)
{
    if (has(column))
        m_columns[column].marker = marker;
}

int TContactPrintGrid::sortIndex(int column) const
{
    return has(column) ? m_columns[column].sortIndex : 0;
}

void TContactPrintGrid::setSortIndex(int column, int index)
{
    if (has(column))
        m_columns[column].sortIndex = index;
}

void TContactPrintGrid::moveColumn(int from, int to)
{
    if (from == to || !has(from) || !has(to))
        return;
    // The current column is followed by its field name; an empty name (no current column) leaves
    // m_currentColumn unchanged, and with duplicated names the last match wins.
    const QString current = columnField(m_currentColumn);
    m_columns.move(from, to);
    if (!current.isEmpty())
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_columns[c].fieldName == current)
                m_currentColumn = c;
}

QString TContactPrintGrid::columnCaption(int column) const
{
    return has(column) ? m_columns[column].caption : QString();
}

void TContactPrintGrid::setColumnCaption(int column, const QString &caption)
{
    if (has(column))
        m_columns[column].caption = caption;
}

void TContactPrintGrid::setColumnMinWidth(int column, int width)
{
    if (has(column))
        m_columns[column].minWidth = width;
}

void TContactPrintGrid::setPictureColumn(int column, int titlePicture, PictureList list)
{
    // The list is stored as an int, so a column counts as showing pictures once it is 0 or more.
    if (has(column))
        m_columns[column].picture = PictureColumn{int(list), titlePicture};
}

void TContactPrintGrid::setHideDuplicates(int column, bool hide)
{
    if (has(column))
        m_columns[column].hideDuplicates = hide;
}

bool TContactPrintGrid::hideDuplicates(int column) const
{
    return has(column) && m_columns[column].hideDuplicates;
}

void TContactPrintGrid::setCurrentColumn(int column)
{
    // An out-of-range column leaves the current column unchanged, unlike resetColumns, which sets
    // it to -1.
    if (has(column))
        m_currentColumn = column;
}
