#include "InstanceClaim.h"

#include "LocalPeer.h"
#include "RuntimeFolder.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>

#include <unistd.h>

namespace {

const QByteArray activationRequest = "activate\n";
constexpr int connectTimeoutMs = 1000;
constexpr int lockTimeoutMs = 5000;

} // namespace

InstanceClaim::InstanceClaim(const QString& name, QObject* parent)
    : QObject(parent), m_name(name), m_path(socketPath(name)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceClaim::acceptRequests);
}

InstanceClaim::~InstanceClaim() {
    release();
}

QString InstanceClaim::socketPath(const QString& name) {
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    // Readable and safe as a file name; the hash keeps names apart that differ only in the
    // characters replaced.
    QString readable = name;
    readable.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return folder + QStringLiteral("/kx-%1-%2-%3.sock").arg(readable, hash).arg(geteuid());
}

InstanceClaim::Result InstanceClaim::claim() {
    if (m_server.isListening())
        return Result::Owner;
    if (m_path.isEmpty())
        return Result::Failed;
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs))
        return Result::Failed;
    // Under the lock the check and the creation cannot interleave with another start; an existing
    // socket is never replaced here, only reached or, when dead, removed.
    if (!QFileInfo::exists(m_path) && listen())
        return Result::Owner;
    if (tellOwner())
        return Result::OtherOwner;
    // Nobody of this user accepts on the socket: its owner died without removing it, or it is a
    // stranger's, which is never told anything and never makes this start give way.
    QLocalServer::removeServer(m_path);
    return listen() ? Result::Owner : Result::Failed;
}

bool InstanceClaim::listen() {
    return m_server.listen(m_path);
}

bool InstanceClaim::tellOwner() {
    QLocalSocket socket;
    if (!LocalPeer::connectToOwn(socket, m_path, connectTimeoutMs))
        return false;
    socket.write(activationRequest);
    socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void InstanceClaim::release() {
    if (m_server.isListening())
        m_server.close();
}

void InstanceClaim::acceptRequests() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (!LocalPeer::isOwnUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One request a line; anything else on the socket is ignored.
            while (socket->canReadLine()) {
                if (socket->readLine(64) == activationRequest)
                    emit activationRequested();
            }
            if (socket->bytesAvailable() > 64)
                socket->abort();
        });
    }
}
