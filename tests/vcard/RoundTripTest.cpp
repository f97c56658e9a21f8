/*
 * Runs whole books through vCard export and import and checks the contacts, rows and groups that
 * come back, including after the new book is saved and reopened. Also covers exporting nothing, an
 * unknown id and a path in a missing folder, and which ids a group selection yields.
 */
#include "VCardBooks.h"

#include "platform/Error.h"
#include "vcard/VCardExport.h"
#include "vcard/VCardImport.h"
#include "vcard/VCardReader.h"

namespace {

using namespace VCardBooks;
using VCardFixtures::expectSameContact;

// Book -> vCard file -> a new book -> saved and opened again: the same contacts, rows
// and groups, in both versions the program writes.
TEST(VCardRoundTrip, BookToCardsToNewBookGivesTheSameContacts)
{
    const QList<ContactRecord> want = trickyContactsInGroups();
    // Both written versions must round-trip.
    for (VCardVersion version : {VCardVersion::V4_0, VCardVersion::V3_0}) {
        TestDir dir;
        const QString cards = dir.file(QStringLiteral("out.vcf"));
        {
            BookWorld source;
            // First confirms the book stores the contacts as given, so later differences belong to
            // export or import.
            ASSERT_TRUE(source.profile.Open(makeBook(dir, QStringLiteral("source"), trickyGroups(), want)));
            const QList<ContactRecord> stored = allContacts(source);
            ASSERT_EQ(stored.size(), want.size());
            for (int i = 0; i < want.size(); ++i) {
                expectSameContact(stored[i], want[i]);
                EXPECT_EQ(stored[i].groupPath, want[i].groupPath);
            }
            // Ids count from 0 in list order as makeBook inserts them. Id 0 appears twice here,
            // yet three cards are written: the repeat adds no card, and the order 2, 0, 1 stands.
            const int written =
                VCardExport::toFile(source.storage.connection(), source.tree, {2, 0, 1, 0}, cards, version);
            EXPECT_EQ(written, 3);
        }
        // One card per contact, in the order asked.
        const VCardReadResult read = VCardReader::read(TestDir::read(cards));
        ASSERT_EQ(read.cards.size(), 3);
        // The first card is contact 2, whose displayed name is the stored name with its blanks
        // trimmed.
        EXPECT_EQ(read.cards[0].displayName(), want[2].name.toString().trimmed());

        {
            BookWorld target;
            ASSERT_TRUE(
                target.profile.Open(makeBook(dir, QStringLiteral("target"), {{1, 0, QStringLiteral("Inbox")}}, {})));
            target.view.selectGroup(target.tree.FindGroupNode(1));
            const VCardImportResult r = VCardImport(target.storage, target.tree).importFile(cards, {1, true});
            EXPECT_EQ(r.imported(), 3);
            EXPECT_TRUE(r.problems.isEmpty());
            // Saving and reopening checks what the book file keeps, not only what import put in
            // the open book.
            ASSERT_TRUE(target.profile.Save(dir.file(QStringLiteral("target.book"))));
        }
        BookWorld reopened;
        ASSERT_TRUE(reopened.profile.Open(dir.file(QStringLiteral("target.book"))));
        QList<ContactRecord> got = allContacts(reopened);
        ASSERT_EQ(got.size(), 3);
        // Stored in the order exported: the third, the first, the second.
        const int order[] = {2, 0, 1};
        for (int i = 0; i < 3; ++i) {
            expectSameContact(got[i], want[order[i]]);
            EXPECT_EQ(got[i].groupPath, want[order[i]].groupPath);
        }
    }
}

TEST(VCardRoundTrip, ExportOfNoContactsIsEmptyAndAnUnwritableFileSaysWhy)
{
    TestDir dir;
    BookWorld w;
    ASSERT_TRUE(w.profile.Open(makeBook(dir, QStringLiteral("b"), trickyGroups(), trickyContactsInGroups())));
    // An empty id list and an id no contact has, 77, both give no bytes.
    EXPECT_TRUE(VCardExport::toBytes(w.storage.connection(), w.tree, {}).isEmpty());
    EXPECT_TRUE(VCardExport::toBytes(w.storage.connection(), w.tree, {77}).isEmpty());
    const QString target = dir.file(QStringLiteral("no/such/folder/x.vcf"));
    try {
        // A path in a missing folder must throw a QvError whose message names the path.
        VCardExport::toFile(w.storage.connection(), w.tree, {0}, target);
        FAIL() << "wrote into a missing folder";
    } catch (const QvError &e) {
        EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
    }
}

TEST(VCardRoundTrip, IdsOfAGroupAreThoseTheGridShows)
{
    TestDir dir;
    BookWorld w;
    QList<ContactRecord> contacts = trickyContactsInGroups();
    // A copy of contact 1 in group 3 whose rows are cleared. It gets id 3.
    ContactRecord noRows = contacts[1];
    noRows.name = QStringLiteral("No rows");
    noRows.rows.clear(); // shows nowhere, so it is not exported
    contacts.append(noRows);
    ASSERT_TRUE(w.profile.Open(makeBook(dir, QStringLiteral("b"), trickyGroups(), contacts)));
    // Group 3 holds contacts 1 and 3, but only 1 has rows. Groups 1 and 2 hold contacts 2 and 0,
    // listed by ascending id.
    EXPECT_EQ(BookContacts::IdsInGroups(w.storage.connection(), {3}), (QList<qint64>{1}));
    EXPECT_EQ(BookContacts::IdsInGroups(w.storage.connection(), {1, 2}), (QList<qint64>{0, 2}));
}

} // namespace
