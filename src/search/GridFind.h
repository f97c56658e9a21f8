#pragma once

#include "search/BookQuery.h"
#include "search/FindEngine.h"

#include <QList>
#include <QString>

class IDataGrid;
class IFindHost;

// One entry of the find dialog's column list: a grid column (its index among all the
// grid's columns) with its title caption.
struct FindInEntry
{
    QString caption;
    int gridColumn = -1;
};

// The columns a search may look in, in the grid's column order: Boolean (Yes/No) fields
// never, hidden columns only when asked for.
QList<FindInEntry> FindInEntries(IDataGrid &grid, bool includeHidden);

// What the find dialog does, without its controls: the data set it searches (the grid's
// rows or the book query), the columns, Find next with the engine, and what follows a
// match (the grid brought to a book match, the matching column made current and shown)
// or a miss (the not-found message). The dialog feeds it the state of its controls.
class TGridFind
{
public:
    explicit TGridFind(IFindHost &host);

    IFindHost &host() const { return m_host; }
    TFindEngine &engine() { return m_engine; }
    const TFindEngine &engine() const { return m_engine; }
    TBookQuery &bookQuery() { return m_book; }

    IDataGrid *grid() const { return m_grid; }
    void setGrid(IDataGrid *grid) { m_grid = grid; }

    // Chooses what is searched: the whole book (the book query, read at the next search
    // when it is not open or the book changed since) or the grid's own rows. A fresh
    // search follows.
    void chooseDataSet(bool searchTheBook);
    bool searchesTheBook() const { return m_searchTheBook; }

    // The columns searched, in order (grid column indexes), then the reset of an edit.
    void setSearchColumns(const QList<int> &gridColumns, FindDirection direction);
    void reset(FindDirection direction) { m_engine.reset(direction); }

    enum class Outcome { NothingToSearch, NotFound, Found };
    // One Find next. searchHidden: a match in a hidden column shows that column. Shows the
    // not-found message when nothing matches. Errors of the database reach the caller.
    Outcome findNext(const FindOptions &options, bool searchHidden);

private:
    void followColumns();
    BookSearchSpec bookSearch(const TextMatcher &matcher, const FindOptions &options) const;
    bool bringGridTo(const TBookQuery::Row &row);
    bool locateRow(const TBookQuery::Row &row);
    bool offerOrphan(const TBookQuery::Row &row);
    void showMatch(const QString &fieldName, bool searchHidden);

    IFindHost &m_host;
    IDataGrid *m_grid = nullptr;
    TFindEngine m_engine;
    TBookQuery m_book;
    bool m_searchTheBook = false;
};
