// The query's rows in memory: sorting, the cursor, bookmarks, finding a row, and the
// views' notifications while a walk is suspended.
#include "QueryFixture.h"

#include <QLocale>

using OldLayouts::rows;

namespace {

// Sets the default locale for a test's scope and restores the earlier one when destroyed.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(m_old); }

private:
    // Default-constructed before the constructor body runs, so it holds the default locale that
    // was in force before setDefault.
    QLocale m_old;
};

// One column of every row, as shown.
QStringList column(Query &q, const QString &field)
{
    QStringList out;
    // Reads every row by index through displayText, so the list follows the dataset's current
    // sort.
    for (int r = 0; r < q.recordCount(); ++r)
        out.append(q.displayText(r, q.fieldByName(field).index()));
    return out;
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
    // Ascending by name with the Null name first, shown as "", then phone descending. Contacts 0
    // and 4 tie on "bob" and "3", so they keep query order: 0 before 4.
    q.sort(QStringLiteral("name, phone DESC"));
    EXPECT_EQ(column(q, "name"), QStringList({"", "Adam", "bob", "bob", "bob", "bob", "Émile", "Zoe"}));
    EXPECT_EQ(column(q, "phone"), QStringList({"7", "5", "3", "3", "2", "1", "9", ""}));
    EXPECT_EQ(column(q, "s.subscriber_id"), QStringList({"3", "2", "0", "4", "0", "0", "1", "5"}));

    // The Null phone of Zoe comes first when ascending.
    q.sort(QStringLiteral("phone"));
    EXPECT_EQ(column(q, "phone"), QStringList({"", "1", "2", "3", "3", "5", "7", "9"}));
    // An empty sort spec brings back the query's own order; an unknown field throws QvError.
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
    // recNo counts from 1. In query order c, a, b, row 3 is "b". After name DESC gives c, b, a, it
    // is row 2. A requery keeps the sort but puts the cursor back on row 1.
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
    // Row 2 is "a"; its bookmark follows it to row 1 after the sort. A requery invalidates the
    // bookmark, and going to it then throws.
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
    // Right after open the cursor is on row 1 with bof set.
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
    // A record number past the end stays on the last row (3 of 3).
    q.setRecNo(99);
    EXPECT_EQ(q.recNo(), 3);
    q.last();
    EXPECT_TRUE(q.eof());

    // An empty result has bof and eof set, recNo 0 and a Null field.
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
    // Bob's datarec_id is read from the database, since it comes from AUTOINCREMENT.
    const qint64 bobRow = rows(db, "select datarec_id from data where phone = '222'").first().toLongLong();
    EXPECT_EQ(q.lookup("datarec_id", bobRow, "name").toString(), "Bob");
    // lookup also accepts the key as a numeric string. A missing key or a non-numeric one gives an
    // invalid QVariant, and the cursor stays put.
    EXPECT_EQ(q.lookup("datarec_id", QString::number(bobRow), "group_id").toLongLong(), 2);
    EXPECT_FALSE(q.lookup("datarec_id", 999, "name").isValid());
    EXPECT_FALSE(q.lookup("datarec_id", "not a number", "name").isValid());
    EXPECT_EQ(q.recNo(), 1); // lookup does not move
    // locate moves only on an exact, case-sensitive match; on failure the cursor stays on the row
    // it was on.
    EXPECT_TRUE(q.locate("name", "Bob"));
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_FALSE(q.locate("name", "bob")); // exact
    EXPECT_EQ(q.recNo(), 2);
}

TEST_F(QueryTest, SuspendedWalkSendsOneResetAtTheEnd)
{
    addContact(0, "a", 1, {"1", "2", "3"});
    Query q(&db);
    openContacts(q);
    QList<DataEvent> events;
    const int id = q.addObserver([&](DataEvent e) { events.append(e); });
    // The calls nest, so events are held until the same number of enableControls calls. Then one
    // Reset is sent instead of one event per move.
    q.disableControls();
    q.disableControls();
    for (q.first(); !q.eof(); q.next()) {
    }
    q.enableControls();
    EXPECT_TRUE(events.isEmpty());
    q.enableControls();
    EXPECT_EQ(events, QList<DataEvent>({DataEvent::Reset}));
    // After Reset only one more event arrives from these two moves, and none once the observer is
    // removed.
    q.next();
    q.prior();
    EXPECT_EQ(events.size(), 2);
    q.removeObserver(id);
    q.next();
    EXPECT_EQ(events.size(), 2);
}

} // namespace
