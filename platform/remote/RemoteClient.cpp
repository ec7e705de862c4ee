/*
 * Runs the client's end of a session as blocking calls that keep the calling thread's events
 * going, user input excluded. connectToServer() opens the socket, takes the server's hello,
 * derives the password key on another thread, sends the proof, seals the channel and waits for a
 * sealed welcome. ping() and fetch() then use send() and waitForMessage() over the shared m_socket
 * and m_channel. Connection and protocol failures go through failAndDrop(), so both are gone
 * before the caller sees the exception; an error the server answers to a request leaves the
 * connection open.
 */
#include "RemoteClient.h"

#include "LoginProof.h"
#include "RemoteError.h"

#include <QCborArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString socketErrorText(QAbstractSocket::SocketError error, const QString& detail) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("对方拒绝连接（该端口上没有数据服务）");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到该地址的机器");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("连接超时");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("对方关闭了连接");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("网络不可用");
    default:
        return detail;
    }
}

// Runs the calling thread's events (input excluded) until `done` or the timer fires.
template <typename Done>
bool waitUntil(QObject* source, const std::initializer_list<const char*>& signalNames,
               int timeoutMs, Done done) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (const char* signal : signalNames)
        QObject::connect(source, signal, &loop, SLOT(quit()));
    timer.start(timeoutMs);
    // The condition is tested before each wait, so something that has already happened is not
    // waited for, and a signal that changes nothing just leads to another round. The timer is not
    // restarted between rounds, so timeoutMs bounds the whole wait. As done() comes before the
    // timer test, a condition met at the last moment still counts.
    while (!done()) {
        if (!timer.isActive())
            return false;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

// A value that is not an array gives an empty list, and an item that is not a string gives an
// empty text.
QStringList stringList(const QCborValue& value) {
    QStringList out;
    for (const QCborValue& item : value.toArray())
        out << item.toString();
    return out;
}

} // namespace

RemoteClient::RemoteClient(QObject* parent) : QObject(parent) {}

RemoteClient::~RemoteClient() {
    disconnectFromServer();
}

// An open socket is not enough: the channel must also be sealed, which connectToServer() does
// right after sending the login.
bool RemoteClient::isConnected() const {
    return m_socket && m_channel && m_channel->isSealed() &&
           m_socket->state() == QAbstractSocket::ConnectedState;
}

void RemoteClient::disconnectFromServer() {
    if (m_socket) {
        m_socket->abort();
        // Deleted later rather than at once, as this can run while events of the socket are still
        // being handled. With the pointers cleared below, a second call does nothing.
        m_socket->deleteLater();
    }
    m_socket = nullptr;
    m_channel.reset();
    m_greeting.clear();
}

// Drops the connection first, so whoever catches the error finds a client that can connect again
// from the start.
void RemoteClient::failAndDrop(const QString& text, int kind) {
    disconnectFromServer();
    throw RemoteError(text, RemoteError::Kind(kind));
}

void RemoteClient::waitForConnected(const QString& host, int port) {
    m_socket->connectToHost(host, quint16(port));
    const bool finished = waitUntil(
        m_socket, {SIGNAL(connected()), SIGNAL(errorOccurred(QAbstractSocket::SocketError))},
        m_connectTimeout, [this] {
            // connectToHost() moves the socket out of the unconnected state, so finding it there
            // again means that the attempt failed.
            return m_socket->state() == QAbstractSocket::ConnectedState ||
                   m_socket->state() == QAbstractSocket::UnconnectedState;
        });
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return;
    // When the wait ended by the timer the socket may have no error to report, so the timeout gets
    // its own text.
    const QString reason = finished ? socketErrorText(m_socket->error(), m_socket->errorString())
                                    : QStringLiteral("连接超时");
    failAndDrop(QStringLiteral("无法连接到 %1:%2：%3").arg(host).arg(port).arg(reason),
                RemoteError::Network);
}

QByteArray RemoteClient::derivePasswordKey(const QString& password, const QByteArray& salt) {
    // The slow hash takes a noticeable moment; the window keeps painting meanwhile.
    QFutureWatcher<QByteArray> watcher;
    bool failed = false;
    // Password and salt are copied into the task. `failed` is captured by reference, which holds
    // because this method does not return before the task has finished.
    watcher.setFuture(QtConcurrent::run([password, salt, &failed] {
        try {
            return LoginProof::passwordKey(password, salt);
        } catch (const RemoteError&) {
            // The error is passed on as a flag and thrown again on the calling thread, since
            // failAndDrop() deals with the socket, which belongs to that thread.
            failed = true;
            return QByteArray();
        }
    }));
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // A key found in the cache may be ready already. If the task ends after this test, its
    // finished signal is delivered by the loop itself and so cannot be missed.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failed)
        failAndDrop(QStringLiteral("内存不足，无法计算连接密码"), RemoteError::Protocol);
    return watcher.result();
}

void RemoteClient::connectToServer(const QString& host, int port, const QString& password,
                                   const QString& userName) {
    disconnectFromServer();
    m_socket = new QTcpSocket(this);
    m_channel = std::make_unique<MessageChannel>();
    waitForConnected(host, port);

    const QCborMap hello = waitForMessage(m_connectTimeout);
    const QByteArray serverNonce = hello.value(QStringLiteral("nonce")).toByteArray();
    const QByteArray salt = hello.value(QStringLiteral("salt")).toByteArray();
    // Checked before anything is derived: passwordKey() refuses a salt of another size, and the
    // nonce goes into both the proof and the session keys.
    if (Wire::kindOf(hello) != QLatin1String(Wire::kHello) ||
        serverNonce.size() != LoginProof::kNonceBytes || salt.size() != LoginProof::kSaltBytes)
        failAndDrop(QStringLiteral("对方不是错题本的数据服务"), RemoteError::Protocol);

    const QByteArray key = derivePasswordKey(password, salt);
    // A fresh nonce for each connection gives new session keys even when the password key comes
    // from the cache.
    const QByteArray clientNonce = LoginProof::randomBytes(LoginProof::kNonceBytes);
    QCborMap login;
    login[QStringLiteral("t")] = QLatin1String(Wire::kLogin);
    login[QStringLiteral("user")] = userName;
    login[QStringLiteral("nonce")] = clientNonce;
    login[QStringLiteral("mac")] = LoginProof::loginMac(key, serverNonce, clientNonce, userName);
    send(login);
    const auto keys = LoginProof::sessionKeys(key, serverNonce, clientNonce);
    // The order matters: the login has to leave unsealed, so sealing comes after send(), and the
    // welcome arrives sealed, so sealing comes before the next read.
    m_channel->seal(keys.clientToServer, keys.serverToClient);

    // A refused login is a closed connection; only the real server can seal the welcome.
    QCborMap welcome;
    try {
        welcome = waitForMessage(m_replyTimeout);
    } catch (const RemoteError& error) {
        // waitForMessage() has already dropped the connection here, so the error is just given its
        // new meaning.
        if (error.kind() == RemoteError::Network)
            throw RemoteError(QStringLiteral("远程服务拒绝了登录（用户名或密码不对）"),
                              RemoteError::Refused);
        throw;
    }
    // The welcome has the kind of a ping answer, with the greeting as its text.
    if (Wire::kindOf(welcome) != QLatin1String(Wire::kPing))
        failAndDrop(QStringLiteral("对方不是错题本的数据服务"), RemoteError::Protocol);
    m_greeting = welcome.value(QStringLiteral("text")).toString();
}

void RemoteClient::send(const QCborMap& message) {
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        failAndDrop(QStringLiteral("没有连接到远程数据服务"), RemoteError::Network);
    // write() queues the bytes; what the socket cannot send at once goes out while
    // waitForMessage() runs the event loop.
    m_socket->write(m_channel->encode(message));
}

QCborMap RemoteClient::waitForMessage(int timeoutMs) {
    for (;;) {
        try {
            // Reading comes before the state test below, so an answer sent just before the server
            // closed is still delivered. The channel may also hold a whole message from an earlier
            // read, which is returned without waiting.
            m_channel->feed(m_socket->readAll());
            if (auto message = m_channel->takeMessage())
                return *message;
        } catch (const RemoteError& error) {
            // The channel's errors do not touch the socket, so they are thrown again through
            // failAndDrop(): after a broken frame the rest of the stream cannot be read.
            failAndDrop(error.message(), error.kind());
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            failAndDrop(QStringLiteral("远程数据服务断开了连接"), RemoteError::Network);
        // Each piece of an answer that arrives gives the rest the full time again.
        const bool arrived =
            waitUntil(m_socket,
                      {SIGNAL(readyRead()), SIGNAL(disconnected()),
                       SIGNAL(errorOccurred(QAbstractSocket::SocketError))},
                      timeoutMs, [this] {
                          return m_socket->bytesAvailable() > 0 ||
                                 m_socket->state() != QAbstractSocket::ConnectedState;
                      });
        if (!arrived)
            failAndDrop(QStringLiteral("远程数据服务没有应答"), RemoteError::Network);
    }
}

QString RemoteClient::ping() {
    QCborMap message;
    message[QStringLiteral("t")] = QLatin1String(Wire::kPing);
    send(message);
    const QCborMap answer = waitForMessage(m_replyTimeout);
    if (Wire::kindOf(answer) != QLatin1String(Wire::kPing))
        failAndDrop(QStringLiteral("远程数据服务的应答不正确"), RemoteError::Protocol);
    return answer.value(QStringLiteral("text")).toString();
}

// Hands rows over as they arrive, so the whole answer need not be in memory at once. The handlers
// run while further messages of the answer may still be on their way, so they must not start
// another request on this client.
void RemoteClient::fetch(const QString& provider, const QVariantList& values,
                         const ColumnsHandler& onColumns, const RowHandler& onRow) {
    if (!isConnected())
        failAndDrop(QStringLiteral("没有连接到远程数据服务"), RemoteError::Network);
    QCborMap request;
    request[QStringLiteral("t")] = QLatin1String(Wire::kRequest);
    request[QStringLiteral("provider")] = provider;
    QCborArray cborValues;
    for (const QVariant& value : values)
        cborValues.append(Wire::toCbor(value));
    request[QStringLiteral("values")] = cborValues;
    send(request);

    for (;;) {
        const QCborMap answer = waitForMessage(m_replyTimeout);
        const QString kind = Wire::kindOf(answer);
        // An error message takes the place of further rows and ends the answer, so the connection
        // stays usable for the next request.
        if (kind == QLatin1String(Wire::kError))
            throw RemoteError(answer.value(QStringLiteral("text")).toString(), RemoteError::Server);
        if (kind != QLatin1String(Wire::kRows))
            failAndDrop(QStringLiteral("远程数据服务的应答不正确"), RemoteError::Protocol);
        const QStringList columns = stringList(answer.value(QStringLiteral("columns")));
        const QStringList types = stringList(answer.value(QStringLiteral("types")));
        // Called for each rows message, before its rows and even when it has none, so a handler
        // must expect repeated calls.
        if (onColumns)
            onColumns(columns, types);
        for (const QCborValue& row : answer.value(QStringLiteral("rows")).toArray()) {
            const QCborArray cells = row.toArray();
            // Cells are matched to columns by position, so a row of another width cannot be
            // assigned.
            if (cells.size() != columns.size())
                failAndDrop(QStringLiteral("远程数据服务的应答不正确"), RemoteError::Protocol);
            QVariantList cellValues;
            cellValues.reserve(cells.size());
            for (const QCborValue& cell : cells)
                cellValues << Wire::fromCbor(cell);
            if (onRow)
                onRow(cellValues);
        }
        // A missing "more" reads as false and ends the answer.
        if (!answer.value(QStringLiteral("more")).toBool())
            return;
    }
}

RowSet RemoteClient::fetch(const QString& provider, const QVariantList& values) {
    RowSet result;
    fetch(
        provider, values,
        [&result](const QStringList& columns, const QStringList& types) {
            if (result.columns.isEmpty())
                result.columns = columns;
            if (result.types.isEmpty()) {
                result.types = types;
            } else {
                // A column typed "null" so far takes its type from a later message: {"integer",
                // "null"} followed by {"integer", "text"} becomes {"integer", "text"}. A type
                // already known is kept.
                for (int i = 0; i < types.size() && i < result.types.size(); ++i)
                    if (result.types.at(i) == QLatin1String("null"))
                        result.types[i] = types.at(i);
            }
        },
        [&result](const QVariantList& row) { result.rows << row; });
    return result;
}
