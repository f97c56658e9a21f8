#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running program per user. The first start listens on a per-user local socket; a
// later start hands it the book it was given (or only asks it to come to the front) and
// ends. Where the rule cannot hold (another user holds the socket's name, the running
// program does not answer), the later start runs on its own and says why.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // How long a later start waits for the running program's answer; only a hung program
    // makes it wait.
    static constexpr int kAnswerWaitMs = 3000;

    // $XDG_RUNTIME_DIR/qvphonebook-instance when that folder is set, a real folder, ours
    // and closed to others; otherwise a fixed per-user name under the temporary folder.
    static QString defaultSocketPath();

    explicit SingleInstance(const QString &socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands the book (an absolute path; empty: only come to the front) to the running
    // program. True when it took the request: the caller ends. False: this start goes on,
    // as the first one (then listening for later starts) or on its own; notice() says why
    // in the second case.
    bool handOver(const QString &book);

    bool isListening() const { return m_server != nullptr; }
    // Why this start runs without the single-instance rule; empty when it does not.
    const QString &notice() const { return m_notice; }
    const QString &socketPath() const { return m_path; }

signals:
    // A later start asked this program to come to the front ...
    void raiseRequested();
    // ... and to open its book (an absolute path).
    void openRequested(const QString &book);

private:
    enum class Knock { Answered, Nobody, NoAnswer, Stranger };
    Knock knock(const QString &book);
    void listen();
    void serve(QLocalSocket *peer);
    void alone(const QString &why);

    QString m_path;
    QString m_notice;
    QLocalServer *m_server = nullptr;
};
