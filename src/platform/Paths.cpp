#include "platform/Paths.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Paths {

QString withTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString programFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without an application object (tests, early start) the kernel knows.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString programFolder()
{
    QString folder = withTrailingSeparator(QFileInfo(programFilePath()).absolutePath());
    // Drive letters are upper case where there are any; harmless elsewhere.
    if (!folder.isEmpty())
        folder[0] = folder[0].toUpper();
    return folder;
}

QString privateTempFolder()
{
    const QString path = withTrailingSeparator(QDir::tempPath())
                         + QStringLiteral("qvphonebook-") + QString::number(geteuid());
    const QByteArray native = QFile::encodeName(path);

    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw QvError(QStringLiteral("Cannot create the temporary folder %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));

    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        throw QvError(QStringLiteral("Cannot examine the temporary folder %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(st.st_mode))
        throw QvError(QStringLiteral("The temporary folder %1 is not a folder; remove it and start again.")
                          .arg(path));
    if (st.st_uid != geteuid())
        throw QvError(QStringLiteral("The temporary folder %1 belongs to another user; remove it and start again.")
                          .arg(path));
    if ((st.st_mode & 077) != 0)
        throw QvError(QStringLiteral("The temporary folder %1 is open to other users; remove it and start again.")
                          .arg(path));
    return withTrailingSeparator(path);
}

} // namespace Paths
