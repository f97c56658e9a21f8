// What the converter refuses: files that are no Jet database, books whose tables or columns
// are not the book's, files cut short, and wrong arguments.
#include "JetConvertFixture.h"

#include <cctype>
#include <cstdint>
#include <string>

using namespace JetFixture;

namespace {

std::string utf16(const std::string &ascii)
{
    std::string s;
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
    return at == std::string::npos ? 0 : at;
}

void renameStored(std::string &bytes, const std::string &from, const std::string &to)
{
    ASSERT_EQ(from.size(), to.size());
    bytes.replace(storedAt(bytes, from), 2 * from.size(), utf16(to));
}

void swapStored(std::string &bytes, const std::string &a, const std::string &b)
{
    ASSERT_EQ(a.size(), b.size());
    const size_t atA = storedAt(bytes, a), atB = storedAt(bytes, b);
    bytes.replace(atA, 2 * a.size(), utf16(b));
    bytes.replace(atB, 2 * b.size(), utf16(a));
}

// Gives a column of a Jet 4 table another type, in the table's definition page: 63 bytes of
// header, 12 per index, then 25 per column (the type first), then the names.
void setColumnType(std::string &bytes, const std::string &column, unsigned char type)
{
    const size_t page = storedAt(bytes, column) / 4096 * 4096;
    auto word = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    ASSERT_EQ(bytes[page], 2) << "not a table definition page";
    const size_t columns = word(page + 45), realIndexes = word(page + 51);
    const size_t blocks = page + 63 + 12 * realIndexes;
    size_t name = blocks + 25 * columns;
    for (size_t c = 0; c < columns; ++c) {
        if (bytes.compare(name + 2, word(name), utf16(column)) == 0) {
            bytes[blocks + 25 * c] = char(type);
            return;
        }
        name += 2 + word(name);
    }
    ADD_FAILURE() << column << " is not a column of that table";
}

// A refusal: exit 2, one line on stderr in lower case without the file's name, no OUT.
void expectRefusal(const Outcome &run, const TempDir &dir, const std::string &message)
{
    EXPECT_EQ(run.exitCode, 2) << run.err;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(run.err[0]))) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("in.mdb"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.sqlite"));
    checkProgress(run.out);
}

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
    std::string bytes = c.source.empty() ? std::string() : readFile(c.source);
    c.change(bytes);
    writeFile(dir / "in.mdb", bytes);
    expectRefusal(runConverter(dir, {dir / "in.mdb", dir / "out.sqlite"}), dir, c.message);
}

const std::string v3 = std::string(QV_JET_FIXTURES) + "/v3.mdb";
const std::string v4 = std::string(QV_JET_FIXTURES) + "/v4.mdb";
const std::string v5 = std::string(QV_JET_FIXTURES) + "/v5.mdb";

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
    const std::string whole = readFile(v5);
    ASSERT_EQ(whole.size() % 4096, 0u);
    int converted = 0;
    for (size_t pages = 1; pages * 4096 < whole.size(); ++pages) {
        SCOPED_TRACE("pages " + std::to_string(pages));
        TempDir dir;
        writeFile(dir / "in.mdb", whole.substr(0, pages * 4096));
        const Outcome run = runConverter(dir, {dir / "in.mdb", dir / "out.sqlite"});
        if (run.exitCode == 0) {
            ++converted;
            Db db(dir / "out.sqlite");
            expectBookContents(db, 5);
        } else {
            expectRefusal(run, dir, "");
        }
    }
    EXPECT_LT(converted, 10);
}

TEST(JetConvert, NeverOverwritesAndChecksItsArguments)
{
    TempDir dir;
    writeFile(dir / "out.sqlite", "keep");
    const Outcome existing = runConverter(dir, {v5, dir / "out.sqlite"});
    EXPECT_EQ(existing.exitCode, 2);
    EXPECT_EQ(existing.err, "the output file exists already\n");
    EXPECT_EQ(readFile(dir / "out.sqlite"), "keep");

    EXPECT_EQ(runConverter(dir, {v5}).exitCode, 1);
    EXPECT_EQ(runConverter(dir, {v5, dir / "a.sqlite", dir / "b.sqlite"}).exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "a.sqlite"));
}

} // namespace
