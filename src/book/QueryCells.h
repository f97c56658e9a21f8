#pragma once

// The cells of the dataset as SQLite gives and takes them, and how they compare: shared by
// the reading, writing and sorting parts of Query.
#include "book/Field.h"
#include "book/LargeMemory.h"
#include "book/QueryStore.h"

#include <QList>
#include <QVariant>

#include <vector>

class QCollator;
struct sqlite3_stmt;

namespace QueryCells {

QVariant readCell(sqlite3_stmt *stmt, int col, FieldType type);
// The same value put straight into the store, without a QVariant.
void readCell(sqlite3_stmt *stmt, int col, FieldType type, CellStore &store, int row);
void bindValue(sqlite3_stmt *stmt, int i, const QVariant &v);
void bindValue(sqlite3_stmt *stmt, int i, const CellView &v);
// Text through the collator when one is given, else by code points (the order SQLite
// gives texts by default).
int compareCells(const CellView &a, const CellView &b, const QCollator *collator);
bool cellsEqual(const CellView &a, const CellView &b);
enum class Ranking {
    Locale,  // text by the user's locale in natural order ("Contact 7" before "Contact 13")
    Plain,   // text by code points
    Database // as the database orders stored values: text by code points, flags by their number
};
// Dense ranks of one column's cells in ascending order (Null -1, then 0, 1, ...).
LargeVector<int> ranksOf(const CellStore &store, int column, Ranking ranking);
struct RankedColumn
{
    LargeVector<int> rank;
    bool descending = false;
};
// The rows in the order of the columns' ranks (the first column first), equal rows in
// their present order: entry i is the row that comes i-th.
LargeVector<int> orderByRanks(const std::vector<RankedColumn> &columns, int rows);

} // namespace QueryCells
