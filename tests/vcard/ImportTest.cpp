/*
 * Tests vCard import into an open book through the BookWorld fixture: profile, storage, tree,
 * view, prompt and folder. Each test opens a book made by makeBook, selects a group through the
 * recording view so the contact list shows it, runs VCardImport::importBytes with a target group
 * id and a by-categories flag, then checks the result counters and problem texts, the stored
 * contacts, the group tree and SQL counts. Several tests make the import fail or cancel it, and
 * check that nothing is stored and no transaction is left open.
 */
#include "VCardBooks.h"

#include "platform/Error.h"
#include "vcard/VCardImport.h"
#include "vcard/VCardProgress.h"

#include <sqlite3.h>

#include <ctime>

namespace {

using namespace VCardBooks;

const QByteArray kThreeCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nTEL;TYPE=CELL:111\r\nCATEGORIES:School\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Broken\r\nNO COLON HERE\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nTEL:222\r\nTEL:333\r\nEND:VCARD\r\n";

class VCardImportTest : public ::testing::Test
{
protected:
    // Groups are {id, parent id, name}, with parent 0 for a top-level group; the prompt's errors
    // explain a failed open.
    void open(const QList<BookMaker::Group> &groups, const QList<ContactRecord> &contacts = {})
    {
        ASSERT_TRUE(w.profile.Open(makeBook(w.dir, QStringLiteral("book"), groups, contacts)))
            << w.prompt.errors.join(u'\n').toStdString();
    }
    // One "name@group/path" entry per stored contact, for comparing where each contact landed.
    QStringList names()
    {
        QStringList out;
        for (const ContactRecord &c : allContacts(w))
            out.append(c.name.toString() + u'@' + c.groupPath.join(u'/'));
        return out;
    }
    // One "id:name<parentId" entry per group in tree order, with 0 as the parent of a top-level
    // group.
    QStringList treeText()
    {
        QStringList out;
        for (const GroupNode *n : w.tree.groupsInTreeOrder())
            out.append(QStringLiteral("%1:%2<%3").arg(n->id()).arg(n->name()).arg(n->parent() ? n->parent()->id() : 0));
        return out;
    }
    BookWorld w;
};

TEST_F(VCardImportTest, IntoTheSelectedGroupSkippingBrokenCards)
{
    open({{1, 0, QStringLiteral("Friends")}, {2, 0, QStringLiteral("Empty")}});
    // Selecting the empty group first means the list that shows afterwards proves the import
    // refreshed it.
    w.view.selectGroup(w.tree.FindGroupNode(2));
    ASSERT_EQ(w.storage.contacts().recordCount(), 0);

    VCardImport import(w.storage, w.tree);
    // Only the broken card is skipped; the ids start at 0 in a book that has no contacts yet.
    const VCardImportResult r = import.importBytes(kThreeCards, {2, false});
    EXPECT_EQ(r.cards, 3);
    EXPECT_EQ(r.imported(), 2);
    EXPECT_EQ(r.contactIds, (QList<qint64>{0, 1}));
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_EQ(r.problems[0].text(),
              QStringLiteral("card 2 (\"Broken\"), line 10: the line has no \":\" between a name and a value"));
    EXPECT_EQ(r.summary(QStringLiteral("x.vcf")),
              QStringLiteral("2 of 3 cards imported from \"x.vcf\".\ncard 2 (\"Broken\"), line 10: the line has no "
                             "\":\" between a name and a value"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Ann@Empty"), QStringLiteral("Bob@Empty")}));
    EXPECT_TRUE(r.newGroupIds.isEmpty());
    EXPECT_EQ(w.profile.State(), bsModified);
    // The list of the group that was empty shows the new contacts: Ann's row and Bob's
    // main row (Bob's two rows come in collapsed).
    EXPECT_EQ(w.storage.contacts().recordCount(), 2);
    // Three data rows: Ann's one and Bob's two.
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from data")), 3);
}

// Each imported contact shows once in its group's list, through its one main row, however
// its card marks its rows; a birthday is its date.
TEST_F(VCardImportTest, EachContactShowsOnceWithItsBirthdayAsItsDate)
{
    open({{1, 0, QStringLiteral("Friends")}});
    w.view.selectGroup(w.tree.FindGroupNode(1));
    // The first card marks neither row as main, the second marks both, and the third has a BDAY.
    const QByteArray cards = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:No Main\r\nX-QVPB-EXPAND:-1\r\n"
                             "row1.X-QVPB-ROW;X-QVPB-ACTIVE=1000:0\r\nrow1.TEL:1\r\nrow2.X-QVPB-ROW;X-QVPB-ACTIVE=1000:"
                             "0\r\nrow2.TEL:2\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Two Mains\r\nX-QVPB-EXPAND:-1\r\n"
                             "row1.X-QVPB-ROW;X-QVPB-ACTIVE=1000:1\r\nrow1.TEL:3\r\nrow2.X-QVPB-ROW;X-QVPB-ACTIVE=1000:"
                             "1\r\nrow2.TEL:4\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Born\r\nBDAY:1980-02-03\r\nTEL:5\r\nEND:VCARD\r\n";
    const VCardImportResult r = VCardImport(w.storage, w.tree).importBytes(cards, {1, false});
    ASSERT_EQ(r.imported(), 3);
    EXPECT_EQ(w.storage.contacts().recordCount(), 3);
    // 2 + 2 + 1 = 5 data rows; the grouped query counts contacts with exactly one main row, and
    // all 3 pass.
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from data")), 5);
    EXPECT_EQ(count(w.storage.connection(),
                    QStringLiteral("select count(*) from (select subscriber_id from data group by subscriber_id "
                                   "having sum(isMain = 1) = 1)")),
              3);
    const QList<ContactRecord> stored = allContacts(w);
    ASSERT_EQ(stored.size(), 3);
    // Where no row is marked main, the first row becomes the main one.
    EXPECT_EQ(stored[0].rows[0].item(ItemKind::Phone).text.toString(), QStringLiteral("1"));
    EXPECT_TRUE(stored[0].rows[0].isMain.toBool());
    EXPECT_EQ(stored[2].date.toDateTime(), QDateTime(QDate(1980, 2, 3), QTime(0, 0)));
    EXPECT_EQ(stored[2].note.toString(), QStringLiteral("Birthday: 1980-02-03"));
}

TEST_F(VCardImportTest, ByCategoriesFindsAndMakesGroups)
{
    // Work is a leaf without its groups row, as some old books have it: it gets one
    // when an import gives it a sub-group, so the book opens again.
    open({{1, 0, QStringLiteral("Friends")}, {2, 1, QStringLiteral("School")}, {5, 0, QStringLiteral("Work")}});
    // Deleting Work's groups row leaves it in the tree only, the old-book case the comment above
    // describes.
    w.storage.connection().execute(QStringLiteral("delete from groups where group_id = 5"));
    w.view.selectGroup(w.tree.FindGroupNode(1));
    const QByteArray cards =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:In School\r\nCATEGORIES:school\r\nEND:VCARD\r\n"     // an existing group, any
                                                                                               // case
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:New One\r\nCATEGORIES:Family,Other\r\nEND:VCARD\r\n" // the first category,
                                                                                               // made
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:New Two\r\nCATEGORIES:FAMILY\r\nEND:VCARD\r\n"       // made once
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ours\r\nX-QVPB-GROUP:Work;Clients;Big\r\nCATEGORIES:Work/Clients/"
        "Big\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Path\r\nCATEGORIES:Friends/School/Class 5\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Nowhere\r\nEND:VCARD\r\n"; // the selected group
    // Ids continue after the highest existing one, 5, in the order the cards need them: Family 6,
    // Clients 7, Big 8, then Class 5 as 9 under School.
    const VCardImportResult r = VCardImport(w.storage, w.tree).importBytes(cards, {1, true});
    EXPECT_TRUE(r.problems.isEmpty());
    EXPECT_EQ(r.newGroupIds, (QList<qint32>{6, 7, 8, 9}));
    EXPECT_EQ(treeText(), (QStringList{"1:Friends<0", "2:School<1", "9:Class 5<2", "5:Work<0", "7:Clients<5", "8:Big<7",
                                       "6:Family<0"}));
    EXPECT_EQ(names(), (QStringList{"In School@Friends/School", "New One@Family", "New Two@Family",
                                    "Ours@Work/Clients/Big", "Path@Friends/School/Class 5", "Nowhere@Friends"}));

    // The book saves and opens again with the new groups and their rows.
    ASSERT_TRUE(w.profile.Save(w.dir.file(QStringLiteral("saved.book")))) << w.prompt.errors.join(u'\n').toStdString();
    ASSERT_TRUE(w.profile.Close());
    ASSERT_TRUE(w.profile.Open(w.dir.file(QStringLiteral("saved.book")))) << w.prompt.errors.join(u'\n').toStdString();
    EXPECT_EQ(treeText().size(), 7);
    // 7 groups rows: the 3 made by open, minus Work's deleted one, plus the 4 new ones, plus
    // Work's restored row.
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from groups")), 7);
}

// Inputs whose cost once grew with the square of their size: 20,000 categories took 8 s
// of processor time, 100,000 types of one number 17 s, 50,000 rows of one card 9 s; each
// now takes a small part of a second. Processor time, so a busy machine does not count.
TEST_F(VCardImportTest, LargeInputsTakeTimeInProportionToTheirSize)
{
    open({{1, 0, QStringLiteral("Friends")}});
    w.view.selectGroup(w.tree.FindGroupNode(1));
    static constexpr double kSeconds = 3;
    // std::clock measures processor time, so a loaded machine does not fail the 3 s limit.
    auto timed = [this](const QByteArray &cards, bool byCategories) {
        const std::clock_t start = std::clock();
        const VCardImportResult r = VCardImport(w.storage, w.tree).importBytes(cards, {1, byCategories});
        EXPECT_TRUE(r.problems.isEmpty());
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, kSeconds);
        return r;
    };

    QByteArray categories;
    for (int i = 0; i < 20000; ++i)
        categories += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:P" + QByteArray::number(i) + "\r\nCATEGORIES:Category "
                      + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    const VCardImportResult byCategory = timed(categories, true);
    EXPECT_EQ(byCategory.imported(), 20000);
    EXPECT_EQ(byCategory.newGroupIds.size(), 20000);

    QByteArrayList types;
    for (int i = 0; i < 100000; ++i)
        types.append("t" + QByteArray::number(i));
    // The trailing T0 repeats t0 in another case; the note length check below shows it is dropped,
    // because the note is exactly the 100,000 types joined by ", ".
    timed("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Types\r\nTEL;TYPE=" + types.join(',') + ",T0:types\r\nEND:VCARD\r\n",
          false);
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select length(pNote) from data where phone = 'types'")),
              types.join(", ").size());

    QByteArray rows = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Rows\r\n";
    // No row is marked main, so the last check shows exactly one of the 50,000 rows becomes main.
    for (int i = 1; i <= 50000; ++i) {
        const QByteArray group = "row" + QByteArray::number(i);
        rows += group + ".X-QVPB-ROW;X-QVPB-ACTIVE=1000:0\r\n" + group + ".TEL:" + QByteArray::number(i) + "\r\n";
    }
    const VCardImportResult manyRows = timed(rows + "END:VCARD\r\n", false);
    ASSERT_EQ(manyRows.imported(), 1);
    EXPECT_EQ(count(w.storage.connection(),
                    QStringLiteral("select count(*) from data where subscriber_id = %1").arg(manyRows.contactIds[0])),
              50000);
    EXPECT_EQ(
        count(w.storage.connection(),
              QStringLiteral("select sum(isMain) from data where subscriber_id = %1").arg(manyRows.contactIds[0])),
        1);
}

// A NUL character cuts a text wherever a C string carries it (a message, a file name), so
// none is kept from a file: a name of NULs is no name, and the card is named as a card
// without FN is.
TEST_F(VCardImportTest, NulCharactersAreDroppedFromTheTexts)
{
    open({{1, 0, QStringLiteral("Friends")}});
    w.view.selectGroup(w.tree.FindGroupNode(1));
    const QByteArray nul(1, '\0');
    // Card 1's name is only a NUL, so its name comes from the phone "5551", NUL removed. Card 2's
    // quoted-printable name decodes to NULs, and its name falls back to the e-mail, which is left
    // undecoded. Card 3 has NULs inside its name, note and type. Card 4's name is a space, a NUL
    // and a space.
    const QByteArray cards =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + nul + "\r\nTEL:555" + nul
        + "1\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:=00=00\r\nEMAIL:a=40x\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A"
        + nul + "nn\r\nNOTE:x" + nul + "y\r\nTEL;TYPE=c" + nul
        + "ell:2\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN: "
        + nul + " \r\nEND:VCARD\r\n";
    const VCardImportResult r = VCardImport(w.storage, w.tree).importBytes(cards, {1, false});
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_EQ(r.problems[0].text(),
              QStringLiteral("card 4, line 17: the card has no name, e-mail address or phone number"));
    const QList<ContactRecord> stored = allContacts(w);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].name.toString(), QStringLiteral("5551"));
    EXPECT_EQ(stored[0].rows[0].item(ItemKind::Phone).text.toString(), QStringLiteral("5551"));
    EXPECT_EQ(stored[1].name.toString(), QStringLiteral("a=40x"));
    EXPECT_EQ(stored[2].name.toString(), QStringLiteral("Ann"));
    EXPECT_EQ(stored[2].note.toString(), QStringLiteral("xy"));
    EXPECT_EQ(stored[2].rows[0].item(ItemKind::Phone).note.toString(), QStringLiteral("cell"));
}

// The contact query names each group it shows by a placeholder of its own; the engine
// allows only so many (250,000 in Debian's build). Made to allow 60 here: a hundred new
// top-level groups still leave every selection far below that, as each holds one group.
TEST_F(VCardImportTest, ManyCategoriesStayWithinTheEnginesPlaceholders)
{
    open({{1, 0, QStringLiteral("Friends")}});
    w.view.selectGroup(w.tree.FindGroupNode(1));
    // Limits this connection to 60 bound variables, so the placeholder check comes into play with
    // a small number of groups.
    sqlite3_limit(w.storage.connection().handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 60);
    QByteArray cards;
    for (int i = 0; i < 100; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:P" + QByteArray::number(i) + "\r\nCATEGORIES:C"
                 + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    const VCardImportResult r = VCardImport(w.storage, w.tree).importBytes(cards, {1, true});
    EXPECT_EQ(r.imported(), 100);
    ASSERT_EQ(r.newGroupIds.size(), 100);
    // Selecting the last new group shows only its one contact, P99.
    w.view.selectGroup(w.tree.FindGroupNode(r.newGroupIds.last()));
    ASSERT_EQ(w.storage.contacts().recordCount(), 1);
    EXPECT_EQ(w.storage.contacts().fieldByName(QStringLiteral("name")).asString(), QStringLiteral("P99"));

    // A hundred groups under one new group: showing it with its sub-groups would need more
    // placeholders than the engine allows, so the import is refused before it stores anything.
    QByteArray nested;
    for (int i = 0; i < 100; ++i)
        nested += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Q" + QByteArray::number(i) + "\r\nCATEGORIES:All/C"
                  + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    const QStringList before = treeText();
    try {
        // "All" together with its 100 new sub-groups is 101 groups, over the limit of 50 the
        // message names.
        VCardImport(w.storage, w.tree).importBytes(nested, {1, true});
        FAIL() << "imported";
    } catch (const QvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("The cards would put 101 groups under \"All\", more than the book can show "
                                 "at once (at most 50); nothing was imported."));
    }
    EXPECT_EQ(treeText(), before);
    // What the first import stored remains: 100 contacts and 1 + 100 groups.
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from subscribers")), 100);
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from groups")), 101);
    EXPECT_FALSE(w.storage.connection().inTransaction());
}

TEST_F(VCardImportTest, ADatabaseErrorRollsEverythingBack)
{
    open({{1, 0, QStringLiteral("Friends")}});
    w.view.selectGroup(w.tree.FindGroupNode(1));
    // The trigger aborts the insert of Bob's second phone, after Ann and the School group have
    // already been written in the same import.
    w.storage.connection().execute(QStringLiteral("create trigger refuse before insert on data when new.phone = '333' "
                                                  "begin select raise(abort, 'refused by the test'); end"));
    const QStringList before = treeText();
    try {
        VCardImport(w.storage, w.tree).importBytes(kThreeCards, {1, true}); // School would be made
        FAIL() << "the import did not fail";
    } catch (const QvError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("refused by the test"))) << e.message().toStdString();
    }
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from subscribers")), 0);
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from data")), 0);
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from groups")), 1);
    EXPECT_EQ(treeText(), before);
    EXPECT_FALSE(w.storage.connection().inTransaction());
    // The group selection's state remains; a rolled-back import does not mark the book modified.
    EXPECT_EQ(w.profile.State(), bsViewChanged);
}

// Records each progress call and returns false, which stops the import, at the first call for the
// chosen stage.
class Cancel : public IVCardProgress
{
public:
    explicit Cancel(Stage at) : m_at(at) {}
    bool progress(Stage stage, qint64 done, qint64 total) override
    {
        calls.append({stage, done, total});
        return stage != m_at;
    }
    struct Call
    {
        Stage stage;
        qint64 done, total;
    };
    QList<Call> calls;

private:
    Stage m_at;
};

TEST_F(VCardImportTest, CancelKeepsNothing)
{
    open({{1, 0, QStringLiteral("Friends")}});
    w.view.selectGroup(w.tree.FindGroupNode(1));
    // Cancelling while reading or while storing must leave the tree, the database and the book
    // state as they were.
    for (IVCardProgress::Stage stage : {IVCardProgress::Stage::Reading, IVCardProgress::Stage::Storing}) {
        Cancel cancel(stage);
        VCardImport import(w.storage, w.tree);
        import.setProgress(&cancel);
        const VCardImportResult r = import.importBytes(kThreeCards, {1, true});
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.imported(), 0);
        EXPECT_TRUE(
            r.summary(QStringLiteral("f.vcf")).startsWith(QStringLiteral("The import of \"f.vcf\" was cancelled")));
        ASSERT_FALSE(cancel.calls.isEmpty());
        // No progress call follows the one that was refused.
        EXPECT_EQ(cancel.calls.last().stage, stage);
        EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from subscribers")), 0);
        EXPECT_EQ(w.tree.groupCount(), 1);
        EXPECT_FALSE(w.storage.connection().inTransaction());
        EXPECT_NE(w.profile.State(), bsModified);
    }
}

TEST_F(VCardImportTest, RefusesWhileAGridRowHoldsItsTransactionAndForAMissingGroup)
{
    open({{1, 0, QStringLiteral("Friends")}});
    w.view.selectGroup(w.tree.FindGroupNode(1));
    // A pending grid row holds the connection's transaction, so the import has to refuse rather
    // than commit or roll back that row.
    w.storage.contacts().append(); // a contact typed into the grid: its transaction is open
    try {
        VCardImport(w.storage, w.tree).importBytes(kThreeCards, {1, false});
        FAIL() << "imported during a pending grid row";
    } catch (const QvError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("being edited"))) << e.message().toStdString();
    }
    w.storage.contacts().cancel();
    // Group 42 does not exist in this book, so the target is refused before anything is stored.
    EXPECT_THROW(VCardImport(w.storage, w.tree).importBytes(kThreeCards, {42, false}), QvError);
    EXPECT_EQ(count(w.storage.connection(), QStringLiteral("select count(*) from subscribers")), 0);
}

TEST_F(VCardImportTest, AnEmptyOrForeignFileImportsNothing)
{
    open({{1, 0, QStringLiteral("Friends")}});
    const VCardImportResult r = VCardImport(w.storage, w.tree).importBytes("not a vcard at all\n", {1, false});
    EXPECT_EQ(r.cards, 0);
    // Text outside every card is reported on its line, and the summary says the file holds no
    // vCard.
    EXPECT_EQ(r.summary(QStringLiteral("a.txt")),
              QStringLiteral("\"a.txt\" holds no vCard.\nline 1: the line lies outside every card"));
    EXPECT_THROW(VCardImport(w.storage, w.tree).importFile(w.dir.file(QStringLiteral("missing.vcf")), {1, false}),
                 QvError);
}

} // namespace
