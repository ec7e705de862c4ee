#pragma once

#include <QTcpServer>

class RemoteServer;

// The listening socket, living on the server's accepting thread; every new connection's
// descriptor goes straight to the server, which gives it a thread of its own.
class ServerListener : public QTcpServer {
    Q_OBJECT
public:
    explicit ServerListener(RemoteServer* server) : m_server(server) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    RemoteServer* m_server;
};
