/*
 * Tests the data module over a database built fresh for each test. open() creates the file with
 * the schema, groups and contacts, fills the group tree, opens the book through the storage and
 * selects the first group. The helpers read raw rows through the storage's own connection, and
 * read the names the contact query lists. The cases cover the group placeholders of the contact
 * query, contact ids, grid and form inserts with their transactions, active flags, name checks,
 * the row map, sort-dependent filtering, contact and group expansion, and the by-id operations
 * that mark the book modified.
 */
#include "BookFakes.h"
#include "BookMaker.h"

#include "platform/Error.h"

using namespace BookMaker;

namespace {

// The data module over a working database with groups and contacts; group 1 selected.
class DataStorageTest : public ::testing::Test
{
protected:
    // Any earlier work file is removed first, so a second call within one test also starts from a
    // new database. The inner connection is scoped so that it closes before the storage opens the
    // same file. withGroupRows lets a test build a book whose groups lack rows in the groups
    // table.
    void open(const QList<Group> &groups, const QList<Contact> &contacts, bool withGroupRows = true)
    {
        db = w.dir.file(QStringLiteral("work.mdb"));
        QFile::remove(db);
        {
            Connection c;
            c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
            Schema::create(c);
            fillDatabase(c, groups, contacts, withGroupRows);
        }
        fillTree(w.tree, groups);
        w.storage.OpenDatabase(db, false);
        // As while a book is open: the layout is stored whenever the contact query closes.
        w.profile.MarkOpened(db);
        if (!w.tree.isEmpty())
            w.view.selectGroup(w.tree.FindGroupNode(groups.first().id));
    }

    // Reads through the storage's own connection, so the result shows what the storage sees. Each
    // row is its values joined by '|', with <null> for a null field.
    QStringList rows(const QString &sql)
    {
        Query q(&w.storage.connection());
        q.setSql(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values.append(q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
            out.append(values.join(u'|'));
        }
        return out;
    }
    // One name per row of the contact query, so a contact listed with several data rows appears
    // several times.
    QStringList names()
    {
        QStringList out;
        Query &q = w.storage.contacts();
        for (int r = 0; r < q.recordCount(); ++r)
            out.append(q.value(r, q.fieldByName(QStringLiteral("name")).index()).toString());
        return out;
    }

    BookWorld w;
    QString db;
};

const QList<Group> kOneGroup = {{1, 0, QStringLiteral("All")}};

// Every group of a top group's subtree is a placeholder of the contact query; a big tree
// under one top group must neither fail nor cost time in proportion to the square of its
// size (40,000 groups took half a minute when each placeholder was found by name).
TEST_F(DataStorageTest, ATopGroupWithFortyThousandGroupsBelowShowsThemAll)
{
    // 40,000 groups make the placeholder cost visible: finding each placeholder by name made
    // opening quadratic.
    constexpr int kBelow = 40000;
    QList<Group> groups = {{1, 0, QStringLiteral("All"), true}};
    for (int i = 0; i < kBelow; ++i)
        groups.append({i + 2, groups[i / 10].id, QStringLiteral("G%1").arg(i + 2), true});
    open(groups, {{0, QStringLiteral("Top"), 1},
                  {1, QStringLiteral("Deepest"), kBelow + 1},
                  {2, QStringLiteral("Middle"), 500}});
    // One placeholder for each of the 40,000 groups below, plus one for the top group itself.
    EXPECT_GE(w.storage.contacts().parameterNames().size(), kBelow + 1) << "one placeholder per group";
    QStringList shown = names();
    shown.sort();
    EXPECT_EQ(shown, QStringList({QStringLiteral("Deepest"), QStringLiteral("Middle"), QStringLiteral("Top")}));

    // Group 500 has child groups, but none of them holds a contact, so only Middle is listed.
    w.view.selectGroup(w.tree.FindGroupNode(500));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Middle")});
    // Position (40000 - 1) / 10 = 3999 holds group 4000, the parent of group 40001, so its subtree
    // lists only Deepest.
    w.view.selectGroup(w.tree.FindGroupNode(groups[(kBelow - 1) / 10].id));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Deepest")});
}

TEST_F(DataStorageTest, NewContactIdsStartAtZeroAndReuseTheLargestAfterItsDeletion)
{
    open(kOneGroup, {});
    Query &q = w.storage.contacts();
    // Takes the new id from the subscriber_id field right after append, before the post. Each post
    // must end the edit mode and close the transaction.
    auto addContact = [&](const QString &name) {
        q.append();
        EXPECT_EQ(w.storage.editMode(), emGridInsert);
        const qint64 id = q.fieldByName(QStringLiteral("s.subscriber_id")).asInteger();
        q.fieldByName(QStringLiteral("name")).setValue(name);
        q.post();
        EXPECT_EQ(w.storage.editMode(), emIdle);
        EXPECT_FALSE(w.storage.connection().inTransaction());
        return id;
    };
    // In an empty book the ids start at zero.
    EXPECT_EQ(addContact(QStringLiteral("Ann")), 0);
    EXPECT_EQ(addContact(QStringLiteral("Bob")), 1);
    // The grid's insert also made each contact's first data row, as the main one.
    EXPECT_EQ(rows(QStringLiteral("select subscriber_id, isMain, pActive from data order by subscriber_id")),
              QStringList({QStringLiteral("0|True|False"), QStringLiteral("1|True|False")}));
    EXPECT_EQ(q.recordCount(), 2) << "the list is refreshed after the post";
    EXPECT_EQ(w.profile.State(), bsModified);

    w.storage.DeleteContacts({1});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from data")), QStringList{QStringLiteral("1")})
        << "the contact's data rows go with it";
    // With contact 1, the largest id, deleted, the next new contact gets 1 again, so a new id
    // follows the largest one still present.
    EXPECT_EQ(addContact(QStringLiteral("Cid")), 1);
}

TEST_F(DataStorageTest, PlaceholdersFollowTheLargestTopLevelSubtree)
{
    open({{1, 0, QStringLiteral("A")},
          {2, 1, QStringLiteral("A1")},
          {3, 2, QStringLiteral("A11")},
          {4, 1, QStringLiteral("A2")},
          {5, 0, QStringLiteral("B")}},
         {{0, QStringLiteral("Ann"), 3}, {1, QStringLiteral("Bob"), 4}, {2, QStringLiteral("Cid"), 5}});
    Query &q = w.storage.contacts();
    // The largest top-level subtree is A with groups 1, 2, 3 and 4, so the bound is 4, while B's
    // subtree has only 1.
    EXPECT_EQ(w.storage.groupBound(), 4);
    // The capacity starts ten above the bound: 4 + 10 = 14 placeholders, p0 to p13.
    ASSERT_EQ(q.parameterNames().size(), 14);
    EXPECT_EQ(q.sqlLines().value(0),
              QStringLiteral(
                  "SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) and ( group_id in "
                  "(:p0,:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13))"));

    w.storage.ShowGroups({1, 2, 3});
    // The shown ids fill the first placeholders in order, and every other placeholder gets -100,
    // which matches none of these groups.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(q.parameter(QStringLiteral("p%1").arg(i)).toLongLong(), i < 3 ? i + 1 : -100) << i;
    EXPECT_EQ(names(), QStringList{QStringLiteral("Ann")});
    // Changing the shown groups clears the grid's selection at least once.
    EXPECT_GE(w.grid.selectionClears, 1);

    // A subtree of 25 groups moved in: the bound rises past the capacity, which grows in tens.
    w.storage.RaiseGroupBound(25);
    // The bound rises by 25, from 4 to 29. The capacity grows from 14 in steps of ten, 24 and then
    // 34, stopping at the first step that is not below 29.
    EXPECT_EQ(w.storage.groupBound(), 29);
    EXPECT_EQ(q.parameterNames().size(), 34);
    // Growing the placeholders leaves the query open, and the next ShowGroups works on it at once.
    EXPECT_TRUE(q.isOpen());
    w.storage.ShowGroups({5});
    EXPECT_EQ(names(), QStringList{QStringLiteral("Cid")});
}

TEST_F(DataStorageTest, CancelledGridInsertLeavesNothingBehind)
{
    // Runs twice. Each pass calls open(), which recreates the work file. It ends by closing the
    // storage and clearing the profile's open flag, so the next open starts afresh.
    for (const bool failedPost : {false, true}) {
        SCOPED_TRACE(failedPost ? "post failed first" : "plain cancel");
        open(kOneGroup, {{0, QStringLiteral("Ann"), 1}});
        Query &q = w.storage.contacts();
        if (failedPost) // the data row cannot be written: the contact row must not stay either
            w.storage.connection().execute(QStringLiteral(
                "CREATE TRIGGER refuse_data BEFORE INSERT ON data BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
        q.append();
        // A grid insert opens a transaction on append, so a cancel can undo the contact row
        // together with its first data row.
        EXPECT_TRUE(w.storage.connection().inTransaction());
        q.fieldByName(QStringLiteral("name")).setValue(QStringLiteral("Zed"));
        if (failedPost) {
            EXPECT_THROW(q.post(), QvError);
            // After a failed post the record stays in insert state, so it can still be cancelled.
            EXPECT_EQ(q.state(), DataSetState::Insert);
        }
        q.cancel();
        EXPECT_EQ(w.storage.editMode(), emIdle);
        EXPECT_FALSE(w.storage.connection().inTransaction());
        // Whichever path was taken, only Ann's rows are left in both tables.
        EXPECT_EQ(rows(QStringLiteral("select subscriber_id from subscribers")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(rows(QStringLiteral("select subscriber_id from data")), QStringList{QStringLiteral("0")});
        w.storage.CloseDatabase();
        w.profile.IsOpen = false;
    }
}

TEST_F(DataStorageTest, DataRowOfAContactBeingAddedPostsTheContactFirst)
{
    open(kOneGroup, {});
    Query &q = w.storage.contacts();
    // Form-add mode is set before append, so append does not open a transaction on the storage's
    // connection.
    w.storage.setEditMode(emFormAdd); // the new-contact command
    q.append();
    EXPECT_FALSE(w.storage.connection().inTransaction()) << "the contact form keeps its own transaction";
    q.fieldByName(QStringLiteral("name")).setValue(QStringLiteral("Ann"));
    Query &d = w.storage.contactData();
    // Posting a data row while its contact is still being inserted posts the contact first. That
    // puts the contact query into browse state and gives the contact a row before its data row.
    d.append();
    d.fieldByName(QStringLiteral("phone")).setValue(QStringLiteral(""));
    d.post();
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_EQ(rows(QStringLiteral("select subscriber_id, name, group_id from subscribers")),
              QStringList{QStringLiteral("0|Ann|1")});
    // One data row only (the contact's post made none), the main one; an empty but
    // present phone counts as present.
    EXPECT_EQ(rows(QStringLiteral("select subscriber_id, isMain, pActive, aActive from data")),
              QStringList{QStringLiteral("0|True|True|False")});
}

TEST_F(DataStorageTest, DefaultActiveFlagsOnlyFillNullFlags)
{
    open(kOneGroup, {{0, QStringLiteral("Ann"), 1}});
    Query &d = w.storage.contactData();
    struct Case
    {
        QVariant phone;
        QVariant flag;
        QString stored;
    };
    const Case cases[] = {
        {QVariant(QString()), QVariant(), QStringLiteral("True")},                   // empty, not Null: present
        {QVariant(), QVariant(), QStringLiteral("False")},                           // Null: absent
        {QVariant(QStringLiteral("123")), QVariant(false), QStringLiteral("False")}, // already set: kept
    };
    for (const Case &c : cases) {
        d.append();
        d.fieldByName(QStringLiteral("phone")).setValue(c.phone);
        d.fieldByName(QStringLiteral("pActive")).setValue(c.flag);
        // Only a flag that is null gets filled. pActive becomes True when the phone is present,
        // even if it is empty, and stays as set otherwise. eActive comes out False in every case.
        TDataStorage::DefaultActiveFlags(d);
        EXPECT_EQ(d.fieldByName(QStringLiteral("pActive")).asString(), c.stored);
        EXPECT_EQ(d.fieldByName(QStringLiteral("eActive")).asString(), QStringLiteral("False"));
        // Each appended row is cancelled, so the cases do not pile up in the query.
        d.cancel();
    }
}

TEST_F(DataStorageTest, EmptyNameIsRefusedAndTheGridToldTheField)
{
    open(kOneGroup, {});
    Query &q = w.storage.contacts();
    // Hiding and renaming the column shows that the message quotes the grid's caption, and that
    // the grid is told the field even while the column is hidden.
    w.grid.col(QStringLiteral("name")).visible = false;
    w.grid.col(QStringLiteral("name")).caption = QStringLiteral("Who");
    struct Case
    {
        QVariant name;
        bool refused;
    };
    // A null name and an empty string are refused. A name of only spaces is accepted and stored as
    // it is, as the last check shows.
    for (const Case &c : {Case{QVariant(), true}, Case{QVariant(QLatin1String("")), true},
                          Case{QVariant(QStringLiteral("  ")), false}}) {
        SCOPED_TRACE(c.name.toString().size());
        w.prompt.messages.clear();
        q.append();
        q.fieldByName(QStringLiteral("name")).setValue(c.name);
        if (c.refused) {
            // A refusal shows exactly one message and raises QvSilentAbort, and the record stays
            // in insert state.
            EXPECT_THROW(q.post(), QvSilentAbort);
            EXPECT_EQ(q.state(), DataSetState::Insert);
            ASSERT_EQ(w.prompt.messages.size(), 1);
            EXPECT_TRUE(w.prompt.messages[0].contains(QStringLiteral("\"Who\""))) << w.prompt.messages[0].toStdString();
            EXPECT_EQ(w.grid.refusedFields, QStringList{QStringLiteral("name")}) << "the grid takes the user there";
            w.grid.refusedFields.clear();
            q.cancel();
        } else {
            q.post();
            EXPECT_TRUE(w.prompt.messages.isEmpty());
        }
    }
    EXPECT_EQ(rows(QStringLiteral("select name from subscribers")), QStringList{QStringLiteral("  ")});
}

TEST_F(DataStorageTest, RowMapHasOneEntryMoreThanRowsAndPlacesFollowIt)
{
    // Contacts 4, 7 and 9 have 3, 1 and 1 data rows. The last value of each is its expand value:
    // 3, 0 and 1.
    open(kOneGroup, {{4, QStringLiteral("Ann"), 1, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, 3},
                     {7, QStringLiteral("Bob"), 1, {QStringLiteral("4")}, 0},
                     {9, QStringLiteral("Cid"), 1, {QStringLiteral("5")}, 1}});
    w.grid.sortBy({{QStringLiteral("name"), IContactGrid::smUp}});
    w.storage.SortMarkingChanged();
    // Entry 0 of the map is an extra 0, and entries 1 to 5 give the contact id of each listed row.
    // With Ann expanded, that is 4 three times, then 7, then 9.
    const QList<qint64> expected = {0, 4, 4, 4, 7, 9};
    EXPECT_EQ(w.storage.rowMap(), expected);
    // Ann's three rows are first, middle and last. Bob and Cid both have one row, yet they get
    // None and Single, in line with their expand values 0 and 1.
    const QList<RowPlace> places = {RowPlace::First, RowPlace::Middle, RowPlace::Last, RowPlace::None,
                                    RowPlace::Single};
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(w.storage.PlaceOfRow(r), places[r - 1]) << r;
}

TEST_F(DataStorageTest, SortRuleWritesTheFilterLineOnlyWhenSortedByName)
{
    // Ann has two data rows and is collapsed (-1), and Bob has one (0).
    open(kOneGroup, {{1, QStringLiteral("Ann"), 1, {QStringLiteral("3"), QStringLiteral("1")}, -1},
                     {2, QStringLiteral("Bob"), 1, {QStringLiteral("2")}, 0}});
    Query &q = w.storage.contacts();
    auto flags = [&] {
        return QList<bool>{w.grid.col(QStringLiteral("name")).hideDuplicates,
                           w.grid.col(QStringLiteral("note")).hideDuplicates,
                           w.grid.col(QStringLiteral("datefield")).hideDuplicates};
    };
    // No marker: the filter is in force (the collapsed contact lists its main row only),
    // but nothing is drawn as a tree.
    EXPECT_EQ(q.sqlLines().value(1), TDataStorage::FilterLine);
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(flags(), QList<bool>({false, false, false}));

    w.grid.sortBy({{QStringLiteral("phone"), IContactGrid::smDown}});
    w.storage.SortMarkingChanged();
    // Sorting by phone alone drops the filter line, so all three data rows are listed, and no
    // column hides duplicates.
    EXPECT_EQ(q.sqlLines().value(1), QString());
    EXPECT_EQ(q.sortSpec(), QStringLiteral("phone DESC"));
    EXPECT_EQ(names(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Ann")}));
    EXPECT_EQ(flags(), QList<bool>({false, false, false}));

    w.grid.sortBy({{QStringLiteral("name"), IContactGrid::smUp}, {QStringLiteral("phone"), IContactGrid::smUp}});
    w.storage.SortMarkingChanged();
    // With name as the first sort key the filter line returns. The name, note and datefield
    // columns then hide duplicates, so each contact's repeated values are drawn once.
    EXPECT_EQ(q.sqlLines().value(1), TDataStorage::FilterLine);
    EXPECT_EQ(q.sortSpec(), QStringLiteral("name, phone"));
    EXPECT_EQ(names(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(flags(), QList<bool>({true, true, true}));
}

TEST_F(DataStorageTest, ToggleContactExpansionIsAViewChange)
{
    open(kOneGroup, {{1, QStringLiteral("Ann"), 1, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, -1},
                     {2, QStringLiteral("Bob"), 1, {QStringLiteral("4")}, 0},
                     {3, QStringLiteral("Cid"), 1, {QStringLiteral("5")}, 1}});
    Query &q = w.storage.contacts();
    // The book starts clean, so the refused toggles below can be shown to change nothing.
    w.profile.MarkClean();
    auto at = [&](const QString &name) { ASSERT_TRUE(q.locate(QStringLiteral("name"), name)); };

    at(QStringLiteral("Bob"));
    EXPECT_FALSE(w.storage.ToggleContactExpansion(true, true)) << "a single data row cannot expand";
    at(QStringLiteral("Cid"));
    EXPECT_FALSE(w.storage.ToggleContactExpansion(false, true)) << "an expanded contact with one row cannot collapse";
    EXPECT_EQ(w.profile.State(), bsClean);

    at(QStringLiteral("Ann"));
    // Expanding Ann stores her data row count, 3, as her expand value, and the list is read again.
    EXPECT_TRUE(w.storage.ToggleContactExpansion(true, true));
    EXPECT_EQ(rows(QStringLiteral("select expand_value from subscribers where subscriber_id = 1")),
              QStringList{QStringLiteral("3")});
    EXPECT_EQ(q.recordCount(), 5) << "all three rows listed after the refresh";
    // Expansion counts as a view change, not a modification, and change tracking stays on.
    EXPECT_EQ(w.profile.State(), bsViewChanged);
    EXPECT_TRUE(w.profile.TrackChanges());
    EXPECT_EQ(w.storage.editMode(), emIdle);

    // Returns true because Ann changed to -1. Bob's 0 and Cid's 1 stay as they were, and the list
    // drops back to three rows.
    EXPECT_TRUE(w.storage.SetAllContactsExpansion(false));
    EXPECT_EQ(rows(QStringLiteral("select expand_value from subscribers order by subscriber_id")),
              QStringList({QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(w.profile.State(), bsViewChanged);
}

TEST_F(DataStorageTest, GroupExpansionIsSavedAndRestored)
{
    open({{1, 0, QStringLiteral("A")}, {2, 1, QStringLiteral("A1")}, {3, 0, QStringLiteral("B")}}, {});
    EXPECT_FALSE(w.tree.FindGroupNode(1)->isExpanded());
    w.tree.setExpanded(w.tree.FindGroupNode(1), true);
    // Writes each group's expanded state into the groups table. The reopen below applies it back
    // to the tree, overriding the collapse done while the book was closed.
    w.storage.SaveGroupExpansion();
    EXPECT_EQ(rows(QStringLiteral("select group_id, isExpanded from groups order by group_id")),
              QStringList({QStringLiteral("1|True"), QStringLiteral("2|False"), QStringLiteral("3|False")}));
    w.storage.CloseDatabase();
    w.tree.setExpanded(w.tree.FindGroupNode(1), false);
    w.storage.OpenDatabase(db, false);
    EXPECT_TRUE(w.tree.FindGroupNode(1)->isExpanded());

    // A group with sub-groups but no row: the open fails and says which group.
    w.storage.DeleteGroupRows({1, 3});
    w.storage.CloseDatabase();
    try {
        w.storage.OpenDatabase(db, false);
        FAIL() << "opened";
    } catch (const QvError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"A\""))) << e.message().toStdString();
    }
    // A failed open leaves the connection closed.
    EXPECT_FALSE(w.storage.connection().isOpen());
}

// The window's operations name contacts and groups by id, change the book and mark it
// themselves; the rows shown are read again.
TEST_F(DataStorageTest, OperationsByIdChangeTheBookAndMarkIt)
{
    open({{1, 0, QStringLiteral("A")}, {2, 1, QStringLiteral("A1")}, {3, 0, QStringLiteral("B")}},
         {{1, QStringLiteral("Ann"), 1, {QStringLiteral("1"), QStringLiteral("2")}, -1},
          {2, QStringLiteral("Bob"), 1},
          {3, QStringLiteral("Cid"), 1}});
    ASSERT_EQ(w.profile.State(), bsViewChanged) << "selecting the group";
    w.profile.MarkClean();

    // Several rows of one contact name it once; the moved contacts leave the rows shown.
    w.storage.MoveContacts({1, 1, 3}, 3);
    EXPECT_EQ(w.profile.State(), bsModified);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Bob")});
    EXPECT_EQ(rows(QStringLiteral("select subscriber_id, group_id from subscribers order by 1")),
              (QStringList{QStringLiteral("1|3"), QStringLiteral("2|1"), QStringLiteral("3|3")}));

    w.profile.MarkClean();
    // Moving every contact of group 3 back into the selected group 1 lists all three contacts
    // again.
    w.storage.MoveGroupContacts(3, 1);
    EXPECT_EQ(w.profile.State(), bsModified);
    EXPECT_EQ(names().size(), 3);

    w.profile.MarkClean();
    // The contact is named twice but deleted once, together with its data rows.
    w.storage.DeleteContactsAndRefresh({1, 1});
    EXPECT_EQ(w.profile.State(), bsModified);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from data where subscriber_id = 1")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(names().size(), 2);
    // An empty id list changes nothing.
    w.storage.DeleteContactsAndRefresh({});
    EXPECT_EQ(names().size(), 2);

    // Groups: a new one has its row; deleting a group removes its sub-groups' rows too.
    w.profile.MarkClean();
    GroupNode *added = w.storage.AddGroup(w.tree.FindGroupNode(3), QStringLiteral("B1"));
    EXPECT_EQ(w.profile.State(), bsModified);
    EXPECT_EQ(added->parent(), w.tree.FindGroupNode(3));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from groups where group_id = %1").arg(added->id())),
              QStringList{QStringLiteral("1")});
    w.profile.MarkClean();
    w.storage.RenameGroup(added, QStringLiteral("B1"));
    EXPECT_EQ(w.profile.State(), bsClean) << "the same name is no change";
    w.storage.RenameGroup(added, QStringLiteral("B one"));
    EXPECT_EQ(w.profile.State(), bsModified);
    // Moving group 3, with B1 under it, beneath group 1 gives group 1 a subtree of 1, 2, 3 and B1.
    // That is four groups, so the bound must be at least 4.
    w.storage.MoveGroup(w.tree.FindGroupNode(3), w.tree.FindGroupNode(1));
    EXPECT_EQ(w.tree.FindGroupNode(3)->parent(), w.tree.FindGroupNode(1));
    EXPECT_GE(w.storage.groupBound(), 4) << "the query has room for the larger subtree";
    // Group 1 is now the only top group, so deleting it empties the tree and removes every row of
    // the groups table.
    w.storage.DeleteGroup(w.tree.FindGroupNode(1));
    EXPECT_TRUE(w.tree.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from groups")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from subscribers")), QStringList{QStringLiteral("2")})
        << "the contacts of a deleted group stay in the book";
}

} // namespace
