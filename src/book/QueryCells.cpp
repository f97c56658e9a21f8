#include "book/QueryCells.h"

#include "book/NaturalOrder.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

#include <sqlite3.h>

namespace QueryCells {

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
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

bool isInteger(const QVariant &v)
{
    return isNumber(v) && v.metaType().id() != QMetaType::Double;
}

// Order of kinds when a column holds mixed values: Null, numbers, text, anything else.
int kindOf(const QVariant &v)
{
    if (!v.isValid())
        return 0;
    if (isNumber(v))
        return 1;
    return v.metaType().id() == QMetaType::QString ? 2 : 3;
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
// Orders two cells; text through the collator when one is given, else by code points.
int compareCells(const QVariant &a, const QVariant &b, const QCollator *collator)
{
    const int ka = kindOf(a), kb = kindOf(b);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    switch (ka) {
    case 0:
        return 0;
    case 1:
        if (isInteger(a) && isInteger(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        } else {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case 2:
        return collator ? collator->compare(naturalSortText(a.toString()), naturalSortText(b.toString()))
                        : a.toString().compare(b.toString());
    default: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    }
}

bool cellsEqual(const QVariant &a, const QVariant &b)
{
    return kindOf(a) == kindOf(b) && compareCells(a, b, nullptr) == 0;
}

// Dense ranks of one column's cells (Null -1, then 0, 1, ... in ascending order), so the
// multi-column sort compares integers and the collator runs once per distinct text.
std::vector<int> ranksOf(const QList<QVariant> &cells, qsizetype stride, qsizetype column, int rows, bool collate)
{
    std::vector<int> rank(size_t(rows), -1);
    std::vector<int> present;
    present.reserve(size_t(rows));
    bool allText = true;
    for (int r = 0; r < rows; ++r) {
        const QVariant &v = cells[r * stride + column];
        if (!v.isValid())
            continue;
        present.push_back(r);
        allText = allText && v.metaType().id() == QMetaType::QString;
    }
    if (present.empty())
        return rank;
    QCollator collator;
    if (collate && allText) {
        // One sort key per distinct run of equal texts (a contact's rows repeat its name).
        std::vector<QCollatorSortKey> keys;
        std::vector<int> keyOf(present.size());
        keys.reserve(present.size());
        const QString *previous = nullptr;
        for (size_t i = 0; i < present.size(); ++i) {
            const QVariant &v = cells[present[i] * stride + column];
            const QString *s = static_cast<const QString *>(v.constData());
            if (!previous || *previous != *s)
                keys.push_back(collator.sortKey(naturalSortText(*s)));
            keyOf[i] = int(keys.size()) - 1;
            previous = s;
        }
        std::vector<int> byKey(keys.size());
        std::iota(byKey.begin(), byKey.end(), 0);
        std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        std::vector<int> keyRank(keys.size());
        int r = 0;
        for (size_t i = 0; i < byKey.size(); ++i) {
            if (i > 0 && keys[size_t(byKey[i - 1])].compare(keys[size_t(byKey[i])]) != 0)
                ++r;
            keyRank[size_t(byKey[i])] = r;
        }
        for (size_t i = 0; i < present.size(); ++i)
            rank[size_t(present[i])] = keyRank[size_t(keyOf[i])];
        return rank;
    }
    const QCollator *c = collate ? &collator : nullptr;
    auto cmp = [&](int a, int b) {
        return compareCells(cells[a * stride + column], cells[b * stride + column], c);
    };
    std::sort(present.begin(), present.end(), [&](int a, int b) { return cmp(a, b) < 0; });
    int r = 0;
    for (size_t i = 0; i < present.size(); ++i) {
        if (i > 0 && cmp(present[i - 1], present[i]) != 0)
            ++r;
        rank[size_t(present[i])] = r;
    }
    return rank;
}

} // namespace QueryCells
