#pragma once

// The prompt and the view the benchmarks run the book object with (the view is the tests' one): no windows, messages
// to standard error, every question answered the cautious way.
#include "book/DataStorage.h"
#include "book/ProfileView.h"
#include "platform/Prompt.h"
#include "streams/GroupTree.h"
#include "support/RecordingView.h"

#include <cstdio>

namespace BenchFakes {

class QuietPrompt : public IPrompt
{
public:
    void message(const QString &t) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    void error(const QString &t, const QString & = {}) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    int choose(const QString &, const QStringList &, int escapeIndex) override { return escapeIndex; }
    Answer okCancel(const QString &) override { return Answer::Cancel; }
    Answer yesNoCancel(const QString &) override { return Answer::No; }
    Answer yesNo(const QString &) override { return Answer::No; }
    Answer yesNoAll(const QString &) override { return Answer::No; }
    QString openFileName(const QString &, const QStringList &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QStringList &, const QString &, const QString &, int *) override { return {}; }
    std::optional<FontSpec> chooseFont(const FontSpec &) override { return std::nullopt; }
};

using HeadlessView = RecordingView;

} // namespace BenchFakes
