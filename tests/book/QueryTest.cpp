#include "BookDb.h"
#include "OldLayouts.h"

#include "book/Query.h"
#include "platform/Error.h"

#include <QLocale>

using OldLayouts::rows;

namespace {

class QueryTest : public BookDb
{
protected:
    // A contact and one data row per phone (Null for a null QString), the first its main row.
    void addContact(int id, const QVariant &name, int group, const QStringList &phones)
    {
        Query q(&db);
        q.setSql(QStringLiteral("insert into subscribers (subscriber_id, name, group_id) values (:id, :name, :g)"));
        q.setParameter(QStringLiteral("id"), id);
        q.setParameter(QStringLiteral("name"), name);
        q.setParameter(QStringLiteral("g"), group);
        q.execute();
        q.setSql(QStringLiteral("insert into data (subscriber_id, phone, isMain) values (:id, :phone, :main)"));
        for (int i = 0; i < phones.size(); ++i) {
            q.setParameter(QStringLiteral("id"), id);
            q.setParameter(QStringLiteral("phone"), phones[i].isNull() ? QVariant() : QVariant(phones[i]));
            q.setParameter(QStringLiteral("main"), i == 0);
            q.execute();
        }
    }

    // Opens the contact query on groups 1 and 2.
    void openContacts(Query &q)
    {
        q.setSqlLines(contactQuery(3));
        q.setParameter(QStringLiteral("p0"), 1);
        q.setParameter(QStringLiteral("p1"), 2);
        q.setParameter(QStringLiteral("p2"), -100);
        q.open();
    }

    static QStringList column(Query &q, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out.append(q.displayText(r, q.fieldByName(field).index()));
        return out;
    }
};

class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

TEST_F(QueryTest, JoinedSelectNamesTheSharedColumnByAlias)
{
    Query q(&db);
    openContacts(q);
    QStringList names;
    for (int i = 0; i < q.fieldCount(); ++i)
        names.append(q.field(i).name());
    EXPECT_EQ(names, QStringList({"s.subscriber_id", "name",      "note",       "group_id",
                                  "expand_value",    "datefield", "datarec_id", "d.subscriber_id",
                                  "phone",           "pNote",     "pActive",    "address",
                                  "aNote",           "aActive",   "e_mail",     "eNote",
                                  "eActive",         "url",       "uNote",      "uActive",
                                  "isMain",          "icq"}));
    EXPECT_EQ(q.fieldByName("S.SUBSCRIBER_ID").tableName(), "subscribers");
    EXPECT_EQ(q.fieldByName("d.subscriber_id").tableName(), "data");
    EXPECT_EQ(q.fieldByName("pActive").type(), FieldType::Boolean);
    EXPECT_EQ(q.fieldByName("note").type(), FieldType::LongText);
    EXPECT_EQ(q.fieldByName("datefield").type(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("name").type(), FieldType::Text);
    EXPECT_TRUE(q.fieldByName("s.subscriber_id").isKey());
    EXPECT_FALSE(q.fieldByName("d.subscriber_id").isKey());
    EXPECT_THROW(q.fieldByName("subscriber_id"), QvError);
}

// Each row's cells as type and value, in the query's order.
QStringList allRows(const Query &q)
{
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < q.fieldCount(); ++f) {
            const QVariant v = q.value(r, f);
            cells.append(QString::fromLatin1(v.typeName()) + u':' + v.toString());
        }
        out.append(cells.join(u'|'));
    }
    return out;
}

TEST_F(QueryTest, AJoinReadAsTwoScansGivesTheStatementsRowsInItsOrder)
{
    const auto exec = [&](const char *sql) {
        Query q(&db);
        q.setSql(QString::fromUtf8(sql));
        q.execute();
    };
    // Contacts out of key order, one without rows, two of the same name (the order's ties);
    // data rows out of contact order, with a gap, and rows whose key finds no contact: a
    // contact that is gone, Null, a text, a real (a numeric text is stored as a number).
    exec("insert into subscribers (subscriber_id, name, note, group_id, datefield) values "
         "(3, 'Ann', 'n', 1, '2024-01-02 03:04:05'), (1, 'Zoë', null, 2, null), (7, 'Bob', 'Жук', 1, null), "
         "(9, 'No rows', null, 1, null), (12, 'Ann', 'second Ann', 1, null)");
    exec("insert into data (subscriber_id, phone, pActive, isMain, icq) values "
         "(7, '555', 1, 1, '123'), (3, null, 0, 1, null), (7, 'gone', 0, 0, null), (3, 'x', 1, 0, null), "
         "(1, 'é', null, 1, null), (44, 'orphan', 1, 1, null), (null, 'no contact', 1, 1, null), "
         "('x7', 'text key', 1, 1, null), (7.5, 'real key', 1, 1, null), ('12', 'numeric text', 1, 0, null), "
         "(12, 'Ann 2', 1, 1, null), (7, 'Bob 2', 0, 0, null)");
    exec("delete from data where phone = 'gone'");

    const Query::KeyJoin book{QStringLiteral("subscribers"), QStringLiteral("subscriber_id"), QStringLiteral("data"),
                              QStringLiteral("subscriber_id")};
    for (const char *text : {"SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) "
                             "ORDER BY name, isMain",
                             "SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id)"}) {
        SCOPED_TRACE(text);
        Query statement(&db), joined(&db);
        statement.setSql(QString::fromUtf8(text));
        joined.setSql(QString::fromUtf8(text));
        joined.readAsKeyJoin(book);
        statement.open();
        joined.open();
        EXPECT_FALSE(statement.readAsKeyJoin());
        EXPECT_TRUE(joined.readAsKeyJoin());
        EXPECT_EQ(allRows(statement).size(), 7);
        EXPECT_EQ(allRows(joined), allRows(statement));

        // Read again after a change, inside the connection's transaction as well.
        exec("update subscribers set name = 'Bobby' where subscriber_id = 7");
        db.beginTransaction();
        joined.requery();
        statement.close();
        statement.open();
        db.rollbackTransaction();
        EXPECT_TRUE(joined.readAsKeyJoin());
        EXPECT_EQ(allRows(joined), allRows(statement));
        exec("update subscribers set name = 'Bob' where subscriber_id = 7");
    }

    // What does not fit the tables runs the statement.
    const QString text =
        QStringLiteral("SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id)");
    Query statement(&db);
    statement.setSql(text);
    statement.open();
    for (const Query::KeyJoin &wrong : {Query::KeyJoin{"groups", "group_id", "data", "subscriber_id"},
                                        Query::KeyJoin{"subscribers", "group_id", "data", "subscriber_id"},
                                        Query::KeyJoin{"subscribers", "subscriber_id", "data", "phone"},
                                        Query::KeyJoin{"subscribers", "subscriber_id", "data", "no_such_column"}}) {
        SCOPED_TRACE((wrong.one + u'.' + wrong.oneKey + u' ' + wrong.many + u'.' + wrong.manyKey).toStdString());
        Query q(&db);
        q.setSql(text);
        q.readAsKeyJoin(wrong);
        q.open();
        EXPECT_FALSE(q.readAsKeyJoin());
        EXPECT_EQ(allRows(q), allRows(statement));
    }
    // Another text drops the declaration.
    Query q(&db);
    q.setSql(text);
    q.readAsKeyJoin(book);
    q.setSql(text + QStringLiteral(" AND isMain"));
    q.open();
    EXPECT_FALSE(q.readAsKeyJoin());
}

TEST_F(QueryTest, MaxOfEmptyTableIsOneNullRow)
{
    Query q(&db);
    q.setSql(QStringLiteral("select max(subscriber_id) from subscribers"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.field(0).isNull());
    EXPECT_FALSE(q.field(0).value().isValid());
    addContact(4, "A", 1, {"1"});
    q.requery();
    EXPECT_EQ(q.field(0).asInteger(), 4);
}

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

    EXPECT_EQ(q.state(), DataSetState::Browse);
    ASSERT_FALSE(q.fieldByName("datarec_id").isNull());
    EXPECT_EQ(q.fieldByName("expand_value").asInteger(), 0); // the column default, read back
    EXPECT_EQ(rows(db, "select subscriber_id, name, group_id, expand_value from subscribers order by 1"),
              QStringList({"0|Existing|1|0", "1|New|2|0"}));
    EXPECT_EQ(rows(db, "select datarec_id, subscriber_id, phone, isMain from data where subscriber_id = 1"),
              QStringList({QStringLiteral("%1|1|5551234|1").arg(q.fieldByName("datarec_id").asInteger())}));
    q.requery();
    EXPECT_EQ(q.recordCount(), 2);
}

TEST_F(QueryTest, NewRowWithOnlyContactColumnsInsertsTheContactAlone)
{
    Query q(&db);
    openContacts(q);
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
    q.post();
    EXPECT_EQ(rows(db, "select count(*) from data"), QStringList({"1"}));
    db.rollbackTransaction();
    EXPECT_EQ(rows(db, "select count(*) from subscribers"), QStringList({"0"}));
    EXPECT_EQ(rows(db, "select count(*) from data"), QStringList({"0"}));
}

TEST_F(QueryTest, FailedPostUndoesTheRowsAlreadyWrittenAndKeepsEditing)
{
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
    EXPECT_EQ(q.state(), DataSetState::Insert);
    EXPECT_EQ(rows(db, "select count(*) from subscribers"), QStringList({"0"}));
}

TEST_F(QueryTest, EditWritesEachColumnToItsTableByKey)
{
    addContact(0, "Ann", 1, {"111", "222"});
    addContact(1, "Bob", 1, {"333"});
    Query q(&db);
    openContacts(q);
    ASSERT_TRUE(q.locate("phone", "222"));
    q.edit();
    q.fieldByName("name").setValue("Anne");
    q.fieldByName("phone").setValue("2222");
    q.post();
    EXPECT_EQ(rows(db, "select name from subscribers order by subscriber_id"), QStringList({"Anne", "Bob"}));
    EXPECT_EQ(rows(db, "select phone from data order by datarec_id"), QStringList({"111", "2222", "333"}));

    // A row deleted behind the dataset's back cannot be updated.
    db.execute(QStringLiteral("delete from subscribers where subscriber_id = 1"));
    ASSERT_TRUE(q.locate("name", "Bob"));
    q.edit();
    q.fieldByName("name").setValue("Robert");
    EXPECT_THROW(q.post(), QvError);
    EXPECT_EQ(q.state(), DataSetState::Edit);
    q.cancel();
    EXPECT_EQ(q.fieldByName("name").asString(), "Bob");
}

TEST_F(QueryTest, DeletingAContactDeletesItsDataRows)
{
    addContact(0, "Ann", 1, {"1", "2"});
    addContact(1, "Bob", 1, {"3"});
    db.execute(QStringLiteral("delete from subscribers where subscriber_id IN (0)"));
    EXPECT_EQ(rows(db, "select subscriber_id, phone from data"), QStringList({"1|3"}));
}

TEST_F(QueryTest, PlaceholdersKeepValuesAcrossATextChange)
{
    addContact(0, "G1", 1, {"1"});
    addContact(1, "G2", 2, {"2"});
    addContact(2, "G3", 3, {"3"});
    Query q(&db);
    q.setSql(QStringLiteral("select name from subscribers where group_id in (:p0, :p1) order by name"));
    q.setParameter("p0", 1);
    q.setParameter("P1", 2);
    EXPECT_EQ(q.parameterNames(), QStringList({"p0", "p1"}));
    q.open();
    EXPECT_EQ(q.recordCount(), 2);

    // p1 survives, p0 is gone, p2 is new and unbound: it matches nothing.
    q.setSql(QStringLiteral("select name from subscribers where group_id in (:p1, :p2) order by name"));
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(q.parameter("p1").toInt(), 2);
    EXPECT_FALSE(q.parameter("p2").isValid());
    EXPECT_THROW(q.setParameter("p0", 5), QvError);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("name").asString(), "G2");
    q.setParameter("p2", 3);
    q.requery();
    EXPECT_EQ(q.recordCount(), 2);
}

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
    EXPECT_EQ(q.recordCount(), 0); // no contact bound yet
    q.setParameter("pSubscriber_id", QStringLiteral("0"));
    q.requery();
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
    q.setSqlLine(1, QStringLiteral("and ((expand_value <> -1) or ((expand_value = -1) and (isMain = True)))"));
    EXPECT_FALSE(q.isPrepared());
    EXPECT_EQ(q.sqlLines().size(), 2);
    q.setSqlLine(2, QString());
    EXPECT_EQ(q.sqlLines().size(), 3);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(QueryTest, SortsByNameThenPhoneDescendingStablyWithNullFirst)
{
    LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
    addContact(0, "bob", 1, {"1", "3", "2"});
    addContact(1, "Émile", 1, {"9"});
    addContact(2, "Adam", 2, {"5"});
    addContact(3, QVariant(), 1, {"7"});
    addContact(4, "bob", 2, {"3"}); // same name and phone as a row of contact 0: keeps query order
    addContact(5, "Zoe", 1, {QString()});
    Query q(&db);
    openContacts(q);
    const QStringList queryOrder = column(q, "datarec_id");
    q.sort(QStringLiteral("name, phone DESC"));
    EXPECT_EQ(column(q, "name"), QStringList({"", "Adam", "bob", "bob", "bob", "bob", "Émile", "Zoe"}));
    EXPECT_EQ(column(q, "phone"), QStringList({"7", "5", "3", "3", "2", "1", "9", ""}));
    EXPECT_EQ(column(q, "s.subscriber_id"), QStringList({"3", "2", "0", "4", "0", "0", "1", "5"}));

    q.sort(QStringLiteral("phone"));
    EXPECT_EQ(column(q, "phone"), QStringList({"", "1", "2", "3", "3", "5", "7", "9"}));
    q.sort(QString());
    EXPECT_EQ(column(q, "datarec_id"), queryOrder);
    EXPECT_THROW(q.sort(QStringLiteral("nosuchfield")), QvError);
}

TEST_F(QueryTest, SortIsKeptByRequeryAndCursorStaysOnItsRow)
{
    LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
    addContact(0, "c", 1, {"1"});
    addContact(1, "a", 1, {"2"});
    addContact(2, "b", 1, {"3"});
    Query q(&db);
    openContacts(q);
    q.setRecNo(3); // "b" in query order
    q.sort(QStringLiteral("name DESC"));
    EXPECT_EQ(q.fieldByName("name").asString(), "b");
    EXPECT_EQ(q.recNo(), 2);
    q.requery();
    EXPECT_EQ(column(q, "name"), QStringList({"c", "b", "a"}));
    EXPECT_EQ(q.recNo(), 1);
}

TEST_F(QueryTest, BookmarksSurviveAResortButNotARequery)
{
    addContact(0, "c", 1, {"1"});
    addContact(1, "a", 1, {"2"});
    addContact(2, "b", 1, {"3"});
    Query q(&db);
    openContacts(q);
    q.setRecNo(2);
    const Bookmark mark = q.bookmark();
    q.sort(QStringLiteral("name"));
    q.first();
    q.gotoBookmark(mark);
    EXPECT_EQ(q.fieldByName("name").asString(), "a");
    EXPECT_EQ(q.recNo(), 1);
    q.requery();
    EXPECT_FALSE(q.bookmarkValid(mark));
    EXPECT_THROW(q.gotoBookmark(mark), QvError);
}

TEST_F(QueryTest, CursorMovesAndEndTests)
{
    addContact(0, "a", 1, {"1", "2", "3"});
    Query q(&db);
    openContacts(q);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 1);
    QStringList walked;
    for (q.first(); !q.eof(); q.next())
        walked.append(q.fieldByName("phone").asString());
    EXPECT_EQ(walked, QStringList({"1", "2", "3"}));
    EXPECT_EQ(q.recNo(), 3); // the cursor stays on the last row
    q.prior();
    EXPECT_EQ(q.recNo(), 2);
    q.setRecNo(99);
    EXPECT_EQ(q.recNo(), 3);
    q.last();
    EXPECT_TRUE(q.eof());

    Query empty(&db);
    empty.setSql(QStringLiteral("select * from groups"));
    empty.open();
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.recNo(), 0);
    EXPECT_TRUE(empty.field(0).isNull());
}

TEST_F(QueryTest, LocateAndLookup)
{
    addContact(0, "Ann", 1, {"111"});
    addContact(1, "Bob", 2, {"222"});
    Query q(&db);
    openContacts(q);
    const qint64 bobRow = rows(db, "select datarec_id from data where phone = '222'").first().toLongLong();
    EXPECT_EQ(q.lookup("datarec_id", bobRow, "name").toString(), "Bob");
    EXPECT_EQ(q.lookup("datarec_id", QString::number(bobRow), "group_id").toLongLong(), 2);
    EXPECT_FALSE(q.lookup("datarec_id", 999, "name").isValid());
    EXPECT_FALSE(q.lookup("datarec_id", "not a number", "name").isValid());
    EXPECT_EQ(q.recNo(), 1); // lookup does not move
    EXPECT_TRUE(q.locate("name", "Bob"));
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_FALSE(q.locate("name", "bob")); // exact
    EXPECT_EQ(q.recNo(), 2);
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
    EXPECT_THROW(q.post(), QvSilentAbort);
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(rows(db, "select name from subscribers"), QStringList({"Ann"}));
    q.fieldByName("name").setValue("   "); // blanks are a name
    q.post();
    q.append();
    EXPECT_FALSE(q.isModified()); // values set by the new-row handler do not count
    EXPECT_EQ(q.fieldByName("s.subscriber_id").asInteger(), 7);
    q.checkBrowseMode(); // untouched: cancelled, nothing written
    q.close();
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
    q.setRecNo(2);
    q.edit();
    q.fieldByName("name").setValue("X");
    q.cancel();
    EXPECT_EQ(q.fieldByName("name").asString(), "Bob");
    q.insert();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.recNo(), 2);
    q.fieldByName("name").setValue("New");
    q.cancel();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("name").asString(), "Bob");
    EXPECT_THROW(q.fieldByName("name").setValue("Y"), QvError); // not editing
}

TEST_F(QueryTest, SuspendedWalkSendsOneResetAtTheEnd)
{
    addContact(0, "a", 1, {"1", "2", "3"});
    Query q(&db);
    openContacts(q);
    QList<DataEvent> events;
    const int id = q.addObserver([&](DataEvent e) { events.append(e); });
    q.disableControls();
    q.disableControls();
    for (q.first(); !q.eof(); q.next()) {
    }
    q.enableControls();
    EXPECT_TRUE(events.isEmpty());
    q.enableControls();
    EXPECT_EQ(events, QList<DataEvent>({DataEvent::Reset}));
    q.next();
    q.prior();
    EXPECT_EQ(events.size(), 2);
    q.removeObserver(id);
    q.next();
    EXPECT_EQ(events.size(), 2);
}

TEST_F(QueryTest, ValuesRoundTrip)
{
    const QString quotes = QStringLiteral("O'Brien \"the\" ; -- ' or 1=1");
    const QString unicode = QStringLiteral("Ёжик 北京 😀 é");
    const QString longNote = QString(100 * 1024, u'n') + u'é';
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    Query q(&db);
    openContacts(q);
    q.append();
    q.fieldByName("s.subscriber_id").setValue(0);
    q.fieldByName("d.subscriber_id").setValue(0);
    q.fieldByName("group_id").setValue(1);
    q.fieldByName("name").setValue(quotes);
    q.fieldByName("note").setValue(longNote);
    q.fieldByName("datefield").setValue(when);
    q.fieldByName("address").setValue(unicode);
    q.fieldByName("pActive").setValue(true);
    q.fieldByName("aActive").setValue(false);
    q.fieldByName("phone").setValue(QString(""));
    q.fieldByName("e_mail").setNull();
    q.fieldByName("isMain").setText("True");
    q.post();

    Query r(&db);
    openContacts(r);
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.fieldByName("name").value().toString(), quotes);
    EXPECT_EQ(r.fieldByName("note").value().toString(), longNote);
    EXPECT_EQ(r.fieldByName("address").value().toString(), unicode);
    EXPECT_EQ(r.fieldByName("datefield").asDateTime(), when);
    EXPECT_EQ(r.fieldByName("pActive").value(), QVariant(true));
    EXPECT_EQ(r.fieldByName("aActive").value(), QVariant(false));
    EXPECT_EQ(r.fieldByName("isMain").value(), QVariant(true));
    EXPECT_FALSE(r.fieldByName("phone").isNull());
    EXPECT_EQ(r.fieldByName("phone").asString(), "");
    EXPECT_TRUE(r.fieldByName("e_mail").isNull());
    EXPECT_TRUE(r.fieldByName("url").isNull());
    EXPECT_EQ(rows(db, "select typeof(phone), typeof(e_mail), datefield from data, subscribers"),
              QStringList({"text|null|2024-02-29 13:45:10"}));

    // A date without time, and dates given as text.
    r.edit();
    r.fieldByName("datefield").setValue(QDate(1999, 12, 31));
    r.post();
    EXPECT_EQ(rows(db, "select datefield from subscribers"), QStringList({"1999-12-31 00:00:00"}));
    r.edit();
    EXPECT_THROW(r.fieldByName("datefield").setValue("tomorrow"), QvError);
    EXPECT_THROW(r.fieldByName("group_id").setValue("x1"), QvError);
    EXPECT_THROW(r.fieldByName("pActive").setText("maybe"), QvError);
    r.fieldByName("group_id").setText(" 12 ");
    r.fieldByName("datefield").setText("2001-02-03 04:05:06");
    r.fieldByName("uActive").setText("");
    r.post();
    EXPECT_EQ(rows(db, "select group_id, datefield, typeof(uActive) from subscribers, data"),
              QStringList({"12|2001-02-03 04:05:06|null"}));
}

TEST_F(QueryTest, DisplayTextGoesThroughEditMaskAndFormats)
{
    addContact(0, "Ann", 1, {"8881234567"});
    Query q(&db);
    openContacts(q);
    Field &phone = q.fieldByName("phone");
    EXPECT_EQ(phone.displayText(), "8881234567");
    phone.setEditMask(QStringLiteral("!\\(999\\)000-0000;0;"));
    EXPECT_EQ(phone.displayText(), "(888)123-4567");
    EXPECT_EQ(q.displayText(0, phone.index()), "(888)123-4567");
    q.edit();
    q.fieldByName("datefield").setValue(QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    q.fieldByName("pActive").setValue(true);
    q.fieldByName("datefield").setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_EQ(q.fieldByName("datefield").displayText(), "06.05.2020 07:08");
    EXPECT_EQ(q.fieldByName("pActive").displayText(), "True");
    EXPECT_EQ(q.fieldByName("aActive").displayText(), "");
}

TEST_F(QueryTest, ActionStatementsBindValuesAndReportTheEngineMessage)
{
    Query q(&db);
    q.setSql(QStringLiteral("insert into groups (group_id, isExpanded) values (:pGroup_id, :pIsExpanded)"));
    q.setParameter("pGroup_id", 5);
    q.setParameter("pIsExpanded", false);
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
    db.close();
    EXPECT_FALSE(q.isOpen());
    EXPECT_FALSE(q.isPrepared());
    EXPECT_EQ(log, QStringList({"beforeClose"}));
    EXPECT_THROW(q.open(), QvError);
}

} // namespace
