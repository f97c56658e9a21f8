#pragma once

// The cells of the dataset as SQLite gives and takes them, and how they compare: shared by
// the reading, writing and sorting parts of Query.
#include "book/Field.h"

#include <QList>
#include <QVariant>

#include <vector>

class QCollator;
struct sqlite3_stmt;

namespace QueryCells {

QVariant readCell(sqlite3_stmt *stmt, int col, FieldType type);
void bindValue(sqlite3_stmt *stmt, int i, const QVariant &v);
int compareCells(const QVariant &a, const QVariant &b, const QCollator *collator);
bool cellsEqual(const QVariant &a, const QVariant &b);
std::vector<int> ranksOf(const QList<QVariant> &cells, qsizetype stride, qsizetype column, int rows, bool collate);

} // namespace QueryCells
