#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kRaise = "raise";
const QByteArray kOpen = "open ";
const QByteArray kAnswer = "ok\n";
// A request is one short line; a path is at most a few KiB.
constexpr qint64 kMaxRequest = qint64(64) * 1024;
constexpr int kConnectWaitMs = 1000;

const QString kWithoutRule = QStringLiteral("starting without the check for a running phone book.");

// A folder only this user can enter (not a link to one).
bool isPrivateFolder(const QString &path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
           && (st.st_mode & 077) == 0;
}

// The user on the other end of a connected local socket; -1 when it cannot be told.
long long peerUser(const QLocalSocket &socket)
{
    struct ucred cred
    {};
    socklen_t size = sizeof cred;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return cred.uid;
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir(runtime).filePath(QStringLiteral("qvphonebook-instance"));
    // A TMPDIR that names no folder gives no temporary path; never fall back to the
    // current folder.
    QString temp = QDir::tempPath();
    if (temp.isEmpty() || !QDir::isAbsolutePath(temp))
        temp = QStringLiteral("/tmp");
    return QDir(temp).filePath(QStringLiteral("qvphonebook-instance-%1").arg(geteuid()));
}

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent) : QObject(parent), m_path(socketPath)
{}

SingleInstance::~SingleInstance() = default;

void SingleInstance::alone(const QString &why)
{
    m_notice = QStringLiteral("qvphonebook: %1; %2").arg(why, kWithoutRule);
}

bool SingleInstance::handOver(const QString &book)
{
    m_notice.clear();
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st
    {};
    if (::lstat(native.constData(), &st) == 0) {
        // In a shared temporary folder anybody can take the name first; only a socket of
        // our own is trusted, and nothing of another user's is touched.
        if (st.st_uid != geteuid()) {
            alone(QStringLiteral("%1 belongs to another user").arg(m_path));
            return false;
        }
        if (!S_ISSOCK(st.st_mode)) {
            alone(QStringLiteral("%1 is in the way (not a socket)").arg(m_path));
            return false;
        }
        switch (knock(book)) {
        case Knock::Answered:
            return true;
        case Knock::Stranger:
            alone(QStringLiteral("the program listening at %1 belongs to another user").arg(m_path));
            return false;
        case Knock::NoAnswer:
            // Hung, or busy for longer than anybody waits at a door. Its name stays its own:
            // taking it over would let it remove ours when it ends.
            m_notice = QStringLiteral("qvphonebook: the running phone book did not answer within %1 seconds (%2); "
                                      "starting on its own.")
                           .arg(kAnswerWaitMs / 1000)
                           .arg(m_path);
            return false;
        case Knock::Nobody:
            // Left behind by a program that ended without removing it.
            QLocalServer::removeServer(m_path);
            break;
        }
    } else if (errno != ENOENT) {
        alone(QStringLiteral("cannot examine %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    listen();
    return false;
}

SingleInstance::Knock SingleInstance::knock(const QString &book)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectWaitMs)) {
        const auto error = socket.error();
        return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError
                   ? Knock::Nobody
                   : Knock::NoAnswer;
    }
    if (peerUser(socket) != geteuid())
        return Knock::Stranger;

    const QByteArray request = book.isEmpty() ? kRaise : kOpen + book.toUtf8().toBase64();
    socket.write(request + '\n');
    socket.waitForBytesWritten(kAnswerWaitMs);
    // The answer says the request arrived; the book itself opens in the running program's
    // own time (it may be waiting for a dialog to close).
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerWaitMs))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return answer.startsWith(kAnswer.trimmed()) ? Knock::Answered : Knock::NoAnswer;
}

void SingleInstance::listen()
{
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        alone(QStringLiteral("cannot listen at %1: %2").arg(m_path, server->errorString()));
        delete server;
        return;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection())
            serve(peer);
    });
}

void SingleInstance::serve(QLocalSocket *peer)
{
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (peerUser(*peer) != geteuid()) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    // One request per connection, and never more than one request's worth held: a peer
    // that keeps sending is cut off instead of growing this program.
    peer->setReadBufferSize(kMaxRequest);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->property("served").toBool())
            return;
        if (!peer->canReadLine()) {
            if (peer->bytesAvailable() >= kMaxRequest)
                peer->abort();
            return;
        }
        peer->setProperty("served", true);
        const QByteArray line = peer->readLine(kMaxRequest).trimmed();
        if (line == kRaise) {
            emit raiseRequested();
        } else if (line.startsWith(kOpen)) {
            const QString book = QString::fromUtf8(QByteArray::fromBase64(line.mid(kOpen.size())));
            emit raiseRequested();
            if (QDir::isAbsolutePath(book))
                emit openRequested(book);
        }
        // Answered once the request is in hand: whatever the later start does next comes
        // after it.
        peer->write(kAnswer);
        peer->flush();
        peer->disconnectFromServer();
    });
}
