#pragma once

#include <QString>

namespace dataset {

class Connection;

// A transaction as a scoped object: rolled back when it goes out of scope uncommitted (an
// exception on the way out included). Nested ones become savepoints inside the outer one.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    Connection& m_connection;
    QString m_name;
    bool m_active = false;
};

} // namespace dataset
