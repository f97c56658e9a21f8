/*
 * Lists what an installation under a prefix must and must not hold, and runs programs for the
 * install tests. expectedFiles builds prefix-relative paths from a fixed list plus generated
 * resource and icon paths, while forbiddenNames gives bare names compared against each entry's
 * file name. run starts a process, waits with the same timeout first for the start and then for
 * the finish, kills it on overrun and fills a Result, whose describe formats everything for
 * failure messages.
 */
#include "InstallLayout.h"

#include <QStandardPaths>

namespace InstallLayout {

QStringList expectedFiles()
{
    // Seventeen fixed paths; the two loops below add eight resource files and sixteen PNG icons,
    // 41 paths in all.
    QStringList files = {
        QStringLiteral("bin/qvphonebook"),
        QStringLiteral("bin/qvphonebook-cli"),
        QStringLiteral("libexec/qvphonebook/qvphonebook-convert-jet"),
        QStringLiteral("share/qvphonebook/languages/english.lng"),
        QStringLiteral("share/qvphonebook/languages/german.lng"),
        QStringLiteral("share/qvphonebook/graphics/phonebookpro.gif"),
        QStringLiteral("share/qvphonebook/help/qvphonebook.html"),
        QStringLiteral("share/qvphonebook/phonemasks.txt"),
        QStringLiteral("share/qvphonebook/phonebook.package"),
        QStringLiteral("share/applications/%1.desktop").arg(kAppId),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId),
        QStringLiteral("share/mime/packages/qvphonebook.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/qvphonebook.svg"),
        QStringLiteral("share/icons/hicolor/scalable/mimetypes/application-x-qvphonebook.svg"),
        QStringLiteral("share/man/man1/qvphonebook.1.gz"),
        QStringLiteral("share/man/man1/qvphonebook-cli.1.gz"),
        QStringLiteral("share/doc/qvphonebook/copyright"),
    };
    for (const char *list :
         {"ilImages16", "ilImages24", "ilImages32", "ilPhones", "ilAddress", "ilE_mail", "ilWeb", "ilImages20"})
        files << QStringLiteral("share/qvphonebook/graphics/%1.res").arg(QLatin1String(list));
    // Both %1 take the same argument, so 48 gives "share/icons/hicolor/48x48/apps/qvphonebook.png"
    // and its mimetypes twin.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/qvphonebook.png").arg(size)
              << QStringLiteral("share/icons/hicolor/%1x%1/mimetypes/application-x-qvphonebook.png").arg(size);
    }
    return files;
}

QStringList forbiddenNames()
{
    return {QStringLiteral("settings.ini"),      QStringLiteral("qvphonebook.portable"),
            QStringLiteral("gridfont.settings"), QStringLiteral("gridtitlefont.settings"),
            QStringLiteral("sources"),           QStringLiteral("README.md")};
}

QString Result::describe() const
{
    // A process killed on timeout reads as "exit -1 (did not finish)" followed by whatever it
    // printed.
    return QStringLiteral("exit %1%2\n--- stdout\n%3\n--- stderr\n%4")
        .arg(exitCode)
        .arg(finished ? QString() : QStringLiteral(" (did not finish)"), QString::fromLocal8Bit(out),
             QString::fromLocal8Bit(err));
}

Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
           const QString &workingFolder, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // An empty folder leaves the child in the caller's working directory.
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    Result r;
    // When the start fails, finished stays false and exitCode stays -1, and err carries QProcess's
    // reason in place of output.
    if (!process.waitForStarted(timeoutMs)) {
        r.err = process.errorString().toLocal8Bit();
        return r;
    }
    // timeoutMs counts again here, so a run may take up to twice the timeout in all.
    r.finished = process.waitForFinished(timeoutMs);
    if (!r.finished) {
        process.kill();
        // The kill ends in a crash exit, which the line below turns into -1.
        process.waitForFinished();
    }
    // A program ended by a signal reports -1, never an exit code of its own.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

QString findTool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace InstallLayout
