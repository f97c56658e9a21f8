/*
 * Walks the cells of an ISearchRows source to find the next cell whose text the TextMatcher
 * accepts, and never wraps around at either end. The walk goes column by column within a row, then
 * on to the next row, forward or backward. reset and findNext share the engine's fields.
 * columnIndex records the column where the last walk stopped. newSearch decides whether the next
 * walk starts at the direction's first cell or one cell past the last match. lastMatchContact lets
 * hide-duplicates columns skip the contact just matched. Each walk binds the field names, then
 * calls beginWalk, and ends with exactly one endWalk, either normally or from the Walk guard.
 */
#include "search/FindEngine.h"

#include "search/SearchRows.h"

void TFindEngine::reset(FindDirection direction)
{
    newSearch = true;
    lastMatchContact = kNoContact;
    // For Up the index starts at the last searched column; with no columns size()-1 is -1, which
    // the next lines clamp to 0.
    columnIndex = direction == FindDirection::Up ? int(searchColumns.size()) - 1 : 0;
    if (columnIndex < 0)
        columnIndex = 0;
}

TFindEngine::Result TFindEngine::findNext(ISearchRows &rows, const FindOptions &options)
{
    // Builds the matcher from the options' text, match type and case flag, then defers to the
    // overload that takes a ready matcher.
    return findNext(rows, TextMatcher(options.text, options.matchType, options.matchCase), options);
}

TFindEngine::Result TFindEngine::findNext(ISearchRows &rows, const TextMatcher &matcher, const FindOptions &options)
{
    // Leaves before any bind or walk, so the rows and the engine's state stay untouched and kind
    // stays NothingToSearch.
    if (searchColumns.isEmpty() || !rows.isOpen() || matcher.isEmpty())
        return {};
    const bool backward = runsBackward(options.direction, options.reversed);
    const int last = int(searchColumns.size()) - 1;
    const int rowCount = rows.rowCount();

    QStringList names;
    for (const SearchColumn &c : std::as_const(searchColumns))
        names.append(c.fieldName);
    // The slot numbers later passed to cellText are positions in this list, so they line up with
    // searchColumns.
    rows.bindFields(names);

    // A walk that ends by an exception still gives the screen back.
    struct Walk
    {
        ISearchRows &rows;
        bool ended = false;
        ~Walk()
        {
            // If an exception leaves the walk, endWalk(-1, -1) still runs as a miss; its own
            // exceptions are swallowed so none escapes a destructor during unwinding.
            if (!ended) {
                try {
                    rows.endWalk(-1, -1);
                } catch (...) {
                }
            }
        }
    } walk{rows};
    rows.beginWalk();

    int row;
    // Clamped because columnIndex may have been stored for a longer column list.
    int column = qBound(0, columnIndex, last);
    // Steps one cell in walk order: with three columns, forward from (row 4, column 2) it goes to
    // (5, 0); backward from (4, 0) it goes to (3, 2).
    auto advance = [&] {
        if (!backward) {
            if (column < last) {
                ++column;
            } else {
                ++row;
                column = 0;
            }
        } else if (column > 0) {
            --column;
        } else {
            --row;
            column = last;
        }
    };
    if (newSearch) {
        row = options.direction == FindDirection::All ? 0 : rows.currentRow();
        column = backward ? last : 0;
        if (row < 0)
            row = rowCount; // no current row: nothing to walk
    } else {
        // A continued search resumes at the rows' current row (the last match) and steps one cell,
        // so the matched cell is not reported again.
        row = rows.currentRow();
        if (row < 0)
            row = rowCount;
        else
            advance();
    }

    Result result;
    result.kind = Result::NotFound;
    while (row >= 0 && row < rowCount) {
        if (!rows.rowMayMatch(row)) {
            // On to the next row's first cell in the walk's direction.
            if (backward) {
                --row;
                column = last;
            } else {
                ++row;
                column = 0;
            }
            continue;
        }
        const SearchColumn &c = searchColumns[column];
        // The hide-duplicates cell on a row of the contact matched last is skipped without
        // comparing, so the same contact's repeated value is not found again.
        if (c.hideDuplicates && lastMatchContact != kNoContact) {
            const std::optional<qint64> contact = rows.contactId(row);
            if (contact && *contact == lastMatchContact) {
                advance();
                continue;
            }
        }
        if (matcher.matches(rows.cellText(row, column, options.formatted))) {
            result.kind = Result::Found;
            result.row = row;
            result.column = column;
            break;
        }
        advance();
    }

    // A continued search resumes from this column: the match's column, or wherever the walk ran
    // off.
    columnIndex = column;
    if (result.kind == Result::Found) {
        newSearch = false;
        lastMatchContact = rows.contactId(row).value_or(kNoContact);
    } else {
        newSearch = true;
    }
    walk.ended = true;
    // The second argument is the walk's last row clamped into range: a forward walk over 10 rows
    // ending at row 10 gives 9, and a backward one ending at -1 gives 0.
    rows.endWalk(result.row, row < 0 ? 0 : row >= rowCount ? rowCount - 1 : row);
    return result;
}
