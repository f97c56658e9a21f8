/*
 * File helpers for a test's temporary folder. Paths are resolved inside the QTemporaryDir, and
 * read and copy failures produce empty or partial results rather than errors.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestDir::TestDir() = default;

QString TestDir::file(const QString &name) const
{
    return m_dir.filePath(name);
}

QString TestDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = file(name);
    // Creates any parent folders that name contains. The path is returned even if opening fails,
    // so a test finds out only when it reads the file.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

QByteArray TestDir::read(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestDir::copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    // Recurses into subfolders; QFile::copy does not overwrite a file that already exists at the
    // target.
    for (const QFileInfo &info : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            copyFolder(info.filePath(), to + QLatin1Char('/') + info.fileName());
        else
            QFile::copy(info.filePath(), to + QLatin1Char('/') + info.fileName());
    }
}
