/*
 * Keeps one shared list of connections and closing callbacks so that everything can be closed in
 * one call. Each access to the lists holds m_mutex, while the closing itself works on copies with
 * the mutex released.
 */
#include "StoreConnections.h"

#include "Connection.h"

namespace dataset {

StoreConnections& StoreConnections::instance() {
    static StoreConnections list;
    return list;
}

void StoreConnections::add(Connection* connection) {
    QMutexLocker lock(&m_mutex);
    if (!m_connections.contains(connection))
        m_connections.append(connection);
}

void StoreConnections::remove(Connection* connection) {
    QMutexLocker lock(&m_mutex);
    m_connections.removeAll(connection);
}

int StoreConnections::addCloser(std::function<void()> closer) {
    QMutexLocker lock(&m_mutex);
    const int id = m_nextId++;
    m_closers.append({id, std::move(closer)});
    return id;
}

void StoreConnections::removeCloser(int id) {
    QMutexLocker lock(&m_mutex);
    m_closers.removeIf([id](const Closer& c) { return c.id == id; });
}

// Connections close first, then the closers run in the order they were added. Closers stay
// registered, so a second call runs them again.
void StoreConnections::closeAll() {
    QList<QPointer<Connection>> connections;
    QList<Closer> closers;
    {
        // The closers may wait for other threads, which may want the list meanwhile.
        QMutexLocker lock(&m_mutex);
        // Entries of destroyed connections have turned null and are dropped here; the copies are
        // guarded too, hence the check before each close.
        m_connections.removeAll(nullptr);
        connections = m_connections;
        closers = m_closers;
    }
    for (const QPointer<Connection>& connection : connections)
        if (connection)
            connection->close();
    for (const Closer& closer : closers)
        closer.close();
}

int StoreConnections::openCount() const {
    QMutexLocker lock(&m_mutex);
    int open = 0;
    for (const QPointer<Connection>& connection : m_connections)
        if (connection && connection->isOpen())
            ++open;
    return open;
}

} // namespace dataset
