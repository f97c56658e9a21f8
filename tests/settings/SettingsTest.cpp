/*
 * Tests that TSettings loads its values from settings.ini in the program folder and writes them
 * back with SaveSettings. They also check that defaults stay when the file is missing, unreadable
 * or garbage. Each test gets a fresh TestDir from the fixture and calls LoadSettings first, with
 * an Environment of program folder, temporary folder and screen width, because the folders, the
 * scale and the stored values all come from that call. A recent list handed over by SetRecentList
 * is stored by the save only after settings.ini itself was written.
 */
#include "settings/Settings.h"
#include "platform/IniFile.h"
#include "platform/UserStore.h"
#include "settings/RecentList.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Gives each test its own empty folder, which serves as the program folder, so settings.ini and
// the languages folder are looked up there.
class SettingsTest : public ::testing::Test
{
protected:
    // The program folder is passed with a trailing slash; 1280 is the width at which the scale is
    // 100 percent, as the scale test shows.
    void load(TSettings &s, int screenWidth = 1280)
    {
        s.LoadSettings(TSettings::Environment{dir.path() + "/", dir.file("tmp"), screenWidth});
    }
    // Reads settings.ini back as raw bytes so that the exact text, key order included, can be
    // compared.
    QByteArray iniText() const { return TestDir::read(dir.file("settings.ini")); }

    TestDir dir;
};

TEST_F(SettingsTest, DefaultsWithoutAFile)
{
    TSettings s;
    // The new folder holds no settings.ini, so every value checked below is a default.
    s.LoadSettings(TSettings::Environment{dir.path() + "/", dir.file("tmp"), 1280});
    EXPECT_EQ(s.RecentListCount, 5);
    EXPECT_EQ(s.Language.Name(), "english");
    EXPECT_FALSE(s.OpenLastProfile);
    EXPECT_TRUE(s.ShowUnderlying);
    EXPECT_TRUE(s.LoadAppearance);
    EXPECT_EQ(s.LastUsedProfile, "");
    EXPECT_TRUE(s.PhoneMasked);
    EXPECT_EQ(s.PhoneMask, "!\\(999\\)000-0000;0;");
    EXPECT_EQ(s.ICQMask, "000-000-000;0;");
    EXPECT_TRUE(s.SMSGates.isEmpty());
    const TAppearance &a = s.Appearance;
    EXPECT_EQ(std::tie(a.WindowLeft, a.WindowTop, a.WindowWidth, a.WindowHeight, a.SplitterPosition),
              std::make_tuple(10, 10, 700, 550, 10));
    EXPECT_FALSE(a.Maximized || a.Minimized);
    EXPECT_TRUE(a.GridShowTitle && a.GridShowIndicator && a.GridShowHorLines && a.GridShowVertLines && a.GridMultiTitles
                && a.UseMRUs && a.GroupsSmallImages);
    // The program folder is kept as passed, while the temporary folder gets a slash appended.
    EXPECT_EQ(s.ProgramFolder, dir.path() + "/");
    EXPECT_EQ(s.TempFolder, dir.file("tmp") + "/");
}

TEST_F(SettingsTest, SaveWritesEveryKeyButICQMaskInOrder)
{
    TSettings s;
    load(s);
    ASSERT_TRUE(s.SaveSettings());
    // ICQMask is absent even though it has a default: the save writes only the keys listed here,
    // section by section and in this order.
    EXPECT_EQ(iniText(), "[common]\n"
                         "Language=english\n"
                         "ShowUnderlying=1\n"
                         "RecentListCount=5\n"
                         "OpenLastProfile=0\n"
                         "LoadAppearance=1\n"
                         "[profiles]\n"
                         "LastUsedProfile=\n"
                         "PhoneMask=!\\(999\\)000-0000;0;\n"
                         "PhoneMasked=1\n"
                         "[appearance]\n"
                         "WindowLeft=10\n"
                         "WindowTop=10\n"
                         "WindowWidth=700\n"
                         "WindowHeight=550\n"
                         "SplitterPosition=10\n"
                         "Maximized=0\n"
                         "Minimized=0\n"
                         "GridShowTitle=1\n"
                         "GridShowIndicator=1\n"
                         "GridShowHorLines=1\n"
                         "GridShowVertLines=1\n"
                         "GridMultiTitles=1\n"
                         "UseMRUs=1\n"
                         "GroupsSmallImages=1\n");
}

TEST_F(SettingsTest, StoredValuesReadBackAndOthersStayUntouched)
{
    // The book file is created so that LastUsedProfile names an existing file; a path to a missing
    // file is dropped on load, as the next test shows.
    const QString book = dir.write("work.book", "x");
    // The file mixes good values, values out of the usual form and sections the settings object
    // does not write, to check which of them survive a load and a save.
    dir.write("settings.ini", "[common]\nRecentListCount=25\nLanguage=\nOpenLastProfile=1\nShowUnderlying=0\n"
                              "[profiles]\nLastUsedProfile="
                                  + book.toUtf8()
                                  + "\nICQMask=00-00;0;\nPhoneMasked=junk\n"
                                    "[SMSGates]\n88=http://b;1;;4;10;\n8=http://a;0;;1;99;\n"
                                    "[appearance]\nWindowLeft=-5\nMaximized=7\nGroupsSmallImages=0\n"
                                    "[DBGrid]\nColumns=kept\n");
    TSettings s;
    load(s);
    EXPECT_EQ(s.RecentListCount, 25);
    EXPECT_EQ(s.Language.Name(), "english"); // an empty name means english
    EXPECT_TRUE(s.OpenLastProfile);
    EXPECT_FALSE(s.ShowUnderlying);
    EXPECT_EQ(s.LastUsedProfile, book);
    EXPECT_EQ(s.ICQMask, "00-00;0;");
    EXPECT_TRUE(s.PhoneMasked); // not an integer: the default
    ASSERT_EQ(s.SMSGates.size(), 2);
    EXPECT_EQ(s.SMSGates[0], TSettings::Gate("88", "http://b;1;;4;10;"));
    EXPECT_EQ(s.Appearance.WindowLeft, -5);
    // A nonzero integer reads as true, so 7 gives true.
    EXPECT_TRUE(s.Appearance.Maximized);
    EXPECT_FALSE(s.Appearance.GroupsSmallImages);

    // The save updates the existing file instead of replacing it: ICQMask, the SMSGates keys in
    // their stored order 88 then 8, and the DBGrid section are still there afterwards, while the
    // empty Language comes back as english.
    ASSERT_TRUE(s.SaveSettings());
    const IniFile after(dir.file("settings.ini"));
    EXPECT_EQ(after.readString("common", "RecentListCount"), "25");
    EXPECT_EQ(after.readString("common", "Language"), "english");
    EXPECT_EQ(after.readString("profiles", "ICQMask"), "00-00;0;");
    EXPECT_EQ(after.sectionKeys("SMSGates"), QStringList({"88", "8"}));
    EXPECT_EQ(after.readString("DBGrid", "Columns"), "kept");
}

TEST_F(SettingsTest, VanishedLastBookIsForgotten)
{
    dir.write("settings.ini",
              "[common]\nOpenLastProfile=1\n[profiles]\nLastUsedProfile=" + dir.file("gone.book").toUtf8() + "\n");
    TSettings s;
    load(s);
    // Only the path is forgotten; the wish to open the last profile stays set.
    EXPECT_EQ(s.LastUsedProfile, "");
    EXPECT_TRUE(s.OpenLastProfile);
}

TEST_F(SettingsTest, ScalePercentRoundsHalfToEven)
{
    // The percent is width * 100 / 1280 rounded half to even: 1273 gives 99.45 and so 99, 1274
    // gives 99.53 and so 100, and 1440 gives exactly 112.5 and so 112.
    const std::pair<int, int> cases[] = {{1024, 80},  {1273, 99},  {1274, 100}, {1280, 100}, {1440, 112},
                                         {1920, 150}, {1296, 101}, {1312, 102}, {800, 62}};
    // 1296 px is 101.25 %, 1312 px is 102.5 % (a tie, to even), 800 px is 62.5 % (to even)
    for (const auto &[width, percent] : cases) {
        EXPECT_EQ(TSettings::ScalePercentFor(width), percent) << width;
    }
    TSettings s;
    load(s, 1024);
    EXPECT_EQ(s.ScalePercent, 80);
    // ScaleFactor is the rounded percent divided by 100, so 80 gives 0.8.
    EXPECT_DOUBLE_EQ(s.ScaleFactor, 0.8);
}

TEST_F(SettingsTest, FailedWriteStopsTheSaveAndLeavesTheRecentListUnstored)
{
    // The store already holds a recent list with /old.book in its first slot, so the test can see
    // whether the failed save touched it.
    UserStore store(dir.file("user.conf"));
    store.writeString("RecentBook0", "/old.book");
    TRecentList recent(store, 5, {});
    // In memory the list now holds two books, the new one in front.
    recent.AddBook("/new.book");

    TSettings s;
    // This program folder does not exist, so settings.ini cannot be written there.
    s.LoadSettings(TSettings::Environment{dir.file("readonly") + "/", dir.file("tmp"), 1280});
    s.SetRecentList(&recent);
    EXPECT_FALSE(s.SaveSettings()); // the folder does not exist: the first write fails
    EXPECT_FALSE(QFile::exists(dir.file("readonly/settings.ini")));
    // The recent list is stored only after settings.ini was written, so the store still has the
    // old first entry.
    EXPECT_EQ(UserStore(dir.file("user.conf")).readString("RecentBook0"), "/old.book");
    EXPECT_EQ(recent.Count(), 2);

    TSettings ok;
    load(ok);
    ok.SetRecentList(&recent);
    // With a writable folder the same list is stored, and the new book becomes the first entry.
    ASSERT_TRUE(ok.SaveSettings());
    EXPECT_EQ(UserStore(dir.file("user.conf")).readString("RecentBook0"), "/new.book");
}

TEST_F(SettingsTest, SetRecentListCountReachesTheList)
{
    UserStore store(dir.file("user.conf"));
    TRecentList recent(store, 5, {});
    TSettings s;
    load(s);
    s.SetRecentList(&recent);
    // The count goes both to the settings and to the list given by SetRecentList; for a count of
    // 25 the test expects the list to report 20 shown.
    s.SetRecentListCount(25);
    EXPECT_EQ(s.RecentListCount, 25);
    EXPECT_EQ(recent.ShownCount(), 20);
}

TEST_F(SettingsTest, JunkSettingsFileGivesDefaults)
{
    QByteArray junk;
    // Builds 200000 bytes from a fixed formula that gives the same bytes on every run, so the file
    // is garbage but the test is repeatable.
    for (int i = 0; i < 200000; ++i)
        junk.append(char((qint64(i) * 2654435761u) >> 13));
    dir.write("settings.ini", junk);
    TSettings s;
    load(s);
    // Nothing in the garbage yields a value, so the defaults stay.
    EXPECT_EQ(s.RecentListCount, 5);
    EXPECT_EQ(s.PhoneMask, "!\\(999\\)000-0000;0;");
    EXPECT_EQ(s.Appearance.WindowWidth, 700);
}

TEST_F(SettingsTest, UnreadableSettingsAndLanguageFilesGiveDefaults)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("settings.ini")); // a folder where the file should be
    // A folder named like the english language file, so the language loads no texts and Text gives
    // an empty string.
    ASSERT_TRUE(QDir(dir.path()).mkpath("languages/english.lng"));
    TSettings s;
    load(s);
    EXPECT_EQ(s.RecentListCount, 5);
    EXPECT_EQ(s.Language.Text("File"), "");
    // The save fails because a folder stands where settings.ini would be written.
    EXPECT_FALSE(s.SaveSettings());
}

// Without a folder of the caller's, the temporary folder is the system's ($TMPDIR): the
// program keeps nothing of a fixed name there, so whatever another user put there first
// (a file or a folder named like the old private folder) changes nothing.
TEST_F(SettingsTest, TheTemporaryFolderIsTheSystemsWhateverLiesInIt)
{
    const QByteArray old = qgetenv("TMPDIR");
    QDir().mkpath(dir.file("systemtmp"));
    // The planted file's name carries the effective user id, like the old private folder of this
    // user would.
    dir.write("systemtmp/qvphonebook-" + QString::number(::geteuid()), "planted by someone else");
    qputenv("TMPDIR", QFile::encodeName(dir.file("systemtmp")));
    TSettings s;
    // An empty temporary folder in the Environment makes the settings fall back to the folder
    // named by TMPDIR.
    s.LoadSettings(TSettings::Environment{dir.path() + "/", QString(), 1280});
    // The old value is restored right after the loading, so other tests in the same process see it
    // again.
    qputenv("TMPDIR", old);
    EXPECT_EQ(s.TempFolder, dir.file("systemtmp") + "/");
}

} // namespace
