#pragma once

#include "search/TextMatcher.h"

#include <QList>
#include <QString>

class ISearchRows;

// The direction entries of the find dialog, in their order.
enum class FindDirection { Up = 0, Down = 1, All = 2 };

// One column a search examines: the field it shows, its place among the grid's columns,
// and whether it hides a contact's repeated values (while the grid is sorted by name).
struct SearchColumn
{
    QString fieldName;
    int gridColumn = -1;
    bool hideDuplicates = false;
};

struct FindOptions
{
    QString text;
    FindDirection direction = FindDirection::All;
    MatchType matchType = MatchType::AnyPart;
    bool matchCase = false;
    bool formatted = true;
    // Ctrl held: this one search runs the other way.
    bool reversed = false;
};

// The cell walk of Find next, over any rows (the grid's or the book query's), and the
// state that carries from one search to the next.
//
// A fresh search (newSearch) starts with direction all at the first row, otherwise at
// the current row; at the first searched column when it runs forward, at the last when it
// runs backward. A continued search starts one cell after the last match. Cells advance
// column by column, then row by row; the walk never wraps around. A column that hides
// duplicates is not compared on the rows of the contact matched last.
class TFindEngine
{
public:
    static constexpr qint64 kNoContact = -100;

    QList<SearchColumn> searchColumns;
    int columnIndex = 0;
    bool newSearch = true;
    qint64 lastMatchContact = kNoContact;

    // What an edit of the search text or a change of the columns does: a fresh start,
    // no contact matched, the column index at the start for the direction.
    void reset(FindDirection direction);

    static bool runsBackward(FindDirection direction, bool reversed)
    {
        return (direction == FindDirection::Up) != reversed;
    }

    struct Result
    {
        enum Kind { NothingToSearch, NotFound, Found } kind = NothingToSearch;
        int row = -1;    // the matching row
        int column = -1; // the matching column, an index into searchColumns
    };

    // Find next: walks the rows from the start cell until a cell matches. On a match the
    // row becomes the rows' current one, newSearch turns false and lastMatchContact holds
    // its contact; when nothing matches, newSearch turns true and the rows go back or stay
    // where the walk ran off (as their kind does). No columns, closed rows, or an empty
    // text: nothing is searched and nothing changes.
    Result findNext(ISearchRows &rows, const FindOptions &options);
    Result findNext(ISearchRows &rows, const TextMatcher &matcher, const FindOptions &options);
};
