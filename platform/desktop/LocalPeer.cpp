/*
 * Compares the peer's user id, as the kernel reports it, with this process's effective one;
 * connectToOwn applies that check right after connecting.
 */
#include "LocalPeer.h"

#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace LocalPeer {

bool isOwnUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const int fd = int(socket.socketDescriptor());
    // A socket without a descriptor or a failed query counts as a stranger.
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

bool connectToOwn(QLocalSocket& socket, const QString& name, int timeoutMs) {
    if (name.isEmpty())
        return false;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (isOwnUser(socket))
        return true;
    socket.abort();
    return false;
}

} // namespace LocalPeer
