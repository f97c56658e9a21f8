/*
 * Runs the qvphonebook-cli this build made as a child process and records what it did. The
 * constructor starts it with the given arguments, an optional extra environment and standard
 * input. finish() waits for the end, collects the exit code and both outputs once, and keeps them,
 * so later calls return the same record. The destructor kills a run that is still going, and
 * runCli builds a process and calls finish().
 */
#include "CliRunner.h"

#include <QProcessEnvironment>

namespace {

// One minute is allowed both for the start and for the end of a run.
constexpr int kRunMs = 60000;

} // namespace

CliProcess::CliProcess(const QStringList &args, const CliInput &input)
{
    // Without extra variables the child simply inherits the test's environment; with some, they
    // are added on top of a copy of it.
    if (!input.environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = input.environment.cbegin(); it != input.environment.cend(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
    }
    m_process.start(QStringLiteral(QV_BUILD_DIR "/qvphonebook-cli"), args);
    if (m_process.waitForStarted(kRunMs)) {
        // Closed also when the test gives nothing: a tool waiting for input would hang the
        // test instead of failing it.
        m_process.write(input.stdinBytes);
        m_process.closeWriteChannel();
    }
}

CliProcess::~CliProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool CliProcess::ended(int waitMs)
{
    // A stored result means finish() already saw the end, so no wait is needed.
    return m_run || m_process.state() == QProcess::NotRunning || m_process.waitForFinished(waitMs);
}

const CliRun &CliProcess::finish()
{
    if (m_run)
        return *m_run;
    CliRun run;
    if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(kRunMs)) {
        // The code stays -1 after a crash or a failed start, so tests can tell those from any real
        // exit code.
        if (m_process.exitStatus() == QProcess::NormalExit && m_process.error() != QProcess::FailedToStart)
            run.code = m_process.exitCode();
    } else {
        // Past the minute the tool is killed and the code stays -1; its output so far is still
        // collected below.
        m_process.kill();
        m_process.waitForFinished();
    }
    run.out = QString::fromUtf8(m_process.readAllStandardOutput());
    run.err = QString::fromUtf8(m_process.readAllStandardError());
    // On a failed start the error string is added to err, so the test's message says why nothing
    // ran.
    if (m_process.error() == QProcess::FailedToStart)
        run.err += m_process.errorString();
    m_run = run;
    return *m_run;
}

CliRun runCli(const QStringList &args, const CliInput &input)
{
    CliProcess process(args, input);
    return process.finish();
}
