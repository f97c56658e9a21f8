#include "search/IncrementalMatch.h"

#include "search/TextMatcher.h"

int IncrementalMatchRow(const QString &text, IncrementalStart start, int currentRow, int rowCount,
                        const std::function<QString(int row)> &cellText)
{
    if (text.isEmpty() || rowCount <= 0)
        return -1;
    // The find dialog's matcher: upper-casing keeps a text's length, so the matching
    // beginning of a cell is as long as the search text.
    const TextMatcher matcher(text, MatchType::FromBeginning, false);
    auto matches = [&](int row) { return matcher.matches(cellText(row)); };

    int from = 0;
    int step = 1;
    switch (start) {
    case IncrementalStart::Current:
        if (currentRow >= 0 && currentRow < rowCount && matches(currentRow))
            return currentRow;
        break;
    case IncrementalStart::Below:
        from = currentRow + 1;
        break;
    case IncrementalStart::Above:
        from = currentRow - 1;
        step = -1;
        break;
    }
    for (int row = from; row >= 0 && row < rowCount; row += step)
        if (matches(row))
            return row;
    return -1;
}
