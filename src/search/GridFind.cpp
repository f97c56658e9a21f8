/*
 * Turns the find dialog's Find next into a TFindEngine walk over either the grid's own rows or the
 * book query. It then brings the main window to the match through IFindHost. setGrid and
 * setSearchColumns must come first; without a grid or columns, findNext returns NothingToSearch.
 * Each findNext re-matches the chosen columns to the grid by field name and, for a book search,
 * builds a BookSearchSpec so the query can narrow its rows. A miss gets a message. A book match
 * lies in the query rather than the grid, so the grid is first switched to the match's group, a
 * collapsed contact is expanded or an orphaned contact is offered a group, and only then is the
 * column made current.
 */
#include "search/GridFind.h"

#include "book/Connection.h"
#include "book/SchemaNames.h"
#include "export/DataGrid.h"
#include "platform/Prompt.h"
#include "search/FindHost.h"
#include "search/SearchRows.h"
#include "settings/Language.h"

namespace {

// Field names compare without case; the first column with the name wins, and -1 means the grid has
// no such column.
int columnOfField(IDataGrid &grid, const QString &fieldName)
{
    for (int i = 0; i < grid.columnCount(); ++i)
        if (grid.column(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QList<FindInEntry> FindInEntries(IDataGrid &grid, bool includeHidden)
{
    QList<FindInEntry> entries;
    for (int i = 0; i < grid.columnCount(); ++i) {
        const GridColumn c = grid.column(i);
        const IGridField *field = grid.columnField(i);
        // Columns of Boolean fields are never offered, while a column with no field is listed like
        // any other.
        if (field && field->kind() == IGridField::Kind::Boolean)
            continue;
        if (!c.visible && !includeHidden)
            continue;
        entries.append(FindInEntry{c.titleCaption, i});
    }
    return entries;
}

TGridFind::TGridFind(IFindHost &host) : m_host(host)
{}

void TGridFind::chooseDataSet(bool searchTheBook)
{
    // Row positions and the last matched contact belong to the other data set, so the next search
    // starts fresh.
    m_engine.newSearch = true;
    m_searchTheBook = searchTheBook;
}

void TGridFind::setSearchColumns(const QList<int> &gridColumns, FindDirection direction)
{
    m_engine.searchColumns.clear();
    if (m_grid) {
        for (int i : gridColumns) {
            // Indexes outside the grid's columns are dropped, so searchColumns can be shorter than
            // gridColumns; without a grid it stays empty.
            if (i < 0 || i >= m_grid->columnCount())
                continue;
            const GridColumn c = m_grid->column(i);
            m_engine.searchColumns.append(SearchColumn{c.fieldName, i, c.hideDuplicates});
        }
    }
    // Reset after the list is replaced, so columnIndex fits the new columns.
    m_engine.reset(direction);
}

// The grid's columns may have been rebuilt since the columns were chosen (a new sort
// recreates them and sets the hide-duplicates flags anew): follow them by field name.
void TGridFind::followColumns()
{
    for (SearchColumn &c : m_engine.searchColumns) {
        c.gridColumn = columnOfField(*m_grid, c.fieldName);
        // A field no longer in the grid gets gridColumn -1 and never hides duplicates.
        c.hideDuplicates = c.gridColumn >= 0 && m_grid->column(c.gridColumn).hideDuplicates;
    }
}

BookSearchSpec TGridFind::bookSearch(const TextMatcher &matcher, const FindOptions &options) const
{
    BookSearchSpec search;
    for (const SearchColumn &c : m_engine.searchColumns)
        search.fieldNames.append(c.fieldName);
    search.matcher = matcher;
    search.formatted = options.formatted;
    // sameAs compares masks too, so a change of the grid's masks yields a different spec.
    search.masks = TBookQuery::masksOf(*m_grid);
    return search;
}

TGridFind::Outcome TGridFind::findNext(const FindOptions &options, bool searchHidden)
{
    if (!m_grid || m_engine.searchColumns.isEmpty())
        return Outcome::NothingToSearch;
    followColumns();
    const TextMatcher matcher(options.text, options.matchType, options.matchCase);
    TFindEngine::Result result;
    if (m_searchTheBook) {
        Connection *connection = m_host.bookConnection();
        if (!connection || !connection->isOpen())
            return Outcome::NothingToSearch;
        const BookSearchSpec search = bookSearch(matcher, options);
        // The query is refreshed with the spec, then wrapped and limited to the rows the spec may
        // match before the engine walks it.
        m_book.refresh(*connection, &search);
        QuerySearchRows rows(m_book.query());
        rows.limitTo(m_book.rowsThatMayMatch(search));
        result = m_engine.findNext(rows, matcher, options);
    } else {
        GridSearchRows rows(*m_grid);
        result = m_engine.findNext(rows, matcher, options);
    }

    switch (result.kind) {
    case TFindEngine::Result::NothingToSearch:
        return Outcome::NothingToSearch;
    case TFindEngine::Result::NotFound:
        // The message names the search text the user typed.
        m_host.prompt().message(
            m_host.language().Format(QStringLiteral("FindDialogStringNotFoundMessage"), {options.text}));
        return Outcome::NotFound;
    case TFindEngine::Result::Found:
        break;
    }
    // result.column indexes searchColumns, not the grid's columns, so the field name is taken from
    // there.
    const QString fieldName = m_engine.searchColumns.at(result.column).fieldName;
    // In a grid search the engine has already left the grid on the matching row. In a book search
    // the grid must first reach the query's current row; when that fails, the column is not shown,
    // though the outcome is still Found.
    if (!m_searchTheBook || bringGridTo(m_book.currentRow()))
        showMatch(fieldName, searchHidden);
    return Outcome::Found;
}

// Focus, current column, and a hidden column shown when hidden columns are searched.
void TGridFind::showMatch(const QString &fieldName, bool searchHidden)
{
    m_host.focusGrid();
    IDataGrid *grid = m_host.findGrid();
    if (!grid)
        return;
    // Looked up again on the host's grid, because expanding a contact or moving it to a group may
    // have shown the rows anew.
    const int column = columnOfField(*grid, fieldName);
    if (column < 0)
        return;
    m_host.setGridCurrentColumn(column);
    // The toggle acts on the current column, which is why the column is made current first.
    if (searchHidden && !grid->column(column).visible)
        m_host.toggleCurrentColumnVisibility();
}

bool TGridFind::bringGridTo(const TBookQuery::Row &row)
{
    // False means no tree group has the row's group id, so the contact is handled as an orphan.
    if (!m_host.selectGroupById(row.groupId))
        return offerOrphan(row);
    return locateRow(row);
}

// With the row's group shown: a collapsed contact whose match lies in a further data row
// is expanded first, so that row is listed.
bool TGridFind::locateRow(const TBookQuery::Row &row)
{
    IDataGrid *grid = m_host.findGrid();
    if (!grid)
        return false;
    // A non-main row with expandValue -1 lies inside a collapsed contact: locating the contact's
    // row makes it current, so expandCurrentContact opens that contact.
    if (!row.isMain && row.expandValue == -1 && GridSearchRows::locate(*grid, BookJoin::ContactId, row.contactId))
        m_host.expandCurrentContact();
    // locate leaves the matching data row current, or restores the grid's position and returns
    // false.
    return GridSearchRows::locate(*grid, BookColumn::DatarecId, row.datarecId);
}

// The contact belongs to no group of the tree (its group was deleted), so no group can
// show it: say so, and offer to put it into the selected group.
bool TGridFind::offerOrphan(const TBookQuery::Row &row)
{
    IPrompt &prompt = m_host.prompt();
    const TLanguage &language = m_host.language();
    const std::optional<IFindHost::Group> group = m_host.selectedGroup();
    if (!group) {
        prompt.message(language.Format(QStringLiteral("FindDialogOrphanContactNoGroup"), {row.name}));
        return false;
    }
    // Any answer other than Yes leaves the contact where it is and the grid unmoved.
    if (prompt.yesNo(language.Format(QStringLiteral("FindDialogOrphanContact"), {row.name, group->name}))
        != IPrompt::Answer::Yes)
        return false;
    // After the move the grid shows the selected group's rows again, which now hold the contact,
    // so locateRow can find it.
    m_host.moveContactToGroup(row.contactId, group->id);
    return locateRow(row);
}
