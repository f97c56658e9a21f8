// Writing through the query: a joined row's contact and data row, edits, failures and
// cancels, and the notifications around them.
#include "QueryFixture.h"

using OldLayouts::rows;

namespace {

// The trigger refuses a data row whose contact is missing, so the post can only succeed if the
// contact is written before the data row.
TEST_F(QueryTest, JoinedInsertWritesContactThenDataRowAndReadsBackKeys)
{
    // Refuses a data row whose contact is not there yet, so the order is checked.
    db.execute(QStringLiteral("CREATE TEMP TRIGGER contact_first BEFORE INSERT ON data WHEN NOT EXISTS "
                              "(SELECT 1 FROM subscribers WHERE subscriber_id = new.subscriber_id) "
                              "BEGIN SELECT RAISE(ABORT, 'contact missing'); END"));
    addContact(0, "Existing", 1, {"1"});
    Query q(&db);
    openContacts(q);
    q.append();
    q.fieldByName("s.subscriber_id").setValue(1);
    q.fieldByName("group_id").setValue(2);
    q.fieldByName("isMain").setValue(true);
    q.fieldByName("d.subscriber_id").setValue(1);
    q.fieldByName("name").setValue("New");
    q.fieldByName("phone").setValue("5551234");
    q.post();

    // A successful post returns the query to Browse.
    EXPECT_EQ(q.state(), DataSetState::Browse);
    // The data row's key is assigned by the database and read back into the row.
    ASSERT_FALSE(q.fieldByName("datarec_id").isNull());
    EXPECT_EQ(q.fieldByName("expand_value").asInteger(), 0); // the column default, read back
    EXPECT_EQ(rows(db, "select subscriber_id, name, group_id, expand_value from subscribers order by 1"),
              QStringList({"0|Existing|1|0", "1|New|2|0"}));
    EXPECT_EQ(rows(db, "select datarec_id, subscriber_id, phone, isMain from data where subscriber_id = 1"),
              QStringList({QStringLiteral("%1|1|5551234|1").arg(q.fieldByName("datarec_id").asInteger())}));
    // requery() shows the existing contact's row and the new one.
    q.requery();
    EXPECT_EQ(q.recordCount(), 2);
}

TEST_F(QueryTest, NewRowWithOnlyContactColumnsInsertsTheContactAlone)
{
    Query q(&db);
    openContacts(q);
    // A row given only contact columns writes no data row.
    q.insert();
    q.fieldByName("s.subscriber_id").setValue(3);
    q.fieldByName("name").setValue("Form contact");
    q.post();
    EXPECT_EQ(rows(db, "select subscriber_id, name from subscribers"), QStringList({"3|Form contact"}));
    EXPECT_TRUE(rows(db, "select * from data").isEmpty());
}

TEST_F(QueryTest, RolledBackTransactionRemovesBothRowsOfAJoinedInsert)
{
    Query q(&db);
    openContacts(q);
    db.beginTransaction();
    q.append();
    q.fieldByName("s.subscriber_id").setValue(0);
    q.fieldByName("group_id").setValue(1);
    q.fieldByName("d.subscriber_id").setValue(0);
    q.fieldByName("isMain").setValue(true);
    q.fieldByName("name").setValue("Gone");
    // The post writes both rows inside the connection's transaction, so the rollback below removes
    // the contact as well as the data row.
    q.post();
    EXPECT_EQ(rows(db, "select count(*) from data"), QStringList({"1"}));
    db.rollbackTransaction();
    EXPECT_EQ(rows(db, "select count(*) from subscribers"), QStringList({"0"}));
    EXPECT_EQ(rows(db, "select count(*) from data"), QStringList({"0"}));
}

TEST_F(QueryTest, FailedPostUndoesTheRowsAlreadyWrittenAndKeepsEditing)
{
    // Every data insert is refused, so the post fails after the contact row has been written.
    db.execute(QStringLiteral("CREATE TEMP TRIGGER no_data BEFORE INSERT ON data "
                              "BEGIN SELECT RAISE(ABORT, 'data refused'); END"));
    Query q(&db);
    openContacts(q);
    q.append();
    q.fieldByName("s.subscriber_id").setValue(0);
    q.fieldByName("d.subscriber_id").setValue(0);
    q.fieldByName("name").setValue("Half");
    try {
        q.post();
        FAIL() << "post should fail";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), "data refused");
    }
    // The query stays in Insert with its values, and the contact already written is gone again.
    EXPECT_EQ(q.state(), DataSetState::Insert);
    EXPECT_EQ(rows(db, "select count(*) from subscribers"), QStringList({"0"}));
}

TEST_F(QueryTest, EditWritesEachColumnToItsTableByKey)
{
    addContact(0, "Ann", 1, {"111", "222"});
    addContact(1, "Bob", 1, {"333"});
    Query q(&db);
    openContacts(q);
    // The search lands on Ann's second data row, so only that data row's phone changes and 111 is
    // left alone.
    ASSERT_TRUE(q.locate("phone", "222"));
    q.edit();
    q.fieldByName("name").setValue("Anne");
    q.fieldByName("phone").setValue("2222");
    q.post();
    EXPECT_EQ(rows(db, "select name from subscribers order by subscriber_id"), QStringList({"Anne", "Bob"}));
    EXPECT_EQ(rows(db, "select phone from data order by datarec_id"), QStringList({"111", "2222", "333"}));

    // A row deleted behind the dataset's back cannot be updated.
    db.execute(QStringLiteral("delete from subscribers where subscriber_id = 1"));
    // The deleted contact is still in the query's rows, so it can still be found.
    ASSERT_TRUE(q.locate("name", "Bob"));
    q.edit();
    q.fieldByName("name").setValue("Robert");
    // The update matches no row in the table, so the post throws and the query stays in Edit.
    EXPECT_THROW(q.post(), QvError);
    EXPECT_EQ(q.state(), DataSetState::Edit);
    q.cancel();
    EXPECT_EQ(q.fieldByName("name").asString(), "Bob");
}

TEST_F(QueryTest, DeletingAContactDeletesItsDataRows)
{
    addContact(0, "Ann", 1, {"1", "2"});
    addContact(1, "Bob", 1, {"3"});
    // The delete is run on the connection directly, not through a query, and Ann's data rows go
    // with her.
    db.execute(QStringLiteral("delete from subscribers where subscriber_id IN (0)"));
    EXPECT_EQ(rows(db, "select subscriber_id, phone from data"), QStringList({"1|3"}));
}

TEST_F(QueryTest, NotificationsComeInOrderAndARefusedPostStaysInEditing)
{
    addContact(0, "Ann", 1, {"1"});
    Query q(&db);
    QStringList log;
    bool refuse = false;
    q.afterOpen = [&](Query &) { log << "afterOpen"; };
    q.beforeClose = [&](Query &) { log << "beforeClose"; };
    q.afterEdit = [&](Query &) { log << "afterEdit"; };
    // Throwing QvSilentAbort from beforePost refuses the post; an empty name is refused, and so is
    // any post while refuse is set.
    q.beforePost = [&](Query &d) {
        log << "beforePost";
        if (refuse || d.fieldByName("name").asString().isEmpty())
            throw QvSilentAbort();
    };
    q.afterPost = [&](Query &) { log << "afterPost"; };
    q.afterCancel = [&](Query &) { log << "afterCancel"; };
    q.onNewRecord = [&](Query &d) {
        log << "newRecord";
        d.fieldByName("s.subscriber_id").setValue(7);
    };
    openContacts(q);
    q.edit();
    q.fieldByName("name").setValue("");
    // The refusal reaches the caller, the query stays in Edit, and nothing is written.
    EXPECT_THROW(q.post(), QvSilentAbort);
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(rows(db, "select name from subscribers"), QStringList({"Ann"}));
    q.fieldByName("name").setValue("   "); // blanks are a name
    q.post();
    // append() runs onNewRecord, which sets the key to 7.
    q.append();
    EXPECT_FALSE(q.isModified()); // values set by the new-row handler do not count
    EXPECT_EQ(q.fieldByName("s.subscriber_id").asInteger(), 7);
    // The new row was never changed, so checkBrowseMode() cancels it (logging afterCancel) instead
    // of posting it.
    q.checkBrowseMode(); // untouched: cancelled, nothing written
    q.close();
    // afterEdit appears once, for edit() only; append() logs only newRecord.
    EXPECT_EQ(log, QStringList({"afterOpen", "afterEdit", "beforePost", "beforePost", "afterPost", "newRecord",
                                "afterCancel", "beforeClose"}));
    EXPECT_EQ(rows(db, "select count(*) from subscribers"), QStringList({"1"}));
}

TEST_F(QueryTest, CancelRestoresTheRowAndRemovesANewOne)
{
    addContact(0, "Ann", 1, {"1"});
    addContact(1, "Bob", 1, {"2"});
    Query q(&db);
    openContacts(q);
    // The row numbers start at 1: row 2 is Bob in name order.
    q.setRecNo(2);
    q.edit();
    q.fieldByName("name").setValue("X");
    q.cancel();
    EXPECT_EQ(q.fieldByName("name").asString(), "Bob");
    // insert() puts the new row at the current position, so the count becomes 3 and the current
    // row number stays 2.
    q.insert();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.recNo(), 2);
    q.fieldByName("name").setValue("New");
    // Cancelling removes the new row and returns to Bob.
    q.cancel();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("name").asString(), "Bob");
    // Once the query is no longer editing, setting a value throws.
    EXPECT_THROW(q.fieldByName("name").setValue("Y"), QvError); // not editing
}

} // namespace
