/*
 * A dataset over one SQLite statement. The SQL text is kept as lines; its ":name" placeholders are
 * read again only when the text really changes, and values are carried over by name. prepare
 * compiles the text into a statement, with numbered placeholders when JetSql can number them. load
 * steps through the statement into a fresh cell store, builds the field list when its shape
 * changes, and sets the row order, possibly ordering in memory. The cursor moves over m_order, and
 * bookmarks carry a run counter that every load and close bumps, so a bookmark from an earlier
 * result is refused.
 */
#include "book/Query.h"

#include "book/Connection.h"
#include "book/JetSql.h"
#include "book/QueryCells.h"
#include "book/QueryOrder.h"
#include "platform/Error.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <utility>

#include <sqlite3.h>

using QueryCells::bindValue;
using QueryCells::cellsEqual;
using QueryCells::readCell;

Query::Query(Connection *connection)
{
    setConnection(connection);
}

Query::~Query()
{
    // The statement is finalized while the connection is still attached, and the query is then
    // detached.
    unprepare();
    if (m_connection)
        m_connection->detach(this);
}

void Query::setConnection(Connection *connection)
{
    // Setting the same connection again does nothing, so an open query stays open.
    if (connection == m_connection)
        return;
    // The prepared statement belongs to the old connection's handle, so it is dropped before the
    // switch.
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
    // The text is split on '\n', so setSql and setSqlLines with the same lines compare equal below
    // and keep the statement.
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
    // Identical text keeps the prepared statement and every parameter value.
    if (lines == m_lines)
        return;
    unprepare();
    m_keyJoin.reset(); // declared for the text it was declared with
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
        // A name kept across the change keeps its value, matched case-insensitively. A new name
        // starts as a null QVariant.
        const int old = m_paramIndex.value(key, -1);
        params.append(Param{name, old >= 0 ? m_params[old].value : QVariant()});
        index.insert(key, int(params.size() - 1));
    }
    // The members are replaced only after the loop, because the loop reads the old values through
    // them.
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
    // Setting an unknown name throws, while parameter() returns a null QVariant for one.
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
    // The statement is compiled once and kept until the text or the connection changes.
    if (m_stmt)
        return;
    Connection &c = requireConnection();
    const JetSql::Statement s = JetSql::translate(sql());
    // An AlterColumn statement is not prepared; execute hands it to the connection instead.
    if (s.kind != JetSql::Statement::Plain)
        throw QvError(QStringLiteral("This statement cannot be prepared: %1").arg(sql()));
    // A closing ORDER BY of plain columns is done in memory when the columns allow it (see
    // QueryOrder); otherwise, or when the rest does not compile alone, the whole text runs.
    if (const auto split = QueryOrder::splitTrailingOrder(s.sql)) {
        // The statement without its ORDER BY is tried first, without throwing. If it compiles but
        // orderInMemory refuses the terms, it is dropped. Either way, m_stmt is then null and the
        // full text is compiled below.
        if (compile(c, split->statement, false) && !orderInMemory(c, split->terms))
            unprepare();
    }
    if (!m_stmt)
        compile(c, s.sql, true);
}

bool Query::compile(Connection &c, const QString &text, bool mustSucceed)
{
    // If numbering fails, the result is empty and the original text is compiled. bindParameters
    // then binds by name.
    const QString numbered = JetSql::numberParameters(text, m_paramNames);
    m_numbered = !numbered.isEmpty();
    const QByteArray utf8 = (m_numbered ? numbered : text).toUtf8();
    const char *tail = nullptr;
    // The persistent flag suits a statement that is reset and run many times.
    if (sqlite3_prepare_v3(c.handle(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, &tail)
        != SQLITE_OK) {
        if (!mustSucceed) {
            unprepare();
            return false;
        }
        // With mustSucceed, the error goes to the connection's fail.
        c.fail();
    }
    // SQLite returns no statement and no error for text with no SQL in it, such as only a comment.
    if (!m_stmt) {
        if (!mustSucceed)
            return false;
        throw QvError(QStringLiteral("The query has no statement."));
    }
    // Only blanks, ';' and comments may follow the first statement, so "select 1; select 2" is
    // refused.
    if (!JetSql::isBlank(QString::fromUtf8(tail))) {
        unprepare();
        if (!mustSucceed)
            return false;
        throw QvError(QStringLiteral("Only one statement can run at a time."));
    }
    return true;
}

void Query::unprepare()
{
    // sqlite3_finalize accepts null, so this runs whether or not anything was prepared.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_memoryOrder.clear();
    unprepareKeyJoin();
}

void Query::bindParameters()
{
    const int count = sqlite3_bind_parameter_count(m_stmt);
    if (m_numbered) {
        // In numbered text, "?n" for names[n - 1] is bound from m_params[n - 1], so parameters in
        // the statement's list order match their numbers.
        for (int i = 0; i < m_params.size() && i < count; ++i)
            bindValue(m_stmt, i + 1, m_params[i].value);
        return;
    }
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(m_stmt, i);
        // Only ":name" parameters are bound from values; any other form is bound to null.
        const QString name = raw && raw[0] == ':' ? QString::fromUtf8(raw + 1) : QString();
        bindValue(m_stmt, i, name.isEmpty() ? QVariant() : parameter(name));
    }
}

// --- Running ------------------------------------------------------------------------------

void Query::load()
{
    Connection &c = requireConnection();
    // The reset lets a statement left mid-run, or finished, be rebound and run from the start.
    sqlite3_reset(m_stmt);
    bindParameters();
    const int columns = sqlite3_column_count(m_stmt);
    // Fields are rebuilt only when none exist or the column count changed. A requery of the same
    // shape keeps the same Field objects.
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
            // Primary-key status is looked up only for columns that come straight from a table
            // column, not from expressions.
            if (table && origin)
                sqlite3_table_column_metadata(c.handle(), sqlite3_column_database_name(m_stmt, i), table, origin,
                                              nullptr, nullptr, nullptr, &pk, nullptr);
            const QString declared = QString::fromUtf8(sqlite3_column_decltype(m_stmt, i));
            const FieldType type = Field::typeFromDeclaration(declared);
            m_fields.push_back(
                std::unique_ptr<Field>(new Field(this, i, name, type, tableName, QString::fromUtf8(origin), pk != 0)));
            m_fields.back()->m_size = Field::sizeFromDeclaration(declared);
        }
    }
    // Rows are read aside first, so a failure part-way leaves the old result whole.
    CellStore store(columns);
    std::vector<FieldType> types(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        types[size_t(i)] = m_fields[size_t(i)]->m_type;
    // The reader is taken for this load only and cleared, so the next load runs without one unless
    // it is set again.
    IRowReader *reader = std::exchange(m_rowReader, nullptr);
    if (reader)
        reader->fieldsReady(*this);
    // The statement's order done here is ranked from what is gathered of each row as it
    // is read, unless it waits until a row is needed (then from a pass of its own).
    const bool orderLater = m_orderWhenNeeded && !m_memoryOrder.empty();
    std::vector<QueryCells::RankGatherer> ranks;
    // The ranks are gathered row by row while reading, unless ordering waits until a row is
    // needed.
    if (!orderLater)
        ranks = statementRanks();
    const auto rowDone = [&](int row) {
        for (QueryCells::RankGatherer &g : ranks)
            g.add(store, row);
        if (reader)
            reader->rowRead(store, row);
    };
    // loadKeyJoin may read all rows itself. When it does not, the statement is stepped here.
    const bool joined = loadKeyJoin(c, store, types, rowDone);
    if (!joined) {
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            const int row = store.addUnsetRow();
            for (int i = 0; i < columns; ++i)
                readCell(m_stmt, i, types[size_t(i)], store, row);
            rowDone(row);
        }
        // The reset comes before the check, so the read lock is released even when stepping
        // failed.
        sqlite3_reset(m_stmt); // releases the read lock
        if (rc != SQLITE_DONE)
            c.fail();
    }
    LargeVector<int> readOrder;
    if (!m_memoryOrder.empty() && !orderLater)
        readOrder = orderRows(store, ranks);
    // The new rows replace the old only after every row was read.
    m_store = std::move(store);
    m_readOrder = std::move(readOrder);
    m_readRows = m_store.rows();
    m_orderPending = orderLater && m_store.rows() > 1;
    m_readAsKeyJoin = joined;
    // m_order starts as the identity over store rows, and applySort may then reorder it.
    m_order.resize(size_t(m_store.rows()));
    std::iota(m_order.begin(), m_order.end(), 0);
    // Bumping the run invalidates every earlier bookmark.
    ++m_run;
    m_pos = -1;
    applySort();
    m_pos = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
    if (reader)
        reader->rowsDone();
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
        m_store.clear(0);
        m_order.clear();
        m_readOrder.clear();
        m_readRows = 0;
        m_orderPending = false;
        throw;
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    // afterOpen runs before observers hear of the reset.
    if (afterOpen)
        afterOpen(*this);
    notify(DataEvent::Reset);
}

void Query::close()
{
    if (!isOpen())
        return;
    // beforeClose runs while the fields and rows still exist.
    if (beforeClose)
        beforeClose(*this);
    m_state = DataSetState::Inactive;
    m_fields.clear();
    m_store.clear(0);
    m_readAsKeyJoin = false;
    ++m_run; // the rows' texts are gone
    m_order.clear();
    m_readOrder.clear();
    m_readRows = 0;
    m_orderPending = false;
    m_pos = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_sortSpec.clear();
    // The reset ends any run but keeps the statement prepared for the next open.
    if (m_stmt)
        sqlite3_reset(m_stmt);
    notify(DataEvent::Reset);
}

void Query::connectionClosing()
{
    close();
    // Unlike close, this also finalizes the statement.
    unprepare();
}

void Query::requery()
{
    requireOpen();
    // A pending edit is settled before the rows are read again.
    checkBrowseMode();
    load();
    notify(DataEvent::Reset);
}

int Query::execute()
{
    Connection &c = requireConnection();
    const JetSql::Statement s = JetSql::translate(sql());
    if (s.kind == JetSql::Statement::AlterColumn) {
        // The column change is done by the connection rather than by running the text; 0 rows are
        // reported.
        c.alterColumn(s.table, s.column, s.type);
        return 0;
    }
    prepare();
    sqlite3_reset(m_stmt);
    bindParameters();
    int rc;
    // Any rows a statement yields are read and dropped.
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
    // A linear, case-insensitive search that returns the first match.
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
    // An out-of-range position gives -1 without settling the order.
    if (m_pos < 0 || size_t(m_pos) >= m_order.size())
        return -1;
    // A deferred order is carried out before the position is mapped to a store row.
    settleOrder();
    return m_order[size_t(m_pos)];
}

QVariant Query::currentValue(int field) const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : m_store.value(row, field);
}

void Query::setCurrentValue(int field, const QVariant &cellValue)
{
    if (!isEditing())
        throw QvError(QStringLiteral("Dataset not in edit or insert mode"));
    if (m_fields[size_t(field)]->isReadOnly())
        throw QvError(QStringLiteral("Field '%1' cannot be modified").arg(m_fields[size_t(field)]->name()));
    m_store.setValue(currentRow(), field, cellValue);
    // The field is marked as assigned in this edit.
    m_assigned[size_t(field)] = true;
    m_modified = true;
    notify(DataEvent::RowChanged);
}

QVariant Query::value(int row, int field) const
{
    settleOrder();
    // row is a position in the order, mapped to a store row. at() throws on an out-of-range
    // position or field.
    return m_fields.at(size_t(field))->fromCell(m_store.value(m_order.at(size_t(row)), field));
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
    // A move clears both BOF and EOF.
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
    // At the last row, next only sets EOF and sends no notification.
    if (size_t(m_pos) + 1 < m_order.size())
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
    // A bookmark holds the store row, not the position, so it survives a re-sort within the same
    // run.
    return row < 0 ? Bookmark{} : Bookmark{m_run, row};
}

Bookmark Query::bookmarkAt(int row) const
{
    settleOrder();
    return Bookmark{m_run, m_order.at(size_t(row))};
}

bool Query::bookmarkValid(const Bookmark &bookmark) const
{
    return isOpen() && bookmark.run == m_run && bookmark.row >= 0 && bookmark.row < m_store.rows();
}

void Query::gotoBookmark(const Bookmark &bookmark)
{
    requireOpen();
    if (!bookmarkValid(bookmark))
        throw QvError(QStringLiteral("Record not found"));
    checkBrowseMode();
    settleOrder();
    // A linear search for the store row's current position.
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
        // The value is converted to the field's cell form. A value the field cannot hold matches
        // nothing.
        probe = f.toCell(value);
    } catch (const QvError &) {
        return false; // a value the field cannot hold matches no row
    }
    checkBrowseMode();
    settleOrder();
    const CellView wanted = CellView::of(probe);
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (cellsEqual(m_store.view(m_order[i], f.index()), wanted)) {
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
    settleOrder();
    const CellView wanted = CellView::of(probe);
    // The cursor is not moved; the first row in the current order that matches gives the result.
    for (int row : m_order)
        if (cellsEqual(m_store.view(row, key.index()), wanted))
            return result.fromCell(m_store.value(row, result.index()));
    return {};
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
    // Every event sent while disabled collapses into one Reset, sent when the last disable is
    // undone.
    if (--m_disabled == 0 && m_pendingReset) {
        m_pendingReset = false;
        notify(DataEvent::Reset);
    }
}

int Query::addObserver(std::function<void(DataEvent)> observer)
{
    m_observers.append({m_nextObserver, std::move(observer)});
    // Ids only grow, so a removed id is never reused.
    return m_nextObserver++;
}

void Query::removeObserver(int id)
{
    m_observers.removeIf([id](const auto &o) { return o.first == id; });
}

void Query::notify(DataEvent event)
{
    if (m_disabled > 0) {
        // Any event while disabled is recorded only as a pending Reset.
        m_pendingReset = true;
        return;
    }
    // Observers are called from a copy, so one may add or remove observers while being notified.
    const auto observers = m_observers;
    for (const auto &o : observers)
        o.second(event);
}
