// A declared join of two tables read as two scans (see Query::readAsKeyJoin).
#include "book/Connection.h"
#include "book/JetSql.h"
#include "book/Query.h"
#include "book/QueryCells.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include <sqlite3.h>

namespace {

// The scan's column of the given name, -1 when it has none.
int scanColumn(sqlite3_stmt *scan, const QString &name)
{
    const int count = sqlite3_column_count(scan);
    for (int i = 0; i < count; ++i)
        if (name.compare(QString::fromUtf8(sqlite3_column_name(scan, i)), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The column's declared type and whether it is the primary key; false when there is no
// such column.
bool columnInfo(sqlite3 *db, const QString &table, const QString &column, QString &declared, bool &primaryKey)
{
    const char *type = nullptr;
    int pk = 0;
    if (sqlite3_table_column_metadata(db, nullptr, table.toUtf8().constData(), column.toUtf8().constData(), &type,
                                      nullptr, nullptr, &pk, nullptr)
        != SQLITE_OK)
        return false;
    declared = QString::fromUtf8(type);
    primaryKey = pk != 0;
    return true;
}

// The key a row's cell gives. The many side's key column has integer affinity, so a
// number that is an integer is stored as one; anything else equals no integer key.
bool keyOf(sqlite3_stmt *scan, int column, qint64 &key)
{
    if (sqlite3_column_type(scan, column) != SQLITE_INTEGER)
        return false;
    key = sqlite3_column_int64(scan, column);
    return true;
}

// Resets a scan however the read ends, which releases its hold on the book.
struct ResetAfter
{
    sqlite3_stmt *scan;
    ~ResetAfter() { sqlite3_reset(scan); }
};

} // namespace

void Query::readAsKeyJoin(const KeyJoin &join)
{
    close();
    unprepareKeyJoin();
    m_keyJoin = join;
}

void Query::unprepareKeyJoin()
{
    sqlite3_finalize(m_oneScan);
    sqlite3_finalize(m_manyScan);
    m_oneScan = m_manyScan = nullptr;
}

bool Query::loadKeyJoin(Connection &c, CellStore &store, const std::vector<FieldType> &types,
                        const std::function<void(int)> &rowDone)
{
    if (!m_keyJoin || store.rows() != 0 || sqlite3_bind_parameter_count(m_stmt) != 0)
        return false;
    const KeyJoin &join = *m_keyJoin;
    sqlite3 *db = c.handle();

    // The keys: the one side's an integer primary key (its values are checked as they
    // come, which also covers a table without rowids); the many side's of integer
    // affinity, so that no text is taken for a number when they are compared.
    QString declared;
    bool primaryKey = false;
    if (!columnInfo(db, join.one, join.oneKey, declared, primaryKey) || !primaryKey
        || declared.compare(u"INTEGER", Qt::CaseInsensitive) != 0)
        return false;
    if (!columnInfo(db, join.many, join.manyKey, declared, primaryKey)
        || !declared.contains(u"INT", Qt::CaseInsensitive))
        return false;

    if (!m_oneScan || !m_manyScan) {
        unprepareKeyJoin();
        const auto prepare = [&](const QString &table, sqlite3_stmt *&scan) {
            const QByteArray text = QStringLiteral("SELECT * FROM %1").arg(JetSql::quote(table)).toUtf8();
            return sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &scan, nullptr)
                   == SQLITE_OK;
        };
        if (!prepare(join.one, m_oneScan) || !prepare(join.many, m_manyScan)) {
            unprepareKeyJoin();
            return false;
        }
    }

    // Each of the statement's columns found in one of the scans.
    struct Mapped
    {
        int column; // the statement's
        int scan;   // the scan's
    };
    std::vector<Mapped> oneColumns, manyColumns;
    for (const auto &f : m_fields) {
        const bool one = f->tableName().compare(join.one, Qt::CaseInsensitive) == 0;
        const bool many = f->tableName().compare(join.many, Qt::CaseInsensitive) == 0;
        if (one == many || f->originName().isEmpty())
            return false;
        const int scan = scanColumn(one ? m_oneScan : m_manyScan, f->originName());
        if (scan < 0)
            return false;
        (one ? oneColumns : manyColumns).push_back(Mapped{f->index(), scan});
    }
    const int oneKey = scanColumn(m_oneScan, join.oneKey);
    const int manyKey = scanColumn(m_manyScan, join.manyKey);
    if (oneKey < 0 || manyKey < 0)
        return false;

    // One read transaction for the two scans, so both see the same book; none when the
    // connection is in one already.
    std::optional<ScopedTransaction> together;
    if (!c.inTransaction() && sqlite3_get_autocommit(db))
        together.emplace(c);

    // The rows of one: their keys, and their cells kept once, read into a row of the
    // store that is given up afterwards (their texts stay in the store's memory).
    LargeVector<qint64> keys;
    LargeVector<CellStore::Slot> cells;
    {
        const ResetAfter reset{m_oneScan};
        const int scratch = store.addUnsetRow();
        int rc;
        while ((rc = sqlite3_step(m_oneScan)) == SQLITE_ROW) {
            qint64 key = 0;
            if (!keyOf(m_oneScan, oneKey, key)) {
                store.truncate(0);
                return false;
            }
            keys.push_back(key);
            for (const Mapped &m : oneColumns) {
                QueryCells::readCell(m_oneScan, m.scan, types[size_t(m.column)], store, scratch, m.column);
                cells.push_back(store.slot(scratch, m.column));
            }
        }
        store.truncate(0);
        if (rc != SQLITE_DONE)
            c.fail();
    }
    // A table is scanned in the order of its keys as a rule; otherwise they are looked up
    // through an index in that order.
    std::vector<int> byKey;
    if (!std::is_sorted(keys.begin(), keys.end())) {
        byKey.resize(keys.size());
        std::iota(byKey.begin(), byKey.end(), 0);
        std::stable_sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    }
    const auto keyAt = [&](size_t i) { return keys[byKey.empty() ? i : size_t(byKey[i])]; };
    const auto oneRowAt = [&](size_t i) { return byKey.empty() ? i : size_t(byKey[i]); };
    for (size_t i = 1; i < keys.size(); ++i)
        if (keyAt(i) == keyAt(i - 1))
            return false; // not a key after all

    // The rows of many, in their order; the next row of one is tried first, since a
    // contact's rows mostly follow one another and the contacts their keys.
    const size_t oneCount = oneColumns.size();
    size_t hint = 0;
    const ResetAfter reset{m_manyScan};
    int rc;
    while ((rc = sqlite3_step(m_manyScan)) == SQLITE_ROW) {
        qint64 key = 0;
        if (!keyOf(m_manyScan, manyKey, key) || keys.empty())
            continue;
        size_t at;
        if (hint < keys.size() && keyAt(hint) == key) {
            at = hint;
        } else if (hint + 1 < keys.size() && keyAt(hint + 1) == key) {
            at = hint + 1;
        } else {
            size_t lo = 0, hi = keys.size();
            while (lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                if (keyAt(mid) < key)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo == keys.size() || keyAt(lo) != key)
                continue; // a row whose contact is gone
            at = lo;
        }
        hint = at;
        const int row = store.addUnsetRow();
        for (const Mapped &m : manyColumns)
            QueryCells::readCell(m_manyScan, m.scan, types[size_t(m.column)], store, row, m.column);
        const CellStore::Slot *kept = cells.data() + oneRowAt(at) * oneCount;
        for (size_t k = 0; k < oneCount; ++k)
            store.setSlot(row, oneColumns[k].column, kept[k]);
        rowDone(row);
    }
    if (rc != SQLITE_DONE)
        c.fail();
    if (together)
        together->commit();
    return true;
}
