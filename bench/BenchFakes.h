#pragma once

// The prompt and the view the benchmarks run the book object with (the view is the tests' one): no windows, messages
// to standard error, every question answered the cautious way.
#include "book/DataStorage.h"
#include "book/ProfileView.h"
#include "platform/Prompt.h"
#include "streams/GroupTree.h"
#include "support/RecordingView.h"

#include <QFile>

#include <cstdio>

namespace BenchFakes {

// The process's peak resident memory in KiB; -1 when the system does not say.
inline qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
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
