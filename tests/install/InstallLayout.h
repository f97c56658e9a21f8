#pragma once

// What an installation holds and how the install tests look at it; shared by the
// `cmake --install` test and the Debian package test.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace InstallLayout {

inline const QString kAppId = QStringLiteral("example.quorvel_software.Phonebook");

// Every file of the installation, relative to the prefix.
QStringList expectedFiles();

// Files of a portable or used installation that an installed program must not have.
QStringList forbiddenNames();

struct Result
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString describe() const; // for failure messages
};

Result run(const QString &program, const QStringList &arguments,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
           const QString &workingFolder = QString(), int timeoutMs = 180000);

// A program on PATH, or empty.
QString findTool(const QString &name);

} // namespace InstallLayout
