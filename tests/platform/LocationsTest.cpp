/*
 * Checks Paths::Locations, which works out from a program folder and a config folder where
 * read-only data and user files live, and the Paths helpers that read HOME and XDG variables. Data
 * lies beside the program when a languages folder is there, else in ../share/qvphonebook when that
 * has one, else beside the program anyway. User files go to the config folder's qvphonebook unless
 * the layout is portable, and then they sit beside the program. EnvVar sets variables for one
 * scope and puts back what was there, so tests that read HOME or XDG_CONFIG_HOME do not leak into
 * each other.
 */
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets (or, with no value, removes) an environment variable for one scope.
class EnvVar
{
public:
    // The old state is recorded before the change because an unset variable and an empty one must
    // be restored differently.
    EnvVar(const char *name, std::optional<QString> value) : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~EnvVar()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// A program folder as the build makes it, an installed one, or a copy.
struct LayoutCase
{
    const char *name;
    bool languagesBeside; // data beside the program
    bool shareFolder;     // ../share/qvphonebook exists
    const char *keepFile; // "settings.ini", the marker, or nothing
    // Expected outcome: the data folder is the share folder rather than the program folder.
    bool dataInShare;
    // Expected outcome: user files live beside the program.
    bool portable;
};

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class LocationsLayoutTest : public ::testing::TestWithParam<LayoutCase>
{};

TEST_P(LocationsLayoutTest, DataBesideOrInShareUserFilesInConfigUnlessPortable)
{
    const LayoutCase &c = GetParam();
    TestDir dir;
    const QString program = dir.file(QStringLiteral("usr/bin"));
    const QString share = dir.file(QStringLiteral("usr/share/qvphonebook"));
    const QString config = dir.file(QStringLiteral("home/.config"));
    ASSERT_TRUE(QDir().mkpath(program));
    if (c.languagesBeside)
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/languages")));
    if (c.shareFolder)
        ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/languages")));
    // keepFile is never null; an empty name is how a case asks for no file.
    if (*c.keepFile)
        dir.write(QStringLiteral("usr/bin/") + QLatin1String(c.keepFile), "x");

    const Paths::Locations l = Paths::Locations::forProgram(program, config);

    // Folders come back with a trailing slash, so file names are appended to them directly.
    EXPECT_EQ(l.dataFolder(), (c.dataInShare ? share : program) + u'/');
    EXPECT_EQ(l.isPortable(), c.portable);
    EXPECT_EQ(l.userFolder(), c.portable ? program + u'/' : config + QStringLiteral("/qvphonebook/"));
    EXPECT_EQ(l.settingsFile(), l.userFolder() + QStringLiteral("settings.ini"));
    EXPECT_EQ(l.historyFile(QStringLiteral("phones.note.mru.txt")),
              l.userFolder() + QStringLiteral("phones.note.mru.txt"));
    EXPECT_EQ(l.userFile(QStringLiteral("gridfont.settings")), l.userFolder() + QStringLiteral("gridfont.settings"));
    EXPECT_EQ(l.templateBook(), l.dataFolder() + QStringLiteral("phonebook.package"));
    EXPECT_EQ(l.graphicsFile(QStringLiteral("ilWeb.res")), l.dataFolder() + QStringLiteral("graphics/ilWeb.res"));
    EXPECT_EQ(l.helpFile(), l.dataFolder() + QStringLiteral("help/qvphonebook.html"));
    EXPECT_EQ(l.phoneMasksFile(), l.dataFolder() + QStringLiteral("phonemasks.txt"));
}

// Settings beside the program make it portable even when installed, a stray file does not, and
// data beside the program wins over the share folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationsLayoutTest,
    ::testing::Values(LayoutCase{"BuildFolderWithMarker", true, false, Paths::kPortableMarker, false, true},
                      LayoutCase{"CopyThatKeptItsSettings", true, false, "settings.ini", false, true},
                      LayoutCase{"CopyWithoutSettings", true, false, "", false, false},
                      LayoutCase{"Installed", false, true, "", true, false},
                      // Root can write to /usr/bin: writability alone must not make it portable.
                      LayoutCase{"InstalledWithAStrayFile", false, true, "notes.txt", true, false},
                      LayoutCase{"InstalledWithSettingsBeside", false, true, "settings.ini", true, true},
                      LayoutCase{"DataBesideWinsOverShare", true, true, "", false, false},
                      LayoutCase{"NoDataAnywhere", false, false, "", false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Locations, AReadOnlyProgramFolderIsNeverPortable)
{
    // Permissions do not stop root from writing, so a read-only folder would not be read-only.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write to any folder";
    TestDir dir;
    dir.write(QStringLiteral("program/settings.ini"), "[common]\n");
    const QString program = dir.file(QStringLiteral("program"));
    // 0555 lets the folder be read and entered but not written. The mode is put back before the
    // checks so the folder can be removed even when an expectation fails.
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0555), 0);
    const Paths::Locations l = Paths::Locations::forProgram(program, dir.file(QStringLiteral("config")));
    ::chmod(QFile::encodeName(program).constData(), 0755);
    // settings.ini beside the program is not enough when the program's folder cannot be written.
    EXPECT_FALSE(l.isPortable());
    EXPECT_EQ(l.userFolder(), dir.file(QStringLiteral("config/qvphonebook/")));
}

TEST(Locations, ConfigHomeFollowsXdgConfigHomeOnlyWhenAbsolute)
{
    TestDir dir;
    EnvVar home("HOME", dir.path());
    {
        EnvVar xdg("XDG_CONFIG_HOME", dir.file(QStringLiteral("elsewhere")));
        EXPECT_EQ(Paths::configHome(), dir.file(QStringLiteral("elsewhere/")));
    }
    // Unset, empty and relative values of XDG_CONFIG_HOME are all passed over in favour of
    // HOME/.config/.
    for (const std::optional<QString> &ignored : {std::optional<QString>(), std::optional<QString>(QString()),
                                                  std::optional<QString>(QStringLiteral("relative/cfg"))}) {
        EnvVar xdg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(Paths::configHome(), dir.file(QStringLiteral(".config/")));
    }
}

TEST(Locations, UserFolderIsMadeClosedToOthersWithItsParent)
{
    TestDir dir;
    const QString config = dir.file(QStringLiteral("home/.config"));
    const Paths::Locations l = Paths::Locations::forProgram(dir.file(QStringLiteral("bin")), config);
    ASSERT_FALSE(l.isPortable());
    QString error;
    ASSERT_TRUE(l.makeUserFolder(&error)) << qPrintable(error);
    // Both the config folder and the folder made inside it end up with mode 0700, readable only by
    // their owner.
    for (const QString &folder : {config, config + QStringLiteral("/qvphonebook")}) {
        struct stat st
        {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << qPrintable(folder);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << qPrintable(folder);
    }
    EXPECT_TRUE(l.makeUserFolder(&error)) << "a second call finds it there";

    // A file where the folder should be is reported, not written through.
    TestDir other;
    // A plain file stands where the user folder would be made.
    other.write(QStringLiteral(".config/qvphonebook"), "x");
    const Paths::Locations blocked =
        Paths::Locations::forProgram(other.file(QStringLiteral("bin")), other.file(QStringLiteral(".config")));
    EXPECT_FALSE(blocked.makeUserFolder(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Locations, PortableFolderHoldsEverything)
{
    // This path need not exist for the test.
    const Paths::Locations l = Paths::Locations::portable(QStringLiteral("/opt/book"));
    EXPECT_TRUE(l.isPortable());
    EXPECT_EQ(l.dataFolder(), QStringLiteral("/opt/book/"));
    EXPECT_EQ(l.settingsFile(), QStringLiteral("/opt/book/settings.ini"));
}

// The open and save dialogs: the last book's folder, else the documents folder, else home.
TEST(Locations, BookDialogsStartInDocumentsUntilABookWasUsed)
{
    TestDir dir;
    EnvVar home("HOME", dir.path());
    EnvVar xdg("XDG_CONFIG_HOME", dir.file(QStringLiteral(".config")));
    const QString documents = dir.file(QStringLiteral("Documents"));

    // With no book given and no Documents folder, the dialogs start in home.
    EXPECT_EQ(Paths::bookDialogFolder(QString()), dir.path()) << "no documents folder: home";
    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(Paths::bookDialogFolder(QString()), documents);

    const QString book = dir.write(QStringLiteral("books/family.book"), "x");
    EXPECT_EQ(Paths::bookDialogFolder(book), dir.file(QStringLiteral("books")));
    // A book whose folder no longer exists falls back to the documents folder.
    EXPECT_EQ(Paths::bookDialogFolder(dir.file(QStringLiteral("gone/old.book"))), documents)
        << "a folder that no longer exists";

    // The user's own name for the documents folder counts.
    const QString papers = dir.file(QStringLiteral("Papiere"));
    ASSERT_TRUE(QDir().mkpath(papers));
    // The documents folder named in user-dirs.dirs, with $HOME expanded, is preferred over
    // Documents once it exists.
    dir.write(QStringLiteral(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    EXPECT_EQ(Paths::bookDialogFolder(QString()), papers);
}

} // namespace
