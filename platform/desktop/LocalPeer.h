#pragma once

#include <QString>

class QLocalSocket;

// Who is at the other end of a local socket. A socket name can be taken by another local user
// who listens first; the programs talk only to processes of their own user, in both directions.
namespace LocalPeer {

// Whether the process at the other end of the connected socket runs as the effective user.
bool isOwnUser(const QLocalSocket& socket);

// Connects to `name` within `timeoutMs` and keeps the connection only when the listener is of
// the own user; a stranger's socket counts as no socket at all (aborted before a byte is sent).
bool connectToOwn(QLocalSocket& socket, const QString& name, int timeoutMs);

} // namespace LocalPeer
