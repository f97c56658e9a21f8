// Declared column lengths (which SQLite does not keep) and deleting a row of a dataset.
#include "BookDb.h"

#include "book/Field.h"
#include "book/Query.h"
#include "platform/Error.h"

namespace {

// Each test starts with contact 0, Ann, who has data rows 111, 222 and 333 in that insert order.
class QueryRowRulesTest : public BookDb
{
protected:
    void SetUp() override
    {
        BookDb::SetUp();
        db.execute(QStringLiteral("insert into subscribers (subscriber_id, name, group_id) values (0, 'Ann', 1)"));
        // Only 111 is stored as the main row (isMain 1).
        for (const char *phone : {"111", "222", "333"})
            db.execute(QStringLiteral("insert into data (subscriber_id, phone, isMain) values (0, '%1', %2)")
                           .arg(QLatin1String(phone))
                           .arg(QLatin1String(phone) == QLatin1String("111") ? 1 : 0));
    }

    // Reads the phones straight from the table in datarec_id order, bypassing any dataset's buffer
    // or sort.
    QStringList phones()
    {
        Query q(&db);
        q.setSql(QStringLiteral("select phone from data order by datarec_id"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(q.field(0).asString());
        return out;
    }

    // A single-table query on data for contact 0, so its rows can be removed, unlike rows of the
    // join.
    void openData(Query &q)
    {
        q.setSql(QStringLiteral("select * from data where subscriber_id = :id"));
        q.setParameter(QStringLiteral("id"), 0);
        q.open();
    }
};

TEST(FieldSizeTest, DeclaredLengths)
{
    // The length is the integer in parentheses, spaces and case allowed. No parentheses, or a
    // non-number inside them, gives 0, meaning no limit.
    const std::pair<const char *, int> cases[] = {
        {"VARCHAR(255)", 255}, {"varchar ( 12 )", 12}, {"TEXT(50)", 50}, {"LONGTEXT", 0},
        {"VARCHAR", 0},        {"INTEGER", 0},         {"BIT", 0},       {"VARCHAR(x)", 0},
    };
    for (const auto &[declared, size] : cases)
        EXPECT_EQ(Field::sizeFromDeclaration(QLatin1String(declared)), size) << declared;
}

TEST_F(QueryRowRulesTest, ATextLongerThanItsColumnIsRefusedAndTheRowKept)
{
    Query q(&db);
    q.setSql(QStringLiteral("select * from subscribers"));
    q.open();
    // name reports a 255-character limit and note reports 0, meaning unlimited.
    EXPECT_EQ(q.fieldByName(QStringLiteral("name")).size(), 255);
    EXPECT_EQ(q.fieldByName(QStringLiteral("note")).size(), 0);

    q.edit();
    const QString longName(256, u'n');
    q.fieldByName(QStringLiteral("name")).setValue(longName);
    try {
        // A 256-character name makes post throw QvError, whose message names the field in quotes
        // and gives the limit 255.
        q.post();
        FAIL() << "a 256-character name was posted";
    } catch (const QvError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"name\""))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("255"))) << e.message().toStdString();
    }
    // Nothing written, nothing lost: the row is still being edited with the text.
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.fieldByName(QStringLiteral("name")).asString(), longName);
    {
        // A separate query shows the stored name is still Ann.
        Query check(&db);
        check.setSql(QStringLiteral("select name from subscribers"));
        check.open();
        EXPECT_EQ(check.field(0).asString(), QStringLiteral("Ann"));
    }

    // 255 characters fit, counted as characters (a letter outside the BMP is one); a
    // long note has no limit.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    // 254 letters plus one letter outside the BMP makes 256 UTF-16 units but 255 characters, so
    // this fits.
    q.fieldByName(QStringLiteral("name")).setValue(QString(254, u'n') + clef);
    q.fieldByName(QStringLiteral("note")).setValue(QString(10000, u'x'));
    q.post();
    EXPECT_EQ(q.state(), DataSetState::Browse);
    // The requery reads the note back from the database at its full 10000 characters.
    q.requery();
    EXPECT_EQ(q.fieldByName(QStringLiteral("note")).asString().size(), 10000);
}

TEST_F(QueryRowRulesTest, ANewRowIsCheckedAndAnOldTooLongValueLeftAlone)
{
    // A value already in the book beyond its column's length does not stop other changes.
    db.execute(QStringLiteral("update data set pNote = '%1' where phone = '111'").arg(QString(300, u'p')));
    // The direct update put 300 characters into pNote. Posting a change to phone alone on that row
    // does not throw.
    Query q(&db);
    openData(q);
    ASSERT_TRUE(q.locate(QStringLiteral("phone"), QStringLiteral("111")));
    q.edit();
    q.fieldByName(QStringLiteral("phone")).setValue(QStringLiteral("999"));
    EXPECT_NO_THROW(q.post());

    // In a new row every value is checked: a 13-character icq is refused and the state stays
    // Insert, while 12 characters post.
    q.append();
    q.fieldByName(QStringLiteral("subscriber_id")).setValue(0);
    q.fieldByName(QStringLiteral("icq")).setValue(QStringLiteral("1234567890123"));
    EXPECT_THROW(q.post(), QvError);
    EXPECT_EQ(q.state(), DataSetState::Insert);
    q.fieldByName(QStringLiteral("icq")).setValue(QStringLiteral("123456789012"));
    EXPECT_NO_THROW(q.post());
}

TEST_F(QueryRowRulesTest, RemoveDeletesTheCurrentRowOnly)
{
    Query q(&db);
    openData(q);
    ASSERT_EQ(q.recordCount(), 3);
    ASSERT_TRUE(q.locate(QStringLiteral("phone"), QStringLiteral("222")));
    const Bookmark before = q.bookmark();
    // Removing row 222 deletes it from the database, makes the next row (333) current and
    // invalidates the bookmark of the removed row.
    q.remove();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("333")); // the next row
    EXPECT_FALSE(q.bookmarkValid(before));
    EXPECT_EQ(phones(), (QStringList{"111", "333"}));

    // The last row: the row before it becomes current; sorting still sees every row.
    q.last();
    // Removing the last row makes the row before it (111) current; a later sort sees only the one
    // row left.
    q.remove();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("111"));
    q.sort(QStringLiteral("phone DESC"));
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.displayText(0, q.fieldByName(QStringLiteral("phone")).index()), QStringLiteral("111"));

    // A pending new row is only dropped; editing changes go with their row.
    q.append();
    // Removing a pending appended row only drops it. Removing while editing discards the edit and
    // deletes the stored row, leaving the dataset and table empty.
    q.remove();
    EXPECT_EQ(q.recordCount(), 1);
    q.edit();
    q.fieldByName(QStringLiteral("phone")).setValue(QStringLiteral("000"));
    q.remove();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(phones().isEmpty());
}

TEST_F(QueryRowRulesTest, RemoveRefusesARowOfAJoin)
{
    Query q(&db);
    q.setSqlLines(contactQuery(1));
    q.setParameter(QStringLiteral("p0"), 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    // A row of the contact join cannot be removed: remove throws QvError and all three phones stay
    // in the table.
    EXPECT_THROW(q.remove(), QvError);
    EXPECT_EQ(phones().size(), 3);
}

} // namespace
