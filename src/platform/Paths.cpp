/*
 * Works out the folders the program reads from and writes to: its own folder, a per-user temporary
 * folder, the configuration home, and the Locations built from them. running() passes
 * programFolder() and configHome() to forProgram(), which picks the data folder and decides
 * portability. makeUserFolder() is then called to create the per-user folder before the first
 * write into it. Every folder these functions return ends with a separator, so callers append file
 * names directly.
 */
#include "platform/Paths.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Where an installed program keeps its read-only data, relative to its own folder; the
// build computes it from the install layout.
#ifndef QV_INSTALL_DATA_RELATIVE
#define QV_INSTALL_DATA_RELATIVE "../share/qvphonebook"
#endif

namespace Paths {

QString withTrailingSeparator(const QString &folder)
{
    // An empty folder comes back as "/", since it does not end with a separator.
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
    // absolutePath() drops the file name and the separator, e.g. "/usr/bin/qvphonebook" gives
    // "/usr/bin/".
    QString folder = withTrailingSeparator(QFileInfo(programFilePath()).absolutePath());
    // Drive letters are upper case where there are any; harmless elsewhere.
    if (!folder.isEmpty())
        folder[0] = folder[0].toUpper();
    return folder;
}

QString privateTempFolder()
{
    // The effective user id keeps users apart, e.g. "/tmp/qvphonebook-1000" for user 1000.
    const QString path =
        withTrailingSeparator(QDir::tempPath()) + QStringLiteral("qvphonebook-") + QString::number(geteuid());
    const QByteArray native = QFile::encodeName(path);

    // EEXIST is accepted because an existing entry is examined below, whatever it is.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw QvError(QStringLiteral("Cannot create the temporary folder %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));

    struct stat st
    {};
    // lstat rather than stat: a symbolic link at the path is seen as a link, so it fails the
    // folder test below.
    if (::lstat(native.constData(), &st) != 0)
        throw QvError(QStringLiteral("Cannot examine the temporary folder %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(st.st_mode))
        throw QvError(QStringLiteral("The temporary folder %1 is not a folder; remove it and start again.").arg(path));
    if (st.st_uid != geteuid())
        throw QvError(
            QStringLiteral("The temporary folder %1 belongs to another user; remove it and start again.").arg(path));
    // Any group or other permission bit rejects the folder, e.g. mode 0750.
    if ((st.st_mode & 077) != 0)
        throw QvError(
            QStringLiteral("The temporary folder %1 is open to other users; remove it and start again.").arg(path));
    return withTrailingSeparator(path);
}

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored and ~/.config is used instead.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return withTrailingSeparator(xdg);
    return withTrailingSeparator(QDir::homePath()) + QStringLiteral(".config/");
}

Locations Locations::portable(const QString &folder)
{
    Locations l;
    l.m_dataFolder = l.m_userFolder = withTrailingSeparator(folder);
    l.m_portable = true;
    return l;
}

Locations Locations::forProgram(const QString &programFolder, const QString &configHome)
{
    const QString program = withTrailingSeparator(programFolder);
    Locations l;

    // The build folder and a copied installation hold their data themselves.
    const QString share = QDir::cleanPath(program + QStringLiteral(QV_INSTALL_DATA_RELATIVE));
    // The share folder is used only when the program folder has no "languages" folder and the
    // share folder exists, e.g. "/usr/bin/" plus "../share/qvphonebook" cleans to
    // "/usr/share/qvphonebook".
    if (!QFileInfo(program + QStringLiteral("languages")).isDir() && QFileInfo(share).isDir())
        l.m_dataFolder = withTrailingSeparator(share);
    else
        l.m_dataFolder = program;

    // Root may write anywhere, so writability alone would make every installation
    // portable for root; the settings file or the marker decides.
    const bool writable = ::access(QFile::encodeName(program).constData(), W_OK) == 0;
    l.m_portable = writable
                   && (QFileInfo::exists(program + QStringLiteral("settings.ini"))
                       || QFileInfo::exists(program + QLatin1String(kPortableMarker)));
    l.m_userFolder = l.m_portable ? program : withTrailingSeparator(configHome) + QStringLiteral("qvphonebook/");
    return l;
}

Locations Locations::running()
{
    return forProgram(programFolder(), configHome());
}

bool Locations::makeUserFolder(QString *error) const
{
    if (m_portable || QFileInfo(m_userFolder).isDir())
        return true;
    // The configuration folders are the user's own: new ones are closed to others.
    const QString folder = QDir::cleanPath(m_userFolder);
    const QString parent = QFileInfo(folder).absolutePath();
    // For "/home/u/.config/qvphonebook/", parent is "/home/u/.config" and mkpath makes "/home/u"
    // with default modes. The loop then makes the last two with 0700, so only those it creates get
    // that mode.
    QDir().mkpath(QFileInfo(parent).absolutePath());
    for (const QString &path : {parent, folder}) {
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = QStringLiteral("Cannot create the folder %1: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    // EEXIST also passes when a plain file holds the name, so the result is checked once more.
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    return true;
}

QString bookDialogFolder(const QString &lastUsedBook)
{
    if (!lastUsedBook.isEmpty()) {
        QString folder = QFileInfo(lastUsedBook).absolutePath();
        // The folder of the last book may have been removed since.
        if (QFileInfo(folder).isDir())
            return folder;
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

} // namespace Paths
