// The converter on kinds.mdb, the edge cases of the values and names of
// tests/jetconvert/fixture/MakeKindsDb.java.
#include "JetConvertFixture.h"

#include <set>
#include <string>
#include <vector>

using namespace JetFixture;

namespace {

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
    for (size_t units = 0; units < 100000;) { // the writer's loop, in Java's UTF-16 units
        units += 5;
        const std::string number = std::to_string(units);
        longMemo += "長いメモ " + number + " Заметка\r\n";
        units += number.size() + 10;
    }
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
    EXPECT_EQ(db.rows("SELECT id, b, l, hex(bin), typeof(bin), guid, flag, \"say \"\"hi\"\"\", typeof(money),"
                      " typeof(single), typeof(dbl), typeof(ole), typeof(num) FROM kinds ORDER BY id"),
              (std::vector<Row>{
                  {"-32768", "200", "-2147483648", "000102FF", "blob", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "1",
                   "x\"y", "real", "real", "real", "blob", "real"},
                  {"7", Cell(), Cell(), "", "null", Cell(), "0", Cell(), "null", "null", "null", "null", "null"}}));
    EXPECT_EQ(db.real("SELECT money FROM kinds WHERE id = -32768"), -922337203685477.5808);
    EXPECT_EQ(db.real("SELECT single FROM kinds WHERE id = -32768"), 0.1);
    EXPECT_EQ(db.real("SELECT dbl FROM kinds WHERE id = -32768"), 1e-20);
    EXPECT_EQ(db.real("SELECT num FROM kinds WHERE id = -32768"), -123456789.125);
    const Cell ole = db.value("SELECT ole FROM kinds WHERE id = -32768");
    ASSERT_TRUE(ole);
    std::string expectedOle(9000, '\0');
    for (size_t i = 0; i < expectedOle.size(); ++i)
        expectedOle[i] = char(i * 7);
    EXPECT_EQ(*ole, expectedOle);

    // Keys: a 16-bit integer key becomes the rowid without AUTOINCREMENT; a two-column key stays
    // a key. Indexes: one name on two tables, descending keys, no relationship index.
    EXPECT_EQ(db.primaryKey("kinds"), std::vector<std::string>{"id"});
    EXPECT_EQ(db.primaryKey("we\"ird"), (std::vector<std::string>{"k", "n"}));
    EXPECT_EQ(db.rows("SELECT name FROM sqlite_sequence"), std::vector<Row>{{"data"}});
    EXPECT_EQ(db.indexes("kinds"), (std::set<std::string>{"UNIQUE by_money (money DESC, dbl ASC)", "shared (l ASC)"}));
    EXPECT_EQ(db.indexes("we\"ird"), (std::set<std::string>{"UNIQUE sqlite_autoindex_we\"ird_1 (k ASC, n ASC) key",
                                                            "we\"ird_shared (n ASC)"}));
    EXPECT_EQ(db.rows("SELECT k, n FROM \"we\"\"ird\" ORDER BY k"), (std::vector<Row>{{"a", "7"}, {"b", "-32768"}}));
    EXPECT_EQ(db.columns("xqlite_probe"), std::vector<std::string>{"v INTEGER"});
}

} // namespace
