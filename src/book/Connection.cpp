#include "book/Connection.h"

#include "book/JetSql.h"
#include "book/Query.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// The most of a database file mapped (the engine caps it at its own limit).
constexpr qint64 kMapSize = qint64(1) << 30;

// Reads one value (quoted or plain) from position i; i ends after it.
QString readValue(const QString &text, qsizetype &i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
        const QChar q = text[i++];
        QString v;
        while (i < text.size()) {
            if (text[i] == q) {
                if (i + 1 < text.size() && text[i + 1] == q) {
                    v += q;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            v += text[i++];
        }
        while (i < text.size() && text[i] != u';')
            ++i;
        return v;
    }
    const qsizetype end = text.indexOf(u';', i);
    QString v = text.mid(i, (end < 0 ? text.size() : end) - i).trimmed();
    i = end < 0 ? text.size() : end;
    return v;
}

// Runs fixed statements with bound values during a rebuild; the caller owns the handle.
class Statement
{
public:
    Statement(const Connection &c, const QString &sql) : m_c(c)
    {
        if (sqlite3_prepare_v2(c.handle(), sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            c.fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    void bind(int i, const QString &v)
    {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_c.fail();
        return rc == SQLITE_ROW;
    }
    QString text(int col) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col)));
    }
    qint64 integer(int col) const { return sqlite3_column_int64(m_stmt, col); }

private:
    const Connection &m_c;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString cs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semi = text.indexOf(u';', i);
        if (eq < 0 || (semi >= 0 && semi < eq)) { // a part without "=": skip it
            i = semi < 0 ? text.size() : semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        const QString value = readValue(text, i);
        ++i; // past ";"
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
            cs.provider = value;
        else if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            cs.dataSource = value;
        else if (key.compare(QLatin1String("Jet OLEDB:Database Password"), Qt::CaseInsensitive) == 0)
            cs.password = value;
    }
    if (cs.dataSource.isEmpty())
        throw QvError(QStringLiteral("The connection string names no data source."));
    return cs;
}

QString ConnectionString::forFile(const QString &path, const QString &password)
{
    QString source = path;
    if (path.contains(u';') || path.startsWith(u'"') || path.startsWith(u'\'') || path != path.trimmed())
        source = u'"' + QString(path).replace(u'"', QStringLiteral("\"\"")) + u'"';
    QString s = QStringLiteral("Provider=") + JetProvider + QStringLiteral(";Data Source=") + source;
    if (!password.isEmpty())
        s += QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") + password;
    return s;
}

Connection::~Connection()
{
    close();
    for (Query *q : std::as_const(m_queries))
        q->m_connection = nullptr;
}

void Connection::open(const QString &connectionString, OpenMode mode)
{
    const ConnectionString parsed = ConnectionString::parse(connectionString);
    openFile(parsed.dataSource, parsed.password, mode);
}

void Connection::openFile(const QString &path, const QString &password, OpenMode mode)
{
    close();
    ConnectionString parsed;
    parsed.dataSource = path;
    parsed.password = password;
    if (mode == OpenMode::Existing && !QFileInfo(parsed.dataSource).isFile())
        throw QvError(QStringLiteral("Could not find file '%1'.").arg(parsed.dataSource));
    sqlite3 *db = nullptr;
    // One thread uses a connection, so the engine need not lock it on every call (it
    // would, twice per cell read).
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(parsed.dataSource).constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw QvError(message);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    m_db = db;
    m_connectionString = ConnectionString::forFile(path, password);
    m_parsed = parsed;
    try {
        // Reading the journal mode also reads the file header: a file that is not a
        // database fails here, not at the first query.
        run(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // Pages are read through a memory map rather than copied in by one read call
        // each: the book's queries read most of the file, the integrity check all of it,
        // and with the engine's small page cache every query read it again. The map is
        // only read through (writes still go through the file), and every database the
        // program opens is a working copy in a temporary folder of its own, which nothing
        // else shrinks under the map.
        run(QStringLiteral("PRAGMA mmap_size=%1").arg(kMapSize));
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

void Connection::close()
{
    if (!m_db)
        return;
    for (Query *q : QList<Query *>(m_queries))
        q->connectionClosing();
    sqlite3_close_v2(m_db); // an open transaction is rolled back
    m_db = nullptr;
    m_inTransaction = false;
}

void Connection::beginTransaction()
{
    if (m_inTransaction)
        throw QvError(QStringLiteral("A transaction is already open; transactions do not nest."));
    run(QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void Connection::commitTransaction()
{
    if (!m_inTransaction)
        throw QvError(QStringLiteral("There is no open transaction to commit."));
    try {
        run(QStringLiteral("COMMIT"));
    } catch (...) {
        m_inTransaction = !sqlite3_get_autocommit(m_db);
        throw;
    }
    m_inTransaction = false;
}

void Connection::rollbackTransaction()
{
    if (!m_inTransaction)
        throw QvError(QStringLiteral("There is no open transaction to roll back."));
    m_inTransaction = false;
    if (!sqlite3_get_autocommit(handle())) // the engine may have rolled back already
        run(QStringLiteral("ROLLBACK"));
}

void Connection::execute(const QString &statement)
{
    const JetSql::Statement s = JetSql::translate(statement);
    if (s.kind == JetSql::Statement::AlterColumn)
        alterColumn(s.table, s.column, s.type);
    else
        run(s.sql);
}

void Connection::checkIntegrity()
{
    Statement s(*this, QStringLiteral("PRAGMA quick_check(20)"));
    QStringList problems;
    while (s.step()) {
        const QString line = s.text(0);
        if (line != QLatin1String("ok"))
            problems.append(line);
    }
    if (!problems.isEmpty())
        throw QvError(QStringLiteral("The book's database is damaged: %1").arg(problems.join(QStringLiteral("; "))));
}

void Connection::requireTables(const QStringList &tables)
{
    for (const QString &table : tables) {
        Statement s(*this,
                    QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
        s.bind(1, table);
        if (!s.step())
            throw QvError(QStringLiteral("The book's database has no table \"%1\".").arg(table));
    }
}

void Connection::requireColumns(const QString &table, const QStringList &columns)
{
    for (const QString &column : columns) {
        Statement s(*this, QStringLiteral("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE"));
        s.bind(1, table);
        s.bind(2, column);
        if (!s.step())
            throw QvError(QStringLiteral("The book's table \"%1\" has no column \"%2\".").arg(table, column));
    }
}

sqlite3 *Connection::handle() const
{
    if (!m_db)
        throw QvError(QStringLiteral("The database connection is closed."));
    return m_db;
}

qint64 Connection::changeCount() const
{
    return m_db ? qint64(sqlite3_total_changes64(m_db)) : 0;
}

void Connection::fail() const
{
    throw QvError(QString::fromUtf8(sqlite3_errmsg(handle())));
}

void Connection::attach(Query *q)
{
    if (!m_queries.contains(q))
        m_queries.append(q);
}

void Connection::detach(Query *q)
{
    m_queries.removeAll(q);
}

void Connection::run(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(handle(), utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK)
        fail();
    if (!JetSql::isBlank(QString::fromUtf8(tail))) {
        sqlite3_finalize(stmt);
        throw QvError(QStringLiteral("Only one statement can run at a time."));
    }
    int rc = SQLITE_ROW;
    while (stmt && rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (stmt && rc != SQLITE_DONE)
        fail();
}

// SQLite cannot change a column's type in place: build the table anew under a temporary
// name with the new type, copy the rows, swap it in and recreate its indexes and triggers.
// Everything happens inside a savepoint, so a failure leaves the table as it was.
void Connection::alterColumn(const QString &table, const QString &column, const QString &type)
{
    QString realName, createSql;
    {
        Statement s(
            *this,
            QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
        s.bind(1, table);
        if (!s.step())
            throw QvError(QStringLiteral("no such table: %1").arg(table));
        realName = s.text(0);
        createSql = s.text(1);
    }
    QStringList dependents;
    {
        Statement s(*this,
                    QStringLiteral("SELECT sql FROM sqlite_schema WHERE tbl_name = ?1 AND type IN ('index', 'trigger') "
                                   "AND sql IS NOT NULL ORDER BY rowid"));
        s.bind(1, realName);
        while (s.step())
            dependents.append(s.text(0));
    }
    qint64 sequence = -1;
    {
        Statement has(*this, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_sequence'"));
        if (has.step()) {
            Statement s(*this, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"));
            s.bind(1, realName);
            if (s.step())
                sequence = s.integer(0);
        }
    }
    const QString temp = realName + QStringLiteral("_qv_rebuild");
    const QString newSql = JetSql::rewriteCreateTable(createSql, temp, column, type);

    // Other tables' triggers may name this table; the legacy rename leaves them alone
    // while the table is briefly missing.
    run(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    run(QStringLiteral("SAVEPOINT qv_alter_column"));
    try {
        run(newSql);
        run(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(JetSql::quote(temp), JetSql::quote(realName)));
        run(QStringLiteral("DROP TABLE %1").arg(JetSql::quote(realName)));
        run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(JetSql::quote(temp), JetSql::quote(realName)));
        for (const QString &sql : std::as_const(dependents))
            run(sql);
        if (sequence >= 0) { // the copy may have left a lower counter, or none for an empty table
            Statement del(*this, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?1"));
            del.bind(1, realName);
            del.step();
            Statement ins(*this, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"));
            ins.bind(1, realName);
            ins.bind(2, sequence);
            ins.step();
        }
        run(QStringLiteral("RELEASE qv_alter_column"));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK TO qv_alter_column; RELEASE qv_alter_column", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
        throw;
    }
    run(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
}
