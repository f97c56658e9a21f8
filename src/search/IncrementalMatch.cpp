#include "search/IncrementalMatch.h"

#include <QLocale>

int IncrementalMatchRow(const QString &text, IncrementalStart start, int currentRow, int rowCount,
                        const std::function<QString(int row)> &cellText)
{
    if (text.isEmpty() || rowCount <= 0)
        return -1;
    const QLocale locale;
    const QString wanted = locale.toUpper(text);
    auto matches = [&](int row) { return locale.toUpper(cellText(row)).startsWith(wanted); };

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
