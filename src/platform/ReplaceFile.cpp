/*
 * Replaces a file whole: open() makes a new file beside the target, the caller writes through
 * device() and may patch bytes with rewrite(), and commit() flushes it to disk and renames it over
 * the target. Where the file system supports O_TMPFILE, the new file stays unnamed until commit(),
 * when nameUnnamed() links it under a hidden name. Otherwise mkostemp names it from the start.
 * cancel(), also run by the destructor and by open(), closes and removes whatever uncommitted file
 * exists. Errors become QvNotWritable, QvDiskFull or QvError, each naming the path and the system
 * reason.
 */
#include "platform/ReplaceFile.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

[[noreturn]] void fail(const QString &what, const QString &path, int error)
{
    const QString message = QStringLiteral("%1 \"%2\": %3").arg(what, path, systemError(error));
    // A full disk and an exhausted quota both become QvDiskFull, so callers can tell running out
    // of room from other failures.
    if (isFull(error))
        throw QvDiskFull(message);
    throw QvError(message);
}

FileStamp stampOf(const struct stat &st)
{
    FileStamp s;
    s.valid = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    // Seconds and nanoseconds are combined into one count, e.g. 2 s and 5 ns give 2000000005.
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// The file a path finally names: links followed one by one (a link to a file that does
// not exist yet names that file).
QString followLinks(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // After 40 links the path reached so far is returned as it is.
    for (int i = 0; i < 40; ++i) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    return current; // a loop: the open below reports it
}

// Where the new file is made under a name: hidden, beside the target (mkostemp's pattern).
QByteArray tempPattern(const QString &target)
{
    const QFileInfo info(target);
    // E.g. "/home/u/book.package" gives "/home/u/.book.package.XXXXXX"; the six X's are what gets
    // replaced.
    return QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + ".XXXXXX";
}

QByteArray procPath(int fd)
{
    // The process's own view of an open descriptor, used to check that the unnamed file can be
    // reached and to link it later.
    return "/proc/self/fd/" + QByteArray::number(fd);
}

mode_t currentUmask()
{
    // The umask can only be read by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

FileStamp FileStamp::of(const QString &path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

FileStamp FileStamp::ofDescriptor(int fd)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0)
        return {};
    return stampOf(st);
}

// The new file's descriptor as an unbuffered device that keeps the errno of a failed write.
class ReplaceFile::Device : public QIODevice
{
public:
    // Unbuffered, so every write goes straight to writeData and error reflects that write.
    explicit Device(int fd) : m_fd(fd) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    int error = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Short writes are resumed and EINTR retried. A write of zero bytes counts as ENOSPC. After
    // partial progress the count written is returned, so the caller sees a short write.
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : ENOSPC;
                setErrorString(systemError(error));
                return done > 0 ? done : -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd;
};

ReplaceFile::ReplaceFile(const QString &path) : m_path(path), m_target(followLinks(path))
{}

ReplaceFile::~ReplaceFile()
{
    cancel();
}

void ReplaceFile::open()
{
    // Opening again first throws away a file from an earlier open that was never committed.
    cancel();
    const QFileInfo target(m_target);
    const QString folder = target.absolutePath();
    const QByteArray nativeTarget = QFile::encodeName(m_target);

    struct stat old
    {};
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        throw QvError(QStringLiteral("Cannot write \"%1\": it is not a regular file.").arg(m_target));
    // Only EACCES, EPERM and EROFS are reported here. Other access errors go on to the creation
    // below, which reports its own.
    if (exists && ::access(nativeTarget.constData(), W_OK) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            throw QvNotWritable(QStringLiteral("Cannot write \"%1\": the file is read-only.").arg(m_target), m_target,
                                QvNotWritable::What::File);
        if (error == EROFS)
            throw QvNotWritable(QStringLiteral("Cannot write \"%1\": %2").arg(m_target, systemError(error)), folder,
                                QvNotWritable::What::Folder);
    }

    // A file without a name while it is written, where the file system has them: a save
    // that is killed leaves nothing behind. It gets its name once it is complete.
    int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // The file could only be named later through this /proc path, so without it the named fallback
    // is used.
    if (fd >= 0 && ::access(procPath(fd).constData(), F_OK) != 0) { // no way to name it later
        ::close(fd);
        fd = -1;
    }
    m_temp.clear();
    m_unnamed = fd >= 0;
    if (!m_unnamed) {
        QByteArray pattern = tempPattern(m_target);
        // mkostemp fills the X's in place, so pattern then holds the real name kept in m_temp.
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM || error == EROFS)
                throw QvNotWritable(
                    QStringLiteral("Cannot create a file in \"%1\": %2").arg(folder, systemError(error)), folder,
                    QvNotWritable::What::Folder);
            if (error == ENOENT || error == ENOTDIR)
                throw QvNotWritable(
                    QStringLiteral("Cannot write \"%1\": the folder \"%2\" does not exist.").arg(m_target, folder),
                    folder, QvNotWritable::What::MissingFolder);
            fail(QStringLiteral("Cannot create a file in"), folder, error);
        }
        m_temp = QFile::decodeName(pattern);
    }
    m_fd = fd;

    // The saved file looks like the one it replaces: mode, owner and group. Ownership
    // first, since changing it may clear the set-id bits of the mode.
    if (exists) {
        // The owner is changed only when it differs from ours. When that is refused, setting the
        // group alone is tried.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid); // the group alone, when it is one of ours
        (void)::fchmod(fd, old.st_mode & 07777);
    } else {
        (void)::fchmod(fd, 0666 & ~currentUmask());
    }
    m_device = std::make_unique<Device>(fd);
}

QIODevice &ReplaceFile::device()
{
    if (!m_device)
        throw QvError(QStringLiteral("The file \"%1\" is not open for writing.").arg(m_target));
    return *m_device;
}

bool ReplaceFile::rewrite(qint64 offset, const char *data, qint64 size)
{
    if (!m_device)
        return false;
    while (size > 0) {
        // pwrite leaves the file position alone, so later writes through device() still append at
        // the end.
        const ssize_t n = ::pwrite(m_fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The error goes into the device, so writeError() reports it just as it does for
            // device() writes.
            m_device->error = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        offset += n;
        size -= n;
    }
    return true;
}

int ReplaceFile::writeError() const
{
    return m_device ? m_device->error : 0;
}

void ReplaceFile::commit(const std::function<void()> &beforeRename)
{
    if (m_fd < 0)
        throw QvError(QStringLiteral("The file \"%1\" is not open for writing.").arg(m_target));
    // The data must be on disk before any name leads to it.
    if (::fsync(m_fd) != 0)
        fail(QStringLiteral("Cannot write"), m_target, errno);
    // The stamp is taken from the descriptor, i.e. the inode the rename puts under the target's
    // name.
    m_stamp = FileStamp::ofDescriptor(m_fd);
    if (m_unnamed)
        nameUnnamed();
    const int fd = m_fd;
    // m_fd is cleared and the device dropped before close, so a later cancel() does not close the
    // descriptor a second time.
    m_fd = -1;
    m_device.reset();
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
        fail(QStringLiteral("Cannot write"), m_target, error);
    }
    if (beforeRename) {
        try {
            beforeRename();
        } catch (...) {
            ::unlink(QFile::encodeName(m_temp).constData());
            m_temp.clear();
            throw;
        }
    }
    // On one file system rename swaps the name in one step, so the target names either the old
    // file or the new one.
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
        fail(QStringLiteral("Cannot replace"), m_target, error);
    }
    // Cleared so that cancel() and the destructor do not unlink what is now the target.
    m_temp.clear();
    // The rename itself must reach the disk too.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

// Links the complete unnamed file into its folder under a fresh hidden name, which the
// rename then moves over the target.
void ReplaceFile::nameUnnamed()
{
    const QByteArray from = procPath(m_fd);
    // AT_SYMLINK_FOLLOW makes linkat link the file the /proc entry refers to, not the entry
    // itself.
    for (int attempt = 0;; ++attempt) {
        QByteArray name = tempPattern(m_target);
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        // The last six characters, the X's, become random letters or digits, one of 62 each.
        for (qsizetype i = name.size() - 6; i < name.size(); ++i)
            name[i] = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_temp = QFile::decodeName(name);
            return;
        }
        // A taken name is retried, up to 101 tries in all. Any other error fails at once.
        if (errno != EEXIST || attempt == 100)
            fail(QStringLiteral("Cannot write"), m_target, errno);
    }
}

void ReplaceFile::cancel()
{
    // The device goes first, since it writes to the descriptor closed next.
    m_device.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
    }
}

void ReplaceFile::copy(const QString &from, const QString &to)
{
    // O_NONBLOCK keeps the open from waiting on a special file such as a FIFO.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        fail(QStringLiteral("Cannot read"), from, errno);
    struct Closer
    {
        int fd;
        // The source is closed on every way out, thrown exceptions included.
        ~Closer() { ::close(fd); }
    } closer{in};
    ReplaceFile out(to);
    out.open();
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral("Cannot read"), from, errno);
        if (n == 0)
            break;
        // A short write with no errno stored is reported as EIO.
        if (out.device().write(buffer, n) != n)
            fail(QStringLiteral("Cannot write"), out.target(), out.writeError() ? out.writeError() : EIO);
    }
    // Had anything above thrown, out's destructor would have removed the new file and left the
    // target untouched.
    out.commit();
}
