#pragma once

// The cells of the dataset as SQLite gives and takes them, and how they compare: shared by
// the reading, writing and sorting parts of Query.
#include "book/Field.h"
#include "book/QueryStore.h"
#include "platform/LargeMemory.h"

#include <QList>
#include <QVariant>

#include <vector>

class QCollator;
struct sqlite3_stmt;

namespace QueryCells {

QVariant readCell(sqlite3_stmt *stmt, int col, FieldType type);
// The same value put straight into the store, without a QVariant, at the row's column
// (the statement's column unless given).
void readCell(sqlite3_stmt *stmt, int col, FieldType type, CellStore &store, int row, int column);
inline void readCell(sqlite3_stmt *stmt, int col, FieldType type, CellStore &store, int row)
{
    readCell(stmt, col, type, store, row, col);
}
void bindValue(sqlite3_stmt *stmt, int i, const QVariant &v);
void bindValue(sqlite3_stmt *stmt, int i, const CellView &v);
// Text through the collator when one is given, else by code points (the order SQLite
// gives texts by default).
int compareCells(const CellView &a, const CellView &b, const QCollator *collator);
bool cellsEqual(const CellView &a, const CellView &b);
enum class Ranking {
    Locale,  // text by the user's locale in natural order ("Contact 7" before "Contact 13")
    Plain,   // text by code points
    Database // as the statements' engine orders stored values: text by code points, Yes (-1) before No
};
// Dense ranks of one column's cells in ascending order (Null -1, then 0, 1, ...).
LargeVector<int> ranksOf(const CellStore &store, int column, Ranking ranking);

// The same gathered row by row, so that a reader can hand each row over while it is still
// in the processor's cache; the texts must stay where they are until ranks() is done.
class RankGatherer
{
public:
    RankGatherer(int column, Ranking ranking);
    int column() const { return m_column; }
    // The next row, from row 0 on.
    void add(const CellStore &store, int row);
    // The ranks of the rows added, in the order added.
    LargeVector<int> ranks(const CellStore &store);

private:
    struct Head
    {
        quint64 first, second, third;
        int run;
        bool operator<(const Head &o) const
        {
            return first != o.first ? first < o.first : second != o.second ? second < o.second : third < o.third;
        }
        bool sameHead(const Head &o) const { return first == o.first && second == o.second && third == o.third; }
    };
    CellView viewAt(const CellStore &store, int row) const;

    int m_column;
    Ranking m_ranking;
    LargeVector<int> m_runs;   // the first row of each run of equal cells
    LargeVector<int> m_runOf;  // the run of each row, -1 for Null
    LargeVector<Head> m_heads; // of each run, while all cells are texts
    CellView m_previous;
    bool m_allText = true;
    bool m_allInteger = true;
};
struct RankedColumn
{
    LargeVector<int> rank;
    bool descending = false;
};
// The rows in the order of the columns' ranks (the first column first), equal rows in
// their present order: entry i is the row that comes i-th.
LargeVector<int> orderByRanks(const std::vector<RankedColumn> &columns, int rows);

} // namespace QueryCells
