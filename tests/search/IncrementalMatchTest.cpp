#include "search/IncrementalMatch.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(IncrementalMatch, StartsAtTheCurrentRowOrAboveOrBelowIt)
{
    const QStringList rows = {"Adams", "baker", "Baker", "Clark", "Bakerton", "ádám"};
    auto cell = [&](int row) { return rows.at(row); };
    struct Case
    {
        const char *text;
        IncrementalStart start;
        int current;
        int found;
    };
    const Case cases[] = {
        {"b", IncrementalStart::Current, 0, 1},    // from the top down, case ignored
        {"B", IncrementalStart::Current, 2, 2},    // the current row matches: it stays
        {"bak", IncrementalStart::Current, 3, 1},  // it does not: from the first row
        {"bak", IncrementalStart::Current, -1, 1}, // no current row
        {"bak", IncrementalStart::Below, 1, 2},    // the next one down
        {"bak", IncrementalStart::Below, 2, 4},
        {"bak", IncrementalStart::Below, 4, -1}, // none below the last match
        {"bak", IncrementalStart::Above, 4, 2},  // the next one up
        {"bak", IncrementalStart::Above, 1, -1},
        {"bakert", IncrementalStart::Current, 0, 4},
        {"x", IncrementalStart::Current, 0, -1},
        {"", IncrementalStart::Current, 0, -1},       // an empty text finds nothing
        {"adams!", IncrementalStart::Current, 0, -1}, // longer than the cell
        {"ÁD", IncrementalStart::Current, 0, 5},      // upper-cased by the locale's rules
    };
    for (const Case &c : cases)
        EXPECT_EQ(IncrementalMatchRow(QString::fromUtf8(c.text), c.start, c.current, int(rows.size()), cell), c.found)
            << c.text << " from " << c.current << " start " << int(c.start);
}

TEST(IncrementalMatch, AnEmptyListFindsNothingAndNoCellIsRead)
{
    int reads = 0;
    auto cell = [&](int) {
        ++reads;
        return QStringLiteral("a");
    };
    EXPECT_EQ(IncrementalMatchRow(QStringLiteral("a"), IncrementalStart::Current, -1, 0, cell), -1);
    EXPECT_EQ(IncrementalMatchRow(QString(), IncrementalStart::Below, 0, 5, cell), -1);
    EXPECT_EQ(reads, 0);
}

// The find dialog's matcher: each character upper-cased on its own, so the matching
// beginning of a cell has the search text's length (the sharp s stays one character).
TEST(IncrementalMatch, UpperCasingKeepsTheTextsLength)
{
    const QStringList rows = {QStringLiteral("Strasse"), QStringLiteral("Straße")};
    auto cell = [&](int row) { return rows.at(row); };
    EXPECT_EQ(IncrementalMatchRow(QStringLiteral("STRAß"), IncrementalStart::Current, -1, 2, cell), 1);
    EXPECT_EQ(IncrementalMatchRow(QStringLiteral("strass"), IncrementalStart::Below, 0, 2, cell), -1);
}

} // namespace
