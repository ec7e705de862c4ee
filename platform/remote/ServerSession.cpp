/*
 * Runs one client's connection with blocking socket calls: hello, login, then a loop that answers
 * requests and pings. All input passes through readMessage() and all output through send(), which
 * share one MessageChannel; login() switches it to sealed frames before the welcome goes out.
 * Provider rows are collected by BatchingSink and leave as a series of row messages. A lost
 * connection or an expired deadline surfaces as a RemoteError, which unwinds to run() and ends the
 * session.
 */
#include "ServerSession.h"

#include "ExceptionText.h"
#include "LoginProof.h"
#include "LoginRequest.h"
#include "RemoteError.h"
#include "RemoteServer.h"
#include "RemoteSessionHandler.h"

#include <QCborArray>

namespace {

constexpr int kWriteTimeoutMs = 30000;
// Rows are sent in messages of about this many bytes of values.
constexpr qint64 kBatchBytes = 4 * 1024 * 1024;

[[noreturn]] void closed() {
    throw RemoteError(QStringLiteral("连接已断开"));
}

QString kindName(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return QStringLiteral("integer");
    case QMetaType::Double:
        return QStringLiteral("real");
    case QMetaType::QByteArray:
        return QStringLiteral("blob");
    default:
        return QStringLiteral("text");
    }
}

// Estimates the encoded size cheaply: a UTF-16 unit needs at most three bytes in UTF-8, so 100
// characters count as 300. Other values count as nine, a CBOR head byte plus eight bytes of
// payload.
qint64 sizeOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().size();
    if (value.typeId() == QMetaType::QString)
        return value.toString().size() * 3;
    return 9;
}

// Batches rows into messages while the provider reads them.
class BatchingSink : public RowSink {
public:
    explicit BatchingSink(std::function<void(const QCborMap&)> send) : m_send(std::move(send)) {}

    void begin(const QStringList& columns) override {
        m_columns = columns;
        m_types = QStringList(columns.size(), QStringLiteral("null"));
    }
    void row(const QVariantList& values) override {
        QCborArray row;
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& value = values.at(i);
            // The first non-null value fixes the column's kind. Every batch carries the kinds
            // known so far, so a column can be "null" in one message and "integer" in a later one.
            if (!value.isNull() && i < m_types.size() && m_types.at(i) == QLatin1String("null"))
                m_types[i] = kindName(value);
            row.append(Wire::toCbor(value));
            m_bytes += sizeOf(value);
        }
        m_rows.append(row);
        // Checked after a whole row, so a row is never split and a batch may exceed the limit by
        // part of its last row.
        if (m_bytes >= kBatchBytes)
            flush(true);
    }
    // Sends the closing message with "more" false even when no rows are left, so an empty answer
    // still delivers its columns.
    void finish() { flush(false); }

private:
    void flush(bool more) {
        QCborMap message;
        message[QStringLiteral("t")] = QLatin1String(Wire::kRows);
        message[QStringLiteral("columns")] = QCborArray::fromStringList(m_columns);
        message[QStringLiteral("types")] = QCborArray::fromStringList(m_types);
        message[QStringLiteral("rows")] = m_rows;
        message[QStringLiteral("more")] = more;
        m_send(message);
        m_rows = QCborArray();
        m_bytes = 0;
    }

    std::function<void(const QCborMap&)> m_send;
    QStringList m_columns;
    QStringList m_types;
    QCborArray m_rows;
    qint64 m_bytes = 0;
};

} // namespace

ServerSession::ServerSession(RemoteServer& server, quint64 id, qintptr descriptor,
                             const QByteArray& salt)
    : m_server(server), m_id(id), m_descriptor(descriptor), m_salt(salt) {}

// The session object is built inside its thread's function, so m_socket belongs to the thread that
// blocks on it here.
void ServerSession::run() {
    if (!m_socket.setSocketDescriptor(m_descriptor)) {
        m_server.setSessionSocket(m_id, -1);
        return;
    }
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    try {
        if (login())
            serve();
    } catch (const RemoteError&) {
        // A broken protocol, a silent client or a stopping server: the connection goes.
    }
    // The server must not shut down a descriptor number that is reused after the close.
    m_server.setSessionSocket(m_id, -1);
    m_handler.reset();
    m_socket.abort();
}

// The one deadline covers the wait for the client's answer, however many pieces it arrives in. The
// result is also false after an accepted login if there is no handler; the client then gets a
// welcome with empty text before the close.
bool ServerSession::login() {
    const QDeadlineTimer deadline(m_server.m_loginTimeout);
    const QByteArray serverNonce = LoginProof::randomBytes(LoginProof::kNonceBytes);
    QCborMap hello;
    hello[QStringLiteral("t")] = QLatin1String(Wire::kHello);
    hello[QStringLiteral("v")] = 1;
    hello[QStringLiteral("nonce")] = serverNonce;
    hello[QStringLiteral("salt")] = m_salt;
    send(hello);

    const QCborMap answer = readMessage(deadline);
    if (Wire::kindOf(answer) != QLatin1String(Wire::kLogin))
        return false;
    const LoginRequest request(answer.value(QStringLiteral("user")).toString(), serverNonce,
                               answer.value(QStringLiteral("nonce")).toByteArray(),
                               answer.value(QStringLiteral("mac")).toByteArray(), m_salt);
    if (request.clientNonce().size() != LoginProof::kNonceBytes || !m_server.checkLogin(request)) {
        // The refused client is held for the delay before the connection closes; a server stop
        // ends the wait early.
        m_server.waitUnlessStopping(m_server.noteRefusal());
        return false;
    }
    m_server.noteAcceptance();
    const auto keys =
        LoginProof::sessionKeys(request.sessionKey(), serverNonce, request.clientNonce());
    // The hello and the login travel unsealed. Sealing starts after the login has been read and
    // before the welcome is encoded, making the welcome the first sealed frame.
    m_channel.seal(keys.serverToClient, keys.clientToServer);
    if (m_server.m_factory)
        m_handler = m_server.m_factory();
    QCborMap welcome;
    welcome[QStringLiteral("t")] = QLatin1String(Wire::kPing);
    welcome[QStringLiteral("text")] = m_handler ? m_handler->hello() : QString();
    send(welcome);
    return m_handler != nullptr;
}

void ServerSession::serve() {
    for (;;) {
        // Each pass starts a new deadline, so time spent answering a request doesn't count as
        // idle.
        const QCborMap message = readMessage(QDeadlineTimer(m_server.m_idleTimeout));
        const QString kind = Wire::kindOf(message);
        if (kind == QLatin1String(Wire::kRequest)) {
            answer(message);
        } else if (kind == QLatin1String(Wire::kPing)) {
            QCborMap pong;
            pong[QStringLiteral("t")] = QLatin1String(Wire::kPing);
            pong[QStringLiteral("text")] = m_handler->hello();
            send(pong);
        } else {
            // The service only reads: there is no other kind, writes included.
            return;
        }
    }
}

void ServerSession::answer(const QCborMap& request) {
    const QString provider = request.value(QStringLiteral("provider")).toString();
    QVariantList values;
    for (const QCborValue& value : request.value(QStringLiteral("values")).toArray())
        values << Wire::fromCbor(value);
    // The sink sends full batches while the provider is still running, so a failure can come after
    // some rows have gone out. The error message then takes the place of the closing batch, and
    // rows still held in the sink are dropped.
    BatchingSink sink([this](const QCborMap& message) { send(message); });
    try {
        m_handler->request(provider, values, sink);
    } catch (const RemoteError&) {
        // RemoteError derives from std::runtime_error, so this handler has to precede the general
        // one; otherwise an error reply would be attempted on a dead connection.
        throw; // the connection itself failed while sending
    } catch (const std::exception& error) {
        QCborMap reply;
        reply[QStringLiteral("t")] = QLatin1String(Wire::kError);
        reply[QStringLiteral("text")] = exceptionText(error);
        send(reply);
        return;
    }
    sink.finish();
}

QCborMap ServerSession::readMessage(const QDeadlineTimer& deadline) {
    for (;;) {
        // Messages already buffered are handed out first, so several that arrived in one read are
        // served without touching the socket again.
        if (auto message = m_channel.takeMessage())
            return *message;
        if (m_server.stopping() || m_socket.state() != QAbstractSocket::ConnectedState)
            closed();
        if (deadline.hasExpired())
            throw RemoteError(QStringLiteral("对方超时未发送数据"));
        // waitForReadyRead() waits for new data, so bytes the socket already holds are checked
        // first. Waiting at most 1000 ms at a time lets the loop recheck the stop flag and the
        // deadline, even with a 30-minute idle timeout.
        if (m_socket.bytesAvailable() == 0 &&
            !m_socket.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000))))
            continue;
        m_channel.feed(m_socket.readAll());
    }
}

// write() only queues the bytes and this thread runs no event loop, so the loop below pushes them
// out. The write timeout applies to each wait, so a slow client that keeps reading isn't dropped.
void ServerSession::send(const QCborMap& message) {
    const QByteArray bytes = m_channel.encode(message);
    if (m_socket.write(bytes) != bytes.size())
        closed();
    // A client that stops reading is dropped instead of filling memory.
    while (m_socket.bytesToWrite() > 0) {
        if (m_server.stopping() || !m_socket.waitForBytesWritten(kWriteTimeoutMs))
            closed();
    }
}
