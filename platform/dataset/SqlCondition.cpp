/*
 * Builds SQL conditions as text plus the values for its "?" marks, keeping both in the same order
 * through every combination. Column names go into the text itself, so equals() and in() check them
 * first. A long list moves to a temporary table, and each condition derived from it shares the
 * handle that keeps the table alive.
 */
#include "SqlCondition.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QPointer>
#include <QRegularExpression>

namespace dataset {

void checkIdentifier(const QString& name) {
    static const QRegularExpression plain(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DatabaseError(QStringLiteral("不允许的表名或字段名：%1").arg(name));
}

SqlCondition::SqlCondition(const QString& sql, const QVariantList& values)
    : m_sql(sql), m_values(values) {}

SqlCondition SqlCondition::equals(const QString& column, const QVariant& value) {
    checkIdentifier(column);
    return SqlCondition(column + QStringLiteral(" = ?"), {value});
}

namespace {
// A temporary one-column table holding the values of a long list; dropped with its last user.
std::shared_ptr<void> fillTempList(Connection& connection, const QString& name,
                                   const QVariantList& values) {
    connection.exec(QStringLiteral("create temp table %1 (v)").arg(name));
    {
        // In autocommit mode each insert would otherwise be a transaction of its own, which is
        // slow for a long list.
        Transaction transaction(connection);
        Statement insert(connection,
                         QStringLiteral("insert into temp.%1 (v) values (?)").arg(name));
        for (const QVariant& value : values) {
            insert.bind({value});
            insert.step();
        }
        transaction.commit();
    }
    QPointer<Connection> owner(&connection);
    // The pointer is null but the deleter still runs when the last copy goes. A condition may
    // outlive its connection, hence the guarded pointer, and an exception leaving a deleter would
    // end the program.
    return std::shared_ptr<void>(nullptr, [owner, name](void*) {
        if (owner && owner->isOpen()) {
            try {
                owner->exec(QStringLiteral("drop table if exists temp.%1").arg(name));
            } catch (const DatabaseError&) {
                // The table goes with the connection anyway.
            }
        }
    });
}
} // namespace

SqlCondition SqlCondition::in(const QString& column, const QVariantList& values,
                              Connection* connection) {
    checkIdentifier(column);
    // An empty list must match no row. An empty condition would do the opposite, since
    // whereClause() then adds no restriction.
    if (values.isEmpty())
        return SqlCondition(QStringLiteral("0 = 1"));
    if (values.size() <= inlineLimit) {
        return SqlCondition(QStringLiteral("%1 in (%2)").arg(column, placeholders(values.size())),
                            values);
    }
    if (!connection)
        throw DatabaseError(QStringLiteral("值列表过长，需要数据库连接来保存临时表。"));
    const QString name = connection->uniqueTempName(QStringLiteral("kx_list"));
    SqlCondition condition(QStringLiteral("%1 in (select v from temp.%2)").arg(column, name));
    condition.m_keepAlive << fillTempList(*connection, name, values);
    return condition;
}

// Only this condition's values are carried over, so `pattern` must contain "%1" once and no "?" of
// its own, or marks and values no longer pair up.
SqlCondition SqlCondition::embeddedIn(const QString& pattern) const {
    if (isEmpty())
        return {};
    SqlCondition result(pattern.arg(m_sql), m_values);
    result.m_keepAlive = m_keepAlive;
    return result;
}

QString SqlCondition::whereClause() const {
    return isEmpty() ? QString() : QStringLiteral(" where (%1)").arg(m_sql);
}

// "a = ?" with 1 and "b = ?" with 2 become "(a = ?) and (b = ?)" with 1, 2. The parentheses keep
// an "or" inside one side from regrouping with the other.
SqlCondition SqlCondition::combine(const char* op, const SqlCondition& other) const {
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    SqlCondition result(QStringLiteral("(%1) %2 (%3)").arg(m_sql, QLatin1String(op), other.m_sql),
                        m_values + other.m_values);
    result.m_keepAlive = m_keepAlive + other.m_keepAlive;
    return result;
}

SqlCondition SqlCondition::operator&&(const SqlCondition& other) const {
    return combine("and", other);
}

SqlCondition SqlCondition::operator||(const SqlCondition& other) const {
    return combine("or", other);
}

QString placeholders(qsizetype count) {
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

} // namespace dataset
