#pragma once

// What the fuzz targets share: a prompt that never waits, a window stand-in, and seeds
// written into an empty corpus folder at start.

#include "book/BookView.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstring>

// Answers as a careful user who lets a paste go on ("All") and cancels everything else.
class FuzzPrompt : public IPrompt
{
public:
    void message(const QString &) override {}
    void error(const QString &, const QString & = {}) override {}
    int choose(const QString &, const QStringList &, int escapeIndex) override { return escapeIndex; }
    Answer okCancel(const QString &) override { return Answer::Cancel; }
    Answer yesNoCancel(const QString &) override { return Answer::Cancel; }
    Answer yesNo(const QString &) override { return Answer::No; }
    Answer yesNoAll(const QString &) override { return Answer::All; }
    QString openFileName(const QString &, const QStringList &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QStringList &, const QString &, const QString &, int *) override
    {
        return {};
    }
    std::optional<FontSpec> chooseFont(const FontSpec &) override { return std::nullopt; }
};

// The corpus folder libFuzzer was given (its first argument that is not an option).
inline QString corpusFolder(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            return QFile::decodeName(argv[i]);
    return {};
}

// Writes the seeds into the corpus folder when it holds nothing yet: a fuzz run starts
// from well-formed input the program itself makes, not from a committed binary.
inline void writeSeeds(const QString &folder, const QList<QByteArray> &seeds)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    if (!dir.exists() || !dir.isEmpty())
        return;
    for (int i = 0; i < seeds.size(); ++i) {
        QFile f(dir.filePath(QStringLiteral("seed-%1").arg(i)));
        if (f.open(QIODevice::WriteOnly))
            f.write(seeds[i]);
    }
}
