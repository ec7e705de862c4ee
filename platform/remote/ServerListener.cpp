/*
 * Passes the raw descriptor on, so no QTcpSocket is created on the listening thread.
 */
#include "ServerListener.h"

#include "RemoteServer.h"

void ServerListener::incomingConnection(qintptr descriptor) {
    m_server->acceptConnection(descriptor);
}
