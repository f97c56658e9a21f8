/*
 * Creates one folder per object with mkdtemp and holds an exclusive flock on its descriptor for
 * the object's life. The destructor deletes the tree, then drops the lock. removeStale looks
 * through the base folder for names of this kind and deletes only those it can lock without
 * waiting, so a folder a live run still holds is left alone. afterCleanup does that sweep and then
 * creates a new folder.
 */
#include "platform/WorkFolder.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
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

// An open descriptor of the folder with an exclusive lock on it, or -1.
int lockFolder(const QByteArray &native, bool wait)
{
    // O_CLOEXEC keeps started programs from inheriting the descriptor and so holding the lock
    // after this one ends; O_NOFOLLOW refuses a symbolic link in the folder's place.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // With wait false, LOCK_NB makes a lock held elsewhere fail at once instead of blocking.
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

WorkFolder::WorkFolder(const QString &baseFolder)
{
    QString base = baseFolder;
    if (!base.endsWith(u'/'))
        base += u'/';
    QByteArray pattern = QFile::encodeName(base + kPrefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        // errno is saved first, since building the message calls into the C and Qt libraries,
        // which may change it.
        const int error = errno;
        const QString message =
            QStringLiteral("Cannot create a working folder in \"%1\": %2").arg(base, systemError(error));
        if (isFull(error))
            throw QvDiskFull(message);
        throw QvError(message);
    }
    m_path = QFile::decodeName(pattern) + u'/';
    // If the lock cannot be taken, m_lock stays -1: the folder still works, but a sweep may treat
    // it as left behind once it is a minute old.
    m_lock = lockFolder(pattern, true);
}

WorkFolder::~WorkFolder()
{
    QDir(m_path).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}

int WorkFolder::removeStale(const QString &baseFolder)
{
    const QDir base(baseFolder);
    // Six question marks match exactly the six characters mkdtemp puts in place of XXXXXX.
    const QStringList names = base.entryList({kPrefix + QStringLiteral("??????")},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    int removed = 0;
    const time_t now = std::time(nullptr);
    for (const QString &name : names) {
        // Earlier versions kept one folder named after the user id: not one of these.
        bool digitsOnly = true;
        for (const QChar c : QStringView(name).sliced(kPrefix.size()))
            digitsOnly = digitsOnly && c.isDigit();
        if (digitsOnly)
            continue;
        const QString path = base.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        struct stat st
        {};
        // lstat does not follow a link, so only a real directory is considered. It must be this
        // user's, with no group or other permission bits, and unchanged for at least 60 seconds,
        // which leaves a folder another run has just made but not yet locked.
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
            || (st.st_mode & 077) != 0 || now - st.st_mtime < 60)
            continue;
        const int fd = lockFolder(native, false);
        if (fd < 0)
            continue; // a running program works in it
        // Only folders removed in full are counted; the lock is released after the removal, not
        // before.
        if (QDir(path).removeRecursively())
            ++removed;
        ::close(fd);
    }
    return removed;
}

std::unique_ptr<WorkFolder> WorkFolder::afterCleanup(const QString &baseFolder)
{
    removeStale(baseFolder);
    return std::make_unique<WorkFolder>(baseFolder);
}
