/*
 * Carries text commands between processes of one user over a local socket. Both sides derive the
 * same socket name from window class and caption; the sender writes one frame, a size followed by
 * UTF-16 text, and the receiver collects bytes per connection in m_pending until a frame is whole.
 * It then emits commandReceived and answers with four bytes once the handlers have returned, which
 * is what send waits for.
 */
#include "CommandChannel.h"

#include "LocalPeer.h"
#include "RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace {

constexpr int kHeaderSize = 4;
constexpr int kResultSize = 4;
// A client that connects and never completes its command is dropped after this.
constexpr int kIdleConnectionMs = 5000;

} // namespace

namespace CommandChannel {

// Class Main without a caption, for user 1000, gives kx-Main-1000 in the runtime folder. A caption
// adds eight hex digits of its hash, so its length and characters do not matter to the file name.
// The result is empty without a runtime folder.
QString serverName(const QString& windowClass, const QString& caption) {
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    QString base = QStringLiteral("kx-") + windowClass;
    if (!caption.isEmpty()) {
        const QByteArray digest =
            QCryptographicHash::hash(caption.toUtf8(), QCryptographicHash::Sha1).toHex();
        base += QLatin1Char('-') + QString::fromLatin1(digest.left(8));
    }
    base += QLatin1Char('-') + QString::number(geteuid());
    return folder + QLatin1Char('/') + base;
}

quint32 payloadSize(const QString& text) {
    return quint32(2 * (text.size() + 1));
}

// The size counts the bytes after the header, terminating zero included: "ab" has 2 * (2 + 1) = 6,
// making a frame of 10 bytes.
QByteArray encodeFrame(const QString& text) {
    const quint32 size = payloadSize(text);
    QByteArray frame(kHeaderSize + int(size), '\0');
    qToLittleEndian<quint32>(size, frame.data());
    char* out = frame.data() + kHeaderSize;
    for (int i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), out + 2 * i);
    return frame; // the terminating zero is already there
}

QString decodePayload(const QByteArray& payload) {
    QString text;
    const int units = int(payload.size() / 2);
    text.reserve(units);
    for (int i = 0; i < units; ++i) {
        const quint16 unit = qFromLittleEndian<quint16>(payload.constData() + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

} // namespace CommandChannel

CommandReceiver::CommandReceiver(const QString& windowClass, const QString& caption,
                                 QObject* parent)
    : QObject(parent), m_name(CommandChannel::serverName(windowClass, caption)) {}

CommandReceiver::~CommandReceiver() {
    if (m_server)
        m_server->close();
}

bool CommandReceiver::listen() {
    if (isListening())
        return true;
    if (m_name.isEmpty())
        return false; // no private folder to listen in
    // A live receiver keeps its name; only a socket nobody answers on is stale.
    if (CommandSender::isPresent(m_name, 200))
        return false;
    // Must follow the probe above: it deletes the socket file, which would cut a running receiver
    // off from its name. A leftover file would make listen() fail.
    QLocalServer::removeServer(m_name);
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CommandReceiver::acceptConnections);
    return m_server->listen(m_name);
}

bool CommandReceiver::isListening() const {
    return m_server && m_server->isListening();
}

void CommandReceiver::acceptConnections() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!LocalPeer::isOwnUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Entered before anything is read, because readFrames ignores a socket it does not find
        // here.
        m_pending.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
        // Runs once from the moment of connecting and is not extended by traffic. With the socket
        // as context, it lapses when the socket is deleted.
        QTimer::singleShot(kIdleConnectionMs, socket, [socket] { socket->abort(); });
        // Bytes may have arrived before readyRead was connected.
        readFrames(socket);
    }
}

void CommandReceiver::readFrames(QLocalSocket* socket) {
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    it->append(socket->readAll());
    while (it->size() >= kHeaderSize) {
        const quint32 size = qFromLittleEndian<quint32>(it->constData());
        // Even an empty text takes 2 bytes, its terminating zero, and UTF-16 units make each size
        // even.
        if (size < 2 || size % 2 != 0 || size > CommandChannel::kMaxPayloadSize) {
            // Erased before abort(), which can emit disconnected; that handler removes the entry
            // too and would leave the iterator dangling.
            m_pending.erase(it);
            socket->abort();
            return;
        }
        if (quint32(it->size() - kHeaderSize) < size)
            return;
        const QString command = CommandChannel::decodePayload(it->mid(kHeaderSize, int(size)));
        // Taken out before the signal, so a handler that runs an event loop cannot have the same
        // command delivered again.
        it->remove(0, kHeaderSize + int(size));
        emit commandReceived(command);
        // The handler may have ended the connection (or the receiver) meanwhile.
        it = m_pending.find(socket);
        if (it == m_pending.end() || socket->state() != QLocalSocket::ConnectedState)
            return;
        QByteArray result(kResultSize, '\0');
        socket->write(result);
        socket->flush();
    }
}

// NotAcknowledged does not mean the command was lost: it may have been handled with the answer
// late, so sending it again can run it twice.
CommandSender::Result CommandSender::send(const QString& serverName, const QString& text,
                                          Timeouts timeouts) {
    QLocalSocket socket;
    if (!LocalPeer::connectToOwn(socket, serverName, timeouts.connectMs))
        return Result::NoReceiver;
    // One deadline covers both writing and waiting, and the time the receiver's handlers take
    // counts against it.
    const QDeadlineTimer deadline(timeouts.acknowledgeMs);
    socket.write(CommandChannel::encodeFrame(text));
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Result::NotAcknowledged;
    }
    while (socket.bytesAvailable() < kResultSize) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return Result::NotAcknowledged;
    }
    socket.disconnectFromServer();
    return Result::Delivered;
}

// Connects and leaves without sending, so the receiver emits no command.
bool CommandSender::isPresent(const QString& serverName, int connectMs) {
    QLocalSocket socket;
    const bool present = LocalPeer::connectToOwn(socket, serverName, connectMs);
    socket.abort();
    return present;
}
