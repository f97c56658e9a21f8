#pragma once

#include <QString>
#include <functional>

// Where one step of the grid's incremental search starts looking.
enum class IncrementalStart {
    Current, // the current row when it matches, otherwise from the first row down
    Below,   // from the row below the current one down
    Above,   // from the row above the current one up
};

// The row an incremental search step moves to: the first row, in the step's direction,
// whose text in the searched column begins with `text`, both upper-cased by the locale's
// rules (TextMatcher, from the beginning, without case). cellText gives a row's text (rows from 0); currentRow is -1
// when there is none. -1 when nothing matches or the text is empty.
int IncrementalMatchRow(const QString &text, IncrementalStart start, int currentRow, int rowCount,
                        const std::function<QString(int row)> &cellText);
