// A whole-book search that finds nothing, against SQLite running the same search as one
// statement with LIKE over the same columns of the joined tables.
//
//   bench_search_book create FILE   writes a book database: 100,000 contacts with about
//                                   200,000 data rows
//   bench_search_book run FILE      times, on the same file: the LIKE statement through
//                                   SQLite, then the find dialog's book search (first
//                                   search: reading the book query and walking it; then a
//                                   repeated search), formatted and plain
//   bench_search_book sql           prints the LIKE statement for the sqlite3 tool
//
// Compare with: time sqlite3 FILE "$(bench_search_book sql)"

#include "book/Connection.h"
#include "book/Query.h"
#include "book/Schema.h"
#include "platform/TimeZone.h"
#include "search/BookQuery.h"
#include "search/FindEngine.h"
#include "search/SearchRows.h"
#include "search/TextMatcher.h"
#include "settings/Settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

constexpr int kContacts = 100000;

// Wall-clock and processor time together: on a machine shared with other work, the
// processor time is the figure that compares.
class Timer
{
public:
    Timer() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = cpuNs();
        m_faults = faults();
        m_system = systemNs();
    }
    // The part of the processor time spent in the system on the process's behalf: on a
    // virtual machine whose host takes back memory the guest freed, fresh memory is paid
    // for here, and how much varies from run to run.
    qint64 systemMs() const { return (systemNs() - m_system) / 1000000; }
    // Memory first touched costs a page fault each, a large part of reading a whole book.
    qint64 pageFaults() const { return faults() - m_faults; }
    qint64 wallMs() const { return m_wall.elapsed(); }
    qint64 cpuMs() const { return (cpuNs() - m_cpu) / 1000000; }

private:
    static qint64 cpuNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    static qint64 systemNs()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return qint64(u.ru_stime.tv_sec) * 1000000000 + qint64(u.ru_stime.tv_usec) * 1000;
    }
    static qint64 faults()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_minflt + u.ru_majflt;
    }
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
    qint64 m_faults = 0;
    qint64 m_system = 0;
};

struct Times
{
    qint64 wall = 0;
    qint64 cpu = 0;
    qint64 faults = 0;
    qint64 system = 0;
};
const QString kMissing = QStringLiteral("zqxw");
const QString kOtherMissing = QStringLiteral("xqzv");

// The columns the dialog searches with all columns chosen: the grid's shown columns
// without the Boolean ones, in the grid's order.
const QStringList kColumns = {QStringLiteral("name"),  QStringLiteral("note"),   QStringLiteral("datefield"),
                              QStringLiteral("phone"), QStringLiteral("pNote"),  QStringLiteral("address"),
                              QStringLiteral("aNote"), QStringLiteral("e_mail"), QStringLiteral("eNote"),
                              QStringLiteral("url"),   QStringLiteral("uNote"),  QStringLiteral("icq")};

QString likeStatement()
{
    QStringList terms;
    for (const QString &c : kColumns)
        terms.append(QStringLiteral("%1 LIKE '%%2%'")
                         .arg(c == QLatin1String("note") ? QStringLiteral("s.[note]") : c, kMissing));
    return QStringLiteral("SELECT count(*) FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) AND (")
           + terms.join(QStringLiteral(" OR ")) + u')';
}

QString nameOf(quint32 n)
{
    static const char *const syllables[] = {"ka", "ro", "mi",  "del", "an", "to", "ber", "li", "sa", "no",
                                            "vi", "ch", "ell", "ma",  "ri", "go", "tin", "ne", "lu", "pa"};
    static const QString accented[] = {QStringLiteral("É"), QStringLiteral("Ö"), QStringLiteral("Å"), QString()};
    quint32 x = n * 2654435761u + 12345u;
    QString surname = accented[x % 7 < 3 ? x % 3 : 3];
    for (int i = 0; i < 3; ++i, x /= 20)
        surname += QString::fromLatin1(syllables[x % 20]);
    QString given;
    for (int i = 0; i < 2; ++i, x /= 20)
        given += QString::fromLatin1(syllables[(x + 7) % 20]);
    surname[0] = surname[0].toUpper();
    given[0] = given[0].toUpper();
    return surname + u' ' + given;
}

int create(const QString &file)
{
    QFile::remove(file);
    Connection c;
    c.open(ConnectionString::forFile(file, QStringLiteral("Q")), Connection::OpenMode::Create);
    Schema::create(c);
    c.beginTransaction();
    Query contact(&c), data(&c);
    contact.setSql(QStringLiteral("insert into subscribers (subscriber_id, name, [note], datefield, group_id, "
                                  "expand_value) values (:id, :name, :note, :date, :group, :expand)"));
    data.setSql(QStringLiteral("insert into data (subscriber_id, phone, pNote, pActive, address, aNote, aActive, "
                               "e_mail, eNote, eActive, url, uNote, uActive, icq, isMain) values (:id, :phone, :pnote, "
                               ":pa, :address, :anote, :aa, :mail, :enote, :ea, :url, :unote, :ua, :icq, :main)"));
    int dataRows = 0;
    for (int id = 0; id < kContacts; ++id) {
        const QString name = nameOf(quint32(id));
        const int rows = 1 + int((quint32(id) * 2654435761u >> 7) % 3); // 1 to 3, about 2 on average
        contact.setParameter(QStringLiteral("id"), id);
        contact.setParameter(QStringLiteral("name"), name);
        contact.setParameter(QStringLiteral("note"),
                             id % 3 ? QVariant() : QVariant(QStringLiteral("met at %1").arg(id % 97)));
        contact.setParameter(QStringLiteral("date"), id % 2 ? QVariant()
                                                            : QVariant(QStringLiteral("2010-%1-%2 00:00:00")
                                                                           .arg(id % 12 + 1, 2, 10, QChar(u'0'))
                                                                           .arg(id % 28 + 1, 2, 10, QChar(u'0'))));
        contact.setParameter(QStringLiteral("group"), id % 10);
        contact.setParameter(QStringLiteral("expand"), rows > 1 ? -1 : 0);
        contact.execute();
        for (int r = 0; r < rows; ++r, ++dataRows) {
            data.setParameter(QStringLiteral("id"), id);
            data.setParameter(QStringLiteral("phone"), QString::number(8880000000LL + dataRows * 7919LL % 9999999));
            data.setParameter(QStringLiteral("pnote"), r ? QStringLiteral("work") : QStringLiteral("home"));
            data.setParameter(QStringLiteral("pa"), true);
            data.setParameter(QStringLiteral("address"),
                              QStringLiteral("%1 Main Street, Springfield").arg(dataRows % 500));
            data.setParameter(QStringLiteral("anote"), r ? QVariant() : QVariant(QStringLiteral("ring twice")));
            data.setParameter(QStringLiteral("aa"), r == 0);
            data.setParameter(QStringLiteral("mail"),
                              name.section(u' ', 0, 0).toLower() + QStringLiteral("@example.org"));
            data.setParameter(QStringLiteral("enote"), r ? QVariant() : QVariant(QStringLiteral("private")));
            data.setParameter(QStringLiteral("ea"), true);
            data.setParameter(QStringLiteral("url"), r ? QVariant() : QVariant(QStringLiteral("www.example.org")));
            data.setParameter(QStringLiteral("unote"), QVariant());
            data.setParameter(QStringLiteral("ua"), r == 0);
            data.setParameter(QStringLiteral("icq"), r ? QVariant() : QVariant(QString::number(100000000 + id)));
            data.setParameter(QStringLiteral("main"), r == 0);
            data.execute();
        }
    }
    c.commitTransaction();
    std::printf("%d contacts, %d data rows written to %s\n", kContacts, dataRows, qPrintable(file));
    return 0;
}

// The LIKE statement on a connection of its own, as the sqlite3 tool would run it.
Times sqliteTimes(const QString &file, qint64 &count)
{
    Timer t;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, likeStatement().toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return {t.wallMs(), t.cpuMs()};
}

// SQLite alone producing the book query's rows (stepped, nothing copied): the part of
// reading the book query no copy of the rows can save.
Times bookStatementTimes(const QString &file)
{
    Timer t;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, TBookQuery::Text.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const int columns = sqlite3_column_count(stmt);
    qint64 bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int i = 0; i < columns; ++i) {
            // Numbers are not asked for as text, which would convert them.
            const int type = sqlite3_column_type(stmt, i);
            bytes += type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_column_bytes(stmt, i) : type;
        }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return {t.wallMs(), t.cpuMs() + (bytes < 0 ? 1 : 0)};
}

struct SearchTimes
{
    Times first;
    Times read;
    Times repeat;
    Times other;
    int rows;
};

// The book search as the dialog runs it: the columns, the text and the grid's masks on
// phone and icq given to the book query, which compares the rows with them as it reads;
// then the engine walking all columns for a text that is nowhere. Then the same search
// again on the rows already read, and a search for another text there (which has to walk
// every row).
SearchTimes search(const QString &file, bool formatted)
{
    // The connection as the program holds it for an open book: opening a book checks the
    // database whole, which brings its pages into the connection's memory map; the first
    // search comes after that.
    Connection c;
    c.open(ConnectionString::forFile(file, QStringLiteral("Q")));
    c.checkIntegrity();
    Timer t;
    TFindEngine engine;
    for (int i = 0; i < kColumns.size(); ++i)
        engine.searchColumns.append(SearchColumn{kColumns[i], i, false});
    FindOptions options;
    options.text = kMissing;
    options.direction = FindDirection::All;
    options.formatted = formatted;
    BookSearchSpec spec;
    spec.fieldNames = kColumns;
    spec.matcher = TextMatcher(options.text, options.matchType, options.matchCase);
    spec.formatted = formatted;
    spec.masks = {{QStringLiteral("phone"), QString::fromLatin1(TSettings::kDefaultPhoneMask)},
                  {QStringLiteral("icq"), QString::fromLatin1(TSettings::kDefaultICQMask)}};

    TBookQuery book;
    book.refresh(c, &spec);
    const Times read{t.wallMs(), t.cpuMs(), t.pageFaults()};
    Query &q = book.query();
    auto find = [&](const BookSearchSpec &s, const FindOptions &o) {
        QuerySearchRows rows(q);
        rows.limitTo(book.rowsThatMayMatch(s));
        engine.reset(FindDirection::All);
        if (engine.findNext(rows, s.matcher, o).kind != TFindEngine::Result::NotFound)
            throw std::runtime_error("the text was found");
    };
    find(spec, options);
    const Times first{t.wallMs(), t.cpuMs(), t.pageFaults(), t.systemMs()};

    t.restart();
    book.refresh(c, &spec); // nothing changed: not read again
    find(spec, options);
    const Times repeat{t.wallMs(), t.cpuMs(), t.pageFaults()};

    t.restart();
    BookSearchSpec other = spec;
    other.matcher = TextMatcher(kOtherMissing, options.matchType, options.matchCase);
    FindOptions otherOptions = options;
    otherOptions.text = kOtherMissing;
    book.refresh(c, &other);
    find(other, otherOptions);
    return {first, read, repeat, {t.wallMs(), t.cpuMs(), t.pageFaults()}, q.recordCount()};
}

// The LIKE statement's median of three runs.
Times likeTimes(const QString &file, qint64 &count)
{
    QList<Times> sqlite;
    for (int i = 0; i < 3; ++i)
        sqlite.append(sqliteTimes(file, count));
    std::sort(sqlite.begin(), sqlite.end(), [](const Times &a, const Times &b) { return a.cpu < b.cpu; });
    return sqlite[1];
}

int run(const QString &self, const QString &file)
{
    qint64 count = 0;
    sqliteTimes(file, count); // the file into the system's cache, for both sides alike
    const Times yard = likeTimes(file, count);
    std::printf("sqlite3 LIKE over %lld columns (median of 3; %lld rows matched): %lld ms processor, %lld ms wall\n",
                qint64(kColumns.size()), count, yard.cpu, yard.wall);
    const Times statement = bookStatementTimes(file);
    std::printf("SQLite stepping the book query's statement alone: %lld ms processor (ratio %.2f), %lld ms wall\n",
                statement.cpu, double(statement.cpu) / double(std::max<qint64>(1, yard.cpu)), statement.wall);
    for (bool formatted : {true, false}) {
        // Each kind in a process of its own, so each first search meets fresh memory as
        // the program's first search does.
        std::fflush(stdout);
        const QByteArray exe = QFile::encodeName(self), path = QFile::encodeName(file);
        const char *argv[] = {exe.constData(), "search", path.constData(), formatted ? "formatted" : "plain", nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, exe.constData(), nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}

int searchOnce(const QString &file, bool formatted)
{
    {
        // The statement right before, in this process: the machine's speed drifts over a
        // few seconds when it is shared, and the ratio compares neighbours. It is timed
        // before the search and not after: run after it, in the same process, the same
        // statement took half as long again (the search's memory left the process in a
        // state that slows SQLite's own scan), which would flatter the ratio.
        qint64 count = 0;
        const Times yard = likeTimes(file, count);
        const SearchTimes s = search(file, formatted);
        const Times after = likeTimes(file, count);
        std::printf("find, %s, %d rows (the LIKE statement just before: %lld ms processor; just after: %lld ms):\n"
                    "  first search %lld ms processor (reading the book query %lld ms), ratio %.2f; %lld ms wall;"
                    " %lld page faults, %lld ms of it in the system\n"
                    "  repeated search %lld ms processor, ratio %.2f; %lld ms wall\n"
                    "  another text on the rows read %lld ms processor, ratio %.2f; %lld ms wall\n",
                    formatted ? "formatted" : "plain", s.rows, yard.cpu, after.cpu, s.first.cpu, s.read.cpu,
                    double(s.first.cpu) / double(std::max<qint64>(1, yard.cpu)), s.first.wall, s.first.faults,
                    s.first.system, s.repeat.cpu, double(s.repeat.cpu) / double(std::max<qint64>(1, yard.cpu)),
                    s.repeat.wall, s.other.cpu, double(s.other.cpu) / double(std::max<qint64>(1, yard.cpu)),
                    s.other.wall);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    PinLocalTimeZone(); // as the program and the tool do
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        if (mode == QLatin1String("create") && argc > 2)
            return create(QString::fromLocal8Bit(argv[2]));
        if (mode == QLatin1String("run") && argc > 2)
            return run(QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(argv[2]));
        if (mode == QLatin1String("search") && argc > 3)
            return searchOnce(QString::fromLocal8Bit(argv[2]),
                              QString::fromLocal8Bit(argv[3]) == QLatin1String("formatted"));
        if (mode == QLatin1String("sql")) {
            std::printf("%s\n", qPrintable(likeStatement()));
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s create FILE | run FILE | search FILE formatted|plain | sql\n", argv[0]);
    return 2;
}
