/*
 * Checks that Upgrade::run brings version-3 and version-4 layouts to the layout a new book gets,
 * and that version 5 is left alone. Each test builds an old layout with the OldLayouts helpers and
 * fills it with sample rows. It then runs the upgrade from that version and compares describe() of
 * the result with version5Layout(). Rows the upgrade must not touch are read with rows() before
 * the run and compared after it. The last two tests call the phone clean-up and the phone mask
 * helper directly.
 */
#include "BookDb.h"
#include "OldLayouts.h"

#include "book/Query.h"
#include "book/Upgrade.h"
#include "platform/Error.h"

#include <QFile>

using OldLayouts::describe;
using OldLayouts::rows;

namespace {

// Each test starts from the database that openNew gives the fixture as db, and builds the old
// layout itself.
class UpgradeTest : public BookDb
{
protected:
    void SetUp() override { openNew(false); }

    // The layout of a new book, from a database of its own.
    QStringList version5Layout()
    {
        // The file is removed first, so each call builds the reference layout from an empty file;
        // the orphan-row test below calls this once for each version it loops over.
        QFile::remove(dir.file("fresh.mdb"));
        Connection fresh;
        fresh.open(ConnectionString::forFile(dir.file("fresh.mdb")), Connection::OpenMode::Create);
        Schema::create(fresh);
        return describe(fresh);
    }

    // The phones of the five data rows addSampleRows makes: masked, with an extension, without
    // digits, null and already plain, in that order, which matches the five values the first test
    // expects after the upgrade.
    const QStringList phonesV3 = {QStringLiteral("(888)123-4567"), QStringLiteral("+7 (495) 123-45-67 ext. 89"),
                                  QStringLiteral("no phone"), QString(), QStringLiteral("5551234")};
};

TEST_F(UpgradeTest, Version3GetsBothUpgradesAndKeepsEveryRow)
{
    OldLayouts::createVersion3(db);
    OldLayouts::addSampleRows(db, phonesV3);
    // Every column of both tables except phone is captured before the run, so any change the
    // upgrade makes to them shows up as a mismatch.
    const QStringList contacts = rows(db, "select subscriber_id, name, note, group_id, expand_value from subscribers");
    const QStringList otherData = rows(db, "select datarec_id, subscriber_id, pActive, e_mail, isMain from data");

    // Version 3 goes through the upgrade to 4 and then the upgrade to 5, as the test's name says.
    Upgrade::run(db, 3);

    EXPECT_EQ(describe(db), version5Layout());
    EXPECT_EQ(rows(db, "select subscriber_id, name, note, group_id, expand_value from subscribers"), contacts);
    EXPECT_EQ(rows(db, "select datarec_id, subscriber_id, pActive, e_mail, isMain from data"), otherData);
    // Cut to 20 characters first, then digits only: "ext. 89" is lost; no digit gives empty.
    EXPECT_EQ(rows(db, "select phone from data order by datarec_id"),
              QStringList({"8881234567", "74951234567", "", "<null>", "5551234"}));
    // The datefield column the upgrade adds to version 3 is null for both sample contacts.
    EXPECT_EQ(rows(db, "select count(*) from subscribers where datefield is null"), QStringList({"2"}));
}

TEST_F(UpgradeTest, Version3WithoutNameIndexUpgradesAllTheSame)
{
    // The false argument builds the layout without the name index; the result must still equal a
    // new book's layout.
    OldLayouts::createVersion3(db, false);
    OldLayouts::addSampleRows(db, phonesV3);
    Upgrade::run(db, 3);
    EXPECT_EQ(describe(db), version5Layout());
}

// Books of versions 3 and 4 may lack the rule that deletes a contact's data rows with it:
// the rows would then stay and show up under the next contact that gets the same id.
TEST_F(UpgradeTest, OldBooksWithoutTheDeleteRuleGetItAndLoseTheirOrphanRows)
{
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        Connection c;
        const QString file = dir.file(QStringLiteral("nodelete%1.mdb").arg(version));
        c.open(ConnectionString::forFile(file), Connection::OpenMode::Create);
        if (version == 3)
            OldLayouts::createVersion3(c, true, false);
        else
            OldLayouts::createVersion4(c, false);
        OldLayouts::addSampleRows(c, {QStringLiteral("111"), QStringLiteral("222")});
        // This row has no contact, so after the upgrade only the rows of contacts 0 and 1 may
        // remain.
        c.execute("insert into data (subscriber_id, phone, isMain) values (7, '777', 1)"); // contact 7 is long gone

        Upgrade::run(c, version);

        EXPECT_EQ(describe(c), version5Layout());
        EXPECT_EQ(rows(c, "select subscriber_id, phone from data order by datarec_id"),
                  QStringList({"0|111", "1|222"}));
        // Deleting contact 1 and adding a new contact with the same id checks the added delete
        // rule: contact 1's data row goes with it, so the newcomer starts with none.
        c.execute("delete from subscribers where subscriber_id = 1");
        c.execute("insert into subscribers (subscriber_id, name, group_id) values (1, 'New', 1)");
        EXPECT_EQ(rows(c, "select count(*) from data where subscriber_id = 1"), QStringList({"0"}));
    }
}

TEST_F(UpgradeTest, Version4GetsOnlyTheUpgradeTo5)
{
    OldLayouts::createVersion4(db);
    // Literals in a version-4 phone stay: the clean-up belongs to the upgrade to 4.
    OldLayouts::addSampleRows(db, {QStringLiteral("8881234567"), QStringLiteral("12-34")});
    // A date set in version 4 must survive the upgrade to 5, while contact 1 keeps its null.
    db.execute("update subscribers set datefield = '2010-01-02 00:00:00' where subscriber_id = 0");
    Upgrade::run(db, 4);
    EXPECT_EQ(describe(db), version5Layout());
    EXPECT_EQ(rows(db, "select phone from data order by datarec_id"), QStringList({"8881234567", "12-34"}));
    EXPECT_EQ(rows(db, "select datefield from subscribers order by subscriber_id"),
              QStringList({"2010-01-02 00:00:00", "<null>"}));
    // The icq column the upgrade to 5 adds is null in both existing data rows.
    EXPECT_EQ(rows(db, "select icq from data"), QStringList({"<null>", "<null>"}));
}

TEST_F(UpgradeTest, Version5IsLeftAlone)
{
    // The layout is already version 5, so describe() must not change.
    Schema::create(db);
    const QStringList before = describe(db);
    Upgrade::run(db, 5);
    EXPECT_EQ(describe(db), before);
}

TEST_F(UpgradeTest, AnyOtherFailedStatementStopsWithTheEngineMessage)
{
    OldLayouts::createVersion4(db);
    // With users gone, a later statement of the upgrade to 5 fails, and the engine's own text
    // comes out as the QvError message.
    db.execute("drop table users");
    try {
        Upgrade::run(db, 4);
        FAIL() << "the upgrade should stop";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), "no such table: users");
    }
    // Nothing is undone: the statements before the failure stay done.
    EXPECT_EQ(rows(db, "select count(*) from pragma_table_info('data') where name = 'icq'"), QStringList({"1"}));

    Connection second;
    second.open(ConnectionString::forFile(dir.file("v3.mdb")), Connection::OpenMode::Create);
    OldLayouts::createVersion3(second);
    // Adding datefield by hand makes the upgrade's own statement that adds it fail with the
    // engine's duplicate-column message.
    second.execute("alter table subscribers add datefield DATETIME"); // already there: step 3 fails
    try {
        Upgrade::run(second, 3);
        FAIL() << "the upgrade should stop";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(), "duplicate column name: datefield");
    }
}

TEST(Upgrade, PhoneCleanUp)
{
    // cleanPhone keeps the first 20 characters and then only the digits 0 to 9; for example, "8
    // (888) 123-45-67" has 17 characters, so nothing is cut and 88881234567 remains.
    const std::pair<const char *, const char *> cases[] = {
        {"(888)123-4567", "8881234567"},
        {"8 (888) 123-45-67", "88881234567"},
        {"phone: 12 34 56 78 90 12", "123456789"}, // cut after "9", the 20th character
        {"abcdefghijklmnopqrst123", ""},           // digits after the 20th character are lost
        {"no digits at all", ""},
        {"", ""},
        {"١٢٣ 456", "456"}, // only "0" to "9" count as digits
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(Upgrade::cleanPhone(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Upgrade, PhoneMaskStopsStoringLiterals)
{
    // In every mask tested, each ";1;" becomes ";0;", including both in the last case; a mask
    // already at 0 comes back unchanged.
    EXPECT_EQ(Upgrade::phoneMaskForVersion4("!\\(999\\)000-0000;1;_"), "!\\(999\\)000-0000;0;_");
    EXPECT_EQ(Upgrade::phoneMaskForVersion4("!\\(999\\)000-0000;1; "), "!\\(999\\)000-0000;0; ");
    EXPECT_EQ(Upgrade::phoneMaskForVersion4("!\\(999\\)000-0000;0;"), "!\\(999\\)000-0000;0;");
    EXPECT_EQ(Upgrade::phoneMaskForVersion4("000;1;;1;"), "000;0;;0;");
}

} // namespace
