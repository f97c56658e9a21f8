// Runs qvphonebook-convert-jet on the book databases written by an independent writer
// (Jackcess) and checks the SQLite file against what that writer put in: the TSV beside each
// book database.
#include "JetConvertFixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace JetFixture;

namespace {

// The layouts MakeJetDb.java writes for book format versions 3, 4 and 5.
std::map<std::string, std::vector<std::string>> bookColumns(int version)
{
    // Text columns widen from 50 to 255 characters in version 5.
    const std::string text = version >= 5 ? "VARCHAR(255)" : "VARCHAR(50)";
    // Column order counts, since each list is compared whole with the converted table's columns.
    std::vector<std::string> subscribers = {"subscriber_id INTEGER", "name " + text,
                                            version >= 5 ? "note LONGTEXT" : "note VARCHAR(255)", "group_id INTEGER",
                                            "expand_value INTEGER"};
    // Versions 4 and 5 add datefield, so version 3 has five subscriber columns and the later
    // versions six.
    if (version >= 4)
        subscribers.push_back("datefield DATETIME");
    // Version 4 has fifteen data columns with isMain last, and version 5 has sixteen, with icq
    // inserted before isMain.
    std::vector<std::string> data = {
        "datarec_id INTEGER", "subscriber_id INTEGER",
        "phone VARCHAR(50)",  "pNote " + text,
        "pActive BIT",        version >= 5 ? "address VARCHAR(255)" : "address VARCHAR(100)",
        "aNote " + text,      "aActive BIT",
        "e_mail " + text,     "eNote " + text,
        "eActive BIT",        "url " + text,
        "uNote " + text,      "uActive BIT"};
    if (version >= 5)
        data.push_back("icq VARCHAR(12)");
    data.push_back("isMain BIT");
    std::map<std::string, std::vector<std::string>> tables = {
        {"subscribers", subscribers}, {"data", data}, {"groups", {"group_id INTEGER", "isExpanded BIT"}}};
    // The users table exists only in versions 3 and 4.
    if (version < 5)
        tables["users"] = {"user_id INTEGER", "login VARCHAR(50)"};
    return tables;
}

struct BookCase
{
    int version;
};

// Makes googletest print a case as "v4" and not as raw bytes.
void PrintTo(const BookCase &c, std::ostream *os)
{
    *os << "v" << c.version;
}

std::string bookCaseName(const testing::TestParamInfo<BookCase> &info)
{
    // Names each instantiation by its version, as ".../v3", ".../v4" and ".../v5".
    return "v" + std::to_string(info.param.version);
}

class BookConversion : public testing::TestWithParam<BookCase>
{};

TEST_P(BookConversion, HoldsWhatTheWriterWroteWithTheBooksSchema)
{
    const int version = GetParam().version;
    TempDir dir;
    const fs::path out = dir / "out.sqlite";
    // Reads the fixture for the version, for example QV_JET_FIXTURES "/v4.mdb", and writes the
    // SQLite file beside nothing else in a fresh folder.
    const Outcome run =
        runConverter(dir, {std::string(QV_JET_FIXTURES) + "/v" + std::to_string(version) + ".mdb", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const std::string bytes = readFile(out);
    // Long enough for the header checks below to read their bytes.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    // Header bytes 18 and 19 are SQLite's write and read format versions: 1 means a rollback
    // journal, 2 would mean WAL.
    EXPECT_EQ(bytes.substr(18, 2), std::string("\1\1", 2)) << "a rollback journal, not WAL";
    EXPECT_FALSE(fs::exists(dir / "out.sqlite-journal"));
    EXPECT_FALSE(fs::exists(dir / "out.sqlite-wal"));

    Db db(out);
    const auto layout = bookColumns(version);
    std::set<std::string> tables;
    // sqlite_sequence is SQLite's own AUTOINCREMENT table, left out so that the set matches the
    // layout's table names.
    for (const Row &r : db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'"))
        tables.insert(*r[0]);
    std::set<std::string> expectedTables;
    long long rows = 0;
    for (const auto &[table, columns] : layout) {
        expectedTables.insert(table);
        EXPECT_EQ(db.columns(table), columns) << table;
        // The total rows of all tables, which the count checkProgress takes from the converter's
        // output must equal.
        rows += std::stoll(*db.value("SELECT count(*) FROM \"" + table + "\""));
    }
    EXPECT_EQ(tables, expectedTables);
    EXPECT_EQ(checkProgress(run.out), rows);

    // The ids are rowids (an INTEGER PRIMARY KEY has no index of its own); the AutoNumber
    // datarec_id alone counts on in sqlite_sequence.
    EXPECT_EQ(db.primaryKey("subscribers"), std::vector<std::string>{"subscriber_id"});
    EXPECT_EQ(db.primaryKey("data"), std::vector<std::string>{"datarec_id"});
    // Exactly one sequence row, for data, whose seq is at least the highest datarec_id, so the
    // comparison yields "1".
    EXPECT_EQ(db.rows("SELECT name, seq >= (SELECT max(datarec_id) FROM data) FROM sqlite_sequence"),
              (std::vector<Row>{{"data", "1"}}));
    // The name index is unique only before version 5.
    std::set<std::string> subscriberIndexes = {std::string(version < 5 ? "UNIQUE " : "") + "name_index (name ASC)"};
    // The date index comes with the datefield column from version 4 on.
    if (version >= 4)
        subscriberIndexes.insert("date_index (datefield ASC)");
    EXPECT_EQ(db.indexes("subscribers"), subscriberIndexes);
    EXPECT_EQ(db.indexes("data"), std::set<std::string>{"subscriber_index (subscriber_id ASC)"});
    EXPECT_EQ(db.indexes("groups"), std::set<std::string>{});

    expectBookContents(db, version);
    // In rowid order version 5 reads 1, 3, 2, 4, 5, 6, because its extra groups follow the two
    // that every version has.
    std::vector<Row> groups = {{"1", "1"}, {"3", "0"}};
    if (version >= 5)
        groups.insert(groups.end(), {{"2", "0"}, {"4", "0"}, {"5", "0"}, {"6", "1"}});
    EXPECT_EQ(db.rows("SELECT group_id, isExpanded FROM groups ORDER BY rowid"), groups);
    // Only the older formats have users, with a single admin row.
    if (version < 5) {
        EXPECT_EQ(db.rows("SELECT user_id, login FROM users"), (std::vector<Row>{{"1", "admin"}}));
    }
}

// One run of the test for each book format version: 3, 4 and 5.
INSTANTIATE_TEST_SUITE_P(JetConvert, BookConversion, testing::Values(BookCase{3}, BookCase{4}, BookCase{5}),
                         bookCaseName);

} // namespace
