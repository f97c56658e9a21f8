// The real program started as a user starts it: a private installation per test (a copy
// without the portable marker, so the settings go to the configuration folder), its own
// home, configuration, runtime and temporary folders, no display. What happened is read
// from outside: the working database while a book is open, and after a clean end
// "settings.ini" and the recent-books store.

#include "book/BookMaker.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <csignal>
#include <unistd.h>

namespace {

// Generous for a loaded machine; a healthy start or end takes a fraction of a second.
constexpr int kWaitMs = 15000;
// A second start only knocks at the first one's door.
constexpr qint64 kSecondStartMs = 5000;

const QString kProfiles = QStringLiteral("profiles");
const QString kCommon = QStringLiteral("common");
const QString kAppearance = QStringLiteral("appearance");

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString build = QStringLiteral(QV_BUILD_DIR);
        for (const QString &folder : {m_program, m_home, m_config, m_runtime, m_temp})
            ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        ASSERT_TRUE(QFile::copy(build + QStringLiteral("/qvphonebook"), programFile()))
            << "build the program first: " << qPrintable(build);
        for (const char *folder : {"languages", "graphics", "help"})
            TestDir::copyFolder(build + u'/' + QLatin1String(folder), m_program + u'/' + QLatin1String(folder));
        for (const char *file : {"phonebook.package", "phonemasks.txt"})
            QFile::copy(build + u'/' + QLatin1String(file), m_program + u'/' + QLatin1String(file));
    }

    void TearDown() override
    {
        for (const auto &process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kWaitMs);
            }
        }
    }

    QString programFile() const { return m_program + QStringLiteral("/qvphonebook"); }
    QString settingsFile() const { return m_config + QStringLiteral("/qvphonebook/settings.ini"); }

    // A small book with one group and one contact.
    QString makeBook(const QString &name) const
    {
        const QString path = dir.file(name);
        BookMaker::writeBook(path, dir.file(QStringLiteral("scratch.mdb")), {{1, 0, QStringLiteral("Friends")}},
                             {{1, QStringLiteral("Ann Archer"), 1, {QStringLiteral("5551234")}}});
        return path;
    }

    void writeSetting(const QString &section, const QString &key, const QString &value) const
    {
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
        IniFile ini(settingsFile());
        ASSERT_TRUE(ini.writeString(section, key, value)) << qPrintable(ini.lastError());
    }

    QString readSetting(const QString &section, const QString &key) const
    {
        return IniFile(settingsFile()).readString(section, key, QStringLiteral("<missing>"));
    }

    // The recent books as the program left them in the user's store, newest first.
    QStringList recentBooks() const
    {
        QSettings store(m_config + QStringLiteral("/Quorvel Software/Phonebook.conf"), QSettings::IniFormat);
        QStringList books;
        for (int i = 0; i < 20; ++i) {
            const QString path = store.value(QStringLiteral("RecentBook%1").arg(i)).toString();
            if (!path.isEmpty())
                books << path;
        }
        return books;
    }

    QProcess &start(const QStringList &arguments, bool runtimeFolder = true, const QString &workingFolder = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        if (runtimeFolder)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), m_temp);

        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(dir.file(QStringLiteral("start%1.log").arg(m_processes.size())));
        if (!workingFolder.isEmpty())
            process->setWorkingDirectory(workingFolder);
        process->start(programFile(), arguments);
        EXPECT_TRUE(process->waitForStarted(kWaitMs)) << qPrintable(process->errorString());
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // Polls until the condition holds; false when the time runs out or the program ended first.
    static bool waitUntil(QProcess &process, const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (process.state() == QProcess::NotRunning || timer.hasExpired(kWaitMs))
                return condition();
            process.waitForFinished(20);
        }
        return true;
    }

    // The first start listens for later ones (in its private runtime folder); by then it
    // also takes SIGTERM as a close.
    bool isListening() const { return QFileInfo::exists(m_runtime + QStringLiteral("/qvphonebook-instance")); }

    // A book is open while its working database sits in the program's private temporary folder.
    bool bookIsOpen() const
    {
        // Each open makes a working folder of its own with an unpredictable name.
        const QStringList folders =
            QDir(m_temp).entryList({QStringLiteral("qvphonebook-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &folder : folders)
            if (QFileInfo::exists(m_temp + u'/' + folder + QStringLiteral("/phonedata.mdb")))
                return true;
        return false;
    }

    QString log(const QProcess &process) const
    {
        for (size_t i = 0; i < m_processes.size(); ++i)
            if (m_processes[i].get() == &process)
                return QString::fromLocal8Bit(TestDir::read(dir.file(QStringLiteral("start%1.log").arg(i))));
        return {};
    }

    // Ends the program the way the session does at logout; it closes its window, the book
    // and writes its settings.
    void endCleanly(QProcess &process)
    {
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
        ASSERT_TRUE(process.waitForFinished(kWaitMs)) << "still running after SIGTERM";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << qPrintable(log(process));
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(log(process));
    }

    TestDir dir;
    const QString m_program = dir.file(QStringLiteral("program"));
    const QString m_home = dir.file(QStringLiteral("home"));
    const QString m_config = dir.file(QStringLiteral("config"));
    const QString m_runtime = dir.file(QStringLiteral("runtime"));
    const QString m_temp = dir.file(QStringLiteral("tmp"));
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// The argument wins over the last book; a name with spaces and accents arrives whole.
TEST_F(StartupTest, OpensTheBookNamedOnTheCommandLine)
{
    const QString named = makeBook(QStringLiteral("Famille Müller & Co.qvp"));
    const QString last = makeBook(QStringLiteral("last.qvp"));
    writeSetting(kCommon, QStringLiteral("OpenLastProfile"), QStringLiteral("1"));
    writeSetting(kProfiles, QStringLiteral("LastUsedProfile"), last);

    QProcess &program = start({named});
    ASSERT_TRUE(waitUntil(program, [&] { return bookIsOpen(); })) << qPrintable(log(program));
    endCleanly(program);

    EXPECT_EQ(readSetting(kProfiles, QStringLiteral("LastUsedProfile")), named);
    EXPECT_EQ(recentBooks(), QStringList{named});
    EXPECT_FALSE(bookIsOpen()) << "the working database outlived the program";
}

// Asked on a terminal: the usage or the version on standard output, no window, no display.
TEST_F(StartupTest, HelpAndVersionAnswerWithoutAWindow)
{
    struct Case
    {
        const char *argument;
        const char *says;
    };
    for (const Case &c : {Case{"--help", "Usage: qvphonebook [BOOK]"}, Case{"-h", "Usage: qvphonebook [BOOK]"},
                          Case{"--version", "qvphonebook "}}) {
        SCOPED_TRACE(c.argument);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        p.setProcessEnvironment(env);
        p.start(programFile(), {QLatin1String(c.argument)});
        ASSERT_TRUE(p.waitForFinished(kWaitMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_TRUE(out.startsWith(c.says)) << out.constData();
        if (QByteArray(c.argument) == "--version")
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^qvphonebook \\d+\\.\\d+\\.\\d+ build \\d+\n$"))
                            .match(QString::fromUtf8(out))
                            .hasMatch())
                << out.constData();
        EXPECT_FALSE(isListening()) << "no program was started";
    }
}

// A book named on the command line that is not there: said on standard error; the window
// starts without a book.
TEST_F(StartupTest, AMissingBookOnTheCommandLineIsSaid)
{
    const QString missing = dir.file(QStringLiteral("gone.book"));
    QProcess &program = start({missing});
    ASSERT_TRUE(waitUntil(program, [&] { return isListening(); })) << qPrintable(log(program));
    EXPECT_TRUE(log(program).contains(QStringLiteral("the book \"%1\" does not exist").arg(missing)))
        << qPrintable(log(program));
    EXPECT_FALSE(bookIsOpen());
    endCleanly(program);
}

struct LastBookCase
{
    const char *name;
    bool openLast;
    bool bookExists;
    bool opened;
    bool remembered; // LastUsedProfile still names the book after the end
};

void PrintTo(const LastBookCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartupLastBookTest : public StartupTest, public ::testing::WithParamInterface<LastBookCase>
{};

TEST_P(StartupLastBookTest, OpensTheLastBookOnlyWhenAskedAndItStillExists)
{
    const LastBookCase &c = GetParam();
    const QString book = makeBook(QStringLiteral("last.qvp"));
    if (!c.bookExists) {
        ASSERT_TRUE(QFile::remove(book));
    }
    writeSetting(kCommon, QStringLiteral("OpenLastProfile"), c.openLast ? QStringLiteral("1") : QStringLiteral("0"));
    writeSetting(kProfiles, QStringLiteral("LastUsedProfile"), book);

    QProcess &program = start({});
    if (c.opened) {
        ASSERT_TRUE(waitUntil(program, [&] { return bookIsOpen(); })) << qPrintable(log(program));
    } else {
        ASSERT_TRUE(waitUntil(program, [&] { return isListening(); })) << qPrintable(log(program));
    }
    endCleanly(program);

    // Opening a book puts it on top of the recent list, so an empty list means nothing was opened.
    EXPECT_EQ(recentBooks(), c.opened ? QStringList{book} : QStringList{});
    EXPECT_EQ(readSetting(kProfiles, QStringLiteral("LastUsedProfile")), c.remembered ? book : QString());
    EXPECT_EQ(readSetting(kCommon, QStringLiteral("OpenLastProfile")),
              c.openLast ? QStringLiteral("1") : QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupLastBookTest,
                         ::testing::Values(LastBookCase{"OpenLastOn", true, true, true, true},
                                           LastBookCase{"OpenLastOff", false, true, false, true},
                                           LastBookCase{"OpenLastOnBookDeleted", true, false, false, false},
                                           LastBookCase{"OpenLastOffBookDeleted", false, false, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The first window starts minimised; only a second start brings it back, so the stored
// placement at the end tells whether the request arrived. Without a second start it stays
// minimised, which shows the check can tell the two apart.
enum class SecondStart { None, WithoutBook, WithBook };

void PrintTo(SecondStart c, std::ostream *os)
{
    *os << (c == SecondStart::None ? "none" : c == SecondStart::WithoutBook ? "without a book" : "with a book");
}

class StartupSecondStartTest : public StartupTest, public ::testing::WithParamInterface<SecondStart>
{};

TEST_P(StartupSecondStartTest, SecondStartRaisesTheFirstWindowAndHandsItsBookOver)
{
    const SecondStart secondStart = GetParam();
    const QString first = makeBook(QStringLiteral("first.qvp"));
    const QString second = makeBook(QStringLiteral("second.qvp"));
    writeSetting(kCommon, QStringLiteral("LoadAppearance"), QStringLiteral("1"));
    writeSetting(kAppearance, QStringLiteral("Minimized"), QStringLiteral("1"));

    QProcess &running = start({first});
    ASSERT_TRUE(waitUntil(running, [&] { return bookIsOpen() && isListening(); })) << qPrintable(log(running));

    if (secondStart != SecondStart::None) {
        QElapsedTimer timer;
        timer.start();
        // Started from another folder with a relative name: the first program must get
        // the whole path.
        QProcess &later =
            start(secondStart == SecondStart::WithBook ? QStringList{QFileInfo(second).fileName()} : QStringList{},
                  true, QFileInfo(second).absolutePath());
        ASSERT_TRUE(later.waitForFinished(kWaitMs)) << "the second start keeps running";
        EXPECT_LT(timer.elapsed(), kSecondStartMs);
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit) << qPrintable(log(later));
        EXPECT_EQ(later.exitCode(), 0) << qPrintable(log(later));
        EXPECT_EQ(running.state(), QProcess::Running) << "the first program ended";
    }
    // The first program took the book before it answered, so it opens before this
    // request to end arrives.
    endCleanly(running);

    EXPECT_EQ(readSetting(kAppearance, QStringLiteral("Minimized")),
              secondStart == SecondStart::None ? QStringLiteral("1") : QStringLiteral("0"));
    const bool handedOver = secondStart == SecondStart::WithBook;
    EXPECT_EQ(readSetting(kProfiles, QStringLiteral("LastUsedProfile")), handedOver ? second : first);
    EXPECT_EQ(recentBooks(), handedOver ? QStringList({second, first}) : QStringList{first});
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupSecondStartTest,
                         ::testing::Values(SecondStart::None, SecondStart::WithoutBook, SecondStart::WithBook),
                         [](const auto &info) {
                             switch (info.param) {
                             case SecondStart::None:
                                 return std::string("NoSecondStart");
                             case SecondStart::WithoutBook:
                                 return std::string("Raised");
                             case SecondStart::WithBook:
                                 return std::string("RaisedAndOpened");
                             }
                             return std::string();
                         });

// A first program that hangs (stopped here) holds its socket but never answers; the
// second start says so and becomes a program of its own with its book.
TEST_F(StartupTest, HungFirstProgramDoesNotStopTheSecondStart)
{
    const QString book = makeBook(QStringLiteral("book.qvp"));
    QProcess &hung = start({});
    ASSERT_TRUE(waitUntil(hung, [&] { return isListening(); })) << qPrintable(log(hung));
    ASSERT_EQ(::kill(pid_t(hung.processId()), SIGSTOP), 0);

    QProcess &later = start({book});
    const bool opened = waitUntil(later, [&] { return bookIsOpen(); });
    ::kill(pid_t(hung.processId()), SIGCONT);
    ASSERT_TRUE(opened) << qPrintable(log(later));
    EXPECT_TRUE(log(later).contains(QStringLiteral("did not answer"))) << qPrintable(log(later));
    endCleanly(later);
    EXPECT_EQ(readSetting(kProfiles, QStringLiteral("LastUsedProfile")), book);
}

// In a shared temporary folder another user may take the socket's name first: the
// program starts anyway, without the single-instance rule, and says so.
TEST_F(StartupTest, SocketNameHeldByAnotherUserStillStartsAndSaysSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString name = m_temp + QStringLiteral("/qvphonebook-instance-%1").arg(geteuid());
    ASSERT_TRUE(QDir().mkdir(name));
    ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
    const QString book = makeBook(QStringLiteral("book.qvp"));

    QProcess &program = start({book}, false);
    ASSERT_TRUE(waitUntil(program, [&] { return bookIsOpen(); })) << qPrintable(log(program));
    EXPECT_TRUE(log(program).contains(QStringLiteral("belongs to another user"))) << qPrintable(log(program));
    endCleanly(program);
    EXPECT_TRUE(QFileInfo(name).isDir()) << "another user's folder was touched";
}

} // namespace
