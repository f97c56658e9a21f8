#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The tool's sub-commands. Each takes its own arguments (after the sub-command's name),
// writes its result to standard output and returns the exit code; failures throw QvError
// (the caller prints the message and exits with 1) or UsageError (exit 2).
namespace Cli {

struct UsageError
{
    QString message;
};

struct Command
{
    QString name;
    QString usage; // the arguments, for the help text
    QString summary;
    std::function<int(const QStringList &args)> run;
};

// Every sub-command, in the order the help lists them. Add a new one here.
const QList<Command> &commands();

int runNew(const QStringList &args);
int runInfo(const QStringList &args);
int runTree(const QStringList &args);
int runList(const QStringList &args);
int runExport(const QStringList &args);
// vCard: VCardCommands.cpp
int runImport(const QStringList &args);
int runExportVCard(const QStringList &args);
// 0 when a cell matched, 1 when none did, 2 for a failure (grep's codes).
int runFind(const QStringList &args);

} // namespace Cli
