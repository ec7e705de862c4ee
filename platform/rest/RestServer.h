#pragma once

#include "DecodeGate.h"
#include "GuardedHttpServer.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

// One call of a published server method.
struct RestCall {
    QString method;        // the published name, verb prefix included ("UpdateUpload")
    QStringList arguments; // path segments after the method's name, percent-decoded
    QJsonValue body;       // the JSON body of a POST or PUT; undefined otherwise
    QByteArray rawBody;    // the body as sent, for a method that reads it itself

    // The argument at `index`; a missing one fails the call.
    QString argument(int index) const;
};

// Thrown by a server method to fail its call; the message goes into the error envelope.
class RestError : public std::runtime_error {
public:
    explicit RestError(QString message, int status = 500)
        : std::runtime_error(message.toStdString()), m_message(std::move(message)),
          m_status(status) {}
    const QString& message() const { return m_message; }
    int status() const { return m_status; }

private:
    QString m_message;
    int m_status;
};

using RestMethod = std::function<QString(const RestCall&)>;

// An HTTP server for published methods at "/<context>/<class>/<name>[/<argument>...]". Class and
// method are matched without regard to case; the verb is joined to the name as "update" (POST),
// "accept" (PUT), "cancel" (DELETE) or nothing (GET). A call answers {"result":[<text>]}; a
// failure {"error":<message>}. Methods run on the server's worker threads, several at once.
// Each connection is served within time bounds and one address holds only a few connections
// (GuardedHttpServer), so slow or hostile clients never keep the others waiting.
class RestServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
    };

    explicit RestServer(const QString& context = QStringLiteral("API"));
    ~RestServer();
    RestServer(const RestServer&) = delete;
    RestServer& operator=(const RestServer&) = delete;

    // How a method gets its body: parsed as JSON (invalid JSON is refused before the call), or as
    // sent, for a method that reads large bodies in a form of its own.
    enum class BodyForm { Json, Raw };

    void addMethod(const QString& className, const QString& methodName, RestMethod method,
                   BodyForm form = BodyForm::Json);
    // A request body above this is refused with the error envelope, before it is read.
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    qint64 maxBodySize() const { return m_maxBodySize; }
    // Bodies above `smallBody` are decoded only while the others being decoded leave room for
    // them in `budget` bytes; the rest wait their turn (and are answered 503 after a long wait).
    // Taken at the next start.
    void setDecodeBudget(qint64 smallBody, qint64 budget) {
        m_smallBodyBytes = smallBody;
        m_decodeBudget = budget;
    }
    // Room for the phones of a whole class at once, with some to spare.
    void setWorkerCount(int count) { m_workers = count; }
    int workerCount() const { return m_workers; }
    // Time bounds of a request and connections per client address; taken at the next start.
    void setConnectionLimits(const GuardedHttpServer::Limits& limits) { m_limits = limits; }
    const GuardedHttpServer::Limits& connectionLimits() const { return m_limits; }

    // Binds host:port (port 0: any free port) and serves on a thread of its own. On failure
    // `error` holds the reason in Chinese.
    bool start(const QString& host, int port, QString* error = nullptr);
    void stop();
    bool isRunning() const;
    int port() const { return m_port; }

    // The routing and the envelope alone, as a request on the wire gets them.
    Reply dispatch(const QString& verb, const QByteArray& target, const QByteArray& body) const;

    static QString verbPrefix(const QString& verb);
    static QByteArray resultEnvelope(const QString& result);
    static QByteArray errorEnvelope(const QString& message);
    // The refusals of a body that is not JSON, or JSON but not an object.
    static QString notJsonMessage();
    static QString notAnObjectMessage();

private:
    struct Wire;
    struct Published {
        QString name;
        RestMethod method;
        BodyForm form;
    };

    QString m_context;
    // Class and method names upper-cased, as they are matched without regard to case.
    QMap<QString, QMap<QString, Published>> m_classes;
    qint64 m_maxBodySize = 32 * 1024 * 1024;
    int m_workers = 64;
    qint64 m_smallBodyBytes = 1024 * 1024;
    // Two bodies of the largest size, or a class's worth of phone pictures.
    qint64 m_decodeBudget = 2 * m_maxBodySize;
    std::unique_ptr<DecodeGate> m_gate = std::make_unique<DecodeGate>(m_decodeBudget);
    GuardedHttpServer::Limits m_limits;
    int m_port = 0;
    std::unique_ptr<Wire> m_wire;
};
