// The Debian package: built once with CPack, its control data and contents read with
// dpkg-deb, and, as root (as CI runs), installed with dpkg, started and removed again.
// The removal also happens when a check on the installed package fails.

#include "InstallLayout.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace InstallLayout;

namespace {

// Compared with the package's Package field and passed to dpkg -r and dpkg-query by name.
const QString kPackage = QStringLiteral("qvphonebook");

class PackageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_out = new TestDir;
        // One CPack run for the whole suite, written into a temporary folder, run from the build
        // folder and given ten minutes.
        s_build =
            new Result(run(QStringLiteral(QV_CPACK_COMMAND),
                           {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                            QStringLiteral(QV_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), s_out->path()},
                           QProcessEnvironment::systemEnvironment(), QStringLiteral(QV_BUILD_DIR), 600000));
        // With no .deb or with several, s_deb stays null and SetUp fails every test.
        const QStringList debs = QDir(s_out->path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        if (debs.size() == 1)
            s_deb = new QString(s_out->file(debs.first()));
    }
    static void TearDownTestSuite()
    {
        delete s_deb;
        delete s_build;
        delete s_out;
        // Reset so that a later SetUp sees null and not a freed pointer.
        s_deb = nullptr;
    }
    void SetUp() override
    {
        // Every test stops here when packaging failed, and describe shows CPack's output.
        ASSERT_EQ(s_build->exitCode, 0) << qPrintable(s_build->describe());
        ASSERT_NE(s_deb, nullptr) << "no single .deb was made";
    }

    // dpkg-deb -f prints one control field; a failure is recorded without stopping the test, and
    // the caller then gets an empty string.
    static QString field(const QString &name)
    {
        const Result r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), *s_deb, name});
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.describe());
        return QString::fromUtf8(r.out).trimmed();
    }

    static TestDir *s_out;
    static Result *s_build;
    static QString *s_deb;
};

TestDir *PackageTest::s_out = nullptr;
Result *PackageTest::s_build = nullptr;
QString *PackageTest::s_deb = nullptr;

TEST_F(PackageTest, ControlDataNamesTheLibrariesItNeedsAndNoScripts)
{
    EXPECT_EQ(field(QStringLiteral("Package")), kPackage);
    EXPECT_EQ(field(QStringLiteral("Version")), QStringLiteral(QV_PROJECT_VERSION));
    EXPECT_FALSE(field(QStringLiteral("Maintainer")).isEmpty());
    EXPECT_FALSE(field(QStringLiteral("Description")).isEmpty());

    // Computed from the programs' libraries, plus the platform plugins Qt loads at run time.
    const QStringList depends = field(QStringLiteral("Depends")).split(QStringLiteral(", "));
    // Each Depends entry may carry a version, as in "libc6 (>= 2.34)"; only the word before the
    // first space is kept, here "libc6".
    QStringList names;
    for (const QString &d : depends)
        names << d.section(u' ', 0, 0);
    for (const char *needed : {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libsqlite3-0",
                               "libzip4", "libmdb3", "qt6-qpa-plugins"})
        EXPECT_TRUE(names.contains(QLatin1String(needed))) << needed << " in " << qPrintable(depends.join(u','));
    // Build-only packages must never be needed at run time.
    for (const QString &name : names)
        EXPECT_FALSE(name.endsWith(QStringLiteral("-dev"))) << qPrintable(name);

    // Desktop database, MIME database and icon cache are the triggers' business.
    const Result info = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), *s_deb});
    // A plain substring search over the whole -I listing.
    for (const char *script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_FALSE(info.out.contains(script)) << qPrintable(info.describe());
}

TEST_F(PackageTest, ContentsAreTheInstallLayoutUnderUsr)
{
    const Result listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), *s_deb});
    ASSERT_EQ(listing.exitCode, 0) << qPrintable(listing.describe());
    QStringList paths;
    for (const QByteArray &line : listing.out.split('\n')) {
        // Each dpkg-deb -c line ends with the path, as in "./usr/bin/qvphonebook"; the trailing
        // empty line is dropped.
        const QString path = QString::fromUtf8(line).section(u' ', -1);
        if (!path.isEmpty())
            paths << path;
    }
    for (const QString &file : expectedFiles())
        EXPECT_TRUE(paths.contains(QStringLiteral("./usr/") + file)) << "missing: " << qPrintable(file);
    for (const QString &path : paths) {
        // Only the archive root "./" and paths under ./usr/ are allowed.
        EXPECT_TRUE(path == QStringLiteral("./") || path.startsWith(QStringLiteral("./usr/"))) << qPrintable(path);
        EXPECT_FALSE(forbiddenNames().contains(path.section(u'/', -1))) << qPrintable(path);
    }
}

// Removes the package when it goes out of scope, whatever happened before.
class Removal
{
public:
    // Runs when the test body returns, which includes an ASSERT failing part way.
    ~Removal()
    {
        if (m_armed)
            remove();
    }
    void arm() { m_armed = true; }
    Result remove()
    {
        // Disarmed first, so the destructor never removes a second time after an explicit removal.
        m_armed = false;
        return dpkg({QStringLiteral("-r"), kPackage});
    }

    // dpkg refuses at once while another package operation holds its lock; wait for it a while.
    static Result dpkg(const QStringList &arguments)
    {
        Result r;
        for (int attempt = 0; attempt < 30; ++attempt) {
            r = run(QStringLiteral("dpkg"), arguments);
            if (r.exitCode != 2 || !r.err.contains("lock"))
                break;
            QThread::sleep(2);
        }
        return r;
    }

private:
    bool m_armed = false;
};

QString installStatus()
{
    // Prints, for example, "install ok installed"; stderr is ignored, so only the status text
    // counts.
    return QString::fromUtf8(
        run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), kPackage}).out);
}

TEST_F(PackageTest, InstallsStartsAndRemovesWithDpkg)
{
    // dpkg -i and -r change the system's package database and /usr.
    if (geteuid() != 0)
        GTEST_SKIP() << "installing a package needs root (CI runs as root)";

    Removal removal;
    // Armed before installing, so even a half-done install is removed again.
    removal.arm();
    const Result installed = Removal::dpkg({QStringLiteral("-i"), *s_deb});
    ASSERT_EQ(installed.exitCode, 0) << qPrintable(installed.describe());
    EXPECT_EQ(installStatus(), QStringLiteral("install ok installed"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    TestDir home;
    env.insert(QStringLiteral("HOME"), home.path());
    // Without XDG_CONFIG_HOME the configuration folder would be ~/.config inside the fresh home,
    // so the empty-home check below also covers configuration files.
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    const Result version =
        run(QStringLiteral("/usr/bin/qvphonebook-cli"), {QStringLiteral("--version")}, env, home.path());
    ASSERT_EQ(version.exitCode, 0) << qPrintable(version.describe());
    EXPECT_TRUE(version.out.startsWith("qvphonebook-cli ")) << version.out.constData();
    EXPECT_TRUE(QFileInfo(QStringLiteral("/usr/share/qvphonebook/languages/english.lng")).isFile());
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the tool wrote into the home";
    // A book with a Jet database, read through the installed converter.
    TestDir books;
    // The book sits in a folder of its own, apart from the home that must stay empty.
    const QString jet = books.file(QStringLiteral("jet4.book"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_TEST_DATA_DIR "/jet/jet4.book"), jet));
    const Result info =
        run(QStringLiteral("/usr/bin/qvphonebook-cli"), {QStringLiteral("info"), jet}, env, home.path());
    ASSERT_EQ(info.exitCode, 0) << qPrintable(info.describe());
    // The installed tool reports the database kind as a tab-separated line.
    EXPECT_TRUE(info.out.contains("database\tJet 4\n")) << info.out.constData();

    // Removed explicitly so that the results below can be checked; this also disarms the
    // destructor.
    const Result removed = removal.remove();
    EXPECT_EQ(removed.exitCode, 0) << qPrintable(removed.describe());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/bin/qvphonebook-cli")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/share/qvphonebook")));
    EXPECT_NE(installStatus(), QStringLiteral("install ok installed"));
}

} // namespace
