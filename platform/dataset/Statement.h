#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3_stmt;

namespace dataset {

class Connection;
class RowTable;
class TextPool;

// One prepared statement with bound values. Values are only ever bound, never pasted into the
// text. The bound values are kept alive here, so texts and BLOBs are handed over without a copy.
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

    int columnCount() const;
    QString columnName(int column) const;
    QVariant column(int column) const;
    // Every column of the current row, in order.
    QVariantList row() const;
    // The same as a new last row of `rows`; texts through the pool when one is given.
    void appendRow(RowTable& rows, TextPool* texts = nullptr) const;

private:
    [[noreturn]] void fail() const;
    void bindOne(int index, const QVariant& value);
    template <typename Sink>
    void readValue(int column, TextPool* texts, Sink&& sink) const;

    Connection& m_connection;
    QString m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    QVariantList m_bound;
    QList<bool> m_isBoolean;
};

// How a date or time is written to a text column ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss").
QString storedDateText(const QVariant& value);

} // namespace dataset
