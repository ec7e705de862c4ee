/*
 * Binds the listening socket on a dedicated thread and gives each admitted connection a
 * std::thread that runs a ServerSession. Control methods reach the listening thread through
 * m_context with blocking calls, so they must not be called from that thread. m_mutex guards the
 * session map, the stop flag and the refusal count, which session threads use through the private
 * methods. A session marks its entry finished as its last step; the thread is joined later, on the
 * next incoming connection or in closeSessions().
 */
#include "RemoteServer.h"

#include "LoginProof.h"
#include "ServerListener.h"
#include "ServerSession.h"

#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {
QString bindErrorText(int port, QAbstractSocket::SocketError error, const QString& detail) {
    switch (error) {
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("没有权限使用端口 %1（1024 以下的端口需要系统管理员权限）").arg(port);
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("端口 %1 已被其他程序占用").arg(port);
    default:
        return QStringLiteral("无法在端口 %1 上提供服务：%2").arg(port).arg(detail);
    }
}
} // namespace

RemoteServer::RemoteServer(QObject* parent)
    : QObject(parent), m_salt(LoginProof::randomBytes(LoginProof::kSaltBytes)) {
    m_listenThread = new QThread;
    m_listenThread->setObjectName(QStringLiteral("RemoteServer listener"));
    m_context = new QObject;
    m_context->moveToThread(m_listenThread);
    m_listenThread->start();
}

RemoteServer::~RemoteServer() {
    stop();
    // Needs the listening thread's event loop, so it comes before quit(); afterwards nothing would
    // run the functor and the blocking call would not return.
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_listenThread->quit();
    m_listenThread->wait();
    delete m_listenThread;
}

// Port 0 passes the range check and lets the system pick a port. On failure `out` stays null and
// the text gives the reason. The functor can capture locals by reference because the call blocks
// until it has run.
QString RemoteServer::listenOn(int port, ServerListener*& out) {
    out = nullptr;
    if (port < 0 || port > 65535)
        return QStringLiteral("端口 %1 不在 1 到 65535 之间").arg(port);
    QString error;
    ServerListener* created = nullptr;
    // The listening socket must belong to the accepting thread.
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            auto* listener = new ServerListener(this);
            if (listener->listen(m_address, quint16(port))) {
                created = listener;
            } else {
                error = bindErrorText(port, listener->serverError(), listener->errorString());
                delete listener;
            }
        },
        Qt::BlockingQueuedConnection);
    out = created;
    return error;
}

void RemoteServer::closeListener(ServerListener* listener) {
    if (!listener)
        return;
    // The listener is closed and deleted on the thread it was created on, as Qt requires for
    // sockets.
    QMetaObject::invokeMethod(
        m_context,
        [listener] {
            listener->close();
            delete listener;
        },
        Qt::BlockingQueuedConnection);
}

QString RemoteServer::start(int port) {
    if (isListening())
        return restart(port);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    ServerListener* listener = nullptr;
    const QString error = listenOn(port, listener);
    m_listener = listener;
    return error;
}

QString RemoteServer::restart(int port) {
    if (!isListening())
        return start(port);
    // Binding the port that is already held would fail as in use, so asking for it again counts as
    // success. Port 0 skips this shortcut and moves to a newly picked port.
    if (port != 0 && port == this->port())
        return {};
    ServerListener* replacement = nullptr;
    const QString error = listenOn(port, replacement);
    if (!replacement)
        return error;
    closeListener(m_listener);
    m_listener = replacement;
    return {};
}

void RemoteServer::stop() {
    closeListener(m_listener);
    m_listener = nullptr;
    closeSessions();
}

// Must not run on a session thread, which would end up joining itself. While m_stopping is set,
// acceptConnection() turns newcomers away, so the map can only shrink.
void RemoteServer::closeSessions() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // shutdown() wakes threads blocked on their sockets but leaves the descriptor open, since
        // the session's own socket still has to close it.
        for (auto& [id, session] : m_sessions)
            if (session.descriptor >= 0)
                ::shutdown(int(session.descriptor), SHUT_RDWR);
    }
    // Wakes sessions sleeping out a refusal delay, which no socket event would reach.
    m_stopSignal.notify_all();
    for (;;) {
        std::thread thread;
        {
            std::lock_guard lock(m_mutex);
            if (m_sessions.empty())
                break;
            // The thread is moved out and joined without the lock, because an ending session takes
            // m_mutex itself. With its entry erased, its lookups by id simply find nothing.
            thread = std::move(m_sessions.begin()->second.thread);
            m_sessions.erase(m_sessions.begin());
        }
        if (thread.joinable())
            thread.join();
    }
    std::lock_guard lock(m_mutex);
    m_stopping = false;
}

bool RemoteServer::isListening() const {
    return m_listener != nullptr;
}

int RemoteServer::port() const {
    return m_listener ? int(m_listener->serverPort()) : 0;
}

int RemoteServer::sessionCount() const {
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto& [id, session] : m_sessions)
        count += session.finished ? 0 : 1;
    return count;
}

void RemoteServer::acceptConnection(qintptr descriptor) {
    reapFinished();
    std::lock_guard lock(m_mutex);
    int active = 0;
    for (const auto& [id, session] : m_sessions)
        active += session.finished ? 0 : 1;
    // Finished sessions awaiting their join don't count towards the limit.
    if (m_stopping || active >= kMaxSessions) {
        ::close(int(descriptor));
        return;
    }
    const quint64 id = ++m_nextSession;
    Session& session = m_sessions[id];
    session.descriptor = descriptor;
    // The lock is still held here, so even a session that ends at once cannot mark its entry
    // finished before the thread handle is stored in it.
    session.thread = std::thread([this, id, descriptor, salt = m_salt] {
        ServerSession(*this, id, descriptor, salt).run();
        sessionEnded(id);
    });
}

void RemoteServer::reapFinished() {
    std::map<quint64, Session> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (it->second.finished) {
                // The iterator moves on before its node is extracted, which would otherwise
                // invalidate it. Joining happens after the lock is released.
                done.insert(m_sessions.extract(it++));
            } else {
                ++it;
            }
        }
    }
    for (auto& [id, session] : done)
        if (session.thread.joinable())
            session.thread.join();
}

// Without a connect check every login is refused, and a check that throws counts as a refusal. The
// check must also leave a session key in the request, because the sealing keys are derived from
// it.
bool RemoteServer::checkLogin(const LoginRequest& request) {
    if (!m_connectCheck)
        return false;
    try {
        return m_connectCheck(request) && !request.sessionKey().isEmpty();
    } catch (...) {
        return false;
    }
}

int RemoteServer::noteRefusal() {
    std::lock_guard lock(m_mutex);
    ++m_refusals;
    // With base 1000 and cap 5000 the third refusal in a row gives 3000 ms and the sixth 5000 ms.
    // The product is taken in 64 bits so that it cannot overflow before the cap applies. All
    // clients share the one count.
    return int(qMin<qint64>(qint64(m_refusals) * m_failureBase, m_failureCap));
}

void RemoteServer::noteAcceptance() {
    std::lock_guard lock(m_mutex);
    m_refusals = 0;
}

// Returns true when the whole time has passed and false when a stop cut it short. The mutex is
// released during the wait.
bool RemoteServer::waitUnlessStopping(int milliseconds) {
    std::unique_lock lock(m_mutex);
    return !m_stopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return m_stopping; });
}

bool RemoteServer::stopping() const {
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void RemoteServer::setSessionSocket(quint64 id, qintptr descriptor) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(id);
    if (it != m_sessions.end())
        it->second.descriptor = descriptor;
}

void RemoteServer::sessionEnded(quint64 id) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(id);
    if (it != m_sessions.end()) {
        it->second.finished = true;
        it->second.descriptor = -1;
    }
}
