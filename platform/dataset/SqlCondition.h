#pragma once

#include <QString>
#include <QVariantList>
#include <memory>

namespace dataset {

class Connection;

// A condition that travels between modules: SQL text with "?" placeholders plus the values
// that fill them, in order. Column names come from the caller's fixed lists; values are bound.
class SqlCondition {
public:
    SqlCondition() = default;
    explicit SqlCondition(const QString& sql, const QVariantList& values = {});

    static SqlCondition equals(const QString& column, const QVariant& value);
    // "column in (…)". Short lists are bound inline; longer ones than a statement may carry
    // (SQLite allows 999 variables) go into a temporary table of `connection`, which lives as
    // long as a copy of the condition does.
    static SqlCondition in(const QString& column, const QVariantList& values,
                           Connection* connection = nullptr);

    bool isEmpty() const { return m_sql.trimmed().isEmpty(); }
    QString sql() const { return m_sql; }
    QVariantList values() const { return m_values; }
    // This condition in place of "%1" in `pattern` (a fixed SQL text), with its values and
    // temporary lists; an empty condition stays empty.
    SqlCondition embeddedIn(const QString& pattern) const;

    // " where (…)" or nothing for an empty condition.
    QString whereClause() const;

    // An empty side leaves the other unchanged.
    SqlCondition operator&&(const SqlCondition& other) const;
    SqlCondition operator||(const SqlCondition& other) const;
    SqlCondition& operator&=(const SqlCondition& other) { return *this = *this && other; }
    SqlCondition& operator|=(const SqlCondition& other) { return *this = *this || other; }

    // Values bound inline in one "in" list before a temporary table is used.
    static constexpr int inlineLimit = 200;

private:
    SqlCondition combine(const char* op, const SqlCondition& other) const;

    QString m_sql;
    QVariantList m_values;
    QList<std::shared_ptr<void>> m_keepAlive;
};

// "?,?,…" with `count` placeholders, for a values list or an "in" list.
QString placeholders(qsizetype count);

// Throws unless `name` is a plain SQL identifier (letters, digits, "_", one optional "alias.").
void checkIdentifier(const QString& name);

} // namespace dataset
