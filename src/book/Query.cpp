#include "book/Query.h"

#include "book/Connection.h"
#include "book/JetSql.h"
#include "book/NaturalOrder.h"
#include "platform/Error.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>

#include <sqlite3.h>

namespace {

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

// Undoes a savepoint's work when a write fails part-way.
class Savepoint
{
public:
    explicit Savepoint(Connection &c) : m_db(c.handle())
    {
        if (sqlite3_exec(m_db, "SAVEPOINT qv_post", nullptr, nullptr, nullptr) != SQLITE_OK)
            c.fail();
    }
    ~Savepoint()
    {
        if (!m_released)
            sqlite3_exec(m_db, "ROLLBACK TO qv_post; RELEASE qv_post", nullptr, nullptr, nullptr);
    }
    void release(Connection &c)
    {
        if (sqlite3_exec(m_db, "RELEASE qv_post", nullptr, nullptr, nullptr) != SQLITE_OK)
            c.fail();
        m_released = true;
    }

private:
    sqlite3 *m_db;
    bool m_released = false;
};

// A one-off statement for writing a row; finalized in every case.
class RowStatement
{
public:
    RowStatement(Connection &c, const QString &sql) : m_c(c)
    {
        if (sqlite3_prepare_v2(c.handle(), sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            c.fail();
    }
    ~RowStatement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt *get() const { return m_stmt; }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_c.fail();
        return rc == SQLITE_ROW;
    }

private:
    Connection &m_c;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

Query::Query(Connection *connection)
{
    setConnection(connection);
}

Query::~Query()
{
    unprepare();
    if (m_connection)
        m_connection->detach(this);
}

void Query::setConnection(Connection *connection)
{
    if (connection == m_connection)
        return;
    close();
    unprepare();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

Connection &Query::requireConnection() const
{
    if (!m_connection || !m_connection->isOpen())
        throw QvError(QStringLiteral("The query has no open database connection."));
    return *m_connection;
}

// --- Text and placeholders ---------------------------------------------------------------

void Query::setSql(const QString &sql)
{
    textChanged(sql.split(u'\n'));
}

void Query::setSqlLines(const QStringList &lines)
{
    textChanged(lines);
}

void Query::setSqlLine(int line, const QString &text)
{
    QStringList lines = m_lines;
    while (lines.size() <= line)
        lines.append(QString());
    lines[line] = text;
    textChanged(lines);
}

void Query::textChanged(const QStringList &lines)
{
    // Any assignment closes the query, as the program's rules expect; only a real change
    // of text drops the prepared statement and re-reads the placeholders.
    close();
    if (lines == m_lines)
        return;
    unprepare();
    m_lines = lines;
    m_paramNames = JetSql::parameterNames(sql());
    // Names are looked up through an index: the contact query can hold tens of thousands
    // of placeholders, and each is set and bound by name.
    QList<Param> params;
    QHash<QString, int> index;
    params.reserve(m_paramNames.size());
    index.reserve(m_paramNames.size());
    for (const QString &name : std::as_const(m_paramNames)) {
        const QString key = name.toCaseFolded();
        const int old = m_paramIndex.value(key, -1);
        params.append(Param{name, old >= 0 ? m_params[old].value : QVariant()});
        index.insert(key, int(params.size() - 1));
    }
    m_params = params;
    m_paramIndex = index;
}

int Query::parameterIndex(const QString &name) const
{
    return m_paramIndex.value(name.toCaseFolded(), -1);
}

bool Query::hasParameter(const QString &name) const
{
    return parameterIndex(name) >= 0;
}

void Query::setParameter(const QString &name, const QVariant &value)
{
    const int i = parameterIndex(name);
    if (i < 0)
        throw QvError(QStringLiteral("Parameter '%1' not found").arg(name));
    m_params[i].value = value;
}

QVariant Query::parameter(const QString &name) const
{
    const int i = parameterIndex(name);
    return i < 0 ? QVariant() : m_params[i].value;
}

void Query::prepare()
{
    if (m_stmt)
        return;
    Connection &c = requireConnection();
    const JetSql::Statement s = JetSql::translate(sql());
    if (s.kind != JetSql::Statement::Plain)
        throw QvError(QStringLiteral("This statement cannot be prepared: %1").arg(sql()));
    const QString numbered = JetSql::numberParameters(s.sql, m_paramNames);
    m_numbered = !numbered.isEmpty();
    const QByteArray utf8 = (m_numbered ? numbered : s.sql).toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v3(c.handle(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, &tail)
        != SQLITE_OK)
        c.fail();
    if (!m_stmt)
        throw QvError(QStringLiteral("The query has no statement."));
    if (!JetSql::isBlank(QString::fromUtf8(tail))) {
        unprepare();
        throw QvError(QStringLiteral("Only one statement can run at a time."));
    }
}

void Query::unprepare()
{
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

void Query::bindParameters()
{
    const int count = sqlite3_bind_parameter_count(m_stmt);
    if (m_numbered) {
        for (int i = 0; i < m_params.size() && i < count; ++i)
            bindValue(m_stmt, i + 1, m_params[i].value);
        return;
    }
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(m_stmt, i);
        const QString name = raw && raw[0] == ':' ? QString::fromUtf8(raw + 1) : QString();
        bindValue(m_stmt, i, name.isEmpty() ? QVariant() : parameter(name));
    }
}

// --- Running ------------------------------------------------------------------------------

void Query::load()
{
    Connection &c = requireConnection();
    sqlite3_reset(m_stmt);
    bindParameters();
    const int columns = sqlite3_column_count(m_stmt);
    if (m_fields.empty() || int(m_fields.size()) != columns) {
        m_fields.clear();
        const QHash<QString, QString> aliases = JetSql::tableAliases(sql());
        QHash<QString, int> seen;
        for (int i = 0; i < columns; ++i)
            ++seen[QString::fromUtf8(sqlite3_column_name(m_stmt, i)).toLower()];
        for (int i = 0; i < columns; ++i) {
            QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
            const char *table = sqlite3_column_table_name(m_stmt, i);
            const char *origin = sqlite3_column_origin_name(m_stmt, i);
            const QString tableName = QString::fromUtf8(table);
            if (seen.value(name.toLower()) > 1 && table)
                name = aliases.value(tableName.toLower(), tableName) + u'.' + name;
            int pk = 0;
            if (table && origin)
                sqlite3_table_column_metadata(c.handle(), sqlite3_column_database_name(m_stmt, i), table, origin,
                                              nullptr, nullptr, nullptr, &pk, nullptr);
            const QString declared = QString::fromUtf8(sqlite3_column_decltype(m_stmt, i));
            const FieldType type = Field::typeFromDeclaration(declared);
            m_fields.push_back(std::unique_ptr<Field>(
                new Field(this, i, name, type, tableName, QString::fromUtf8(origin), pk != 0)));
            m_fields.back()->m_size = Field::sizeFromDeclaration(declared);
        }
    }
    // Rows are read aside first, so a failure part-way leaves the old result whole.
    QList<QVariant> cells;
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            cells.append(readCell(m_stmt, i, m_fields[size_t(i)]->m_type));
        ++rows;
    }
    sqlite3_reset(m_stmt); // releases the read lock
    if (rc != SQLITE_DONE)
        c.fail();
    m_cells.swap(cells);
    m_storageRows = rows;
    m_order.resize(size_t(m_storageRows));
    std::iota(m_order.begin(), m_order.end(), 0);
    ++m_run;
    m_pos = -1;
    applySort();
    m_pos = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
}

void Query::open()
{
    if (isOpen())
        return;
    prepare();
    try {
        load();
    } catch (...) {
        m_fields.clear();
        m_cells.clear();
        m_order.clear();
        m_storageRows = 0;
        throw;
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    if (afterOpen)
        afterOpen(*this);
    notify(DataEvent::Reset);
}

void Query::close()
{
    if (!isOpen())
        return;
    if (beforeClose)
        beforeClose(*this);
    m_state = DataSetState::Inactive;
    m_fields.clear();
    m_cells.clear();
    m_order.clear();
    m_storageRows = 0;
    m_pos = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_sortSpec.clear();
    if (m_stmt)
        sqlite3_reset(m_stmt);
    notify(DataEvent::Reset);
}

void Query::connectionClosing()
{
    close();
    unprepare();
}

void Query::requery()
{
    requireOpen();
    checkBrowseMode();
    load();
    notify(DataEvent::Reset);
}

int Query::execute()
{
    Connection &c = requireConnection();
    const JetSql::Statement s = JetSql::translate(sql());
    if (s.kind == JetSql::Statement::AlterColumn) {
        c.alterColumn(s.table, s.column, s.type);
        return 0;
    }
    prepare();
    sqlite3_reset(m_stmt);
    bindParameters();
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE)
        c.fail();
    return sqlite3_changes(c.handle());
}

// --- Fields --------------------------------------------------------------------------------

Field *Query::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &Query::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return *f;
    throw QvError(QStringLiteral("Field '%1' not found").arg(name));
}

int Query::currentRow() const
{
    return m_pos >= 0 && size_t(m_pos) < m_order.size() ? m_order[size_t(m_pos)] : -1;
}

QVariant Query::currentValue(int field) const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : cell(row, field);
}

void Query::setCurrentValue(int field, const QVariant &cellValue)
{
    if (!isEditing())
        throw QvError(QStringLiteral("Dataset not in edit or insert mode"));
    if (m_fields[size_t(field)]->isReadOnly())
        throw QvError(QStringLiteral("Field '%1' cannot be modified").arg(m_fields[size_t(field)]->name()));
    cell(currentRow(), field) = cellValue;
    m_assigned[size_t(field)] = true;
    m_modified = true;
    notify(DataEvent::RowChanged);
}

QVariant Query::value(int row, int field) const
{
    return m_fields.at(size_t(field))->fromCell(cell(m_order.at(size_t(row)), field));
}

QString Query::displayText(int row, int field) const
{
    return m_fields.at(size_t(field))->displayText(value(row, field));
}

// --- Cursor --------------------------------------------------------------------------------

void Query::requireOpen() const
{
    if (!isOpen())
        throw QvError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Query::goTo(int pos)
{
    m_pos = pos;
    m_bof = m_eof = false;
    notify(DataEvent::CurrentChanged);
}

void Query::first()
{
    requireOpen();
    checkBrowseMode();
    m_pos = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
    notify(DataEvent::CurrentChanged);
}

void Query::last()
{
    requireOpen();
    checkBrowseMode();
    m_pos = int(m_order.size()) - 1;
    m_eof = true;
    m_bof = m_order.empty();
    notify(DataEvent::CurrentChanged);
}

void Query::next()
{
    requireOpen();
    checkBrowseMode();
    if (size_t(m_pos + 1) < m_order.size())
        goTo(m_pos + 1);
    else
        m_eof = true;
}

void Query::prior()
{
    requireOpen();
    checkBrowseMode();
    if (m_pos > 0)
        goTo(m_pos - 1);
    else
        m_bof = true;
}

void Query::setRecNo(int recNo)
{
    requireOpen();
    checkBrowseMode();
    if (!m_order.empty())
        goTo(std::clamp(recNo, 1, int(m_order.size())) - 1);
}

Bookmark Query::bookmark() const
{
    const int row = currentRow();
    return row < 0 ? Bookmark{} : Bookmark{m_run, row};
}

Bookmark Query::bookmarkAt(int row) const
{
    return Bookmark{m_run, m_order.at(size_t(row))};
}

bool Query::bookmarkValid(const Bookmark &bookmark) const
{
    return isOpen() && bookmark.run == m_run && bookmark.row >= 0 && bookmark.row < m_storageRows;
}

void Query::gotoBookmark(const Bookmark &bookmark)
{
    requireOpen();
    if (!bookmarkValid(bookmark))
        throw QvError(QStringLiteral("Record not found"));
    checkBrowseMode();
    const auto it = std::find(m_order.begin(), m_order.end(), bookmark.row);
    if (it == m_order.end()) // the new row it marked was cancelled
        throw QvError(QStringLiteral("Record not found"));
    goTo(int(it - m_order.begin()));
}

bool Query::locate(const QString &fieldName, const QVariant &value)
{
    requireOpen();
    const Field &f = fieldByName(fieldName);
    QVariant probe;
    try {
        probe = f.toCell(value);
    } catch (const QvError &) {
        return false; // a value the field cannot hold matches no row
    }
    checkBrowseMode();
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (cellsEqual(cell(m_order[i], f.index()), probe)) {
            goTo(int(i));
            return true;
        }
    }
    return false;
}

QVariant Query::lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField) const
{
    requireOpen();
    const Field &key = fieldByName(keyField);
    const Field &result = fieldByName(resultField);
    QVariant probe;
    try {
        probe = key.toCell(keyValue);
    } catch (const QvError &) {
        return {};
    }
    for (int row : m_order)
        if (cellsEqual(cell(row, key.index()), probe))
            return result.fromCell(cell(row, result.index()));
    return {};
}

// --- Changes -------------------------------------------------------------------------------

bool Query::canModify() const
{
    if (!isOpen() || !m_connection || !m_connection->isOpen())
        return false;
    for (const auto &f : m_fields)
        if (!f->isReadOnly())
            return true;
    return false;
}

void Query::edit()
{
    requireOpen();
    if (isEditing())
        return;
    if (m_order.empty()) {
        insert();
        return;
    }
    if (!canModify())
        throw QvError(QStringLiteral("Cannot modify a read-only dataset"));
    const size_t n = m_fields.size();
    const auto begin = m_cells.begin() + ptrdiff_t(size_t(currentRow()) * n);
    m_original.assign(begin, begin + ptrdiff_t(n));
    m_assigned.assign(n, false);
    m_modified = false;
    m_state = DataSetState::Edit;
    notify(DataEvent::StateChanged);
    if (afterEdit)
        afterEdit(*this);
}

void Query::insert()
{
    requireOpen();
    checkBrowseMode();
    placeNewRow(m_order.empty() ? 0 : m_pos);
}

void Query::append()
{
    requireOpen();
    checkBrowseMode();
    placeNewRow(int(m_order.size()));
}

void Query::placeNewRow(int at)
{
    if (!canModify())
        throw QvError(QStringLiteral("Cannot modify a read-only dataset"));
    m_rowBeforeInsert = currentRow();
    m_cells.resize(m_cells.size() + qsizetype(m_fields.size()));
    const int row = m_storageRows++;
    m_order.insert(m_order.begin() + at, row);
    m_pos = at;
    m_bof = m_eof = false;
    m_assigned.assign(m_fields.size(), false);
    m_state = DataSetState::Insert;
    notify(DataEvent::Reset);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    m_modified = false;
}

void Query::cancel()
{
    if (!isEditing())
        return;
    const size_t n = m_fields.size();
    if (m_state == DataSetState::Insert) {
        // The new row is always the last stored one.
        m_order.erase(m_order.begin() + m_pos);
        --m_storageRows;
        m_cells.resize(qsizetype(m_storageRows) * qsizetype(n));
        const auto back = std::find(m_order.begin(), m_order.end(), m_rowBeforeInsert);
        m_pos = back != m_order.end() ? int(back - m_order.begin()) : std::min(m_pos, int(m_order.size()) - 1);
        m_bof = m_eof = m_order.empty();
    } else {
        std::copy(m_original.begin(), m_original.end(), m_cells.begin() + ptrdiff_t(size_t(currentRow()) * n));
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    notify(DataEvent::Reset);
    if (afterCancel)
        afterCancel(*this);
}

void Query::post()
{
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this);
    checkSizes();
    if (m_state == DataSetState::Insert)
        writeInsert();
    else
        writeUpdate();
    m_state = DataSetState::Browse;
    m_modified = false;
    notify(DataEvent::RowChanged);
    notify(DataEvent::StateChanged);
    if (afterPost)
        afterPost(*this);
}

void Query::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

namespace {

// The writable fields of one table among those to write, one per base column.
QList<const Field *> columnsOf(const std::vector<std::unique_ptr<Field>> &fields, const QString &table,
                               const std::vector<bool> &wanted)
{
    QList<const Field *> out;
    QStringList origins;
    for (const auto &f : fields) {
        if (f->tableName() != table || f->isReadOnly() || !wanted[size_t(f->index())]
            || origins.contains(f->originName(), Qt::CaseInsensitive))
            continue;
        origins.append(f->originName());
        out.append(f.get());
    }
    return out;
}

QStringList tablesOf(const std::vector<std::unique_ptr<Field>> &fields)
{
    QStringList tables;
    for (const auto &f : fields)
        if (!f->isReadOnly() && !tables.contains(f->tableName()))
            tables.append(f->tableName());
    return tables;
}

} // namespace

// A new row goes to every table that was given a value, in the order the tables' columns
// come in the result (the contact before its data row); each inserted row is read back.
void Query::writeInsert()
{
    Connection &c = requireConnection();
    const size_t n = m_fields.size();
    const int row = currentRow();
    std::vector<QVariant> values(m_cells.begin() + ptrdiff_t(size_t(row) * n),
                                 m_cells.begin() + ptrdiff_t(size_t(row) * n + n));
    const QStringList tables = tablesOf(m_fields);
    auto hasValue = [&](const QList<const Field *> &columns) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const Field *f) { return values[size_t(f->index())].isValid(); });
    };
    bool anyValue = false;
    for (const QString &table : tables)
        anyValue = anyValue || hasValue(columnsOf(m_fields, table, m_assigned));
    Savepoint savepoint(c);
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const QList<const Field *> columns = columnsOf(m_fields, tables[t], m_assigned);
        // A row given no value at all still becomes a row of the first table.
        if (anyValue ? !hasValue(columns) : t > 0)
            continue;
        QStringList names, marks;
        for (const Field *f : columns) {
            names.append(JetSql::quote(f->originName()));
            marks.append(QStringLiteral("?"));
        }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(JetSql::quote(tables[t]))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(JetSql::quote(tables[t]), names.join(u','), marks.join(u','));
        RowStatement stmt(c, sql);
        for (qsizetype i = 0; i < columns.size(); ++i)
            bindValue(stmt.get(), int(i) + 1, values[size_t(columns[i]->index())]);
        stmt.step();
        const qint64 rowid = sqlite3_last_insert_rowid(c.handle());

        // Read the row back: keys the database assigned, column defaults.
        const QList<const Field *> all = columnsOf(m_fields, tables[t], std::vector<bool>(n, true));
        QStringList cols;
        for (const Field *f : all)
            cols.append(JetSql::quote(f->originName()));
        RowStatement back(c, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                 .arg(cols.join(u','), JetSql::quote(tables[t])));
        sqlite3_bind_int64(back.get(), 1, rowid);
        if (back.step())
            for (qsizetype i = 0; i < all.size(); ++i)
                for (const auto &f : m_fields) // every field showing that column
                    if (f->tableName() == tables[t] && f->originName().compare(all[i]->originName(), Qt::CaseInsensitive) == 0)
                        values[size_t(f->index())] = readCell(back.get(), int(i), f->type());
    }
    savepoint.release(c);
    std::copy(values.begin(), values.end(), m_cells.begin() + ptrdiff_t(size_t(row) * n));
}

// Changed columns go to their tables by key; the key is taken from the row as it was read.
void Query::writeUpdate()
{
    Connection &c = requireConnection();
    const int row = currentRow();
    Savepoint savepoint(c);
    for (const QString &table : tablesOf(m_fields)) {
        const QList<const Field *> columns = columnsOf(m_fields, table, m_assigned);
        if (columns.isEmpty())
            continue;
        QList<const Field *> keys;
        for (const auto &f : m_fields)
            if (f->tableName() == table && f->isKey())
                keys.append(f.get());
        if (keys.isEmpty())
            throw QvError(QStringLiteral("The query holds no key of table '%1', so its row cannot be updated.").arg(table));
        QStringList sets, where;
        for (const Field *f : columns)
            sets.append(JetSql::quote(f->originName()) + QStringLiteral(" = ?"));
        for (const Field *f : keys)
            where.append(JetSql::quote(f->originName()) + QStringLiteral(" = ?"));
        RowStatement stmt(c, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(JetSql::quote(table), sets.join(QStringLiteral(", ")),
                                      where.join(QStringLiteral(" AND "))));
        int i = 1;
        for (const Field *f : columns)
            bindValue(stmt.get(), i++, cell(row, f->index()));
        for (const Field *f : keys)
            bindValue(stmt.get(), i++, m_original[size_t(f->index())]);
        stmt.step();
        if (sqlite3_changes(c.handle()) == 0)
            throw QvError(QStringLiteral("Row cannot be located for updating. Some values may have been changed "
                                         "since it was last read."));
    }
    savepoint.release(c);
}

// The database keeps text of any length, whatever a column declares; a text longer than
// its column allows is refused here, as the book's own engine always refused it, so no
// book holds what its columns do not.
void Query::checkSizes() const
{
    const int row = currentRow();
    for (const auto &f : m_fields) {
        if (f->size() <= 0 || !m_assigned[size_t(f->index())])
            continue;
        const QVariant &v = cell(row, f->index());
        if (v.metaType().id() != QMetaType::QString)
            continue;
        const QString text = v.toString();
        const qsizetype length = text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
        if (length > f->size())
            throw QvError(QStringLiteral("The text for the field \"%1\" is %2 characters long, but the field holds at "
                                         "most %3 characters. Please shorten it.")
                              .arg(f->name())
                              .arg(length)
                              .arg(f->size()));
    }
}

void Query::remove()
{
    requireOpen();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_order.empty())
        throw QvError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    cancel(); // pending changes of the row go with it
    const QStringList tables = tablesOf(m_fields);
    if (tables.size() != 1)
        throw QvError(QStringLiteral("A row of a query over several tables cannot be deleted."));
    QList<const Field *> keys;
    for (const auto &f : m_fields)
        if (f->tableName() == tables.first() && f->isKey())
            keys.append(f.get());
    if (keys.isEmpty())
        throw QvError(QStringLiteral("The query holds no key of table '%1', so its row cannot be deleted.").arg(tables.first()));

    Connection &c = requireConnection();
    const int row = currentRow();
    QStringList where;
    for (const Field *f : keys)
        where.append(JetSql::quote(f->originName()) + QStringLiteral(" = ?"));
    {
        RowStatement stmt(c, QStringLiteral("DELETE FROM %1 WHERE %2")
                                 .arg(JetSql::quote(tables.first()), where.join(QStringLiteral(" AND "))));
        int i = 1;
        for (const Field *f : keys)
            bindValue(stmt.get(), i++, cell(row, f->index()));
        stmt.step();
        if (sqlite3_changes(c.handle()) == 0)
            throw QvError(QStringLiteral("Row cannot be located for deleting. Some values may have been changed "
                                         "since it was last read."));
    }

    // The row leaves the result; stored rows after it move up one place.
    const qsizetype n = qsizetype(m_fields.size());
    m_cells.remove(qsizetype(row) * n, n);
    --m_storageRows;
    m_order.erase(m_order.begin() + m_pos);
    for (int &r : m_order)
        if (r > row)
            --r;
    ++m_run; // bookmarks name stored rows, which have moved
    if (m_pos >= int(m_order.size()))
        m_pos = int(m_order.size()) - 1;
    m_bof = m_eof = m_order.empty();
    notify(DataEvent::Reset);
}

// --- Sorting -------------------------------------------------------------------------------

void Query::sort(const QString &spec)
{
    requireOpen();
    for (const QString &part : spec.split(u',', Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive))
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
    const int current = currentRow();
    std::iota(m_order.begin(), m_order.end(), 0);
    struct Key
    {
        std::vector<int> rank;
        bool descending;
    };
    std::vector<Key> keys;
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
        keys.push_back({ranksOf(m_cells, qsizetype(m_fields.size()), f->index(), m_storageRows, collate), descending});
    }
    if (!keys.empty()) {
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            for (const Key &k : keys) {
                const int x = k.rank[size_t(a)], y = k.rank[size_t(b)];
                if (x != y)
                    return k.descending ? x > y : x < y;
            }
            return false;
        });
    }
    if (current >= 0) {
        const auto it = std::find(m_order.begin(), m_order.end(), current);
        m_pos = int(it - m_order.begin());
    }
}

// --- Observers -----------------------------------------------------------------------------

void Query::disableControls()
{
    ++m_disabled;
}

void Query::enableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0 && m_pendingReset) {
        m_pendingReset = false;
        notify(DataEvent::Reset);
    }
}

int Query::addObserver(std::function<void(DataEvent)> observer)
{
    m_observers.append({m_nextObserver, std::move(observer)});
    return m_nextObserver++;
}

void Query::removeObserver(int id)
{
    m_observers.removeIf([id](const auto &o) { return o.first == id; });
}

void Query::notify(DataEvent event)
{
    if (m_disabled > 0) {
        m_pendingReset = true;
        return;
    }
    const auto observers = m_observers;
    for (const auto &o : observers)
        o.second(event);
}
