#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// What one run of qvphonebook-cli did.
struct CliRun
{
    int code = -1; // -1: it crashed, was killed, or did not end in time
    QString out;
    QString err;

    // The standard output's lines, without empty ones.
    QStringList lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// What a run gets besides its arguments.
struct CliInput
{
    QByteArray stdinBytes;               // its standard input, closed afterwards in any case
    QHash<QString, QString> environment; // on top of the test's own
};

// The tool this build made, running beside the test: for tests that act while it works.
// A run still going when the object goes is killed.
class CliProcess
{
public:
    explicit CliProcess(const QStringList &args, const CliInput &input = {});
    ~CliProcess();
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;

    // Whether the run has ended, waiting up to that long for it.
    bool ended(int waitMs);
    // Waits for the end (a minute at the most, then kills it) and gives what it did. Asked
    // again, gives the same.
    const CliRun &finish();

private:
    QProcess m_process;
    std::optional<CliRun> m_run;
};

// Runs the tool to its end.
CliRun runCli(const QStringList &args, const CliInput &input = {});
