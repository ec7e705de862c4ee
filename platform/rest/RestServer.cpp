#include "RestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <malloc.h>

#include <sys/socket.h>

namespace {

QStringList decodedSegments(const QByteArray& target) {
    QByteArray path = target;
    const int query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    QStringList segments;
    for (const QByteArray& raw : path.split('/')) {
        if (!raw.isEmpty())
            segments << QUrl::fromPercentEncoding(raw);
    }
    return segments;
}

// How long a large body waits for its turn to be decoded before it is turned away.
constexpr int kDecodeWaitMs = 60000;

RestServer::Reply failure(int status, const QString& message) {
    return {status, RestServer::errorEnvelope(message)};
}

} // namespace

QString RestCall::argument(int index) const {
    if (index < 0 || index >= arguments.size())
        throw RestError(QStringLiteral("缺少参数"), 400);
    return arguments.at(index);
}

struct RestServer::Wire {
    explicit Wire(const GuardedHttpServer::Limits& limits)
        : http(limits, RestServer::errorEnvelope(
                           QStringLiteral("来自此地址的连接过多，请稍后再试")).toStdString()) {}
    GuardedHttpServer http;
    std::thread thread;
    std::atomic<bool> loopEnded{false};
};

RestServer::RestServer(const QString& context) : m_context(context) {}

RestServer::~RestServer() {
    stop();
}

void RestServer::addMethod(const QString& className, const QString& methodName, RestMethod method,
                           BodyForm form) {
    m_classes[className.toUpper()].insert(methodName.toUpper(),
                                         {methodName, std::move(method), form});
}

QString RestServer::verbPrefix(const QString& verb) {
    if (verb == QLatin1String("POST"))
        return QStringLiteral("update");
    if (verb == QLatin1String("PUT"))
        return QStringLiteral("accept");
    if (verb == QLatin1String("DELETE"))
        return QStringLiteral("cancel");
    return {};
}

QByteArray RestServer::resultEnvelope(const QString& result) {
    return QJsonDocument(QJsonObject{{QStringLiteral("result"), QJsonArray{result}}})
        .toJson(QJsonDocument::Compact);
}

QString RestServer::notJsonMessage() {
    return QStringLiteral("请求内容不是有效的 JSON");
}

QString RestServer::notAnObjectMessage() {
    return QStringLiteral("请求内容应为 JSON 对象");
}

QByteArray RestServer::errorEnvelope(const QString& message) {
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), message}})
        .toJson(QJsonDocument::Compact);
}

RestServer::Reply RestServer::dispatch(const QString& verb, const QByteArray& target,
                                       const QByteArray& body) const {
    const QStringList segments = decodedSegments(target);
    if (segments.size() < 3 || segments.at(0) != m_context)
        return failure(404, QStringLiteral("未知的路径"));
    const auto methods = m_classes.constFind(segments.at(1).toUpper());
    const QString name = verbPrefix(verb) + segments.at(2);
    if (methods == m_classes.constEnd() || !methods->contains(name.toUpper()))
        return failure(404, QStringLiteral("未知的方法：%1").arg(name));
    const Published& published = *methods->constFind(name.toUpper());
    RestCall call{published.name, segments.mid(3), QJsonValue(QJsonValue::Undefined), {}};
    std::optional<DecodeGate::Place> place;
    if (body.size() > m_smallBodyBytes &&
        !place.emplace(*m_gate, body.size(), kDecodeWaitMs).held())
        return failure(503, QStringLiteral("服务器正忙，请稍后再试"));
    if (published.form == BodyForm::Raw)
        call.rawBody = body;
    else if ((verb == QLatin1String("POST") || verb == QLatin1String("PUT")) && !body.isEmpty()) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return failure(400, notJsonMessage());
        call.body =
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    try {
        return {200, resultEnvelope(published.method(call))};
    } catch (const RestError& error) {
        return failure(error.status(), error.message());
    } catch (const std::exception&) {
        return failure(500, QStringLiteral("服务器内部错误"));
    }
}

bool RestServer::start(const QString& host, int port, QString* error) {
    stop();
    if (port < 0 || port > 65535) {
        if (error)
            *error = QStringLiteral("端口 %1 无效，端口须在 1–65535 之间").arg(port);
        return false;
    }
    // Bodies above a phone picture's size are given back to the system as soon as they are freed,
    // instead of staying with the allocator's arenas of the worker that decoded them; picture-
    // sized buffers stay with the allocator, which spares the page faults of fresh memory for
    // every upload.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    m_gate = std::make_unique<DecodeGate>(m_decodeBudget);
    m_wire = std::make_unique<Wire>(m_limits);
    httplib::Server& http = m_wire->http;
    const int workers = m_workers;
    http.new_task_queue = [workers] { return new httplib::ThreadPool(size_t(workers)); };
    http.set_payload_max_length(size_t(m_maxBodySize));
    const auto answer = [this](const httplib::Request& request, httplib::Response& response,
                               const QByteArray& body) {
        const Reply reply = dispatch(QString::fromStdString(request.method),
                                     QByteArray::fromStdString(request.target), body);
        response.status = reply.status;
        response.set_content(reply.body.toStdString(), "application/json; charset=utf-8");
    };
    const auto withoutBody = [answer](const httplib::Request& request,
                                      httplib::Response& response) {
        answer(request, response, {});
    };
    // Bodies are pictures of several megabytes: read straight into one buffer of the announced
    // size instead of a string that grows (and is copied) as the chunks come in.
    const qint64 limit = m_maxBodySize;
    const auto withBody = [answer, limit](const httplib::Request& request,
                                          httplib::Response& response,
                                          const httplib::ContentReader& reader) {
        QByteArray body;
        const qint64 announced =
            QByteArray::fromStdString(request.get_header_value("Content-Length")).toLongLong();
        body.reserve(qBound<qint64>(0, announced, limit));
        const bool read = reader([&body](const char* data, size_t length) {
            body.append(data, qsizetype(length));
            return true;
        });
        if (!read)
            return; // refused by the HTTP layer (too large, broken off); its status stands
        answer(request, response, body);
    };
    http.Get(".*", withoutBody);
    http.Delete(".*", withoutBody);
    http.Post(".*", withBody);
    http.Put(".*", withBody);
    // Refusals of the HTTP layer itself (an oversized body, a bad request line) get the envelope.
    http.set_error_handler([limit](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty())
            return; // a method's own failure, already in its envelope
        QString message = QStringLiteral("请求无效（HTTP %1）").arg(response.status);
        if (response.status == 413)
            message = QStringLiteral("请求内容过大，上限为 %1 字节").arg(limit);
        response.set_content(errorEnvelope(message).toStdString(),
                             "application/json; charset=utf-8");
    });
    // The HTTP library listens with a backlog of 5: a burst of phones (or 200 connections of a
    // load test) overflows it and connections get lost. The listening socket is remembered here
    // and given the system's backlog once it is bound.
    auto listening = std::make_shared<int>(-1);
    http.set_socket_options([listening](socket_t socket) {
        int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        *listening = socket;
    });
    const std::string address = host.toStdString();
    bool bound = false;
    if (port == 0) {
        m_port = http.bind_to_any_port(address);
        bound = m_port > 0;
    } else {
        bound = http.bind_to_port(address, port);
        m_port = bound ? port : 0;
    }
    if (!bound) {
        if (error)
            *error = QStringLiteral("无法在端口 %1 上启动上传服务（端口可能已被占用）").arg(port);
        m_wire.reset();
        m_port = 0;
        return false;
    }
    if (*listening >= 0)
        ::listen(*listening, SOMAXCONN);
    Wire* wire = m_wire.get();
    wire->thread = std::thread([wire] {
        wire->http.listen_after_bind();
        wire->loopEnded = true;
    });
    // Until the loop runs, a stop would not reach it. A loop that ends at once, or never comes
    // up, is a failed start rather than a wait without end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!http.is_running() && !wire->loopEnded && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!http.is_running()) {
        if (error)
            *error = QStringLiteral("上传服务在端口 %1 上没有启动").arg(m_port);
        stop();
        return false;
    }
    return true;
}

void RestServer::stop() {
    if (!m_wire)
        return;
    m_gate->close(); // no worker stays waiting for its turn
    m_wire->http.stop();
    if (m_wire->thread.joinable())
        m_wire->thread.join();
    m_wire.reset();
    m_port = 0;
}

bool RestServer::isRunning() const {
    return m_wire && m_wire->http.is_running();
}
