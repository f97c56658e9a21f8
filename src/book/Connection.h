#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;
class Query;

// The parts of an OLE DB style connection string that the book needs:
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>;Persist Security Info=False;
// Jet OLEDB:Database Password=<letter>". Keys are matched without case; a value may be
// put in double or single quotes (a doubled quote inside stands for one), so a path with
// ";" in it survives.
struct ConnectionString
{
    static inline const QString JetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");

    QString provider;
    QString dataSource;
    QString password;

    // Throws QvError when the text names no data source.
    static ConnectionString parse(const QString &text);

    // The book's connection string for a file; the path is quoted only when it needs to
    // be. With an empty password the password part is left out (the form compaction uses).
    static QString forFile(const QString &path, const QString &password = {});
};

// The connection to one book database (SQLite). SQLite files carry no password: the one
// in the connection string is parsed and kept, and nothing is applied. Every connection
// is opened defensively (no writes to the schema by hand, schema code trusted with
// nothing), since a book file can come from anywhere. The journal stays
// in DELETE mode, so whatever is committed is in the main file when the book is saved.
class Connection
{
public:
    enum class OpenMode { Existing, Create };

    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Throws QvError with the engine's message: a missing file (unless Create), a file
    // that is not a database. Opening an open connection closes it first.
    void open(const QString &connectionString, OpenMode mode = OpenMode::Existing);
    // The same for a database file named by its path (the connection string is only
    // parsed where a stored text holds one).
    void openFile(const QString &path, const QString &password = {}, OpenMode mode = OpenMode::Existing);
    // Closes every query attached to it, then the file. Rolls back an open transaction.
    void close();
    bool isOpen() const { return m_db != nullptr; }

    QString connectionString() const { return m_connectionString; }
    QString fileName() const { return m_parsed.dataSource; }
    QString password() const { return m_parsed.password; }

    // One level only: a second beginTransaction, or a commit or roll-back without one, throws.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const { return m_inTransaction; }

    // Rows inserted, changed or deleted through this connection since it opened (0 when
    // closed). A reader that keeps a result compares it to see whether the data changed.
    qint64 changeCount() const;

    // Runs one statement that returns no rows, Jet dialect accepted (see JetSql).
    void execute(const QString &statement);

    // A book's database is outside input: quick_check must pass before it is used.
    // Throws QvError saying what is wrong.
    void checkIntegrity();
    // Throws QvError naming the first of the tables the database lacks.
    void requireTables(const QStringList &tables);
    // Throws QvError naming the first of the columns the table lacks.
    void requireColumns(const QString &table, const QStringList &columns);

    // For the dataset: the open handle (throws when closed), and the engine's last message.
    sqlite3 *handle() const;
    [[noreturn]] void fail() const;

private:
    friend class Query;
    void attach(Query *q);
    void detach(Query *q);
    void alterColumn(const QString &table, const QString &column, const QString &type);
    void run(const QString &sql);

    sqlite3 *m_db = nullptr;
    QString m_connectionString;
    ConnectionString m_parsed;
    bool m_inTransaction = false;
    QList<Query *> m_queries;
};

// A transaction for the length of a scope: committed by commit(), rolled back when the
// scope is left without it (an exception on the way).
class ScopedTransaction
{
public:
    explicit ScopedTransaction(Connection &connection) : m_connection(connection) { m_connection.beginTransaction(); }
    ~ScopedTransaction()
    {
        if (!m_done && m_connection.isOpen() && m_connection.inTransaction()) {
            try {
                m_connection.rollbackTransaction();
            } catch (...) {
            }
        }
    }
    ScopedTransaction(const ScopedTransaction &) = delete;
    ScopedTransaction &operator=(const ScopedTransaction &) = delete;

    void commit()
    {
        m_connection.commitTransaction();
        m_done = true;
    }

private:
    Connection &m_connection;
    bool m_done = false;
};
