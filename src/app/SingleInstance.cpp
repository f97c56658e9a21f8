#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "raised\n";
// How long a later start waits for the running one to confirm; only a hung program makes it wait.
constexpr int kAnswerWaitMs = 3000;
}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    return QStringLiteral("qvphonebook-instance-") + QString::number(geteuid());
}

bool SingleInstance::anotherIsRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (socket.waitForConnected(500)) {
        socket.write(kRaise);
        socket.waitForBytesWritten(500);
        // Wait for the running program to say its window is in front, so this start ends
        // only once the request was handled rather than while it still sits in a socket.
        socket.waitForReadyRead(kAnswerWaitMs);
        socket.disconnectFromServer();
        return true;
    }

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by a program that died: nobody answered above, so take it over.
        QLocalServer::removeServer(m_name);
        m_server->listen(m_name);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith(kRaise.trimmed())) {
                    emit raiseRequested();
                    peer->write(kRaised);
                    peer->flush();
                }
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return false;
}
