#pragma once

// The prompt and the view the benchmarks run the book object with (the view is the tests' one): no windows, messages
// to standard error, every question answered the cautious way.
#include "book/BookView.h"
#include "book/DataStorage.h"
#include "platform/Prompt.h"
#include "streams/GroupTree.h"
#include "support/RecordingView.h"

#include <QFile>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace BenchFakes {

// A figure of /proc/self/status in KiB ("VmHWM:", "VmRSS:"); -1 when the system does not say.
inline qint64 statusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The process's peak resident memory in KiB; -1 when the system does not say.
inline qint64 peakKiB()
{
    return statusKiB("VmHWM:");
}

// Processor time (user + system) of this process, and of its ended children: on a shared
// machine the fair comparison of the two sides of a ratio.
inline double processorSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline double childrenProcessorSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto sec = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

class QuietPrompt : public DecliningPrompt
{
public:
    void message(const QString &t) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    void error(const QString &t, const QString & = {}) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    // A book left with changes is closed without them.
    Answer yesNoCancel(const QString &) override { return Answer::No; }
};

using HeadlessView = RecordingView;

} // namespace BenchFakes
