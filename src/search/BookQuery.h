#pragma once

#include "book/Query.h"
#include "search/SearchRows.h"

#include <QHash>
#include <QString>

#include <vector>

class Connection;
class IDataGrid;

// The book query of the find dialog: every data row of every contact of the open book,
// the contact's columns repeated on each, under the same column names as the grid's
// contact query, so a grid column's field names the same value here.
//
// It is read once and kept while the book's connection stays open (reading a large book
// takes a while), but read again when the book's data changed since it was read, so a
// contact the user just added or changed is found (a search on a stale copy would miss
// it). The connection's count of written rows tells whether anything changed.
class TBookQuery
{
public:
    static const QString Text;

    TBookQuery();

    Query &query() { return qBook; }
    const Query &query() const { return qBook; }

    // Runs on the connection: opens the query when it is closed, reads it again when the
    // data changed since it was read, keeping the cursor on the same data row (or on the
    // same row number when that row is gone).
    // With a search, rows read now are compared for it as they come (rows read before, while
    // they are still kept as read), and its edit masks are the fields' (so the formatted
    // text of a cell is what the grid shows).
    void refresh(Connection &connection, const BookSearchSpec *search = nullptr);

    // The rows that may match the search, when the rows held now were compared for this
    // same search as they were read; null otherwise.
    const ReadRowsThatMatch *rowsThatMayMatch(const BookSearchSpec &search) const;

    // The edit masks of the grid's phone and icq fields, for a search.
    static QHash<QString, QString> masksOf(IDataGrid &grid);

    // The row the cursor stands on, as a book match needs it.
    struct Row
    {
        qint64 contactId = -1;
        qint64 groupId = -1;
        qint64 datarecId = -1;
        bool isMain = false;
        qint64 expandValue = 0;
        QString name;
    };
    Row currentRow() const;

private:
    void keepComparison(const BookSearchSpec &search, MatchingRowsReader &comparer);

    Query qBook;
    qint64 m_readAt = -1; // the connection's change count when the rows were read
    // The search the rows were compared for as they were read, and which may match it.
    BookSearchSpec m_comparedFor;
    ReadRowsThatMatch m_mayMatch;
    quint64 m_comparedRun = 0; // the query's rowsRead() then
    bool m_compared = false;
};
