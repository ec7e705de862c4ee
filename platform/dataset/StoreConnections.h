#pragma once

#include <QList>
#include <QMutex>
#include <QPointer>
#include <functional>

namespace dataset {

class Connection;

// Everything that holds the store file open. Before the file is replaced (a restore) every
// connection on this list is closed: on Linux a connection left open would go on reading the
// old file, or write into the new one through its old journal.
//
// Connections of the user-interface thread are added as they are; they open themselves again at
// their next use. Connections that live on other threads (the data service's sessions) are
// closed by their owner, who registers a closer for them:
//
//   const int id = StoreConnections::instance().addCloser([this] { dropSessions(); });
//   ...
//   StoreConnections::instance().removeCloser(id);
//
// A closer runs on the user-interface thread and returns only once its connections are closed.
class StoreConnections {
public:
    static StoreConnections& instance();

    // A connection of the user-interface thread; it leaves the list when it is destroyed.
    void add(Connection* connection);
    void remove(Connection* connection);

    int addCloser(std::function<void()> closer);
    void removeCloser(int id);

    // Closes every listed connection and runs every closer.
    void closeAll();
    // How many listed connections are open at this moment (closers not counted).
    int openCount() const;

private:
    struct Closer {
        int id;
        std::function<void()> close;
    };
    mutable QMutex m_mutex;
    QList<QPointer<Connection>> m_connections;
    QList<Closer> m_closers;
    int m_nextId = 1;
};

} // namespace dataset
