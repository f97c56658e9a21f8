/*
 * Tests connection strings and the connection class. Keys are parsed regardless of case and values
 * may be quoted. A string built by forFile parses back to the same path and password. A missing
 * file, or a file that is no database, is refused. Commits land in the main file, and transactions
 * have only one level. Engine messages pass through unchanged. Changing a column's type rebuilds
 * its table and keeps the rows, indexes, triggers and autoincrement counter.
 */
#include "BookDb.h"
#include "OldLayouts.h"

#include "book/Query.h"
#include "platform/Error.h"

#include <QFile>

using OldLayouts::describe;
using OldLayouts::rows;

namespace {

TEST(ConnectionString, ParsesTheBookForm)
{
    struct Case
    {
        QString text, provider, source, password;
    };
    // Key names match in any letter case, and a value may be wrapped in double or single quotes.
    // Inside double quotes a semicolon is part of the value and a doubled quote stands for one
    // quote, so the third case gives the path /odd;name "x".mdb with password Z.
    const Case cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/x/phonedata.mdb;Persist Security Info=False;"
         "Jet OLEDB:Database Password=Q",
         "Microsoft.Jet.OLEDB.4.0", "/tmp/x/phonedata.mdb", "Q"},
        {"provider=Microsoft.Jet.OLEDB.4.0;data source=/a b/c.mdb", "Microsoft.Jet.OLEDB.4.0", "/a b/c.mdb", ""},
        {"Data Source=\"/odd;name \"\"x\"\".mdb\";Jet OLEDB:Database Password=Z", "", "/odd;name \"x\".mdb", "Z"},
        {"Data Source='/q.mdb'", "", "/q.mdb", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ConnectionString cs = ConnectionString::parse(c.text);
        EXPECT_EQ(cs.provider, c.provider);
        EXPECT_EQ(cs.dataSource, c.source);
        EXPECT_EQ(cs.password, c.password);
    }
    // A string with no data source is refused.
    EXPECT_THROW(ConnectionString::parse("Provider=Microsoft.Jet.OLEDB.4.0"), QvError);
    // Paths with a semicolon, with quotes, or starting with a space must come back unchanged after
    // a round trip through forFile and parse.
    for (const QString &path : {QString("/tmp/plain.mdb"), QString("/tmp/semi;colon \"q\".mdb"), QString(" lead")}) {
        const ConnectionString cs = ConnectionString::parse(ConnectionString::forFile(path, "Q"));
        EXPECT_EQ(cs.dataSource, path);
        EXPECT_EQ(cs.password, "Q");
    }
    // A plain path with no password is written unquoted, with no password key.
    EXPECT_EQ(ConnectionString::forFile("/tmp/a.mdb"), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a.mdb");
}

TEST(Connection, RefusesAMissingFileAndAFileThatIsNoDatabase)
{
    TestDir dir;
    Connection c;
    try {
        c.open(ConnectionString::forFile(dir.file("missing.mdb")));
        FAIL() << "open should fail";
    } catch (const QvError &e) {
        EXPECT_TRUE(e.message().contains("missing.mdb"));
    }
    // A failed open must not create the missing file.
    EXPECT_FALSE(QFile::exists(dir.file("missing.mdb")));
    const QString junk = dir.write("junk.mdb", QByteArray(4096, 'x'));
    try {
        c.open(ConnectionString::forFile(junk));
        FAIL() << "open should fail";
    } catch (const QvError &e) {
        // Junk bytes give the engine's own message, with no path added.
        EXPECT_EQ(e.message(), "file is not a database");
    }
    // After both failures the connection is still closed.
    EXPECT_FALSE(c.isOpen());
}

class ConnectionTest : public BookDb
{};

TEST_F(ConnectionTest, KeepsThePasswordAndCommitsIntoTheMainFile)
{
    EXPECT_EQ(db.password(), "Q");
    EXPECT_EQ(db.fileName(), path);
    // The delete journal mode puts each commit into the database file itself, not into a separate
    // write-ahead file. The byte copy taken below depends on this.
    EXPECT_EQ(rows(db, "PRAGMA journal_mode"), QStringList({"delete"}));
    db.beginTransaction();
    db.execute("insert into groups (group_id, isExpanded) values (3, 1)");
    db.commitTransaction();
    // The bytes of the file, read while the connection stays open, hold the commit.
    const QString copy = dir.write("copy.mdb", TestDir::read(path));
    Connection other;
    other.open(ConnectionString::forFile(copy));
    EXPECT_EQ(rows(other, "select group_id from groups"), QStringList({"3"}));
}

TEST_F(ConnectionTest, TransactionsHaveOneLevel)
{
    // With no transaction open, commit and rollback both throw. A second begin inside an open
    // transaction throws as well.
    EXPECT_THROW(db.commitTransaction(), QvError);
    EXPECT_THROW(db.rollbackTransaction(), QvError);
    db.beginTransaction();
    EXPECT_TRUE(db.inTransaction());
    EXPECT_THROW(db.beginTransaction(), QvError);
    db.execute("insert into groups (group_id, isExpanded) values (1, 0)");
    db.rollbackTransaction();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(rows(db, "select * from groups").isEmpty());
}

TEST_F(ConnectionTest, FailedStatementRaisesTheEngineMessage)
{
    try {
        db.execute("drop table users");
        FAIL() << "execute should fail";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), "no such table: users");
    }
    try {
        db.execute("alter table subscribers alter column nosuch VARCHAR(255)");
        FAIL() << "execute should fail";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), "no such column: nosuch");
    }
    // An unknown table also throws, though its message is not checked here.
    EXPECT_THROW(db.execute("alter table nosuch alter column a TEXT"), QvError);
}

TEST_F(ConnectionTest, AlterColumnRebuildsTheTableKeepingRowsIndexesTriggersAndCounter)
{
    db.execute("insert into subscribers (subscriber_id, name) values (0, 'Ann')");
    for (int i = 0; i < 3; ++i)
        db.execute("insert into data (subscriber_id, phone, pNote) values (0, '1', 'n')");
    // Rows 1 to 3 are inserted and row 3 is deleted. The counter still stands at 3, so the insert
    // after the rebuild must get id 4, which shows the counter survived.
    db.execute("delete from data where datarec_id = 3"); // the counter stays at 3
    // The expected schema is this description with only the two changed column types replaced. It
    // is then sorted to match the order of describe's output.
    const QStringList before = describe(db);

    db.execute("alter table data alter column pNote LONGTEXT");
    // A column name in square brackets is accepted.
    db.execute("alter table subscribers alter column [note] VARCHAR(10)");

    QStringList expected = before;
    expected.replaceInStrings("column data.pNote VARCHAR(255)", "column data.pNote LONGTEXT");
    expected.replaceInStrings("column subscribers.note LONGTEXT", "column subscribers.note VARCHAR(10)");
    expected.sort();
    EXPECT_EQ(describe(db), expected);
    EXPECT_EQ(rows(db, "select datarec_id, pNote from data"), QStringList({"1|n", "2|n"}));
    db.execute("insert into data (subscriber_id) values (0)");
    EXPECT_EQ(rows(db, "select max(datarec_id) from data"), QStringList({"4"}));
    // The delete trigger of subscribers still reaches the rebuilt data table.
    db.execute("delete from subscribers where subscriber_id = 0");
    // Zero rows left shows that the cascade still runs after both tables were rebuilt.
    EXPECT_EQ(rows(db, "select count(*) from data"), QStringList({"0"}));
}

} // namespace
