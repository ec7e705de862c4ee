#pragma once

#include "MessageChannel.h"

#include <QCborMap>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <memory>

class RemoteServer;
class RemoteSessionHandler;

// One client connection on its own thread, from the greeting to the close: hello, the login
// within the login deadline, then sealed requests until the client goes, stays silent too
// long, breaks the protocol or the server stops. The socket is used blocking; the server wakes
// a waiting session by shutting its socket down.
class ServerSession {
public:
    ServerSession(RemoteServer& server, quint64 id, qintptr descriptor, const QByteArray& salt);
    void run();

private:
    bool login();
    void serve();
    void answer(const QCborMap& request);
    QCborMap readMessage(const QDeadlineTimer& deadline);
    void send(const QCborMap& message);

    RemoteServer& m_server;
    quint64 m_id;
    qintptr m_descriptor;
    QByteArray m_salt;
    QTcpSocket m_socket;
    MessageChannel m_channel;
    std::unique_ptr<RemoteSessionHandler> m_handler;
};
