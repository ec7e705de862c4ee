#pragma once

#include "MessageChannel.h"
#include "RowSet.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

// The client of the data service. Every call waits for its answer on the calling thread while
// that thread's events still run (the window keeps painting; user input waits), bounded by
// the timeouts. Failures throw RemoteError with a Chinese text.
class RemoteClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kReplyTimeoutMs = 30000;

    explicit RemoteClient(QObject* parent = nullptr);
    ~RemoteClient() override;

    // Connect: nothing of the answer has to arrive in more than this long.
    void setTimeouts(int connectMs, int replyMs) {
        m_connectTimeout = connectMs;
        m_replyTimeout = replyMs;
    }

    // Connects and logs in. A refused login throws a RemoteError of kind Refused.
    void connectToServer(const QString& host, int port, const QString& password,
                         const QString& userName = QStringLiteral("Admin"));
    void disconnectFromServer();
    bool isConnected() const;
    // The server's greeting, received at the login.
    QString greeting() const { return m_greeting; }
    // Asks for the greeting again (a connection test).
    QString ping();

    RowSet fetch(const QString& provider, const QVariantList& values = {});
    // The same, handing over the rows as they arrive instead of keeping them.
    using ColumnsHandler =
        std::function<void(const QStringList& columns, const QStringList& types)>;
    using RowHandler = std::function<void(const QVariantList& row)>;
    void fetch(const QString& provider, const QVariantList& values, const ColumnsHandler& onColumns,
               const RowHandler& onRow);

private:
    QCborMap waitForMessage(int timeoutMs);
    void waitForConnected(const QString& host, int port);
    QByteArray derivePasswordKey(const QString& password, const QByteArray& salt);
    void send(const QCborMap& message);
    [[noreturn]] void failAndDrop(const QString& text, int kind);

    QPointer<QTcpSocket> m_socket;
    std::unique_ptr<MessageChannel> m_channel;
    QString m_greeting;
    int m_connectTimeout = kConnectTimeoutMs;
    int m_replyTimeout = kReplyTimeoutMs;
};
