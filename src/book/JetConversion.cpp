/*
 * Runs an external converter program on a Jet file in a forked child with resource limits and
 * turns each failure into BookError ConversionFailed. Convert finds the program, works out the
 * limits and opens /dev/null and two pipes, then forks. The child rewires its standard streams and
 * execs. The parent reads "progress" lines from stdout, keeps the start of stderr for a refusal
 * text and calls the progress callback between polls. Once the pipes close or the wall-clock
 * deadline passes, it reaps the child and maps its exit code or signal to a message, removing the
 * output file first. g_program, set by setProgram, overrides where the program is looked for.
 */
#include "book/JetConversion.h"

#include "book/BookError.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace JetConversion {

namespace {

// Used both as argv[0] and as the file name looked for beside the running program.
const QString kProgramName = QStringLiteral("qvphonebook-convert-jet");
QString g_program;

// The converter's refusal is one line; more than this is not a reason but noise.
constexpr qsizetype kMaxMessage = 4096;
// The poll timeout, so the progress callback and the deadline check run about ten times a second
// even when the child prints nothing.
constexpr int kPollMilliseconds = 100;

[[noreturn]] void failed(const QString &source, const QString &why)
{
    throw BookError(BookError::ConversionFailed,
                    QStringLiteral("%1: the Jet database cannot be converted: %2").arg(source, why));
}

// A file descriptor that closes itself.
struct Fd
{
    // -1 means no descriptor. reset closes the current one before taking another, so each
    // descriptor is closed once, including when failed throws.
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    void reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    ::setrlimit(resource, &limit);
}

// Only what is safe between fork and exec in a program with threads: system calls.
[[noreturn]] void execChild(const char *path, char *const argv[], int devNull, int out, int err, const Limits &limits)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    // Set after the streams are rewired and other descriptors closed, and before execv, so the
    // limits bind the converter itself. RLIMIT_AS makes the child's allocations fail beyond
    // memoryBytes.
    setLimit(RLIMIT_AS, rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes));
    // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
    setLimit(RLIMIT_CPU, rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 1);
    // Writing past outputBytes raises SIGXFSZ; its default action, restored below, ends the child,
    // and Convert reports that as the size message.
    setLimit(RLIMIT_FSIZE, rlim_t(limits.outputBytes), rlim_t(limits.outputBytes));
    setLimit(RLIMIT_CORE, 0, 0);
    ::signal(SIGXFSZ, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(path, argv);
    ::_exit(127);
}

// "progress DONE TOTAL" lines; whatever else the child prints there is ignored.
void readProgress(QByteArray &pending, qint64 &done, qint64 &total)
{
    // Takes only whole lines from pending; a partial last line waits for the next read. "progress
    // 40 200\nprog" sets done 40 and total 200 and leaves "prog". Negative or non-numeric numbers
    // are skipped, so the last good values stay.
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QList<QByteArray> words = pending.left(end).split(' ');
        pending.remove(0, end + 1);
        if (words.size() == 3 && words[0] == "progress") {
            bool ok1 = false, ok2 = false;
            const qint64 d = words[1].toLongLong(&ok1), t = words[2].toLongLong(&ok2);
            if (ok1 && ok2 && d >= 0 && t >= 0) {
                done = d;
                total = t;
            }
        }
    }
    // Drops an unfinished line longer than kMaxMessage so pending cannot grow without end.
    if (pending.size() > kMaxMessage) // a child that never ends a line
        pending.clear();
}

// The child's own words, made safe to show: the first line, printable characters only.
QString refusalText(const QByteArray &err)
{
    QString text = QString::fromUtf8(err.left(err.indexOf('\n') < 0 ? err.size() : err.indexOf('\n')));
    text.removeIf([](QChar c) { return !c.isPrint(); });
    // Capped at 500 characters. Trailing dots are removed because every caller adds its own '.'.
    text = text.trimmed().left(500);
    while (text.endsWith(u'.'))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("the converter gave no reason") : text;
}

// Rounds up to whole mebibytes: 1 byte gives "1", exactly 1 MiB gives "1", and 1 MiB plus one byte
// gives "2".
QString megabytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

// For a 10 MiB input: memory 512 + 80 = 592 MiB, CPU 60 + 5 = 65 s, output 256 + 40 = 296 MiB,
// wall 2 × 65 + 30 = 160 s. Caps are 6 GiB of memory, 3600 s of CPU (so at most 7230 s of wall
// time) and 8 GiB of output.
Limits Limits::forInput(qint64 inputBytes)
{
    const qint64 mib = qint64(1) << 20;
    Limits l;
    l.memoryBytes = std::min<qint64>(512 * mib + 8 * inputBytes, qint64(6) << 30);
    l.cpuSeconds = int(std::min<qint64>(60 + inputBytes / (2 * mib), 3600));
    l.outputBytes = std::min<qint64>(256 * mib + 4 * inputBytes, qint64(8) << 30);
    l.wallSeconds = 2 * l.cpuSeconds + 30;
    return l;
}

void setProgram(const QString &path)
{
    g_program = path;
}

QString program()
{
    if (!g_program.isEmpty())
        return g_program;
    const QString folder = Paths::programFolder();
    QString beside = folder + kProgramName;
    // Only the program beside the running one is checked here. The libexec path is returned as is,
    // and Convert's access check reports it when it is missing.
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QFileInfo(folder + QStringLiteral("../libexec/qvphonebook/") + kProgramName).absoluteFilePath();
}

void Convert(const QString &jetFile, const QString &outFile, const QString &source, const Progress &progress,
             const Limits &given)
{
    const QString converter = program();
    const QByteArray path = QFile::encodeName(converter);
    // Checked before forking so a missing program gets its own message, with errno from access.
    if (::access(path.constData(), X_OK) != 0)
        failed(source, QStringLiteral("the converter program \"%1\" is missing (%2).")
                           .arg(converter, QString::fromLocal8Bit(std::strerror(errno))));
    // The given limits are used only when cpuSeconds is positive; the default all-zero Limits are
    // derived from the file size, and an unreadable size of 0 gives the minimum limits.
    const Limits limits = given.cpuSeconds > 0 ? given : Limits::forInput(QFileInfo(jetFile).size());

    QByteArray in = QFile::encodeName(jetFile), out = QFile::encodeName(outFile);
    QByteArray name = kProgramName.toUtf8();
    // argv points into these byte arrays, which must stay alive until execv; the child shares this
    // frame through fork.
    char *argv[] = {name.data(), in.data(), out.data(), nullptr};

    int outPipe[2], errPipe[2];
    // Every descriptor is close-on-exec. The dup2 copies onto 0, 1 and 2 lose that flag, so only
    // those three reach the converter.
    Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (devNull.fd < 0 || ::pipe2(outPipe, O_CLOEXEC) != 0)
        failed(source, QString::fromLocal8Bit(std::strerror(errno)));
    Fd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        failed(source, QString::fromLocal8Bit(std::strerror(errno)));
    Fd errRead(errPipe[0]), errWrite(errPipe[1]);

    const pid_t pid = ::fork();
    if (pid < 0)
        failed(source,
               QStringLiteral("no process can be started: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (pid == 0)
        execChild(path.constData(), argv, devNull.fd, outWrite.fd, errWrite.fd, limits);
    // The parent drops its write ends; while it still held one, a read would never see end-of-file
    // after the child exits.
    outWrite.reset();
    errWrite.reset();

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(limits.wallSeconds);
    QByteArray pending, err;
    qint64 done = 0, total = 0;
    bool timedOut = false;
    char buffer[4096];
    while (outRead.fd >= 0 || errRead.fd >= 0) {
        pollfd fds[2];
        int n = 0;
        for (Fd *f : {&outRead, &errRead})
            if (f->fd >= 0)
                fds[n++] = pollfd{f->fd, POLLIN, 0};
        const int ready = ::poll(fds, nfds_t(n), kPollMilliseconds);
        // An interrupted poll is simply repeated; any other poll error stops reading and moves on
        // to reaping the child.
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n && ready > 0; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Fd &f = fds[i].fd == outRead.fd ? outRead : errRead;
            const ssize_t got = ::read(f.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            // 0 is end-of-file and a negative count an error; either closes that pipe, which drops
            // it from later polls and ends the loop once both are closed.
            if (got <= 0) {
                f.reset();
                continue;
            }
            if (&f == &outRead) {
                pending.append(buffer, got);
                readProgress(pending, done, total);
            } else if (err.size() < kMaxMessage) {
                err.append(buffer, std::min<qsizetype>(got, kMaxMessage - err.size()));
            }
        }
        if (progress)
            progress(done, total);
        // Past the deadline the child is killed and reading stops; waitpid below collects it.
        if (Clock::now() > deadline) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
    }

    // The pipes are closed: the child is ending, or it closed them and lingers.
    int status = 0;
    // waitpid is polled with WNOHANG every 10 ms instead of blocking, so a child that closed its
    // pipes but keeps running still meets the deadline and progress keeps being reported.
    while (true) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR) {
            status = 0;
            break;
        }
        if (Clock::now() > deadline && !timedOut) {
            timedOut = true;
            ::kill(pid, SIGKILL);
        }
        if (progress)
            progress(done, total);
        ::usleep(10 * 1000);
    }

    // Success needs a normal exit with code 0, no timeout and an existing output file; anything
    // else removes the file and throws.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !timedOut && QFileInfo(outFile).isFile())
        return;
    QFile::remove(outFile);
    if (timedOut)
        failed(source,
               QStringLiteral("the converter took longer than %1 seconds and was stopped.").arg(limits.wallSeconds));
    if (WIFEXITED(status)) {
        // Code 2 is the converter refusing, with its reason on stderr; 127 is what execChild exits
        // with when execv fails.
        if (WEXITSTATUS(status) == 2)
            failed(source, refusalText(err) + u'.');
        if (WEXITSTATUS(status) == 127)
            failed(source, QStringLiteral("the converter program \"%1\" could not be started.").arg(converter));
        failed(
            source,
            QStringLiteral("the converter ended with the code %1: %2.").arg(WEXITSTATUS(status)).arg(refusalText(err)));
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // SIGXCPU comes from the soft CPU limit and SIGKILL from the hard one a second later; a kill
    // by the deadline was already reported above.
    if (signal == SIGXCPU || signal == SIGKILL)
        failed(source, QStringLiteral("the converter used more than %1 seconds of processor time and was stopped.")
                           .arg(limits.cpuSeconds));
    if (signal == SIGXFSZ)
        failed(
            source,
            QStringLiteral("the converter wrote more than %1 MB and was stopped.").arg(megabytes(limits.outputBytes)));
    // Any other signal, such as a crash, which may follow an allocation refused under the memory
    // limit; strsignal gives the signal's name.
    failed(source,
           QStringLiteral("the converter failed on the file and was stopped (%1; its memory was limited to %2 MB).")
               .arg(QString::fromLocal8Bit(::strsignal(signal)), megabytes(limits.memoryBytes)));
}

} // namespace JetConversion
