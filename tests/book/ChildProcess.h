#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <cerrno>
#include <exception>
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a scenario in a forked child and hands back what it reports: an empty text when
// all went as expected, a description of what did not, or a text starting with "skip:"
// when the machine cannot run it. For what the test process itself must not do: become
// another user, or mount a file system in a namespace of its own.
inline QString runInChild(const std::function<QString()> &scenario)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray report;
        try {
            report = scenario().toUtf8();
        } catch (const std::exception &e) {
            report = QByteArray("exception: ") + e.what();
        } catch (...) {
            report = "unknown exception";
        }
        qsizetype done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(fds[1], report.constData() + done, size_t(report.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray report;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            report.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child ended abnormally: ") + QString::fromUtf8(report);
    return QString::fromUtf8(report);
}

// In a child: when running as root, become the user "nobody", so that file permissions
// apply as they do to everyone else. False when that fails.
inline bool becomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return false;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}
