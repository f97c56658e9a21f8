// vCard from the window: File > Import vCard, Save as vCard and the cards copy adds.
#include "ClipboardFixture.h"

#include "app/clipboard/GridSaveAs.h"
#include "export/GridExport.h"
#include "vcard/VCardExport.h"

#include <QClipboard>
#include <QMimeData>

namespace WindowTests {

using VCardWindowTest = ClipboardTest;

// Friends shows Ann, Bob (collapsed: one row of two) and Cid (expanded: two rows).
TEST_F(VCardWindowTest, SaveAsAndCopyWriteTheContactsOfTheSelection)
{
    grid()->selectRows({0, 2, 3}); // Ann and both rows of Cid: two contacts
    prompt.fileNames.append(dir.file(QStringLiteral("people")));
    // The filter index counts from one. The vCard filter is appended after kGridSaveFilter, so it
    // sits at position size()+1.
    prompt.filterIndexes.append(int(kGridSaveFilter.size()) + 1);
    ASSERT_TRUE(window->run(CommandId::GridSaveAs));
    EXPECT_EQ(prompt.lastFilters, kGridSaveFilter + QStringList{VCardExport::kFileFilter});
    // The chosen name had no extension, so this path shows that the vCard extension is added on
    // save.
    const QString saved = QString::fromUtf8(TestDir::read(dir.file(QStringLiteral("people.vcf"))));
    EXPECT_EQ(saved.count(QStringLiteral("BEGIN:VCARD")), 2) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("FN:Ann")));
    EXPECT_TRUE(saved.contains(QStringLiteral("FN:Cid")));
    EXPECT_FALSE(saved.contains(QStringLiteral("FN:Bob")));
    // The number 555 is on the selected contact's second row. Three selected rows give two cards,
    // so both rows of one contact go into a single card.
    EXPECT_TRUE(saved.contains(QStringLiteral("555")));
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();

    // Bob's one visible row copies the whole contact, the hidden second number too.
    grid()->selectRows({1});
    ASSERT_TRUE(window->run(CommandId::GridCopy));
    // The clipboard is checked after GridCopy. It must carry the vCard format alongside the grid's
    // usual text.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied->hasFormat(VCardExport::kMimeType));
    const QString cards = QString::fromUtf8(copied->data(VCardExport::kMimeType));
    EXPECT_EQ(cards.count(QStringLiteral("BEGIN:VCARD")), 1);
    EXPECT_TRUE(cards.contains(QStringLiteral("FN:Bob")));
    EXPECT_TRUE(cards.contains(QStringLiteral("333")));
    EXPECT_TRUE(copied->hasText()) << "the grid's own formats stay";
}

TEST_F(VCardWindowTest, ImportGoesIntoTheSelectedGroupOrByCategoriesAndNamesBrokenCards)
{
    const QString path = dir.file(QStringLiteral("in.vcf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three cards: the first is complete, the second has a TEL line with no value, and the third
    // uses version 4.0 with a category.
    f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eve Example\r\nTEL;TYPE=cell:+1 555 0100\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Broken\r\nTEL;TYPE=cell\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Fay Cat\r\nCATEGORIES:Clients\r\nEMAIL:fay@example.org\r\nEND:VCARD\r\n");
    f.close();

    window->tree()->selectGroup(group(3));
    // Clearing the state first makes the bsModified check below depend on the import alone.
    window->book().MarkClean();
    prompt.fileNames.append(path);
    prompt.choices.append(0); // into the selected group
    ASSERT_TRUE(window->run(CommandId::FileImportVCard));
    // The existing contact stays first and the two good cards follow in file order. The broken
    // card adds nothing.
    EXPECT_EQ(gridNames(),
              (QStringList{QStringLiteral("Dan"), QStringLiteral("Eve Example"), QStringLiteral("Fay Cat")}));
    EXPECT_EQ(window->book().State(), bsModified);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("2 of 3 contacts were imported from \"in.vcf\".")))
        << prompt.messages[0].toStdString();
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("\"Broken\""))) << prompt.messages[0].toStdString();
    // The import question names the group that was selected before the import.
    EXPECT_TRUE(prompt.questions.last().contains(QStringLiteral("\"Work\"")));
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("name")).asString(), QStringLiteral("Eve Example"))
        << "the grid stands on the first new contact";
    EXPECT_EQ(storage->contacts().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("+1 555 0100"));

    // By categories: Fay goes into a new group "Clients", Eve (no category) into Work.
    prompt.fileNames.append(path);
    prompt.choices.append(1);
    ASSERT_TRUE(window->run(CommandId::FileImportVCard));
    // The second import does not merge duplicates. The card without a category lands in the
    // selected group again, giving two identical names.
    EXPECT_EQ(gridNames().count(QStringLiteral("Eve Example")), 2);
    EXPECT_EQ(gridNames().count(QStringLiteral("Fay Cat")), 1);
    // Only top-level groups are searched. If two share the name, the last one found wins.
    GroupNode *clients = nullptr;
    for (int i = 0; i < groups.topLevelCount(); ++i)
        if (groups.topLevel(i)->name() == QStringLiteral("Clients"))
            clients = groups.topLevel(i);
    ASSERT_NE(clients, nullptr);
    window->tree()->selectGroup(clients);
    EXPECT_EQ(gridNames(), QStringList{QStringLiteral("Fay Cat")});

    // Cancel in the question imports nothing.
    prompt.fileNames.append(path);
    prompt.choices.append(2);
    // Counting subscriber rows in the database, not grid rows, shows that the cancelled import
    // wrote nothing into any group.
    const int before = int(column(QStringLiteral("select subscriber_id from subscribers")).size());
    ASSERT_TRUE(window->run(CommandId::FileImportVCard));
    EXPECT_EQ(column(QStringLiteral("select subscriber_id from subscribers")).size(), before);
    EXPECT_TRUE(prompt.unexpected.isEmpty()) << prompt.unexpected.join(u'\n').toStdString();
}

} // namespace WindowTests
