#pragma once

#include "DatabaseError.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

struct sqlite3_stmt;

namespace dataset {

class Connection;
class RowTable;
class TextPool;

// One prepared statement with bound values. Values are only ever bound, never pasted into the
// text. The bound values are kept alive here, so texts and BLOBs are handed over without a copy.
// A query's compiled form is kept by its connection when the statement ends, and the next
// statement of the same text starts from it.
class Statement {
public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const QVariantList& values);
    // True when a row is ready to be read, false when the statement has finished.
    bool step();
    // Ready to run again with new values.
    void reset();

    // The columns of the statement as it runs now, also when the schema changed since its text
    // was last compiled.
    int columnCount() const;
    QString columnName(int column) const;
    QVariant column(int column) const;
    // Every column of the current row, in order.
    QVariantList row() const;
    // The same as a new last row of `rows`; texts through the pool when one is given.
    void appendRow(RowTable& rows, TextPool* texts = nullptr) const;

private:
    void prepare();
    [[noreturn]] void fail() const;
    void bindOne(int index, const QVariant& value);
    int advance() const;
    void settleColumns() const;
    void readColumnKinds() const;
    void noteReset() const;
    template <typename Sink>
    void readValue(int column, TextPool* texts, Sink&& sink) const;

    Connection& m_connection;
    QString m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    QVariantList m_bound;
    // Kept by the connection when this ends: a query that has not failed.
    bool m_keepable = false;
    mutable bool m_failed = false;
    // Column kinds, read again at the start of every run: a step may have recompiled the
    // statement for a changed schema.
    mutable QList<bool> m_isBoolean;
    mutable bool m_kindsUnsure = true;
    // A query knows the columns of the schema it was compiled for until its first step.
    mutable bool m_columnsUnsure = false;
    // The outcome of a step taken early to learn the columns, handed on by step().
    mutable std::optional<int> m_earlyStep;
    mutable std::optional<DatabaseError> m_earlyError;
};

// How a date or time is written to a text column ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss").
QString storedDateText(const QVariant& value);

} // namespace dataset
