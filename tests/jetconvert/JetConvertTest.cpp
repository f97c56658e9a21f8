// Runs qvphonebook-convert-jet on Jet databases written by an independent writer (Jackcess) and
// checks the SQLite file against what that writer put in: the TSV beside each book database and
// the values of tests/jetconvert/fixture/MakeKindsDb.java.

#include "JetDate.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// posix_spawn passes this on, so the converter sees the test's environment.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// ---- running the converter ------------------------------------------------------------------

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "jetconvert-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() { fs::remove_all(m_path); }
    fs::path operator/(const std::string &name) const { return m_path / name; }

private:
    fs::path m_path;
};

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome
{
    int exitCode = -1; // -1: killed by a signal
    std::string out;
    std::string err;
};

Outcome runConverter(const TempDir &dir, const std::vector<std::string> &args)
{
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv{const_cast<char *>(QV_JET_CONVERTER)};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome run;
    // A failed spawn leaves exitCode at -1.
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
long long checkProgress(const std::string &out)
{
    std::istringstream lines(out);
    std::string line;
    long long last = -1;
    int count = 0;
    while (std::getline(lines, line)) {
        long long done = -1, total = -1;
        char tail = 0;
        // Returns 3 if anything trails the two numbers, so only exact "progress DONE TOTAL" lines
        // give 2.
        EXPECT_EQ(std::sscanf(line.c_str(), "progress %lld %lld%c", &done, &total, &tail), 2) << line;
        EXPECT_GE(done, last) << line;
        EXPECT_LE(done, total) << line;
        last = done;
        ++count;
    }
    EXPECT_LE(count, 110);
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
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~Db() { sqlite3_close(m_db); }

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
        return r.empty() || r[0].empty() ? Cell() : r[0][0];
    }

    double real(const std::string &sql) const
    {
        sqlite3_stmt *st = nullptr;
        // Returned when the statement does not prepare or has no row.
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
        for (const Row &r : rows("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {table}))
            out.push_back(*r[0]);
        return out;
    }

    // "[UNIQUE ]name (col ASC|DESC, ...)" for every index made by CREATE INDEX or for a key.
    std::set<std::string> indexes(const std::string &table) const
    {
        std::set<std::string> out;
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
    std::string subscriberId, name, groupId;
    Cell note, date, phone, pNote;
    std::string pActive;
    Cell address, eMail, url, icq;
    std::string isMain;
};

Cell unescaped(const std::string &field)
{
    if (field.empty())
        return {};
    std::string s;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char c = field[++i];
            s += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            s += field[i];
        }
    }
    return s;
}

std::vector<TsvRow> readTsv(const std::string &path)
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
        // Trailing empty fields are absent after splitting; padding makes them empty, i.e. NULL.
        f.resize(13);
        rows.push_back({f[0], *unescaped(f[1]), f[2], unescaped(f[3]), unescaped(f[4]), unescaped(f[5]),
                        unescaped(f[6]), f[7], unescaped(f[8]), unescaped(f[9]), unescaped(f[10]), unescaped(f[11]),
                        f[12]});
    }
    return rows;
}

std::set<std::string> readDeleted(const std::string &path)
{
    std::istringstream in(readFile(path));
    std::set<std::string> ids;
    for (std::string id; in >> id;)
        ids.insert(id);
    return ids;
}

std::string flag(const std::string &tsvBool)
{
    return tsvBool == "true" ? "1" : "0";
}

// The layouts MakeJetDb.java writes for book format versions 3, 4 and 5.
std::map<std::string, std::vector<std::string>> bookColumns(int version)
{
    // Version 5 widens the Text columns to 255 characters and turns note into a Memo (LONGTEXT).
    const std::string text = version >= 5 ? "VARCHAR(255)" : "VARCHAR(50)";
    std::vector<std::string> subscribers = {"subscriber_id INTEGER", "name " + text,
                                            version >= 5 ? "note LONGTEXT" : "note VARCHAR(255)", "group_id INTEGER",
                                            "expand_value INTEGER"};
    if (version >= 4)
        subscribers.push_back("datefield DATETIME");
    std::vector<std::string> data = {
        "datarec_id INTEGER", "subscriber_id INTEGER",
        "phone VARCHAR(50)",  "pNote " + text,
        "pActive BIT",        version >= 5 ? "address VARCHAR(255)" : "address VARCHAR(100)",
        "aNote " + text,      "aActive BIT",
        "e_mail " + text,     "eNote " + text,
        "eActive BIT",        "url " + text,
        "uNote " + text,      "uActive BIT"};
    // icq comes only in version 5, and always just before isMain.
    if (version >= 5)
        data.push_back("icq VARCHAR(12)");
    data.push_back("isMain BIT");
    // Keyed by table name, so the test walks the tables in name order; each column list must match
    // Db::columns exactly, in order.
    std::map<std::string, std::vector<std::string>> tables = {
        {"subscribers", subscribers}, {"data", data}, {"groups", {"group_id INTEGER", "isExpanded BIT"}}};
    // Only books before version 5 have a users table.
    if (version < 5)
        tables["users"] = {"user_id INTEGER", "login VARCHAR(50)"};
    return tables;
}

// Every contact and data row the writer made, minus the deleted ones, and nothing else.
void expectBookContents(const Db &db, int version)
{
    const std::string base = std::string(QV_JET_FIXTURES) + "/v" + std::to_string(version);
    const std::vector<TsvRow> tsv = readTsv(base + ".tsv");
    const std::set<std::string> deleted = readDeleted(base + ".deleted");
    ASSERT_FALSE(tsv.empty());
    ASSERT_FALSE(deleted.empty());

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
    EXPECT_EQ(db.value("SELECT count(*) FROM subscribers"), std::to_string(expectedContacts));
    EXPECT_EQ(db.value("SELECT count(*) FROM data"), std::to_string(expectedDataRows));
    EXPECT_EQ(db.value("SELECT count(*) FROM data WHERE typeof(datarec_id) || typeof(subscriber_id) || typeof(pActive)"
                       " || typeof(aActive) || typeof(eActive) || typeof(uActive) || typeof(isMain) != "
                       "'integerintegerintegerintegerintegerintegerinteger'"),
              "0");
}

struct BookCase
{
    int version;
};

// gtest calls this to show the parameter in failure messages.
void PrintTo(const BookCase &c, std::ostream *os)
{
    *os << "v" << c.version;
}

std::string bookCaseName(const testing::TestParamInfo<BookCase> &info)
{
    // Suffixes the test names with v3, v4 and v5.
    return "v" + std::to_string(info.param.version);
}

class BookConversion : public testing::TestWithParam<BookCase>
{};

TEST_P(BookConversion, HoldsWhatTheWriterWroteWithTheBooksSchema)
{
    const int version = GetParam().version;
    TempDir dir;
    const fs::path out = dir / "out.sqlite";
    const Outcome run =
        runConverter(dir, {std::string(QV_JET_FIXTURES) + "/v" + std::to_string(version) + ".mdb", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const std::string bytes = readFile(out);
    // More than 100 bytes keeps the header offsets read below inside the string.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    // Header bytes 18 and 19 are SQLite's write and read format versions: 1 for the rollback
    // journal, 2 for WAL.
    EXPECT_EQ(bytes.substr(18, 2), std::string("\1\1", 2)) << "a rollback journal, not WAL";
    // Neither a journal nor a WAL file may be left beside the output.
    EXPECT_FALSE(fs::exists(dir / "out.sqlite-journal"));
    EXPECT_FALSE(fs::exists(dir / "out.sqlite-wal"));

    Db db(out);
    const auto layout = bookColumns(version);
    std::set<std::string> tables;
    // sqlite_sequence exists because of AUTOINCREMENT and is checked separately.
    for (const Row &r : db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'"))
        tables.insert(*r[0]);
    std::set<std::string> expectedTables;
    long long rows = 0;
    for (const auto &[table, columns] : layout) {
        expectedTables.insert(table);
        EXPECT_EQ(db.columns(table), columns) << table;
        // The sum over every expected table must equal the last progress DONE, so progress counts
        // the rows of all tables copied.
        rows += std::stoll(*db.value("SELECT count(*) FROM \"" + table + "\""));
    }
    EXPECT_EQ(tables, expectedTables);
    EXPECT_EQ(checkProgress(run.out), rows);

    // The ids are rowids (an INTEGER PRIMARY KEY has no index of its own); the AutoNumber
    // datarec_id alone counts on in sqlite_sequence.
    EXPECT_EQ(db.primaryKey("subscribers"), std::vector<std::string>{"subscriber_id"});
    EXPECT_EQ(db.primaryKey("data"), std::vector<std::string>{"datarec_id"});
    // sqlite_sequence has exactly one row, for data, and its counter is at least the largest
    // datarec_id.
    EXPECT_EQ(db.rows("SELECT name, seq >= (SELECT max(datarec_id) FROM data) FROM sqlite_sequence"),
              (std::vector<Row>{{"data", "1"}}));
    // name_index is UNIQUE only before version 5.
    std::set<std::string> subscriberIndexes = {std::string(version < 5 ? "UNIQUE " : "") + "name_index (name ASC)"};
    if (version >= 4)
        subscriberIndexes.insert("date_index (datefield ASC)");
    EXPECT_EQ(db.indexes("subscribers"), subscriberIndexes);
    EXPECT_EQ(db.indexes("data"), std::set<std::string>{"subscriber_index (subscriber_id ASC)"});
    EXPECT_EQ(db.indexes("groups"), std::set<std::string>{});

    expectBookContents(db, version);
    // Group rows are compared in rowid order; version 5 adds four more.
    std::vector<Row> groups = {{"1", "1"}, {"3", "0"}};
    if (version >= 5)
        groups.insert(groups.end(), {{"2", "0"}, {"4", "0"}, {"5", "0"}, {"6", "1"}});
    EXPECT_EQ(db.rows("SELECT group_id, isExpanded FROM groups ORDER BY rowid"), groups);
    if (version < 5) {
        EXPECT_EQ(db.rows("SELECT user_id, login FROM users"), (std::vector<Row>{{"1", "admin"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(JetConvert, BookConversion, testing::Values(BookCase{3}, BookCase{4}, BookCase{5}),
                         bookCaseName);

// ---- the edge cases of kinds.mdb ------------------------------------------------------------

TEST(JetConvert, KeepsEveryKindOfValueAndIdentifier)
{
    TempDir dir;
    const fs::path out = dir / "out.sqlite";
    const Outcome run = runConverter(dir, {QV_JET_KINDS, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Db db(out);

    // Dates either side of 1899-12-30, with milliseconds, and at Jet's ends.
    EXPECT_EQ(db.rows("SELECT subscriber_id, datefield FROM subscribers ORDER BY subscriber_id"),
              (std::vector<Row>{{"-5", "1850-03-04 18:30:15"},
                                {"0", "2024-02-29 13:14:15.678"},
                                {"1", "0100-01-01 00:00:00"},
                                {"2", "9999-12-31 23:59:59"},
                                {"3", "1899-12-30 00:00:00"},
                                {"4", Cell()},
                                {"2147483647", "1899-12-29 06:00:00"}}));

    // A memo of 100,000 characters, many times the size libmdb binds at first; an empty memo
    // beside a Null one; compressed Unicode.
    std::string longMemo;
    // Each round adds 5 units for the Japanese word and its space, then the number, then 10 for "
    // Заметка\r\n": the first round gives number "5" and ends at 16 units.
    for (size_t units = 0; units < 100000;) { // the writer's loop, in Java's UTF-16 units
        units += 5;
        const std::string number = std::to_string(units);
        longMemo += "長いメモ " + number + " Заметка\r\n";
        units += number.size() + 10;
    }
    // typeof tells the empty memo of -5 ("text") from the NULL of 0.
    EXPECT_EQ(db.rows("SELECT subscriber_id, name, note, typeof(note) FROM subscribers ORDER BY subscriber_id"),
              (std::vector<Row>{{"-5", "Grüße aus Köln", "", "text"},
                                {"0", "Zero", Cell(), "null"},
                                {"1", "Søren", "Grüße aus Köln", "text"},
                                {"2", "Max", "two\r\nlines", "text"},
                                {"3", "Epoch", "x", "text"},
                                {"4", "NoDate", "y", "text"},
                                {"2147483647", "Quote \"q\" and 'a'", longMemo, "text"}}));

    // Every column type, extreme values, and a name with a quote in it.
    EXPECT_EQ(db.columns("kinds"),
              (std::vector<std::string>{"id INTEGER", "b INTEGER", "l INTEGER", "money CURRENCY", "single SINGLE",
                                        "dbl DOUBLE", "bin LONGBINARY", "ole LONGBINARY", "guid VARCHAR(38)",
                                        "num NUMERIC", "flag BIT", "say \"hi\" VARCHAR(10)"}));
    // Row 7 has every nullable column NULL, so hex(bin) is "" and typeof gives "null"; flag is 0.
    EXPECT_EQ(db.rows("SELECT id, b, l, hex(bin), typeof(bin), guid, flag, \"say \"\"hi\"\"\", typeof(money),"
                      " typeof(single), typeof(dbl), typeof(ole), typeof(num) FROM kinds ORDER BY id"),
              (std::vector<Row>{
                  {"-32768", "200", "-2147483648", "000102FF", "blob", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "1",
                   "x\"y", "real", "real", "real", "blob", "real"},
                  {"7", Cell(), Cell(), "", "null", Cell(), "0", Cell(), "null", "null", "null", "null", "null"}}));
    // Compared exactly: the smallest Currency value, the 64-bit minimum divided by 10,000.
    EXPECT_EQ(db.real("SELECT money FROM kinds WHERE id = -32768"), -922337203685477.5808);
    EXPECT_EQ(db.real("SELECT single FROM kinds WHERE id = -32768"), 0.1);
    EXPECT_EQ(db.real("SELECT dbl FROM kinds WHERE id = -32768"), 1e-20);
    EXPECT_EQ(db.real("SELECT num FROM kinds WHERE id = -32768"), -123456789.125);
    const Cell ole = db.value("SELECT ole FROM kinds WHERE id = -32768");
    ASSERT_TRUE(ole);
    // 9,000 bytes where byte i is i * 7 cut to a char, e.g. byte 37 is 259, stored as 3.
    std::string expectedOle(9000, '\0');
    for (size_t i = 0; i < expectedOle.size(); ++i)
        expectedOle[i] = char(i * 7);
    EXPECT_EQ(*ole, expectedOle);

    // Keys: a 16-bit integer key becomes the rowid without AUTOINCREMENT; a two-column key stays
    // a key. Indexes: one name on two tables, descending keys, no relationship index.
    EXPECT_EQ(db.primaryKey("kinds"), std::vector<std::string>{"id"});
    EXPECT_EQ(db.primaryKey("we\"ird"), (std::vector<std::string>{"k", "n"}));
    // Only data has a sequence row, so kinds' 16-bit key got no AUTOINCREMENT.
    EXPECT_EQ(db.rows("SELECT name FROM sqlite_sequence"), std::vector<Row>{{"data"}});
    EXPECT_EQ(db.indexes("kinds"), (std::set<std::string>{"UNIQUE by_money (money DESC, dbl ASC)", "shared (l ASC)"}));
    // The two-column key is served by SQLite's automatic index, marked "key"; the second "shared"
    // index is prefixed with its table's name so it does not clash with kinds' own.
    EXPECT_EQ(db.indexes("we\"ird"), (std::set<std::string>{"UNIQUE sqlite_autoindex_we\"ird_1 (k ASC, n ASC) key",
                                                            "we\"ird_shared (n ASC)"}));
    // Inside a quoted SQL identifier, a quote is written twice.
    EXPECT_EQ(db.rows("SELECT k, n FROM \"we\"\"ird\" ORDER BY k"), (std::vector<Row>{{"a", "7"}, {"b", "-32768"}}));
    // The Refusal case TableNameOfSQLite renames this table to a name in SQLite's reserved
    // "sqlite_" range, ignoring case.
    EXPECT_EQ(db.columns("xqlite_probe"), std::vector<std::string>{"v INTEGER"});
}

// ---- refusals -------------------------------------------------------------------------------

std::string utf16(const std::string &ascii)
{
    std::string s;
    // Appends each character and then a zero byte, so "ab" becomes 'a', 0, 'b', 0 (UTF-16LE).
    for (char c : ascii)
        s += {c, '\0'};
    return s;
}

// Where a name is stored in the file (Jet 4 keeps names in UTF-16), checked to be one place.
size_t storedAt(const std::string &bytes, const std::string &name)
{
    const std::string a = utf16(name);
    const size_t at = bytes.find(a);
    EXPECT_NE(at, std::string::npos) << name;
    EXPECT_EQ(bytes.find(a, at + 1), std::string::npos) << name << " is stored more than once";
    // When the name is missing, 0 is returned so the callers' replace stays in range after the
    // failure is recorded.
    return at == std::string::npos ? 0 : at;
}

void renameStored(std::string &bytes, const std::string &from, const std::string &to)
{
    // Same length, so no other offset in the file moves.
    ASSERT_EQ(from.size(), to.size());
    bytes.replace(storedAt(bytes, from), 2 * from.size(), utf16(to));
}

void swapStored(std::string &bytes, const std::string &a, const std::string &b)
{
    ASSERT_EQ(a.size(), b.size());
    // Both names are found before either is replaced; equal lengths keep the second offset valid.
    const size_t atA = storedAt(bytes, a), atB = storedAt(bytes, b);
    bytes.replace(atA, 2 * a.size(), utf16(b));
    bytes.replace(atB, 2 * b.size(), utf16(a));
}

// Gives a column of a Jet 4 table another type, in the table's definition page: 63 bytes of
// header, 12 per index, then 25 per column (the type first), then the names.
void setColumnType(std::string &bytes, const std::string &column, unsigned char type)
{
    // Rounds down to the start of the 4096-byte page, e.g. a name at 13000 gives the page at
    // 12288.
    const size_t page = storedAt(bytes, column) / 4096 * 4096;
    // Reads a little-endian 16-bit word.
    auto word = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    ASSERT_EQ(bytes[page], 2) << "not a table definition page";
    // The column count sits at offset 45 of the page and the real index count at 51.
    const size_t columns = word(page + 45), realIndexes = word(page + 51);
    const size_t blocks = page + 63 + 12 * realIndexes;
    size_t name = blocks + 25 * columns;
    for (size_t c = 0; c < columns; ++c) {
        // Each name is a 2-byte length in bytes followed by UTF-16 text; compare gives 0 only when
        // both the length and the text match.
        if (bytes.compare(name + 2, word(name), utf16(column)) == 0) {
            // The c-th name belongs to the c-th 25-byte column block, whose first byte is the
            // type.
            bytes[blocks + 25 * c] = char(type);
            return;
        }
        // Steps past the length word and the name to the next name.
        name += 2 + word(name);
    }
    ADD_FAILURE() << column << " is not a column of that table";
}

// A refusal: exit 2, one line on stderr in lower case without the file's name, no OUT.
void expectRefusal(const Outcome &run, const TempDir &dir, const std::string &message)
{
    EXPECT_EQ(run.exitCode, 2) << run.err;
    ASSERT_FALSE(run.err.empty());
    // The first newline being the last character means exactly one line, ending in a newline.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(run.err[0]))) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // in.mdb is the input's name in every refusal test.
    EXPECT_EQ(run.err.find("in.mdb"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.sqlite"));
    // Even a refusal must keep the stdout protocol; the returned DONE is not needed.
    checkProgress(run.out);
}

// source is the fixture to start from, or empty to start from no bytes; change edits the bytes
// before they are written, and message must appear in stderr.
struct RefusalCase
{
    const char *name;
    std::string source;
    void (*change)(std::string &bytes);
    const char *message;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class Refusal : public testing::TestWithParam<RefusalCase>
{};

TEST_P(Refusal, SaysWhatIsWrongAndLeavesNoOutput)
{
    const RefusalCase &c = GetParam();
    TempDir dir;
    // With an empty source, change alone decides the content, e.g. NotJet writes CSV text and
    // Empty leaves a zero-byte file.
    std::string bytes = c.source.empty() ? std::string() : readFile(c.source);
    c.change(bytes);
    writeFile(dir / "in.mdb", bytes);
    expectRefusal(runConverter(dir, {dir / "in.mdb", dir / "out.sqlite"}), dir, c.message);
}

const std::string v3 = std::string(QV_JET_FIXTURES) + "/v3.mdb";
const std::string v4 = std::string(QV_JET_FIXTURES) + "/v4.mdb";
const std::string v5 = std::string(QV_JET_FIXTURES) + "/v5.mdb";

// Each case shows under its own name in the test list.
INSTANTIATE_TEST_SUITE_P(
    JetConvert, Refusal,
    testing::Values(
        RefusalCase{"NotJet", "", [](std::string &b) { b = "name,phone\nAnna,123\n"; },
                    "the file is not a Jet (Access 97 or 2000) database"},
        RefusalCase{"Empty", "", [](std::string &) {}, "the file is not a Jet (Access 97 or 2000) database"},
        RefusalCase{"MissingTable", v5, [](std::string &b) { renameStored(b, "groups", "groupz"); },
                    "the database has no table \"groups\""},
        RefusalCase{"MissingColumn", v3, [](std::string &b) { renameStored(b, "isMain", "isMaim"); },
                    "the table \"data\" has no column \"isMain\""},
        // The names of a Yes/No and a Text column swapped.
        RefusalCase{"WrongType", v4, [](std::string &b) { swapStored(b, "aActive", "address"); },
                    "the column \"address\" of table \"data\" is Yes/No where Text or Memo is expected"},
        RefusalCase{"IntegerForYesNo", v5, [](std::string &b) { setColumnType(b, "isMain", 0x04); },
                    "the column \"isMain\" of table \"data\" is Long Integer where Yes/No is expected"},
        RefusalCase{"TableNameOfSQLite", QV_JET_KINDS,
                    [](std::string &b) { renameStored(b, "xqlite_probe", "sQLite_probe"); }, "\"sQLite_probe\""}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

// A file cut short at any page is refused (libmdb reads on as far as the pages go and then
// stops without a word), unless what is missing held nothing the book needs.
TEST(JetConvert, RefusesADatabaseCutShortAtAnyPage)
{
    // Every fixture page is 4096 bytes long, so cutting at page boundaries covers every whole-page
    // prefix.
    const std::string whole = readFile(v5);
    ASSERT_EQ(whole.size() % 4096, 0u);
    int converted = 0;
    // Stops below the full size, so the whole file is never tried: a 40-page file gives prefixes
    // of 1 to 39 pages.
    for (size_t pages = 1; pages * 4096 < whole.size(); ++pages) {
        SCOPED_TRACE("pages " + std::to_string(pages));
        TempDir dir;
        writeFile(dir / "in.mdb", whole.substr(0, pages * 4096));
        const Outcome run = runConverter(dir, {dir / "in.mdb", dir / "out.sqlite"});
        // A prefix that converts must still hold the entire book.
        if (run.exitCode == 0) {
            ++converted;
            Db db(dir / "out.sqlite");
            expectBookContents(db, 5);
        } else {
            // An empty message matches any error text, so only the form of the refusal is checked.
            expectRefusal(run, dir, "");
        }
    }
    // Fewer than ten prefix lengths may convert at all.
    EXPECT_LT(converted, 10);
}

TEST(JetConvert, NeverOverwritesAndChecksItsArguments)
{
    TempDir dir;
    writeFile(dir / "out.sqlite", "keep");
    const Outcome existing = runConverter(dir, {v5, dir / "out.sqlite"});
    // An existing output makes it refuse with exit 2 and leaves the file's bytes untouched.
    EXPECT_EQ(existing.exitCode, 2);
    EXPECT_EQ(existing.err, "the output file exists already\n");
    EXPECT_EQ(readFile(dir / "out.sqlite"), "keep");

    // One argument or three give exit 1, and no output is created.
    EXPECT_EQ(runConverter(dir, {v5}).exitCode, 1);
    EXPECT_EQ(runConverter(dir, {v5, dir / "a.sqlite", dir / "b.sqlite"}).exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "a.sqlite"));
}

// ---- Jet's dates ----------------------------------------------------------------------------

TEST(JetDate, CountsDaysFrom1899AndTheTimeForwardFromMidnight)
{
    // One millisecond as a fraction of a day.
    const double ms = 1.0 / 86'400'000;
    // The whole part counts days from 1899-12-30 and the fraction is the time forward from
    // midnight, even below zero: -1.25 is day -1 at 06:00, while -0.5 stays on 1899-12-30. Times
    // round to the nearest millisecond. Anything before 0100-01-01 or after 9999-12-31 23:59:59,
    // NaN or infinity gives no text.
    const std::vector<std::pair<double, std::optional<std::string>>> cases = {
        {0.0, "1899-12-30 00:00:00"},
        {1.5, "1899-12-31 12:00:00"},
        {36526.75, "2000-01-01 18:00:00"},
        {-1.25, "1899-12-29 06:00:00"},
        {-0.5, "1899-12-30 12:00:00"},
        {-36522.0, "1800-01-01 00:00:00"},
        {0.5 + 123 * ms, "1899-12-30 12:00:00.123"},
        {-2.0 - 999 * ms, "1899-12-28 00:00:00.999"},
        {1.0 - 0.4 * ms, "1899-12-31 00:00:00"}, // rounds up to the next midnight
        {-3.0 - (1.0 - 0.4 * ms), "1899-12-28 00:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {2958465.0 + 86399.0 / 86400, "9999-12-31 23:59:59"},
        {-657435.0, std::nullopt},
        {2958466.0, std::nullopt},
        {1e300, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto &[days, text] : cases)
        EXPECT_EQ(jetDateText(days), text) << days;
}

} // namespace
