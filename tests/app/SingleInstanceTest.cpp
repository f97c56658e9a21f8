// The single-instance socket: where it lives, what a later start trusts, and the request
// travelling from a later start to the first one.

#include "app/SingleInstance.h"
#include "app/BookHandOver.h"
#include "app/GuiTestApp.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Sets or removes an environment variable for as long as the object lives and puts back the
// earlier state when it goes. It tells a variable that was never set apart from one set to an
// empty value, so later tests see XDG_RUNTIME_DIR and TMPDIR exactly as they were.
class EnvVar
{
public:
    EnvVar(const char *name, std::optional<QString> value) : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        // The old value is read before the new one is put in. A std::nullopt value removes the
        // variable, which is how a runtime folder that is not set is reproduced.
        m_old = qgetenv(name);
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~EnvVar()
    {
        // Restores by what m_wasSet recorded, not by whether m_old is empty, so an empty but set
        // variable comes back set.
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Kept as a pointer, not copied, so the name must outlive the object; the callers pass string
    // literals.
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

void setMode(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Where the socket goes for each kind of runtime folder.
struct PlaceCase
{
    const char *name;
    const char *runtime; // "": not set; "private", "open", "link", "relative"
    // True when the socket is expected directly in the runtime folder; false when it is expected
    // under TMPDIR with the user id in its name.
    bool inRuntime;
};

// Googletest uses this to print the parameter in failure messages, so a failing case shows its
// name instead of raw bytes.
void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class SocketPlaceTest : public ::testing::TestWithParam<PlaceCase>
{};

TEST_P(SocketPlaceTest, RuntimeFolderOnlyWhenItIsOurOwnAndClosed)
{
    const PlaceCase &c = GetParam();
    TestDir dir;
    const QString runtime = dir.file(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The mode is set explicitly because mkpath honours the umask; the private case depends on the
    // folder being exactly owner-only.
    setMode(runtime, 0700);
    const QString open = dir.file(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    setMode(open, 0755);
    // The link points at the private folder, so the link case differs from the private one only in
    // being a link.
    ASSERT_TRUE(QFile::link(runtime, dir.file(QStringLiteral("link"))));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("tmp"))));

    const QString which = QLatin1String(c.runtime);
    std::optional<QString> value;
    // An empty runtime string matches none of these names, so value stays std::nullopt and
    // XDG_RUNTIME_DIR is removed; "relative" gives a path without a leading slash.
    if (which == QLatin1String("private"))
        value = runtime;
    else if (which == QLatin1String("open"))
        value = open;
    else if (which == QLatin1String("link"))
        value = dir.file(QStringLiteral("link"));
    else if (which == QLatin1String("relative"))
        value = QStringLiteral("runtime");
    EnvVar xdg("XDG_RUNTIME_DIR", value);
    // TMPDIR points into the test folder so the fallback path is predictable and nothing is
    // written to the real temp folder.
    EnvVar tmp("TMPDIR", dir.file(QStringLiteral("tmp")));

    // The fallback name carries the effective user id: with uid 1000 it is
    // tmp/qvphonebook-instance-1000, so users who share a temp folder get different names.
    const QString expected = c.inRuntime ? runtime + QStringLiteral("/qvphonebook-instance")
                                         : dir.file(QStringLiteral("tmp/qvphonebook-instance-%1").arg(geteuid()));
    EXPECT_EQ(SingleInstance::defaultSocketPath(), expected);
}

// The name generator makes each case's name its test name, so the names must stay unique and be
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, SocketPlaceTest,
                         ::testing::Values(PlaceCase{"PrivateRuntimeFolder", "private", true},
                                           PlaceCase{"RuntimeFolderOpenToOthers", "open", false},
                                           PlaceCase{"RuntimeFolderIsALink", "link", false},
                                           PlaceCase{"RelativeRuntimeFolder", "relative", false},
                                           PlaceCase{"NoRuntimeFolder", "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { guiTestApp(); }

    // Inside the per-test folder, so no two tests share a socket.
    QString socketPath() const { return dir.file(QStringLiteral("instance")); }

    // Runs the thread (another program's side) while this thread serves as the first
    // program's event loop; false when it did not end in time. Deletes the thread.
    static bool serveWhileRunning(QThread *other, int ms)
    {
        other->start();
        const QDeadlineTimer deadline(ms);
        // Events are handled in rounds of at most 20 ms, so the first program's socket is served
        // on this thread while the other thread talks to it.
        while (!other->isFinished() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Called even after the deadline; it gives the thread up to another ms milliseconds to
        // finish.
        const bool ended = other->wait(ms);
        delete other;
        return ended;
    }

    // Runs the later start's hand-over on a thread of its own while this thread serves as
    // the first program's event loop.
    bool handOverFromAnotherStart(const QString &book)
    {
        bool answered = false;
        QString notice;
        // answered and notice are written on the other thread and read here only after
        // serveWhileRunning has waited for that thread.
        QThread *later = QThread::create([&] {
            SingleInstance second(socketPath());
            answered = second.handOver(book);
            notice = second.notice();
        });
        EXPECT_TRUE(serveWhileRunning(later, 15000));
        // One more round delivers any work the received request queued before the signals are
        // counted.
        QApplication::processEvents();
        EXPECT_TRUE(notice.isEmpty()) << qPrintable(notice);
        return answered;
    }

    TestDir dir;
};

TEST_F(SingleInstanceTest, FirstStartListensAndALaterOneHandsItsBookOver)
{
    SingleInstance first(socketPath());
    // No one answers at the fresh path, so the hand-over reports false and this instance becomes
    // the listener.
    ASSERT_FALSE(first.handOver(QString()));
    ASSERT_TRUE(first.isListening()) << qPrintable(first.notice());
    EXPECT_TRUE(first.notice().isEmpty());

    int raised = 0;
    QStringList opened;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
    QObject::connect(&first, &SingleInstance::openRequested, [&](const QString &book) { opened << book; });

    // A name with spaces, accents and a line break arrives whole.
    const QString book = QStringLiteral("/home/ann/Famille Müller\nneu.book");
    ASSERT_TRUE(handOverFromAnotherStart(book));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(opened, QStringList{book});

    // An empty book name still counts as a request: it raises the window but opens nothing.
    ASSERT_TRUE(handOverFromAnotherStart(QString()));
    EXPECT_EQ(raised, 2) << "a start without a book only raises";
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SingleInstanceTest, APeerThatKeepsSendingIsCutOff)
{
    SingleInstance first(socketPath());
    ASSERT_FALSE(first.handOver(QString()));
    ASSERT_TRUE(first.isListening()) << qPrintable(first.notice());
    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });

    // Short lines without end, then one line without an end: each connection stops long
    // before the sender runs out.
    constexpr qint64 kOffered = 64 << 20;
    // Each send offers 60000 bytes: 10000 "raise" lines in the first pass, one line with no end in
    // the second.
    for (const QByteArray &chunk : {QByteArray("raise\n").repeated(10000), QByteArray(60000, 'x')}) {
        qint64 sent = 0;
        QThread *sender = QThread::create([&] {
            // A raw socket is used instead of SingleInstance so the test decides exactly what is
            // written and for how long.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray native = QFile::encodeName(socketPath());
            // The path is copied without its terminating zero; the zero-initialised address keeps
            // it terminated as long as the path is shorter than sun_path.
            std::memcpy(address.sun_path, native.constData(), native.size());
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                return;
            while (sent < kOffered) {
                // MSG_NOSIGNAL makes send return an error, instead of raising SIGPIPE in the test
                // process, once the first program closes the connection; the loop then stops.
                const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(fd);
        });
        ASSERT_TRUE(serveWhileRunning(sender, 30000));
        // The limit is a quarter of 64 MiB, 16777216 bytes, so a connection the first program
        // keeps reading from fails the check.
        EXPECT_LT(sent, kOffered / 4) << "the connection stayed open to " << chunk.left(8).constData();
    }
    QApplication::processEvents();
    // Across both connections only a single raise is counted: the repeated lines after the first
    // are not acted on, and the line without an end requests nothing.
    EXPECT_EQ(raised, 1) << "one request per connection";
}

TEST_F(SingleInstanceTest, SocketLeftBehindIsTakenOver)
{
    // A socket bound and abandoned, as a program killed with -9 leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath());
    // Strictly less, so the path plus its terminating zero fits in sun_path.
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), native.size());
    // bind creates the socket file; closing without unlinking leaves the file with nothing
    // listening, so connecting to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);

    SingleInstance start(socketPath());
    EXPECT_FALSE(start.handOver(QStringLiteral("/a.book")));
    // The refused connection means no running instance, so the leftover socket file is replaced
    // and this start listens.
    EXPECT_TRUE(start.isListening()) << qPrintable(start.notice());
    EXPECT_TRUE(start.notice().isEmpty());
}

TEST_F(SingleInstanceTest, SomethingElseAtTheNameIsLeftAloneAndSaidSo)
{
    dir.write(QStringLiteral("instance"), "planted");
    SingleInstance start(socketPath());
    EXPECT_FALSE(start.handOver(QStringLiteral("/a.book")));
    EXPECT_FALSE(start.isListening());
    EXPECT_TRUE(start.notice().contains(QStringLiteral("not a socket"))) << qPrintable(start.notice());
    EXPECT_TRUE(start.notice().contains(QStringLiteral("starting without"))) << qPrintable(start.notice());
    // The planted file keeps its content: it was neither removed nor overwritten.
    EXPECT_EQ(TestDir::read(socketPath()), "planted");
}

TEST_F(SingleInstanceTest, AnotherUsersNameIsLeftAloneAndSaidSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    // Each kind is made in a fresh folder and then given to another owner.
    for (const char *kind : {"file", "folder", "link"}) {
        TestDir own;
        const QString name = own.file(QStringLiteral("instance"));
        if (QLatin1String(kind) == QLatin1String("file"))
            own.write(QStringLiteral("instance"), "x");
        else if (QLatin1String(kind) == QLatin1String("folder"))
            ASSERT_TRUE(QDir().mkdir(name));
        else
            ASSERT_TRUE(QFile::link(own.path(), name));
        // lchown changes the owner of a link itself rather than of its target, so the link case
        // gets a link that belongs to someone else.
        ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), 65534, 65534), 0);

        SingleInstance start(name);
        EXPECT_FALSE(start.handOver(QStringLiteral("/a.book"))) << kind;
        EXPECT_FALSE(start.isListening()) << kind;
        EXPECT_TRUE(start.notice().contains(QStringLiteral("belongs to another user"))) << qPrintable(start.notice());
        // isSymLink is checked first because exists follows the link and would judge by its
        // target.
        EXPECT_TRUE(QFileInfo(name).isSymLink() || QFileInfo::exists(name)) << kind << ": removed";
    }
}

// --- the first program's side: when a handed-over book opens ----------------------------

class BookHandOverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiTestApp();
        window.show();
    }
    void TearDown() override
    {
        // Closing the dialog keeps a modal state from reaching later tests.
        if (dialog.isVisible())
            dialog.close();
        QApplication::processEvents();
    }

    // Members are built in declaration order, so the application exists before window and dialog
    // are constructed.
    QApplication &app = guiTestApp(); // before any widget
    QWidget window;
    QDialog dialog{&window};
    QStringList opened;
    BookHandOver handOver{window, [this](const QString &book) { opened << book; }};
};

TEST_F(BookHandOverTest, OpensOnTheEventLoopNotInsideTheRequest)
{
    handOver.request(QStringLiteral("/books/a.book"));
    // request only schedules the open; the callback runs on a later event-loop round.
    EXPECT_TRUE(opened.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/books/a.book")});
    EXPECT_TRUE(handOver.pending().isEmpty());
}

TEST_F(BookHandOverTest, WaitsWhileAModalDialogIsOpenAndTheNewestWins)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QApplication::processEvents();
    // The check below is only meaningful while this dialog is the active modal widget.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    handOver.request(QStringLiteral("/books/a.book"));
    // The second request replaces the first in pending; only b.book is opened later.
    handOver.request(QStringLiteral("/books/b.book"));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << "opened in the middle of the dialog";
    EXPECT_EQ(handOver.pending(), QStringLiteral("/books/b.book"));

    dialog.close();
    // Stops as soon as the book has been opened, or after five rounds.
    for (int i = 0; i < 5 && opened.isEmpty(); ++i)
        QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/books/b.book")});
}

TEST_F(BookHandOverTest, ABookHandedOverWhileTheWindowClosesOpensInItAgain)
{
    // The window's save question is open while it closes; a later start hands a book over.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QApplication::processEvents();
    handOver.request(QStringLiteral("/books/a.book"));
    QApplication::processEvents();

    // The question is answered and the window goes.
    dialog.close();
    // With the window closed, the pending book must not open in it; it waits for
    // reopenWithPending.
    window.close();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << "opened in a window that is gone";
    EXPECT_EQ(handOver.pending(), QStringLiteral("/books/a.book"));

    // Shows the window again and opens the waiting book in it, then clears pending, so a second
    // call returns false.
    ASSERT_TRUE(handOver.reopenWithPending());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(opened, QStringList{QStringLiteral("/books/a.book")});
    EXPECT_TRUE(handOver.pending().isEmpty());
    EXPECT_FALSE(handOver.reopenWithPending()) << "nothing waits any more";
}

TEST_F(BookHandOverTest, RaisingBringsAMinimisedWindowBack)
{
    window.setWindowState(Qt::WindowMinimized);
    // Raising restores the minimised window and opens no book.
    handOver.raise();
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
