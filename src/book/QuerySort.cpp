#include "book/Query.h"

#include "book/Connection.h"
#include "book/QueryCells.h"
#include "book/QueryOrder.h"

#include <algorithm>
#include <numeric>

#include <sqlite3.h>

// The dataset's orders: the statement's own ORDER BY when the dataset does it (as the rows
// are read or when one is first needed, and the number each row had in the read), and the
// user's sort of the rows it holds.

using QueryCells::ranksOf;

// The rows can be ordered in memory when the statement only reads, and each term names
// exactly one result column that comes straight from a table column compared as the
// database compares by default (BINARY): then ranks of the stored values give the order
// SQLite would give.
bool Query::orderInMemory(Connection &c, const QList<QueryOrder::Term> &terms)
{
    m_memoryOrder.clear();
    const int columns = sqlite3_column_count(m_stmt);
    if (columns == 0 || !sqlite3_stmt_readonly(m_stmt))
        return false;
    std::vector<std::pair<int, bool>> order;
    for (const QueryOrder::Term &term : terms) {
        int found = -1;
        for (int i = 0; i < columns; ++i) {
            if (QString::fromUtf8(sqlite3_column_name(m_stmt, i)).compare(term.name, Qt::CaseInsensitive) != 0)
                continue;
            if (found >= 0)
                return false;
            found = i;
        }
        if (found < 0)
            return false;
        const char *table = sqlite3_column_table_name(m_stmt, found);
        const char *origin = sqlite3_column_origin_name(m_stmt, found);
        const char *collation = nullptr;
        if (!table || !origin
            || sqlite3_table_column_metadata(c.handle(), sqlite3_column_database_name(m_stmt, found), table, origin,
                                             nullptr, &collation, nullptr, nullptr, nullptr)
                   != SQLITE_OK
            || !collation || qstricmp(collation, "BINARY") != 0)
            return false;
        order.emplace_back(found, term.descending);
    }
    m_memoryOrder = std::move(order);
    return true;
}

// --- Sorting -------------------------------------------------------------------------------

// The statement's own ORDER BY, done in memory: the rows are put in that order where they
// are kept, so the query's order is the order of the stored rows, as when SQLite sorted.
LargeVector<int> Query::orderRows(CellStore &store, std::vector<QueryCells::RankGatherer> &ranks) const
{
    std::vector<QueryCells::RankedColumn> columns;
    for (size_t k = 0; k < m_memoryOrder.size(); ++k)
        columns.push_back({ranks[k].ranks(store), m_memoryOrder[k].second});
    LargeVector<int> order = QueryCells::orderByRanks(columns, store.rows());
    store.permute(order);
    return order;
}

std::vector<QueryCells::RankGatherer> Query::statementRanks() const
{
    std::vector<QueryCells::RankGatherer> ranks;
    for (const auto &[column, descending] : m_memoryOrder)
        ranks.emplace_back(column, QueryCells::Ranking::Database);
    return ranks;
}

// The statement's order applied when a row is first needed (see orderRowsWhenNeeded).
void Query::applyPendingOrder() const
{
    // Where the rows are kept changes, not what any of them holds nor where the cursor
    // stands among them: to a caller the rows were in this order all along.
    Query &self = const_cast<Query &>(*this);
    self.m_orderPending = false;
    std::vector<QueryCells::RankGatherer> ranks = statementRanks();
    for (int row = 0; row < m_store.rows(); ++row)
        for (QueryCells::RankGatherer &g : ranks)
            g.add(m_store, row);
    self.m_readOrder = orderRows(self.m_store, ranks);
}

bool Query::showRowsAsRead(IRowReader &reader)
{
    // Rows put in order have a read order of their own.
    if (!isOpen() || !m_readOrder.empty() || m_readRows != m_store.rows())
        return false;
    reader.fieldsReady(*this);
    for (int row = 0; row < m_readRows; ++row)
        reader.rowRead(m_store, row);
    reader.rowsDone();
    return true;
}

int Query::readNumber(int row) const
{
    settleOrder();
    const int stored = m_order.at(size_t(row));
    if (stored >= m_readRows)
        return -1;
    return m_readOrder.empty() ? stored : m_readOrder[size_t(stored)];
}

void Query::sort(const QString &spec)
{
    requireOpen();
    for (const QString &part : spec.split(u',', Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive))
            name = name.left(name.lastIndexOf(u' ')).trimmed();
        if (!name.isEmpty())
            fieldByName(name); // throws for an unknown field
    }
    m_sortSpec = spec.trimmed();
    applySort();
    notify(DataEvent::Reset);
}

void Query::applySort()
{
    if (!m_sortSpec.isEmpty())
        settleOrder(); // rows the sort finds equal keep the statement's order
    const int current = currentRow();
    std::iota(m_order.begin(), m_order.end(), 0);
    std::vector<QueryCells::RankedColumn> keys;
    for (const QString &part : m_sortSpec.split(u',', Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        bool descending = false;
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            name = name.left(name.size() - 5).trimmed();
        } else if (name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            name = name.left(name.size() - 4).trimmed();
        }
        const Field *f = findField(name);
        if (!f)
            continue;
        const bool collate = f->type() != FieldType::DateTime; // dates sort as their stored text
        keys.push_back(
            {ranksOf(m_store, f->index(), collate ? QueryCells::Ranking::Locale : QueryCells::Ranking::Plain),
             descending});
    }
    if (!keys.empty())
        m_order = QueryCells::orderByRanks(keys, m_store.rows());
    if (current >= 0) {
        const auto it = std::find(m_order.begin(), m_order.end(), current);
        m_pos = int(it - m_order.begin());
    }
}
