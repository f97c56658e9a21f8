#include "book/QueryCells.h"

#include "book/NaturalOrder.h"

#include <QCollator>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include <sqlite3.h>

namespace QueryCells {

namespace {

bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Order of kinds when a column holds mixed values: Null, numbers, text, anything else.
int kindOf(const CellView &v)
{
    switch (v.kind) {
    case CellKind::Null:
        return 0;
    case CellKind::Integer:
    case CellKind::Boolean:
    case CellKind::Float:
        return 1;
    case CellKind::Text:
        return 2;
    case CellKind::Other:
        return isNumberType(v.other->metaType().id()) ? 1 : 3;
    }
    return 3;
}

bool isInteger(const CellView &v)
{
    return v.kind == CellKind::Integer || v.kind == CellKind::Boolean
           || (v.kind == CellKind::Other && v.other->metaType().id() != QMetaType::Double);
}

qint64 integerOf(const CellView &v)
{
    switch (v.kind) {
    case CellKind::Other:
        return v.other->toLongLong();
    case CellKind::Boolean:
        return v.integer != 0 ? 1 : 0;
    default:
        return v.integer;
    }
}

double realOf(const CellView &v)
{
    switch (v.kind) {
    case CellKind::Float:
        return v.real;
    case CellKind::Other:
        return v.other->toDouble();
    default:
        return double(integerOf(v));
    }
}

// UTF-16 compared unit by unit puts characters above U+FFFF (surrogate pairs) before
// U+E000..U+FFFF; this puts them after, which is the order of code points and of UTF-8
// bytes, the order the database sorts texts in.
char16_t inCodePointOrder(char16_t c)
{
    return c >= 0xD800 ? (c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000)) : c;
}

int compareCodePoints(const CellText &a, const CellText &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    auto byLength = [&] { return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0; };
    if (!a.isWide() && !b.isWide()) {
        const int c = n ? std::memcmp(a.data(), b.data(), size_t(n)) : 0; // bytes compare unsigned
        return c ? (c < 0 ? -1 : 1) : byLength();
    }
    if (a.isWide() && b.isWide()) {
        const char16_t *x = a.utf16().utf16(), *y = b.utf16().utf16();
        const auto [i, j] = std::mismatch(x, x + n, y);
        if (i == x + n)
            return byLength();
        return inCodePointOrder(*i) < inCodePointOrder(*j) ? -1 : 1;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = inCodePointOrder(a.at(i)), y = inCodePointOrder(b.at(i));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return byLength();
}

} // namespace

QVariant readCell(sqlite3_stmt *stmt, int col, FieldType type)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, col);
        if (type == FieldType::Boolean)
            return v != 0;
        if (type == FieldType::Float)
            return double(v);
        return v;
    }
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, col);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                                 sqlite3_column_bytes(stmt, col));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, col)), sqlite3_column_bytes(stmt, col));
    default:
        return {};
    }
}

void readCell(sqlite3_stmt *stmt, int col, FieldType type, CellStore &store, int row, int column)
{
    // The cell's value is read through one handle: each sqlite3_column_* call looks the
    // column up and checks the connection again, which for a whole book is millions of
    // calls. The handle is only used here, on the connection's one thread.
    sqlite3_value *value = sqlite3_column_value(stmt, col);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(value);
        if (type == FieldType::Boolean)
            store.setFlag(row, column, v);
        else if (type == FieldType::Float)
            store.setFloat(row, column, double(v));
        else
            store.setInteger(row, column, v);
        break;
    }
    case SQLITE_FLOAT:
        store.setFloat(row, column, sqlite3_value_double(value));
        break;
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        store.setUtf8(row, column, text, sqlite3_value_bytes(value));
        break;
    }
    case SQLITE_BLOB:
        store.setValue(row, column, readCell(stmt, col, type));
        break;
    default:
        store.setNull(row, column);
        break;
    }
}

void bindValue(sqlite3_stmt *stmt, int i, const QVariant &v)
{
    if (!v.isValid()) {
        sqlite3_bind_null(stmt, i);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        sqlite3_bind_int64(stmt, i, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, i, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = v.toDateTime();
        bindValue(stmt, i,
                  dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                               : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        break;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(stmt, i, u.isNull() ? "" : u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}
void bindValue(sqlite3_stmt *stmt, int i, const CellView &v)
{
    switch (v.kind) {
    case CellKind::Null:
        sqlite3_bind_null(stmt, i);
        break;
    case CellKind::Integer:
        sqlite3_bind_int64(stmt, i, v.integer);
        break;
    case CellKind::Boolean:
        sqlite3_bind_int(stmt, i, v.integer ? 1 : 0);
        break;
    case CellKind::Float:
        sqlite3_bind_double(stmt, i, v.real);
        break;
    case CellKind::Text: {
        const QByteArray u = v.text.toString().toUtf8();
        sqlite3_bind_text(stmt, i, u.isNull() ? "" : u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    case CellKind::Other:
        bindValue(stmt, i, *v.other);
        break;
    }
}

int compareCells(const CellView &a, const CellView &b, const QCollator *collator)
{
    const int ka = kindOf(a), kb = kindOf(b);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    switch (ka) {
    case 0:
        return 0;
    case 1:
        if (isInteger(a) && isInteger(b)) {
            const qint64 x = integerOf(a), y = integerOf(b);
            return x < y ? -1 : x > y ? 1 : 0;
        } else {
            const double x = realOf(a), y = realOf(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case 2:
        return collator ? collator->compare(naturalSortText(a.text.toString()), naturalSortText(b.text.toString()))
                        : compareCodePoints(a.text, b.text);
    default: {
        const QByteArray x = a.other->toByteArray(), y = b.other->toByteArray();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    }
}

bool cellsEqual(const CellView &a, const CellView &b)
{
    if (a.kind == CellKind::Text && b.kind == CellKind::Text)
        return a.text == b.text;
    return kindOf(a) == kindOf(b) && compareCells(a, b, nullptr) == 0;
}

// --- Ranks -------------------------------------------------------------------------------------
//
// Dense ranks, so the multi-column sort compares integers. Equal cells in a row of rows
// (a contact's rows repeat its name) are ranked once, and the collator makes one sort key
// per distinct text rather than comparing texts pair by pair.

RankGatherer::RankGatherer(int column, Ranking ranking) : m_column(column), m_ranking(ranking)
{}

CellView RankGatherer::viewAt(const CellStore &store, int row) const
{
    CellView v = store.view(row, m_column);
    if (m_ranking == Ranking::Database && v.kind == CellKind::Boolean) {
        // The statements come from the Jet engine, whose Yes is -1: an ascending order puts
        // Yes before No (a contact's main row before its other rows), whatever number the
        // book stored for it.
        v.kind = CellKind::Integer;
        v.integer = v.integer != 0 ? -1 : 0;
    }
    return v;
}

void RankGatherer::add(const CellStore &store, int row)
{
    const CellView v = viewAt(store, row);
    if (v.isNull()) {
        m_runOf.push_back(-1);
        return;
    }
    m_allText = m_allText && v.kind == CellKind::Text;
    m_allInteger = m_allInteger && (v.kind == CellKind::Integer || v.kind == CellKind::Boolean);
    bool same;
    if (m_runs.empty())
        same = false;
    else if (m_previous.kind == CellKind::Text && v.kind == CellKind::Text)
        same = m_previous.text == v.text;
    else if (m_previous.kind == CellKind::Integer && v.kind == CellKind::Integer)
        same = m_previous.integer == v.integer;
    else
        same = cellsEqual(m_previous, v);
    if (!same) {
        m_runs.push_back(row);
        m_previous = v;
        if (m_allText && m_ranking != Ranking::Locale) {
            // The first twelve characters as three numbers in code point order decide most
            // comparisons without reaching the texts, which lie all over memory by the time
            // they are compared; taken now, while the text is at hand.
            const CellText &t = v.text;
            auto part = [&](qsizetype from) {
                quint64 head = 0;
                for (qsizetype k = from; k < from + 4; ++k)
                    head = head << 16 | (k < t.size() ? inCodePointOrder(t.at(k)) : 0);
                return head;
            };
            m_heads.push_back({part(0), part(4), part(8), int(m_runs.size()) - 1});
        }
    }
    m_runOf.push_back(int(m_runs.size()) - 1);
}

LargeVector<int> RankGatherer::ranks(const CellStore &store)
{
    const int rows = int(m_runOf.size());
    LargeVector<int> rank(size_t(rows), -1);
    if (m_runs.empty())
        return rank;
    const auto &runs = m_runs;
    auto viewOf = [&](int row) { return viewAt(store, row); };

    LargeVector<int> runRank(runs.size());
    // Runs sorted by a three-way comparison of two runs, then ranked densely.
    auto rankByComparing = [&](auto compare) {
        std::vector<int> byRun(runs.size());
        std::iota(byRun.begin(), byRun.end(), 0);
        std::sort(byRun.begin(), byRun.end(), [&](int a, int b) { return compare(a, b) < 0; });
        int r = 0;
        for (size_t i = 0; i < byRun.size(); ++i) {
            if (i > 0 && compare(byRun[i - 1], byRun[i]) != 0)
                ++r;
            runRank[size_t(byRun[i])] = r;
        }
    };
    QCollator collator;
    if (m_ranking == Ranking::Locale && m_allText) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(runs.size());
        for (int r : runs)
            keys.push_back(collator.sortKey(naturalSortText(store.view(r, m_column).text.toString())));
        rankByComparing([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]); });
    } else if (m_allText) {
        // Sorted by the heads; only texts with equal heads are compared further.
        LargeVector<Head> &heads = m_heads;
        std::sort(heads.begin(), heads.end());
        auto textOf = [&](const Head &h) { return store.view(runs[size_t(h.run)], m_column).text; };
        for (size_t i = 0; i < heads.size();) {
            size_t j = i + 1;
            while (j < heads.size() && heads[j].sameHead(heads[i]))
                ++j;
            if (j - i > 1)
                std::sort(heads.begin() + qsizetype(i), heads.begin() + qsizetype(j),
                          [&](const Head &a, const Head &b) { return compareCodePoints(textOf(a), textOf(b)) < 0; });
            i = j;
        }
        int r = 0;
        for (size_t i = 0; i < heads.size(); ++i) {
            if (i > 0 && (!heads[i].sameHead(heads[i - 1]) || textOf(heads[i]) != textOf(heads[i - 1])))
                ++r;
            runRank[size_t(heads[i].run)] = r;
        }
    } else if (m_allInteger) {
        // A flag or a small set of codes: a handful of distinct values, ranked by a lookup.
        constexpr size_t kFew = 8;
        std::vector<qint64> values;
        for (int run : runs) {
            const qint64 v = integerOf(viewOf(run));
            if (std::find(values.begin(), values.end(), v) == values.end()) {
                values.push_back(v);
                if (values.size() > kFew)
                    break;
            }
        }
        if (values.size() <= kFew) {
            std::sort(values.begin(), values.end());
            for (size_t i = 0; i < runs.size(); ++i)
                runRank[i] = int(std::find(values.begin(), values.end(), integerOf(viewOf(runs[i]))) - values.begin());
        } else {
            LargeVector<std::pair<qint64, int>> keys(runs.size());
            for (size_t i = 0; i < runs.size(); ++i)
                keys[i] = {integerOf(viewOf(runs[i])), int(i)};
            std::sort(keys.begin(), keys.end());
            int r = 0;
            for (size_t i = 0; i < keys.size(); ++i) {
                if (i > 0 && keys[i].first != keys[i - 1].first)
                    ++r;
                runRank[size_t(keys[i].second)] = r;
            }
        }
    } else {
        const QCollator *c = m_ranking == Ranking::Locale ? &collator : nullptr;
        rankByComparing(
            [&](int a, int b) { return compareCells(viewOf(runs[size_t(a)]), viewOf(runs[size_t(b)]), c); });
    }
    for (int r = 0; r < rows; ++r)
        if (m_runOf[size_t(r)] >= 0)
            rank[size_t(r)] = runRank[size_t(m_runOf[size_t(r)])];
    // What was gathered is used up: its memory serves the next arrays.
    m_runs = {};
    m_runOf = {};
    m_heads = {};
    return rank;
}

LargeVector<int> ranksOf(const CellStore &store, int column, Ranking ranking)
{
    RankGatherer gatherer(column, ranking);
    for (int r = 0; r < store.rows(); ++r)
        gatherer.add(store, r);
    return gatherer.ranks(store);
}

LargeVector<int> orderByRanks(const std::vector<RankedColumn> &columns, int rows)
{
    LargeVector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    if (columns.empty())
        return order;
    // When the ranks of all columns fit in 32 bits together, each row becomes one number,
    // its ranks above its place: sorting those numbers compares two integers per step
    // and keeps equal rows in their places.
    int bits = 0;
    std::vector<int> spans;
    for (const RankedColumn &c : columns) {
        const int largest = c.rank.empty() ? 0 : *std::max_element(c.rank.begin(), c.rank.end());
        const quint64 span = quint64(largest) + 2; // Null ranks -1
        spans.push_back(int(span));
        bits += std::bit_width(span - 1);
    }
    if (bits <= 32) {
        LargeVector<quint64> keys(static_cast<size_t>(rows)), sorted(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            quint64 key = 0;
            for (size_t k = 0; k < columns.size(); ++k) {
                const quint64 value = quint64(columns[k].rank[size_t(r)]) + 1;
                key = (key << std::bit_width(quint64(spans[k]) - 1))
                      | (columns[k].descending ? quint64(spans[k]) - 1 - value : value);
            }
            keys[size_t(r)] = key << 32 | quint32(r);
        }
        // A radix sort by the ranks, eleven bits a pass from the lowest: each pass keeps
        // the order of equal digits, so equal rows stay in their places.
        constexpr int kDigit = 11;
        for (int shift = 32; shift < 32 + bits; shift += kDigit) {
            std::vector<int> start((size_t(1) << kDigit) + 1, 0);
            const quint64 mask = (quint64(1) << kDigit) - 1;
            for (const quint64 key : keys)
                ++start[size_t((key >> shift) & mask) + 1];
            for (size_t d = 1; d < start.size(); ++d)
                start[d] += start[d - 1];
            for (const quint64 key : keys)
                sorted[size_t(start[size_t((key >> shift) & mask)]++)] = key;
            keys.swap(sorted);
        }
        for (int r = 0; r < rows; ++r)
            order[size_t(r)] = int(quint32(keys[size_t(r)]));
        return order;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const RankedColumn &c : columns) {
            const int x = c.rank[size_t(a)], y = c.rank[size_t(b)];
            if (x != y)
                return c.descending ? x > y : x < y;
        }
        return false;
    });
    return order;
}

} // namespace QueryCells
