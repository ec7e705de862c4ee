#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Short text commands between the three programs over a per-user local socket, in place of
// window messages. Each message is the command in UTF-16 with its terminating zero
// (cbData = 2 × (length + 1) bytes), preceded by cbData as a 32-bit little-endian count. The
// receiver answers with a 32-bit result (0) once its handler has run, which gives the sender the
// blocking meaning of a sent window message.
namespace CommandChannel {

// The local socket name for a window class (and caption), in the user's runtime folder
// (RuntimeFolder), with the user id in the name; empty when there is no private folder.
QString serverName(const QString& windowClass, const QString& caption = {});

// cbData of a command: 2 × (UTF-16 code units + 1).
quint32 payloadSize(const QString& text);
// The whole frame: cbData, then the UTF-16 text with its terminating zero.
QByteArray encodeFrame(const QString& text);
// The text of a payload (without its count): UTF-16 up to the first zero code unit.
QString decodePayload(const QByteArray& payload);

// A command larger than this is refused by the receiver (a path is far shorter).
constexpr quint32 kMaxPayloadSize = 1 << 20;

} // namespace CommandChannel

// The receiving end, owned by a program's main window: listens whether the window is shown or
// hidden, answers only its own user.
class CommandReceiver : public QObject {
    Q_OBJECT
public:
    explicit CommandReceiver(const QString& windowClass, const QString& caption = {},
                             QObject* parent = nullptr);
    ~CommandReceiver() override;

    // Starts listening; a stale socket left by a dead instance is removed first.
    bool listen();
    bool isListening() const;
    QString serverName() const { return m_name; }

signals:
    // Emitted once per command; the sender is answered when the connected slots have returned.
    void commandReceived(const QString& command);

private:
    void acceptConnections();
    void readFrames(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_pending;
};

// The sending end. Every wait is bounded; a receiver that is missing, hung or slow makes the
// sender give up silently. A socket under the name that belongs to another user counts as
// missing: nothing is sent to it.
class CommandSender {
public:
    enum class Result { NoReceiver, Delivered, NotAcknowledged };

    struct Timeouts {
        int connectMs = 1000;
        int acknowledgeMs = 10000;
    };

    // Connects to the receiver (the search for its window), sends the command and waits for the
    // acknowledgement. Works on any thread without an event loop.
    static Result send(const QString& serverName, const QString& text, Timeouts timeouts);
    static Result send(const QString& serverName, const QString& text) {
        return send(serverName, text, Timeouts{});
    }
    // Whether a receiver answers under that name (connects and leaves again).
    static bool isPresent(const QString& serverName, int connectMs = 1000);
};
