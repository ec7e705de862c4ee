#pragma once

#include "LoginRequest.h"
#include "RemoteSessionHandler.h"

#include <QHostAddress>
#include <QObject>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class QThread;
class ServerListener;

// The data service's TCP server. It accepts on a thread of its own, so a client waiting on the
// UI thread never holds it up, and serves every client on a thread of its own: the login, the
// creation of the client's session handler and its requests all run there. At most
// kMaxSessions clients at once; a further one is closed at once.
//
// Login: the server sends a random nonce and its salt; the client answers with its user name,
// its own nonce and an HMAC proof (LoginProof). The connect check decides; a refused or missing
// login closes the connection, after a delay that grows with every refused login in a row.
// After an accepted login every frame in both directions is sealed.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxSessions = 64;
    static constexpr int kLoginTimeoutMs = 10000;

    using ConnectCheck = std::function<bool(const LoginRequest&)>;
    using SessionFactory = std::function<std::unique_ptr<RemoteSessionHandler>()>;

    explicit RemoteServer(QObject* parent = nullptr);
    ~RemoteServer() override;

    // Called on the clients' threads.
    void setConnectCheck(ConnectCheck check) { m_connectCheck = std::move(check); }
    void setSessionFactory(SessionFactory factory) { m_factory = std::move(factory); }
    // The address to listen on; every interface unless set (tests use loopback).
    void setAddress(const QHostAddress& address) { m_address = address; }

    // Listens on `port` (0 picks a free one). Returns an empty text on success, otherwise the
    // reason in Chinese, naming the port; the server then does not listen.
    QString start(int port);
    // Binds `port` first; only when that works the old port is closed. On failure the old port
    // keeps listening and the reason is returned. Logged-in clients stay connected either way.
    QString restart(int port);
    // Closes the port and every client connection, and waits for their threads.
    void stop();
    // Closes every client connection and waits for their threads; the port keeps listening
    // (a restore replaces the store file under the sessions' connections).
    void closeSessions();

    bool isListening() const;
    int port() const;
    int sessionCount() const;

    void setLoginTimeout(int milliseconds) { m_loginTimeout = milliseconds; }
    // Refused login n in a row waits min(n × base, cap) before its connection is closed.
    void setFailureDelay(int baseMs, int capMs) {
        m_failureBase = baseMs;
        m_failureCap = capMs;
    }
    // A logged-in client that sends nothing for this long is closed.
    void setIdleTimeout(int milliseconds) { m_idleTimeout = milliseconds; }

private:
    friend class ServerListener;
    friend class ServerSession;

    QString listenOn(int port, ServerListener*& out);
    void closeListener(ServerListener* listener);
    // From the listening thread.
    void acceptConnection(qintptr descriptor);
    void reapFinished();

    // For the sessions.
    bool checkLogin(const LoginRequest& request);
    int noteRefusal();
    void noteAcceptance();
    bool waitUnlessStopping(int milliseconds);
    bool stopping() const;
    void sessionEnded(quint64 id);
    void setSessionSocket(quint64 id, qintptr descriptor);

    QByteArray m_salt;
    ConnectCheck m_connectCheck;
    SessionFactory m_factory;
    QHostAddress m_address = QHostAddress::Any;
    int m_loginTimeout = kLoginTimeoutMs;
    int m_failureBase = 1000;
    int m_failureCap = 5000;
    int m_idleTimeout = 30 * 60 * 1000;

    QThread* m_listenThread = nullptr;
    QObject* m_context = nullptr; // lives on the accepting thread
    ServerListener* m_listener = nullptr;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    int m_refusals = 0;
    quint64 m_nextSession = 0;
    struct Session {
        std::thread thread;
        qintptr descriptor = -1;
        bool finished = false;
    };
    std::map<quint64, Session> m_sessions;
};
