/*
 * Tests TValueHistory, a list of typed values kept newest last, and TValueHistories, which holds
 * one such list per kind and loads, saves and clears them as files in one folder. A list records
 * with add and offers completions with matches only while it is active, while setEntries fills it
 * in any state. Recording drops empty and blank text, moves a case-insensitive duplicate to the
 * end and cuts the list to the newest hundred, whereas loading takes a file whole. TValueHistories
 * writes its files in a fixed order and stops at the first one that fails.
 */
#include "settings/ValueHistory.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Lists start inactive, and an inactive list ignores add and offers no matches, so the tests
// switch the list on first.
TValueHistory activeList(const QStringList &entries = {})
{
    TValueHistory list;
    list.setActive(true);
    list.setEntries(entries);
    return list;
}

// Gives "note from" up to "note to", both ends included, so numbered(1, 101) holds 101 entries.
QStringList numbered(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(QStringLiteral("note %1").arg(i));
    return out;
}

TEST(ValueHistoryTest, RecordingRules)
{
    struct Case
    {
        const char *name;
        QStringList before;
        QString typed;
        QStringList after;
    };
    // Comparison ignores case, but a matching entry keeps the spelling it already had and only
    // moves to the end; typed text is neither trimmed nor normalized.
    const Case cases[] = {
        {"new text appended as typed", {"Home", "Work"}, "Mobile", {"Home", "Work", "Mobile"}},
        {"equal but for case moves to the end with its own case",
         {"Home", "Work", "Mobile"},
         "hOME",
         {"Work", "Mobile", "Home"}},
        {"spaces only are not recorded", {"Home"}, "   ", {"Home"}},
        {"empty is not recorded", {"Home"}, "", {"Home"}},
        {"surrounding spaces make another entry", {"Home"}, " Home ", {"Home", " Home "}},
        {"letters beyond ASCII compare without case",
         {QString::fromUtf8("Ärztin"), "x"},
         QString::fromUtf8("ärztin"),
         {"x", QString::fromUtf8("Ärztin")}},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh list, so one case cannot change the next.
        TValueHistory list = activeList(c.before);
        list.add(c.typed);
        EXPECT_EQ(list.entries(), c.after) << c.name;
    }
}

TEST(ValueHistoryTest, AnInactiveListRecordsAndOffersNothing)
{
    TValueHistory list;
    list.setEntries({QStringLiteral("Home")});
    list.add(QStringLiteral("Work"));
    EXPECT_EQ(list.entries(), QStringList{QStringLiteral("Home")});
    EXPECT_TRUE(list.matches(QStringLiteral("h")).isEmpty());
}

TEST(ValueHistoryTest, OffersEntriesBeginningWithTheTypedTextInListOrder)
{
    // Matching is a case-insensitive test of the start, so "at home" holds the text but is not
    // offered.
    const TValueHistory list = activeList({"Home office", "work", "HOME", "Holiday flat", "at home"});
    EXPECT_EQ(list.matches(QStringLiteral("ho")), (QStringList{"Home office", "HOME", "Holiday flat"}));
    // An entry must begin with the whole typed text: "HOME" fits "Home office" and "HOME" but not
    // "Holiday flat".
    EXPECT_EQ(list.matches(QStringLiteral("HOME")), (QStringList{"Home office", "HOME"}));
    EXPECT_TRUE(list.matches(QStringLiteral("x")).isEmpty());
    // An empty text offers nothing rather than the whole list.
    EXPECT_TRUE(list.matches(QString()).isEmpty());
}

TEST(ValueHistoryTest, KeepsTheNewestHundred)
{
    TValueHistory list = activeList();
    // The hundred-and-first add drops the oldest entry, note 1.
    for (const QString &note : numbered(1, 101))
        list.add(note);
    ASSERT_EQ(list.entries().size(), 100);
    EXPECT_EQ(list.entries().first(), QStringLiteral("note 2"));
    EXPECT_EQ(list.entries().last(), QStringLiteral("note 101"));

    TestDir dir;
    ASSERT_TRUE(list.save(dir.file("phones.note.mru.txt")));
    const QByteArray bytes = TestDir::read(dir.file("phones.note.mru.txt"));
    // Every entry, the last one included, ends with CR LF, so 100 entries give 100 line ends and
    // no extra empty line.
    EXPECT_EQ(bytes.count("\r\n"), 100);
    EXPECT_TRUE(bytes.startsWith("note 2\r\nnote 3\r\n"));
    EXPECT_TRUE(bytes.endsWith("note 101\r\n"));
}

TEST(ValueHistoryTest, ALongFileLoadsWholeAndTheNextValueCutsIt)
{
    TestDir dir;
    QByteArray text;
    for (const QString &note : numbered(1, 150))
        text += note.toUtf8() + "\r\n";
    const QString path = dir.write("address.mru.txt", text);
    TValueHistory list = activeList();
    // Loading does not apply the limit of a hundred; only the next add does.
    ASSERT_TRUE(list.load(path));
    EXPECT_EQ(list.entries().size(), 150);
    list.add(QStringLiteral("note 1")); // moved to the end, then the oldest go
    ASSERT_EQ(list.entries().size(), 100);
    // After the move the list runs from note 2 to note 150 and then note 1, 150 entries; the 50
    // oldest, note 2 to note 51, are dropped, so note 52 comes first.
    EXPECT_EQ(list.entries().first(), QStringLiteral("note 52"));
    EXPECT_EQ(list.entries().last(), QStringLiteral("note 1"));
}

TEST(ValueHistoryTest, FileLinesBecomeEntriesAsTheyStand)
{
    TestDir dir;
    TValueHistory list = activeList();
    // Lines may end with CR LF or a bare LF; empty lines and surrounding spaces are kept, the text
    // is read as UTF-8, and a final line end adds no empty entry.
    ASSERT_TRUE(list.load(dir.write("a.txt", QByteArray("one\r\n\r\n  two  \r\n") + QString::fromUtf8("Straße").toUtf8()
                                                 + "\nlast\r\n")));
    EXPECT_EQ(list.entries(), (QStringList{"one", "", "  two  ", QString::fromUtf8("Straße"), "last"}));
    // An empty file empties the list, unlike the missing file below.
    ASSERT_TRUE(list.load(dir.write("empty.txt", QByteArray())));
    EXPECT_TRUE(list.entries().isEmpty());
    // A file that cannot be read leaves the list alone.
    list.setEntries({QStringLiteral("kept")});
    EXPECT_FALSE(list.load(dir.file("missing.txt")));
    EXPECT_EQ(list.entries(), QStringList{QStringLiteral("kept")});
}

// The fixture's folder holds the files of all kinds; file() reads the bytes of a kind's file under
// the name that fileName gives it.
class ValueHistoriesTest : public ::testing::Test
{
protected:
    QString folder() const { return dir.path() + u'/'; }
    QByteArray file(TValueHistories::Kind kind) const
    {
        return TestDir::read(dir.file(TValueHistories::fileName(kind)));
    }

    TestDir dir;
};

TEST_F(ValueHistoriesTest, LoadsTheFilesThatExistWhenOn)
{
    dir.write("phones.note.mru.txt", "mobile\r\nhome\r\n");
    dir.write("subscribers.note.mru.txt", "friend\r\n");
    TValueHistories h(folder());
    h.list(TValueHistories::Address).setEntries({QStringLiteral("kept")});
    // Loading with true reads each file that exists into its list and switches every list on, also
    // those whose file is missing.
    h.LoadMRUs(true);
    EXPECT_EQ(h.list(TValueHistories::PhonesNote).entries(), (QStringList{"mobile", "home"}));
    EXPECT_EQ(h.list(TValueHistories::SubscribersNote).entries(), QStringList{"friend"});
    EXPECT_EQ(h.list(TValueHistories::Address).entries(), QStringList{"kept"}); // no file: unchanged
    for (int k = 0; k < TValueHistories::KindCount; ++k)
        EXPECT_TRUE(h.list(TValueHistories::Kind(k)).isActive());
}

TEST_F(ValueHistoriesTest, ClearLeavesSixEmptyFiles)
{
    dir.write("email.note.mru.txt", "office\r\n");
    TValueHistories h(folder());
    h.LoadMRUs(true);
    h.list(TValueHistories::WebNote).add(QStringLiteral("shop"));
    // Clearing empties every list and writes each kind's file empty, creating the files that did
    // not exist.
    h.ClearMRUs();
    // One file per kind, six in all.
    const QStringList names = {"phones.note.mru.txt", "address.note.mru.txt", "email.note.mru.txt",
                               "web.note.mru.txt",    "address.mru.txt",      "subscribers.note.mru.txt"};
    for (const QString &name : names) {
        ASSERT_TRUE(QFile::exists(dir.file(name))) << name.toStdString();
        EXPECT_EQ(QFileInfo(dir.file(name)).size(), 0) << name.toStdString();
    }
    EXPECT_TRUE(h.list(TValueHistories::EmailNote).entries().isEmpty());
}

TEST_F(ValueHistoriesTest, OffAtTheStartTheStoredListsSurvive)
{
    dir.write("phones.note.mru.txt", "mobile\r\nhome\r\n");
    TValueHistories h(folder());
    h.LoadMRUs(false); // a run that starts with the feature off
    EXPECT_FALSE(h.list(TValueHistories::PhonesNote).isActive());
    h.SaveMRUs(); // the form closes
    // Nothing was loaded in this run, so saving leaves the stored file as it was and creates no
    // file for the other kinds.
    EXPECT_EQ(file(TValueHistories::PhonesNote), "mobile\r\nhome\r\n");
    EXPECT_FALSE(QFile::exists(dir.file("address.mru.txt")));

    // Turned on later, the lists are read, used and written back.
    h.LoadMRUs(true);
    h.list(TValueHistories::PhonesNote).add(QStringLiteral("fax"));
    h.LoadMRUs(false); // off again: the lists stay in memory, inactive
    h.SaveMRUs();
    // Once loaded, a list is written even while it is inactive, with the new value at the end.
    EXPECT_EQ(file(TValueHistories::PhonesNote), "mobile\r\nhome\r\nfax\r\n");
}

TEST_F(ValueHistoriesTest, ASaveThatFailsStopsAndLeavesTheRestAlone)
{
    TValueHistories h(folder());
    h.LoadMRUs(true);
    h.list(TValueHistories::PhonesNote).add(QStringLiteral("mobile"));
    h.list(TValueHistories::Address).add(QStringLiteral("Main Street 1"));
    // This file is written after the lists were filled, so its "old" content shows whether the
    // save reached it.
    dir.write("address.mru.txt", "old\r\n");
    // The third file of the saving order cannot be written: a folder stands in its way.
    QDir(dir.path()).mkdir(QStringLiteral("email.note.mru.txt"));
    // The save stops at the folder: the two files before it are written, and the later ones are
    // left alone.
    h.SaveMRUs();
    EXPECT_EQ(file(TValueHistories::PhonesNote), "mobile\r\n");
    EXPECT_TRUE(QFile::exists(dir.file("address.note.mru.txt")));
    EXPECT_EQ(file(TValueHistories::Address), "old\r\n");
}

} // namespace
