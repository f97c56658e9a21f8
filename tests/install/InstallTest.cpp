// `cmake --install` with DESTDIR into a temporary prefix: the layout, the desktop files
// accepted by their validators, the file type known by name and by content, and the
// installed programs run by a user with a fresh home: they keep their files in that home
// and leave the prefix exactly as it was.

#include "InstallLayout.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSize>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace InstallLayout;

namespace {

// Every entry below a folder with its kind, mode, size and content hash. Root writes
// through read-only modes, so "unchanged" is shown by comparing two of these.
QMap<QString, QString> snapshot(const QString &root)
{
    QMap<QString, QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString what = QString::number(int(info.permissions()), 16);
        if (info.isSymLink()) {
            what += QStringLiteral(" link ") + info.symLinkTarget();
        } else if (info.isDir()) {
            what += QStringLiteral(" folder");
        } else {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            what += QStringLiteral(" %1 %2")
                        .arg(info.size())
                        .arg(QString::fromLatin1(
                            QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()));
        }
        entries.insert(path.mid(root.size()), what);
    }
    return entries;
}

// Width and height from a PNG file's header.
QSize pngSize(const QString &path)
{
    const QByteArray bytes = TestDir::read(path);
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG"))
        return {};
    return QSize(int(qFromBigEndian<quint32>(bytes.constData() + 16)),
                 int(qFromBigEndian<quint32>(bytes.constData() + 20)));
}

class InstallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_root = new TestDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), s_root->file(QStringLiteral("dest")));
        s_install = new Result(run(QStringLiteral(QV_CMAKE_COMMAND),
                                   {QStringLiteral("--install"), QStringLiteral(QV_BUILD_DIR),
                                    QStringLiteral("--prefix"), QStringLiteral("/usr")},
                                   env));
    }
    static void TearDownTestSuite()
    {
        delete s_install;
        delete s_root;
    }
    void SetUp() override { ASSERT_EQ(s_install->exitCode, 0) << qPrintable(s_install->describe()); }

    static QString prefix() { return s_root->file(QStringLiteral("dest/usr")); }
    static QString installed(const QString &relative) { return prefix() + u'/' + relative; }

    static TestDir *s_root;
    static Result *s_install;
};

TestDir *InstallTest::s_root = nullptr;
Result *InstallTest::s_install = nullptr;

TEST_F(InstallTest, LayoutHoldsEveryFileAndNothingOfABuildOrAUser)
{
    for (const QString &file : expectedFiles())
        EXPECT_TRUE(QFileInfo(installed(file)).isFile()) << "missing: " << qPrintable(file);

    // Only bin/, libexec/ and share/ under the prefix, nothing a portable or used installation has.
    EXPECT_EQ(QDir(prefix()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("bin"), QStringLiteral("libexec"), QStringLiteral("share")}));
    EXPECT_EQ(QDir(s_root->file(QStringLiteral("dest"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("usr")});
    const QStringList forbidden = forbiddenNames();
    QDirIterator it(prefix(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        EXPECT_FALSE(forbidden.contains(it.fileName())) << qPrintable(it.filePath());
        EXPECT_FALSE(it.fileName().endsWith(QStringLiteral(".mru.txt"))) << qPrintable(it.filePath());
    }

    for (const char *program :
         {"bin/qvphonebook", "bin/qvphonebook-cli", "libexec/qvphonebook/qvphonebook-convert-jet"})
        EXPECT_TRUE(QFileInfo(installed(QLatin1String(program))).isExecutable()) << program;

    // Each PNG icon is drawn at the size its folder names.
    for (const QString &file : expectedFiles()) {
        if (!file.endsWith(QStringLiteral(".png")))
            continue;
        const int size = file.section(u'/', 3, 3).section(u'x', 0, 0).toInt();
        EXPECT_EQ(pngSize(installed(file)), QSize(size, size)) << qPrintable(file);
    }
    // The manual pages are compressed.
    EXPECT_TRUE(TestDir::read(installed(QStringLiteral("share/man/man1/qvphonebook.1.gz"))).startsWith("\x1f\x8b"));
}

// Each manual page shows every line of its program's --help (the synopsis and each
// command with its arguments), and groff reads it without a warning.
TEST_F(InstallTest, ManualPagesShowWhatTheProgramsSayTheyAccept)
{
    const auto words = [](const QByteArray &text) { return QString::fromUtf8(text).simplified(); };
    for (const char *program : {"qvphonebook", "qvphonebook-cli"}) {
        const QString page = installed(QStringLiteral("share/man/man1/%1.1.gz").arg(QLatin1String(program)));
        const Result usage =
            run(installed(QStringLiteral("bin/") + QLatin1String(program)), {QStringLiteral("--help")});
        ASSERT_EQ(usage.exitCode, 0) << qPrintable(usage.describe());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("1000")); // no line is broken
        env.insert(QStringLiteral("MANROFFOPT"), QStringLiteral("-ww"));
        const Result shown = run(QStringLiteral("man"), {QStringLiteral("-l"), page}, env);
        ASSERT_EQ(shown.exitCode, 0) << qPrintable(shown.describe());
        EXPECT_TRUE(shown.err.trimmed().isEmpty()) << program << ": " << shown.err.constData();
        // Without the overstriking man uses for bold and underlining.
        QByteArray plain;
        for (qsizetype i = 0; i < shown.out.size(); ++i) {
            if (i + 1 < shown.out.size() && shown.out[i + 1] == '\b')
                ++i; // the character after the backspace is the one shown
            else
                plain += shown.out[i];
        }
        const QString rendered = words(plain);
        // The usage lines up to the first empty one, and the commands after "Commands:".
        bool inUsage = true;
        bool inCommands = false;
        for (QByteArray line : usage.out.split('\n')) {
            if (line.trimmed().isEmpty())
                inUsage = false;
            if (line == "Commands:")
                inCommands = true;
            if (!(inUsage || (inCommands && line.startsWith("  "))))
                continue;
            if (line.startsWith("Usage:"))
                line = line.mid(6);
            const QString expected = words(line);
            EXPECT_TRUE(rendered.contains(expected)) << program << ": the page lacks \"" << qPrintable(expected) << '"';
        }
    }
}

TEST_F(InstallTest, ValidatorsAcceptTheDesktopEntryAndTheMetainfo)
{
    const Result desktop = run(QStringLiteral("desktop-file-validate"),
                               {installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId))});
    EXPECT_EQ(desktop.exitCode, 0) << qPrintable(desktop.describe());
    EXPECT_TRUE(desktop.out.trimmed().isEmpty()) << "warnings: " << desktop.out.constData();
    // The class of the program's windows (its application name), so the desktop ties them to
    // the entry and its icon.
    EXPECT_TRUE(TestDir::read(installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId)))
                    .contains("\nStartupWMClass=Quorvel Software Phonebook Pro\n"));

    const QString metainfo = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId));
    const Result appstream =
        run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(appstream.exitCode, 0) << qPrintable(appstream.describe());
    EXPECT_TRUE(TestDir::read(metainfo).contains("<release version=\"" QV_PROJECT_VERSION "\""))
        << "the release names the project's version";
}

// The MIME package and the desktop entry registered in a data folder of their own, as the
// package's triggers register them in /usr/share.
TEST_F(InstallTest, BooksAreKnownByNameAndBySignatureAndOpenWithTheProgram)
{
    TestDir data;
    const QString home = data.file(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/mime/packages")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/applications")));
    ASSERT_TRUE(QFile::copy(installed(QStringLiteral("share/mime/packages/qvphonebook.xml")),
                            home + QStringLiteral("/mime/packages/qvphonebook.xml")));
    ASSERT_TRUE(QFile::copy(installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId)),
                            home + QStringLiteral("/applications/%1.desktop").arg(kAppId)));
    const Result mime = run(QStringLiteral("update-mime-database"), {home + QStringLiteral("/mime")});
    ASSERT_EQ(mime.exitCode, 0) << qPrintable(mime.describe());
    const Result desktop = run(QStringLiteral("update-desktop-database"), {home + QStringLiteral("/applications")});
    ASSERT_EQ(desktop.exitCode, 0) << qPrintable(desktop.describe());

    const QString book = data.file(QStringLiteral("family.book"));
    const Result made = run(installed(QStringLiteral("bin/qvphonebook-cli")), {QStringLiteral("new"), book});
    ASSERT_EQ(made.exitCode, 0) << qPrintable(made.describe());
    const QString unnamed = data.file(QStringLiteral("family"));
    ASSERT_TRUE(QFile::copy(book, unnamed));
    const QString text = data.write(QStringLiteral("notes"), "just some text\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP")); // xdg-mime's generic way, as on any desktop
    auto type = [&](const QString &file) {
        const Result r =
            run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), file}, env);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.describe());
        return QString::fromUtf8(r.out).trimmed().section(u';', 0, 0);
    };
    EXPECT_EQ(type(book), QStringLiteral("application/x-qvphonebook"));
    EXPECT_EQ(type(unnamed), QStringLiteral("application/x-qvphonebook")) << "found by its signature";
    EXPECT_NE(type(text), QStringLiteral("application/x-qvphonebook"));

    const Result handler =
        run(QStringLiteral("xdg-mime"),
            {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/x-qvphonebook")}, env);
    EXPECT_EQ(QString::fromUtf8(handler.out).trimmed(), kAppId + QStringLiteral(".desktop"))
        << qPrintable(handler.describe());
}

// A user with a fresh home runs both installed programs.
TEST_F(InstallTest, InstalledProgramsKeepTheirFilesInTheHomeAndLeaveThePrefixAlone)
{
    const QMap<QString, QString> before = snapshot(s_root->file(QStringLiteral("dest")));
    ASSERT_FALSE(before.isEmpty());

    TestDir user;
    const QString home = user.file(QStringLiteral("home"));
    const QString runtime = user.file(QStringLiteral("runtime"));
    const QString temp = user.file(QStringLiteral("tmp"));
    for (const QString &folder : {home, runtime, temp})
        ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME")); // the default, ~/.config
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // The tool: its version, a new book, and an export titled from the installed language file.
    const QString cli = installed(QStringLiteral("bin/qvphonebook-cli"));
    const Result version = run(cli, {QStringLiteral("--version")}, env, home);
    EXPECT_EQ(version.exitCode, 0) << qPrintable(version.describe());
    EXPECT_TRUE(version.out.startsWith("qvphonebook-cli ")) << version.out.constData();
    const QString book = user.file(QStringLiteral("family.book"));
    const Result made = run(cli, {QStringLiteral("new"), book}, env, home);
    ASSERT_EQ(made.exitCode, 0) << qPrintable(made.describe());
    const QString csv = user.file(QStringLiteral("family.csv"));
    const Result exported = run(
        cli,
        {QStringLiteral("export"), book, QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), csv},
        env, home);
    ASSERT_EQ(exported.exitCode, 0) << qPrintable(exported.describe());
    EXPECT_TRUE(TestDir::read(csv).contains("Postal address|Address"))
        << "no language file: " << TestDir::read(csv).constData();
    // A book with a Jet database: the installed tool finds the installed converter.
    const QString jet = user.file(QStringLiteral("jet5.book"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_TEST_DATA_DIR "/jet/jet5.book"), jet));
    const Result info = run(cli, {QStringLiteral("info"), jet}, env, home);
    ASSERT_EQ(info.exitCode, 0) << qPrintable(info.describe());
    EXPECT_TRUE(info.out.contains("database\tJet 4\n")) << info.out.constData();

    // The window: started with the book, ended the way the session ends it.
    QProcess window;
    window.setProcessEnvironment(env);
    window.setWorkingDirectory(home);
    window.setStandardOutputFile(QProcess::nullDevice());
    window.setStandardErrorFile(user.file(QStringLiteral("window.log")));
    window.start(installed(QStringLiteral("bin/qvphonebook")), {book});
    ASSERT_TRUE(window.waitForStarted(15000)) << qPrintable(window.errorString());
    auto bookIsOpen = [&] {
        QDirIterator it(temp, {QStringLiteral("phonedata.mdb")}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() && QFileInfo::exists(runtime + QStringLiteral("/qvphonebook-instance"));
    };
    const QDeadlineTimer deadline(30000);
    while (!bookIsOpen() && window.state() == QProcess::Running && !deadline.hasExpired())
        window.waitForFinished(25);
    ASSERT_TRUE(bookIsOpen()) << "the window did not start with its book: "
                              << TestDir::read(user.file(QStringLiteral("window.log"))).constData();
    ASSERT_EQ(::kill(pid_t(window.processId()), SIGTERM), 0);
    ASSERT_TRUE(window.waitForFinished(30000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0) << TestDir::read(user.file(QStringLiteral("window.log"))).constData();

    // Settings and fonts in the fresh home's configuration folder.
    const QString config = home + QStringLiteral("/.config/qvphonebook/");
    const QString settings = QString::fromUtf8(TestDir::read(config + QStringLiteral("settings.ini")));
    EXPECT_TRUE(settings.contains(QStringLiteral("LastUsedProfile=") + book)) << qPrintable(settings);
    for (const char *file : {"gridfont.settings", "gridtitlefont.settings"})
        EXPECT_TRUE(QFileInfo(config + QLatin1String(file)).isFile()) << file;
    EXPECT_FALSE(TestDir::read(home + QStringLiteral("/.config/Quorvel Software/Phonebook.conf")).isEmpty())
        << "the recent books";

    const QMap<QString, QString> after = snapshot(s_root->file(QStringLiteral("dest")));
    EXPECT_EQ(after.keys(), before.keys()) << "files came or went in the prefix";
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << "changed: " << qPrintable(it.key());
}

} // namespace
