// The query's statement: its text, its placeholders and their values, statements that
// change the book, and the connection under it.
#include "QueryFixture.h"

using OldLayouts::rows;

namespace {

// p0 and p1 are bound, then the text changes to one with p1 and p2, and each placeholder keeps or
// loses its value by name.
TEST_F(QueryTest, PlaceholdersKeepValuesAcrossATextChange)
{
    // The three contacts are in groups 1, 2 and 3, which is why the filter on groups 1 and 2 gives
    // two rows.
    addContact(0, "G1", 1, {"1"});
    addContact(1, "G2", 2, {"2"});
    addContact(2, "G3", 3, {"3"});
    Query q(&db);
    q.setSql(QStringLiteral("select name from subscribers where group_id in (:p0, :p1) order by name"));
    q.setParameter("p0", 1);
    // The name is matched without regard to case, so "P1" binds the text's :p1, and
    // parameterNames() keeps the spelling used in the text.
    q.setParameter("P1", 2);
    EXPECT_EQ(q.parameterNames(), QStringList({"p0", "p1"}));
    q.open();
    EXPECT_EQ(q.recordCount(), 2);

    // p1 survives, p0 is gone, p2 is new and unbound: it matches nothing.
    q.setSql(QStringLiteral("select name from subscribers where group_id in (:p1, :p2) order by name"));
    // Any new text closes the open query before anything else.
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(q.parameter("p1").toInt(), 2);
    EXPECT_FALSE(q.parameter("p2").isValid());
    // p0 is no longer in the text, so binding it throws rather than keeping a value nobody reads.
    EXPECT_THROW(q.setParameter("p0", 5), QvError);
    q.open();
    // An unbound :p2 reads as Null and matches no group, so only G2 (group 2) is left.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("name").asString(), "G2");
    q.setParameter("p2", 3);
    // requery() runs again with the new binding: groups 2 and 3 give two rows.
    q.requery();
    EXPECT_EQ(q.recordCount(), 2);
}

// Binding goes by name, case aside, so :b and :B get the same value, and an unbound :c gives Null.
TEST_F(QueryTest, PlaceholdersAreBoundByNameWhateverTheirOrderAndRepeats)
{
    Query q(&db);
    q.setSql(QStringLiteral("select :b as x, :a as y, :B as z, :c as w"));
    q.setParameter("a", 1);
    q.setParameter("b", QStringLiteral("two"));
    q.open();
    EXPECT_EQ(q.fieldByName("x").asString(), "two");
    EXPECT_EQ(q.fieldByName("y").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("z").asString(), "two");
    EXPECT_TRUE(q.fieldByName("w").isNull());

    // A text with a placeholder of another kind is bound by name all the same.
    q.setSql(QStringLiteral("select ? as x, :a as y"));
    q.open();
    EXPECT_TRUE(q.fieldByName("x").isNull());
    EXPECT_EQ(q.fieldByName("y").asInteger(), 1);
}

TEST_F(QueryTest, DetailQueryMatchesAnIdBoundAsText)
{
    addContact(0, "Ann", 1, {"1", "2"});
    addContact(1, "Bob", 1, {"3"});
    Query q(&db);
    q.setSql(QStringLiteral("select * from data where subscriber_id = :pSubscriber_id"));
    q.open();
    // An unbound placeholder is Null, and "= Null" matches no row.
    EXPECT_EQ(q.recordCount(), 0); // no contact bound yet
    q.setParameter("pSubscriber_id", QStringLiteral("0"));
    q.requery();
    // The text "0" matches Ann's stored key 0, giving her two data rows.
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("subscriber_id").asInteger(), 0);
}

TEST_F(QueryTest, SettingALineClosesTheQueryAndKeepsThePreparedStatementForTheSameText)
{
    addContact(0, "Ann", 1, {"1"});
    Query q(&db);
    openContacts(q);
    EXPECT_TRUE(q.isPrepared());
    q.setSqlLine(1, QString());
    EXPECT_FALSE(q.isOpen());
    EXPECT_TRUE(q.isPrepared());
    EXPECT_EQ(q.parameter("p0").toInt(), 1);
    // A different text drops the prepared statement.
    q.setSqlLine(1, QStringLiteral("and ((expand_value <> -1) or ((expand_value = -1) and (isMain = True)))"));
    EXPECT_FALSE(q.isPrepared());
    EXPECT_EQ(q.sqlLines().size(), 2);
    // Setting a line past the end fills the list up to that index, so index 2 makes three lines.
    q.setSqlLine(2, QString());
    EXPECT_EQ(q.sqlLines().size(), 3);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(QueryTest, ActionStatementsBindValuesAndReportTheEngineMessage)
{
    Query q(&db);
    q.setSql(QStringLiteral("insert into groups (group_id, isExpanded) values (:pGroup_id, :pIsExpanded)"));
    q.setParameter("pGroup_id", 5);
    q.setParameter("pIsExpanded", false);
    // execute() returns the number of rows changed, here the one inserted row.
    EXPECT_EQ(q.execute(), 1);
    q.setSql(QStringLiteral("update groups set isExpanded = :pIsExpanded where Group_id = :pGroup_id"));
    q.prepare();
    q.setParameter("pIsExpanded", true);
    EXPECT_EQ(q.execute(), 1);
    EXPECT_EQ(rows(db, "select group_id, isExpanded from groups"), QStringList({"5|1"}));
    q.setSql(QStringLiteral("select * from nosuchtable"));
    try {
        q.open();
        FAIL() << "open should fail";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), "no such table: nosuchtable");
    }
    // The text holds two statements and execute() throws; the count of 1 below shows the delete
    // did not run either.
    q.setSql(QStringLiteral("delete from groups; drop table groups"));
    EXPECT_THROW(q.execute(), QvError);
    EXPECT_EQ(rows(db, "select count(*) from groups"), QStringList({"1"}));
}

TEST_F(QueryTest, ClosingTheConnectionClosesItsQueries)
{
    addContact(0, "Ann", 1, {"1"});
    Query q(&db);
    QStringList log;
    q.beforeClose = [&](Query &) { log << "beforeClose"; };
    openContacts(q);
    // Closing the connection closes the query through its beforeClose handler, which fires once,
    // and drops its prepared statement; opening afterwards throws.
    db.close();
    EXPECT_FALSE(q.isOpen());
    EXPECT_FALSE(q.isPrepared());
    EXPECT_EQ(log, QStringList({"beforeClose"}));
    EXPECT_THROW(q.open(), QvError);
}

} // namespace
