// The checked opener the help goes through: a failure is what xdg-open's exit status
// says, not whether it could be started. A stand-in xdg-open on PATH plays the desktop.

#include "platform/Shell.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Creates a QCoreApplication once, or reuses one that exists, because waitForOpeners looks for the
// opener processes among its children. argc and argv are static because Qt keeps referring to them
// while the application lives.
QCoreApplication &coreApp()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

struct OpenerCase
{
    const char *name;
    const char *script; // body of the stand-in xdg-open; null: there is none
    // Whether the failure callback is expected to run exactly once for this case.
    bool failure;
};

// Lets gtest show each case by its label in test names and failure output.
void PrintTo(const OpenerCase &c, std::ostream *os)
{
    *os << c.name;
}

class ShellCheckedTest : public ::testing::TestWithParam<OpenerCase>
{
protected:
    void SetUp() override
    {
        coreApp();
        m_oldPath = qgetenv("PATH");
        // Clears any replacement checked handler, so openChecked goes through the xdg-open found
        // on PATH.
        Shell::setCheckedHandler({});
    }
    void TearDown() override { qputenv("PATH", m_oldPath); }

    // Runs the event loop until every opener process has ended and gone.
    static bool waitForOpeners()
    {
        const QDeadlineTimer deadline(15000);
        // Polls until no QProcess child of the application remains, giving up with false after 15
        // seconds.
        while (!coreApp().findChildren<QProcess *>().isEmpty()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Deferred deletes are delivered explicitly because processEvents alone does not run
            // them; a finished process waiting to be deleted would otherwise stay a child and keep
            // this loop waiting.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QThread::msleep(5);
        }
        return true;
    }

    TestDir dir;
    QByteArray m_oldPath;
};

TEST_P(ShellCheckedTest, FailureFollowsTheExitStatus)
{
    const OpenerCase &c = GetParam();
    const QString bin = dir.file(QStringLiteral("bin"));
    if (c.script) {
        // The script first writes its first argument into bin/target and then runs the case's
        // line, so the test can check which target xdg-open was given.
        const QString opener =
            dir.write(QStringLiteral("bin/xdg-open"),
                      QByteArray("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/target\"\n") + c.script + '\n');
        // Owner-only read, write and execute is enough for the process to run the script.
        QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } else {
        // With no script the bin folder still exists but holds no xdg-open, so starting the opener
        // fails.
        dir.write(QStringLiteral("bin/.keep"), "");
    }
    // Only the stand-in (or nothing) can be found; sh, printf and dirname come from /bin.
    qputenv("PATH", bin.toUtf8() + (c.script ? ":/usr/bin:/bin" : ""));

    int failures = 0;
    Shell::openChecked(QStringLiteral("/usr/share/help page.html"), [&] { ++failures; });
    ASSERT_TRUE(waitForOpeners());
    // One more pass delivers any failure callback queued as the process ended.
    QCoreApplication::processEvents();

    // Exit status 0 gives no failure; exit 3, exit 4, death by a signal and a missing program each
    // give exactly one.
    EXPECT_EQ(failures, c.failure ? 1 : 0);
    if (c.script)
        EXPECT_EQ(TestDir::read(dir.file(QStringLiteral("bin/target"))), "file:///usr/share/help%20page.html");
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellCheckedTest,
                         ::testing::Values(OpenerCase{"Opened", "exit 0", false},
                                           OpenerCase{"NoProgramForTheType", "exit 3", true},
                                           OpenerCase{"ProgramFailed", "exit 4", true},
                                           OpenerCase{"OpenerKilled", "kill -9 $$", true},
                                           OpenerCase{"NoOpenerInstalled", nullptr, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ShellChecked, HandlerCanBeReplacedAndRestored)
{
    QStringList seen;
    // The replacement records the raw path and calls the failure callback at once, so the result
    // is known without any event loop.
    Shell::CheckedHandler previous = Shell::setCheckedHandler([&](const QString &target, Shell::Failure onFailure) {
        seen << target;
        onFailure();
    });
    bool failed = false;
    Shell::openChecked(QStringLiteral("/x.html"), [&] { failed = true; });
    // Put back straight after use so later tests run with the handler that was in place before.
    Shell::setCheckedHandler(previous);
    EXPECT_EQ(seen, QStringList{QStringLiteral("/x.html")});
    EXPECT_TRUE(failed);
}

} // namespace
