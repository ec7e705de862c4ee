#include "Transaction.h"

#include "Connection.h"
#include "DatabaseError.h"

namespace dataset {

Transaction::Transaction(Connection& connection)
    : m_connection(connection), m_name(connection.uniqueTempName(QStringLiteral("kx_tx"))) {
    m_connection.exec(QStringLiteral("savepoint %1").arg(m_name));
    m_active = true;
}

Transaction::~Transaction() {
    if (!m_active)
        return;
    try {
        rollback();
    } catch (const DatabaseError&) {
        // Nothing more can be done on the way out; the connection's state says what is left.
    }
}

void Transaction::commit() {
    if (!m_active)
        return;
    m_connection.exec(QStringLiteral("release %1").arg(m_name));
    m_active = false;
}

void Transaction::rollback() {
    if (!m_active)
        return;
    m_active = false;
    if (!m_connection.isOpen())
        return;
    m_connection.exec(QStringLiteral("rollback to %1").arg(m_name));
    m_connection.exec(QStringLiteral("release %1").arg(m_name));
}

} // namespace dataset
