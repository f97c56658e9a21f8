#include "book/QueryCells.h"

#include "book/NaturalOrder.h"

#include <QCollator>

#include <algorithm>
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
int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const auto [x, y] = std::mismatch(a.utf16(), a.utf16() + n, b.utf16());
    if (x == a.utf16() + n)
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    auto fix = [](char16_t c) { return c >= 0xD800 ? (c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000)) : c; };
    return fix(*x) < fix(*y) ? -1 : 1;
}

bool sameText(QStringView a, QStringView b)
{
    return a.size() == b.size() && (a.utf16() == b.utf16() || std::equal(a.begin(), a.end(), b.begin()));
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

void readCell(sqlite3_stmt *stmt, int col, FieldType type, CellStore &store, int row)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, col);
        if (type == FieldType::Boolean)
            store.setFlag(row, col, v);
        else if (type == FieldType::Float)
            store.setFloat(row, col, double(v));
        else
            store.setInteger(row, col, v);
        break;
    }
    case SQLITE_FLOAT:
        store.setFloat(row, col, sqlite3_column_double(stmt, col));
        break;
    case SQLITE_TEXT:
        store.setUtf8(row, col, reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                      sqlite3_column_bytes(stmt, col));
        break;
    case SQLITE_BLOB:
        store.setValue(row, col, readCell(stmt, col, type));
        break;
    default:
        store.setNull(row, col);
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
        bindValue(stmt, i, dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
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
        const QByteArray u = v.text.toUtf8();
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
        return sameText(a.text, b.text);
    return kindOf(a) == kindOf(b) && compareCells(a, b, nullptr) == 0;
}

// Dense ranks, so the multi-column sort compares integers. Equal cells in a row of rows
// (a contact's rows repeat its name) are ranked once, and the collator makes one sort key
// per distinct text rather than comparing texts pair by pair.
std::vector<int> ranksOf(const CellStore &store, int column, Ranking ranking)
{
    const bool collate = ranking == Ranking::Locale;
    auto viewAt = [&](int row) {
        CellView v = store.view(row, column);
        if (ranking == Ranking::Database && v.kind == CellKind::Boolean)
            v.kind = CellKind::Integer;
        return v;
    };
    const int rows = store.rows();
    std::vector<int> rank(size_t(rows), -1);
    // Runs of equal cells: the first row of each and the run each present row is in.
    std::vector<int> runStart;
    std::vector<int> runOf(size_t(rows), -1);
    bool allText = true;
    CellView previous;
    for (int r = 0; r < rows; ++r) {
        const CellView v = viewAt(r);
        if (v.isNull())
            continue;
        allText = allText && v.kind == CellKind::Text;
        if (runStart.empty() || !(previous.kind == CellKind::Text && v.kind == CellKind::Text ? sameText(previous.text, v.text)
                                                                                                : cellsEqual(previous, v)))
            runStart.push_back(r);
        runOf[size_t(r)] = int(runStart.size()) - 1;
        previous = v;
    }
    if (runStart.empty())
        return rank;

    std::vector<int> byRun(runStart.size());
    std::iota(byRun.begin(), byRun.end(), 0);
    std::vector<int> runRank(runStart.size());
    auto assign = [&](auto differ) {
        int r = 0;
        for (size_t i = 0; i < byRun.size(); ++i) {
            if (i > 0 && differ(byRun[i - 1], byRun[i]))
                ++r;
            runRank[size_t(byRun[i])] = r;
        }
    };
    QCollator collator;
    if (collate && allText) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(runStart.size());
        for (int start : runStart)
            keys.push_back(collator.sortKey(naturalSortText(viewAt(start).text.toString())));
        std::sort(byRun.begin(), byRun.end(), [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        assign([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) != 0; });
    } else {
        const QCollator *c = collate ? &collator : nullptr;
        auto cmp = [&](int a, int b) {
            return compareCells(viewAt(runStart[size_t(a)]), viewAt(runStart[size_t(b)]), c);
        };
        std::sort(byRun.begin(), byRun.end(), [&](int a, int b) { return cmp(a, b) < 0; });
        assign([&](int a, int b) { return cmp(a, b) != 0; });
    }
    for (int r = 0; r < rows; ++r)
        if (runOf[size_t(r)] >= 0)
            rank[size_t(r)] = runRank[size_t(runOf[size_t(r)])];
    return rank;
}

} // namespace QueryCells
