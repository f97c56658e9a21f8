/*
 * Tests TRecentList, the menu list of recently opened books kept in a UserStore. It covers path
 * shortening for captions, newest-first order with case-sensitive duplicate removal and a cap of
 * twenty, and a shown count that hides entries but not their storage. It also checks storing to
 * numbered RecentBook keys and reading them back across gaps, and that choosing an entry opens
 * only books that still exist.
 */
#include "settings/RecentList.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Each case shortens a path to at most forty characters. Middle folders collapse into "..." while
// the leading folders and the file name stay, and the ".book" extension is removed.
TEST(RecentListPaths, ShorteningToFortyCharacters)
{
    const struct
    {
        const char *path;
        char separator;
        const char *expected;
    } cases[] = {
        {"C:\\Documents and Settings\\User\\My Documents\\phones\\family.book", '\\',
         "C:\\Documents and Settings\\User\\...\\family"},
        {"C:\\Books\\work.book", '\\', "C:\\Books\\work"},
        {"/home/ann/Documents/phone books/family/relatives.book", '/', "/home/ann/Documents/.../relatives"},
        {"/home/ann/work.book", '/', "/home/ann/work"},
        // The first folder alone does not fit: "..." when more folders follow, the name alone when none does.
        {"/an-extraordinarily-long-folder-name-here/sub/x.book", '/', "/.../x"},
        {"an-extraordinarily-long-folder-name-here/x.book", '/', "x"},
        {"an-extraordinarily-long-folder-name-here/sub/x.book", '/', ".../x"},
        // Only the first occurrence of the extension's text goes, letter case ignored.
        {"/b/Report.BOOK.book", '/', "/b/Report.book"},
        {"/b/noextension", '/', "/b/noextension"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TRecentList::ShortenPath(c.path, 40, QLatin1Char(c.separator)), c.expected) << c.path;
}

class RecentListTest : public ::testing::Test
{
protected:
    QString book(int i) const { return dir.path() + QStringLiteral("/book%1.book").arg(i); }

    TestDir dir;
    UserStore store{dir.file("user.conf")};
};

TEST_F(RecentListTest, NewestFirstWithoutDuplicatesAndAtMostTwenty)
{
    TRecentList list(store, 5, {});
    // Twenty-one books are added with a cap of twenty, so the oldest, book0, drops off.
    for (int i = 0; i < 21; ++i)
        list.AddBook(book(i));
    ASSERT_EQ(list.Count(), 20);
    EXPECT_EQ(list.Path(0), book(20));
    EXPECT_EQ(list.Path(19), book(1)); // book0 dropped off

    list.AddBook(book(5));
    EXPECT_EQ(list.Count(), 20);
    EXPECT_EQ(list.Path(0), book(5));
    EXPECT_EQ(list.Paths().count(book(5)), 1);

    // Paths compare case-sensitively, so the upper-case path is a new entry and the old one moves
    // to index 1.
    list.AddBook(book(5).toUpper()); // other letter case: another book
    EXPECT_EQ(list.Path(0), book(5).toUpper());
    EXPECT_EQ(list.Path(1), book(5));

    // An empty path is ignored and leaves the order unchanged.
    list.AddBook("");
    EXPECT_EQ(list.Path(0), book(5).toUpper());
    list.RemoveBook(book(5));
    EXPECT_EQ(list.Paths().count(book(5)), 0);
}

TEST_F(RecentListTest, ShownCountHidesEntriesAndTheSeparator)
{
    TRecentList list(store, 25, {});
    // Asking for 25 shown entries yields 20, the list's cap.
    EXPECT_EQ(list.ShownCount(), 20);
    for (int i = 0; i < 3; ++i)
        list.AddBook(book(i));
    list.SetShownCount(2);
    EXPECT_TRUE(list.IsVisible(1));
    EXPECT_FALSE(list.IsVisible(2));
    EXPECT_TRUE(list.SeparatorVisible());
    list.SetShownCount(0);
    EXPECT_FALSE(list.IsVisible(0));
    EXPECT_FALSE(list.SeparatorVisible());

    // Hidden entries are stored all the same.
    list.Store();
    // Keys follow list order, newest first, so book(0), added first, is stored under index 2.
    EXPECT_EQ(store.readString("RecentBook2"), book(0));
}

TEST_F(RecentListTest, CaptionsAreNumberedFromOne)
{
    TRecentList list(store, 20, {});
    for (int i = 10; i >= 1; --i)
        list.AddBook(QStringLiteral("/b/n%1.book").arg(i));
    EXPECT_EQ(list.MenuCaption(0), "&1 /b/n1");
    EXPECT_EQ(list.MenuCaption(9), "&10 /b/n10");
    EXPECT_EQ(list.Path(9), "/b/n10.book");
}

TEST_F(RecentListTest, StoredAndReadBackInOrder)
{
    {
        TRecentList list(store, 5, {});
        list.AddBook(book(1));
        list.AddBook(book(2));
        list.Store();
        // The test expects Store to leave the list empty, and it writes empty values for the
        // unused keys up to RecentBook19.
        EXPECT_EQ(list.Count(), 0);
    }
    EXPECT_EQ(store.readString("RecentBook0"), book(2));
    EXPECT_EQ(store.readString("RecentBook1"), book(1));
    EXPECT_EQ(store.readString("RecentBook2"), "");
    EXPECT_EQ(store.readString("RecentBook19"), "");

    // Reading continues past empty keys, so the value under index 5 follows the entries at 0 and
    // 1.
    store.writeString("RecentBook5", book(9)); // a gap in the values is no harm
    TRecentList again(store, 5, {});
    EXPECT_EQ(again.Paths(), QStringList({book(2), book(1), book(9)}));
}

TEST_F(RecentListTest, ChoosingOpensExistingBooksAndDropsVanishedOnes)
{
    QStringList opened;
    // The open callback records each path it gets and reports success.
    TRecentList list(store, 5, [&](const QString &p) {
        opened.append(p);
        return true;
    });
    const QString there = dir.write("there.book", "x");
    list.AddBook(dir.file("gone.book"));
    list.AddBook(there);
    EXPECT_TRUE(list.IsEnabled(0));
    // Entry 1 is gone.book, which was never written, so it is disabled.
    EXPECT_FALSE(list.IsEnabled(1));

    // Choosing the vanished book does not call the callback; the book is removed from the list
    // instead.
    list.Choose(1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(list.Paths(), QStringList({there}));
    list.Choose(0);
    EXPECT_EQ(opened, QStringList({there}));
}

} // namespace
