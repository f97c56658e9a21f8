/*
 * Tests of opening, saving and closing a book through w.profile, checked against what the view,
 * group tree, recent list, settings, prompt fake and files on disk show afterwards. Each test
 * builds a book file with the fixture's book helper, opens it, changes contacts or the selected
 * group, and checks the State() values bsClean, bsModified and bsViewChanged. The prompt fake is
 * loaded beforehand with answers and file names, which are used in the order the questions arise.
 * Old-layout books come from OldLayouts, and a too-new book is made by overwriting the leading
 * little-endian version number.
 */
#include "BookFakes.h"
#include "BookMaker.h"
#include "OldLayouts.h"

#include "book/Compact.h"
#include "platform/UserStore.h"
#include "settings/RecentList.h"
#include "streams/ResourceWrapper.h"

#include <QFileInfo>
#include <QtEndian>

using namespace BookMaker;

namespace {

// Group 2 has parent 1, so selecting group 1 also lists School's contacts; that is why Ann and
// Bob, but not Cid of Work, are shown after the first open.
const QList<Group> kGroups = {
    {1, 0, QStringLiteral("Friends")}, {2, 1, QStringLiteral("School")}, {3, 0, QStringLiteral("Work")}};
const QList<Contact> kContacts = {{0, QStringLiteral("Ann"), 1, {QStringLiteral("111")}},
                                  {1, QStringLiteral("Bob"), 2, {QStringLiteral("222"), QStringLiteral("333")}, -1},
                                  {2, QStringLiteral("Cid"), 3, {QStringLiteral("444")}}};

class BookTest : public ::testing::Test
{
protected:
    // The recent list is attached to the settings so that recent.Paths() records every open and
    // save. ShowUnderlying makes a selected group show the contacts of the groups below it.
    BookTest()
    {
        w.settings.SetRecentList(&recent);
        w.settings.ShowUnderlying = true;
    }
    // Detaches the list in the destructor body, which runs before recent and store are destroyed,
    // so the settings never hold a dangling pointer while w is torn down.
    ~BookTest() override { w.settings.SetRecentList(nullptr); }

    // Creates missing parent folders, so names such as "my phonebook.package copies/x.book" work.
    // Every call rebuilds the shared scratch.mdb in the test folder.
    QString book(const QString &name, const QList<Group> &groups = kGroups, const QList<Contact> &contacts = kContacts)
    {
        const QString path = w.dir.file(name);
        QDir().mkpath(QFileInfo(path).path());
        writeBook(path, w.dir.file(QStringLiteral("scratch.mdb")), groups, contacts);
        return path;
    }
    // Sorted, so the comparisons do not depend on the row order of the query.
    QStringList shownNames()
    {
        QStringList out;
        Query &q = w.storage.contacts();
        for (int r = 0; r < q.recordCount(); ++r)
            out.append(q.value(r, q.fieldByName(QStringLiteral("name")).index()).toString());
        out.sort();
        return out;
    }
    QString caption(const QString &name) const { return name + QStringLiteral(" - Quorvel Software Phonebook Pro"); }

    BookWorld w;
    UserStore store{w.dir.file(QStringLiteral("store.ini"))};
    // Keeps at most 5 entries, with a check that accepts every path.
    TRecentList recent{store, 5, [](const QString &) { return true; }};
};

TEST_F(BookTest, OpenShowsTheStoredGroupAndSaveKeepsChanges)
{
    const QString path = book(QStringLiteral("a.book"));
    ASSERT_TRUE(w.profile.Open(path));
    EXPECT_TRUE(w.profile.IsOpen);
    EXPECT_EQ(w.profile.FileName, path);
    EXPECT_EQ(w.profile.State(), bsClean);
    EXPECT_EQ(w.view.windowCaption, caption(QStringLiteral("a.book")));
    EXPECT_EQ(w.view.treeCaption, w.text(QStringLiteral("BookGroups")));
    EXPECT_TRUE(w.view.treeEnabled && w.view.gridEnabled);
    EXPECT_EQ(w.view.smallImagesApplied, 1);
    EXPECT_EQ(w.tree.selectedGroup()->id(), 1);
    EXPECT_EQ(shownNames(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")})) << "with the groups below";
    EXPECT_EQ(recent.Paths(), QStringList{path});
    EXPECT_EQ(w.settings.LastUsedProfile, path);

    // A contact typed into the grid, and another group selected.
    Query &q = w.storage.contacts();
    // Appending and posting a row is a data change, so the state becomes bsModified rather than
    // bsViewChanged.
    q.append();
    q.fieldByName(QStringLiteral("name")).setValue(QStringLiteral("Dee"));
    q.post();
    EXPECT_EQ(w.profile.State(), bsModified);
    // The group is selected before saving, so the save stores group 3 as the selected one, and the
    // reopen at the end shows it.
    w.view.selectGroup(w.tree.FindGroupNode(3));
    ASSERT_TRUE(w.profile.Save(w.profile.FileName));
    EXPECT_EQ(w.profile.State(), bsClean);
    const QString workingFolder = w.profile.WorkingFolder();
    ASSERT_TRUE(QFile::exists(w.profile.WorkingDatabase()));
    ASSERT_TRUE(w.profile.Close());
    EXPECT_FALSE(w.profile.IsOpen);
    // Taken before Close, because the working folder is removed with the book.
    EXPECT_FALSE(QFileInfo::exists(workingFolder)) << "the working folder goes with the book";
    EXPECT_EQ(w.view.windowCaption, QStringLiteral("Quorvel Software Phonebook Pro"));
    EXPECT_TRUE(w.tree.isEmpty());
    EXPECT_EQ(w.tree.tag(), -1);

    ASSERT_TRUE(w.profile.Open(path));
    EXPECT_EQ(w.tree.selectedGroup()->id(), 3) << "the selected group is stored in the book";
    w.view.selectGroup(w.tree.FindGroupNode(1));
    EXPECT_EQ(shownNames(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Dee")}));
    EXPECT_TRUE(w.prompt.errors.isEmpty()) << w.prompt.errors.join(u'\n').toStdString();
}

TEST_F(BookTest, APathWithTheTemplateNameOpensUnnamedAndStaysOffTheRecentList)
{
    // The second name shows that the template name also counts when it only appears in a folder of
    // the path; both open unnamed and leave the recent list and LastUsedProfile empty.
    for (const QString &name :
         {QStringLiteral("phonebook.package"), QStringLiteral("my phonebook.package copies/x.book")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(w.profile.Open(book(name)));
        EXPECT_EQ(w.profile.FileName, Book::UnnamedName);
        EXPECT_EQ(w.view.windowCaption, caption(w.text(QStringLiteral("Unnamed"))));
        EXPECT_TRUE(recent.Paths().isEmpty());
        EXPECT_TRUE(w.settings.LastUsedProfile.isEmpty());
    }
    ASSERT_TRUE(w.profile.Close());
    // Puts a book under Book::TemplateName in the test folder before NewBook, which also opens it
    // unnamed.
    QFile::rename(w.dir.file(QStringLiteral("phonebook.package")), w.dir.file(Book::TemplateName));
    EXPECT_TRUE(w.profile.NewBook());
    EXPECT_EQ(w.profile.FileName, Book::UnnamedName);
}

// A missing file gives no message, and the open book stays open; compare the newer-version test,
// where the open book is closed first.
TEST_F(BookTest, MissingFileReturnsFalseSilentlyAndKeepsTheOpenBook)
{
    ASSERT_TRUE(w.profile.Open(book(QStringLiteral("a.book"))));
    EXPECT_FALSE(w.profile.Open(w.dir.file(QStringLiteral("none.book"))));
    EXPECT_TRUE(w.profile.IsOpen);
    EXPECT_TRUE(w.prompt.messages.isEmpty() && w.prompt.errors.isEmpty());
}

// The old file is copied byte for byte to ".backup", rewritten with version 5 in its first four
// little-endian bytes, and reopened from the rewritten file, so the state is clean.
TEST_F(BookTest, VersionFourBookIsUpgradedBackedUpRewrittenAndClean)
{
    const QByteArray database = OldLayouts::sampleDatabase(w.dir.file(QStringLiteral("old.mdb")), 4,
                                                           {QStringLiteral("5551234"), QStringLiteral("5559876")});
    GroupTree tree;
    fillTree(tree, {{1, 0, QStringLiteral("Old")}});
    const QByteArray oldBytes =
        oldBook(4, ResourceWrapper::wrap(QStringLiteral("TREE"), tree.SaveGroupTree()), database);
    const QString path = w.dir.write(QStringLiteral("old.book"), oldBytes);

    ASSERT_TRUE(w.profile.Open(path));
    ASSERT_EQ(w.prompt.messages.size(), 1);
    EXPECT_EQ(w.prompt.messages[0], w.settings.Language.Format(QStringLiteral("UpdateProfileVersion"),
                                                               {path, qint64(4), QStringLiteral("\n"), qint64(5),
                                                                path + QStringLiteral(".backup")}));
    EXPECT_TRUE(w.prompt.questions.isEmpty());
    EXPECT_EQ(TestDir::read(path + QStringLiteral(".backup")), oldBytes);
    const QByteArray now = TestDir::read(path);
    EXPECT_EQ(qFromLittleEndian<qint32>(now.constData()), 5);
    EXPECT_EQ(w.profile.Version, 5) << "opened again from the rewritten file";
    EXPECT_TRUE(w.profile.IsOpen);
    EXPECT_EQ(w.profile.State(), bsClean);
    EXPECT_EQ(w.storage.contacts().recordCount(), 2);
    EXPECT_TRUE(w.storage.contacts().findField(QStringLiteral("icq"))) << "the database has the current layout";
    EXPECT_TRUE(w.prompt.errors.isEmpty()) << w.prompt.errors.join(u'\n').toStdString();
}

TEST_F(BookTest, NewerVersionIsRefusedAfterClosingTheOpenBook)
{
    ASSERT_TRUE(w.profile.Open(book(QStringLiteral("a.book"))));
    QByteArray bytes = TestDir::read(book(QStringLiteral("b.book")));
    // Version 6 is one above the current 5, which the message names as the highest supported
    // version.
    qToLittleEndian<qint32>(6, bytes.data());
    const QString path = w.dir.write(QStringLiteral("six.book"), bytes);
    EXPECT_FALSE(w.profile.Open(path));
    EXPECT_FALSE(w.profile.IsOpen);
    ASSERT_EQ(w.prompt.messages.size(), 1);
    EXPECT_EQ(w.prompt.messages[0], w.settings.Language.Format(QStringLiteral("WrongProfileVersion"),
                                                               {path, qint64(6), QStringLiteral("\n"), qint64(5)}));
}

TEST_F(BookTest, ClosingRules)
{
    const QString named = book(QStringLiteral("a.book"));
    const QString unnamed = book(QStringLiteral("phonebook.package"));
    using A = IPrompt::Answer;

    // A named book with a view change only: saved without a question.
    ASSERT_TRUE(w.profile.Open(named));
    w.view.selectGroup(w.tree.FindGroupNode(3));
    EXPECT_EQ(w.profile.State(), bsViewChanged);
    EXPECT_TRUE(w.profile.Close());
    EXPECT_TRUE(w.prompt.questions.isEmpty());
    ASSERT_TRUE(w.profile.Open(named));
    EXPECT_EQ(w.tree.selectedGroup()->id(), 3);
    ASSERT_TRUE(w.profile.Close());

    // An unnamed book with a view change: asked; Cancel keeps it open; Yes and a
    // cancelled save dialog keep it open; No closes it.
    ASSERT_TRUE(w.profile.Open(unnamed));
    w.view.selectGroup(w.tree.FindGroupNode(3));
    // One answer is used per Close. Cancel gives false. Yes leads to the file dialog, which is
    // cancelled because no file name is queued, so it also gives false. No closes the book.
    w.prompt.answers = {A::Cancel, A::Yes, A::No};
    EXPECT_FALSE(w.profile.Close());
    EXPECT_TRUE(w.profile.IsOpen);
    EXPECT_FALSE(w.profile.Close());
    EXPECT_EQ(w.prompt.fileDialogs, 1);
    EXPECT_TRUE(w.profile.IsOpen);
    EXPECT_TRUE(w.profile.Close());
    EXPECT_EQ(w.prompt.questions.size(), 3);
    EXPECT_EQ(w.prompt.questions[0],
              w.settings.Language.Format(QStringLiteral("ExitWithoutSaving"), {QStringLiteral("Unnamed")}));

    // A pending grid row without a name: asked; Yes tries to save, the post is refused and
    // the book stays open; No drops the row and closes.
    ASSERT_TRUE(w.profile.Open(named));
    const QByteArray before = TestDir::read(named);
    // The row is left unposted with only a note. Yes at Close tries to post it; the post is
    // refused for the missing name, so the file stays byte-identical and the book stays open.
    w.storage.contacts().append();
    w.storage.contacts().fieldByName(QStringLiteral("note")).setValue(QStringLiteral("no name yet"));
    w.prompt.answers = {A::Yes, A::No};
    w.prompt.messages.clear();
    EXPECT_FALSE(w.profile.Close());
    EXPECT_TRUE(w.profile.IsOpen);
    EXPECT_EQ(w.prompt.messages.size(), 1) << "the refused post explained itself";
    EXPECT_EQ(TestDir::read(named), before);
    EXPECT_TRUE(w.profile.Close());
    EXPECT_FALSE(w.profile.IsOpen);
    // After No drops the row and the book closes, the storage connection is shut as well.
    EXPECT_FALSE(w.storage.connection().isOpen());
}

TEST_F(BookTest, BookSavedWithoutGroupsReopensWithADisabledTree)
{
    const QString path = book(QStringLiteral("a.book"));
    ASSERT_TRUE(w.profile.Open(path));
    // Removes the first top-level group until none are left; removing a parent takes its children
    // with it or leaves them as top level, and either way the loop ends.
    while (!w.tree.isEmpty())
        w.tree.removeGroup(w.tree.topLevel(0));
    ASSERT_TRUE(w.profile.Save(path));
    ASSERT_TRUE(w.profile.Close());
    // Cleared so that the check below proves the reopen itself set the "NoGroups" caption.
    w.view.gridCaption.clear();
    ASSERT_TRUE(w.profile.Open(path));
    EXPECT_TRUE(w.tree.isEmpty());
    EXPECT_FALSE(w.view.treeEnabled);
    EXPECT_FALSE(w.view.gridEnabled);
    EXPECT_EQ(w.view.gridCaption, w.text(QStringLiteral("NoGroups")));
}

TEST_F(BookTest, SaveAsFromUnnamedBecomesANamedBook)
{
    ASSERT_TRUE(w.profile.Open(book(QStringLiteral("phonebook.package"))));
    const QString target = w.dir.file(QStringLiteral("mine.book"));
    // The unnamed book has no path to save to, so Save goes through the file dialog. The queued
    // target becomes its name and enters the recent list.
    w.prompt.fileNames = {target};
    ASSERT_TRUE(w.profile.Save(w.profile.FileName));
    EXPECT_EQ(w.profile.FileName, target);
    EXPECT_EQ(recent.Paths(), QStringList{target});
    EXPECT_TRUE(QFileInfo(target).isFile());
}

} // namespace

namespace {

TEST_F(BookTest, OpenCompactsADatabaseWithFreePagesOnly)
{
    const QString scratch = w.dir.file(QStringLiteral("free.mdb"));
    {
        Connection c;
        c.open(ConnectionString::forFile(scratch), Connection::OpenMode::Create);
        Schema::create(c);
        fillDatabase(c, kGroups, kContacts);
        c.execute(QStringLiteral("create table filler (x)"));
        // Inserts 2000 rows of 500 random bytes, about 1,000,000 bytes, and the drop that follows
        // leaves those pages free, so the file stays large while holding only the three groups and
        // contacts.
        c.execute(QStringLiteral("insert into filler with recursive n(i) as (select 1 union all select i + 1 from n "
                                 "where i < 2000) select randomblob(500) from n"));
        c.execute(QStringLiteral("drop table filler"));
    }
    EXPECT_TRUE(DatabaseHasFreePages(scratch));
    GroupTree tree;
    fillTree(tree, kGroups);
    const QString path = w.dir.file(QStringLiteral("free.book"));
    BookFile::Write(path, BookFile::PackArchive(tree, scratch));
    ASSERT_TRUE(w.profile.Open(path));
    EXPECT_FALSE(DatabaseHasFreePages(w.profile.WorkingDatabase()));
    // Compacting at open must remove the free pages, so the working copy ends up under a quarter
    // of the scratch file's size.
    EXPECT_LT(QFileInfo(w.profile.WorkingDatabase()).size(), QFileInfo(scratch).size() / 4);
}

} // namespace
