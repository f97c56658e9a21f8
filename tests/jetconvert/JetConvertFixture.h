/*
 * Helpers for the converter's tests: runConverter starts the program at QV_JET_CONVERTER inside a
 * TempDir, with stdout and stderr captured through files, and checkProgress checks the stdout
 * protocol. Db opens the SQLite result read-only, gives back every value as text or NULL, and
 * summarises columns, keys and indexes. readTsv and readDeleted load what the writer stored for
 * one book version, and expectBookContents compares that with a Db row by row. A TempDir must
 * outlive every run and Db that uses paths inside it, because its destructor deletes the whole
 * directory.
 */
#pragma once

// Running qvphonebook-convert-jet and reading the SQLite file it wrote, and what the Jet
// fixtures' writer put into the book databases (the TSV beside each), for the converter's
// tests.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Handed to posix_spawn, so the converter inherits the test's environment.
extern char **environ;

namespace JetFixture {

namespace fs = std::filesystem;

// ---- running the converter ------------------------------------------------------------------

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "jetconvert-XXXXXX").string();
        // mkdtemp replaces the six X's in place, which needs the writable buffer that data()
        // gives; a failure throws, so no test goes on without its own directory.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() { fs::remove_all(m_path); }
    // Only builds a path inside the directory; nothing is created.
    fs::path operator/(const std::string &name) const { return m_path / name; }

private:
    fs::path m_path;
};

inline std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path &path, const std::string &bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the caller reads it or passes it on.
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome
{
    int exitCode = -1; // -1: killed by a signal
    std::string out;
    std::string err;
};

inline Outcome runConverter(const TempDir &dir, const std::vector<std::string> &args)
{
    // The child opens both files with O_TRUNC, so each run starts them empty. Reading them after
    // waitpid means a long output can never block the child the way a full pipe could.
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv[0] is the converter's own path; the c_str pointers stay valid because args outlives the
    // spawn.
    std::vector<char *> argv{const_cast<char *>(QV_JET_CONVERTER)};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome run;
    // If the spawn fails, exitCode keeps its -1 and no wait happens.
    if (posix_spawn(&pid, QV_JET_CONVERTER, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

// Checks the stdout protocol: only "progress DONE TOTAL" lines, DONE never falling nor above
// TOTAL, and at most about a hundred of them. Returns the last DONE.
inline long long checkProgress(const std::string &out)
{
    std::istringstream lines(out);
    std::string line;
    // Starts below any DONE so the first line passes the not-falling check, and -1 is returned for
    // an empty stdout.
    long long last = -1;
    int count = 0;
    while (std::getline(lines, line)) {
        long long done = -1, total = -1;
        char tail = 0;
        // The trailing %c makes sscanf return 3 when anything follows the second number, so
        // "progress 5 10" passes while "progress 5 10x" fails; a line that is not progress at all
        // returns 0 or 1.
        EXPECT_EQ(std::sscanf(line.c_str(), "progress %lld %lld%c", &done, &total, &tail), 2) << line;
        EXPECT_GE(done, last) << line;
        EXPECT_LE(done, total) << line;
        last = done;
        ++count;
    }
    EXPECT_LE(count, 110);
    // The last line must end in a newline.
    EXPECT_TRUE(out.empty() || out.back() == '\n');
    return last;
}

// ---- reading the result ---------------------------------------------------------------------

using Cell = std::optional<std::string>; // nullopt: NULL
using Row = std::vector<Cell>;

class Db
{
public:
    explicit Db(const fs::path &path)
    {
        // A failed open is recorded as a test failure instead of throwing, so the test goes on.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~Db() { sqlite3_close(m_db); }

    // Prepares the statement, binds args as text to ?1, ?2, ..., and steps through every row; a
    // statement that fails to prepare is reported and gives no rows.
    std::vector<Row> rows(const std::string &sql, const std::vector<std::string> &args = {}) const
    {
        std::vector<Row> result;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return result;
        }
        for (size_t i = 0; i < args.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The type is read before the blob call, which turns numbers into their text form,
                // so INTEGER 7 comes back as "7".
                if (sqlite3_column_type(st, c) == SQLITE_NULL)
                    row.emplace_back();
                else
                    row.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_blob(st, c)),
                                                 size_t(sqlite3_column_bytes(st, c))));
            }
            result.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return result;
    }

    Cell value(const std::string &sql, const std::vector<std::string> &args = {}) const
    {
        const auto r = rows(sql, args);
        // The first column of the first row; no rows gives NULL, and count(*) gives text such as
        // "0".
        return r.empty() || r[0].empty() ? Cell() : r[0][0];
    }

    double real(const std::string &sql) const
    {
        sqlite3_stmt *st = nullptr;
        // -12345.0 is returned when the statement does not prepare or yields no row, so an exact
        // comparison with an expected value then fails.
        double d = -12345.0;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            d = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        return d;
    }

    // "name TYPE" for every column, in order.
    std::vector<std::string> columns(const std::string &table) const
    {
        std::vector<std::string> out;
        for (const Row &r : rows("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {table}))
            out.push_back(*r[0] + " " + *r[1]);
        return out;
    }

    // The columns of the primary key, in key order.
    std::vector<std::string> primaryKey(const std::string &table) const
    {
        std::vector<std::string> out;
        // pk is the column's 1-based place in the key and 0 for other columns, which the filter
        // drops.
        for (const Row &r : rows("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {table}))
            out.push_back(*r[0]);
        return out;
    }

    // "[UNIQUE ]name (col ASC|DESC, ...)" for every index made by CREATE INDEX or for a key.
    std::set<std::string> indexes(const std::string &table) const
    {
        std::set<std::string> out;
        // Lists indexes SQLite made for UNIQUE or PRIMARY KEY as well; origin "pk" adds " key". An
        // INTEGER PRIMARY KEY column has no index, so it never appears here.
        for (const Row &index : rows("SELECT name, \"unique\", origin FROM pragma_index_list(?)", {table})) {
            std::string s = (*index[1] == "1" ? "UNIQUE " : "") + *index[0] + " (";
            const auto keys =
                rows("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno", {*index[0]});
            for (size_t k = 0; k < keys.size(); ++k)
                s += (k ? ", " : "") + *keys[k][0] + (*keys[k][1] == "1" ? " DESC" : " ASC");
            out.insert(s + ")" + (*index[2] == "pk" ? " key" : ""));
        }
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// ---- what the writer put in -----------------------------------------------------------------

struct TsvRow
{
    // The thirteen TSV fields in file order; each Cell is NULL for an empty field, while the ids
    // and the two booleans stay raw text.
    std::string subscriberId, name, groupId;
    Cell note, date, phone, pNote;
    std::string pActive;
    Cell address, eMail, url, icq;
    std::string isMain;
};

inline Cell unescaped(const std::string &field)
{
    // An empty field means NULL, so no TSV field can stand for an empty string.
    if (field.empty())
        return {};
    std::string s;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char c = field[++i];
            // \r, \n and \t become control characters; any other escaped character is taken
            // literally, so a doubled backslash gives one. A backslash that ends the field is
            // kept.
            s += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            s += field[i];
        }
    }
    return s;
}

inline std::vector<TsvRow> readTsv(const std::string &path)
{
    std::istringstream in(readFile(path));
    std::string line;
    std::getline(in, line); // header
    std::vector<TsvRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        // getline gives no field for empty trailing ones, so a short line is padded to 13; the
        // padding fields become NULL, and indexing stays in range.
        f.resize(13);
        rows.push_back({f[0], *unescaped(f[1]), f[2], unescaped(f[3]), unescaped(f[4]), unescaped(f[5]),
                        unescaped(f[6]), f[7], unescaped(f[8]), unescaped(f[9]), unescaped(f[10]), unescaped(f[11]),
                        f[12]});
    }
    return rows;
}

inline std::set<std::string> readDeleted(const std::string &path)
{
    std::istringstream in(readFile(path));
    std::set<std::string> ids;
    for (std::string id; in >> id;)
        ids.insert(id);
    return ids;
}

inline std::string flag(const std::string &tsvBool)
{
    // Only the exact text "true" gives "1", matching how SQLite returns a 0/1 column.
    return tsvBool == "true" ? "1" : "0";
}

// Every contact and data row the writer made, minus the deleted ones, and nothing else.
inline void expectBookContents(const Db &db, int version)
{
    // Each version has v<N>.tsv and v<N>.deleted beside v<N>.mdb, e.g. v4.tsv.
    const std::string base = std::string(QV_JET_FIXTURES) + "/v" + std::to_string(version);
    const std::vector<TsvRow> tsv = readTsv(base + ".tsv");
    const std::set<std::string> deleted = readDeleted(base + ".deleted");
    ASSERT_FALSE(tsv.empty());
    ASSERT_FALSE(deleted.empty());

    // The pointers stay valid because tsv is not changed after this. Each list keeps TSV order,
    // which must equal datarec_id order.
    std::map<std::string, std::vector<const TsvRow *>> contacts; // by subscriber id
    size_t expectedDataRows = 0;
    for (const TsvRow &r : tsv) {
        contacts[r.subscriberId].push_back(&r);
        expectedDataRows += !deleted.count(r.subscriberId);
    }
    size_t expectedContacts = 0;
    for (const auto &[id, rows] : contacts) {
        if (deleted.count(id)) {
            EXPECT_EQ(db.value("SELECT count(*) FROM subscribers WHERE subscriber_id = ?", {id}), "0") << id;
            EXPECT_EQ(db.value("SELECT count(*) FROM data WHERE subscriber_id = ?", {id}), "0") << id;
            continue;
        }
        ++expectedContacts;
        const TsvRow &first = *rows.front();
        // Before version 4 there is no datefield column, so a literal NULL is selected, and the
        // TSV date must be empty to match.
        const std::string date = version >= 4 ? "datefield" : "NULL";
        const auto contact =
            db.rows("SELECT name, group_id, note, " + date + " FROM subscribers WHERE subscriber_id = ?", {id});
        ASSERT_EQ(contact.size(), 1u) << id;
        EXPECT_EQ(contact[0],
                  (Row{first.name, first.groupId, first.note, first.date ? Cell(*first.date + " 00:00:00") : Cell()}))
            << "contact " << id;

        const std::string icq = version >= 5 ? "icq" : "NULL";
        const auto data = db.rows("SELECT phone, pNote, pActive, address, e_mail, url, " + icq
                                      + ", isMain FROM data WHERE subscriber_id = ? ORDER BY datarec_id",
                                  {id});
        ASSERT_EQ(data.size(), rows.size()) << id;
        for (size_t k = 0; k < rows.size(); ++k) {
            const TsvRow &r = *rows[k];
            EXPECT_EQ(data[k],
                      (Row{r.phone, r.pNote, flag(r.pActive), r.address, r.eMail, r.url, r.icq, flag(r.isMain)}))
                << "contact " << id << ", data row " << k;
        }
    }
    // Together with the per-contact checks, these totals rule out any row the writer did not make.
    EXPECT_EQ(db.value("SELECT count(*) FROM subscribers"), std::to_string(expectedContacts));
    EXPECT_EQ(db.value("SELECT count(*) FROM data"), std::to_string(expectedDataRows));
    // The seven typeof results are joined and compared with seven "integer"s, so this counts every
    // data row where any of these columns holds text, a real or NULL.
    EXPECT_EQ(db.value("SELECT count(*) FROM data WHERE typeof(datarec_id) || typeof(subscriber_id) || typeof(pActive)"
                       " || typeof(aActive) || typeof(eActive) || typeof(uActive) || typeof(isMain) != "
                       "'integerintegerintegerintegerintegerintegerinteger'"),
              "0");
}

} // namespace JetFixture
