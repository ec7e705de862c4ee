#pragma once

#include <QString>
#include <stdexcept>

namespace dataset {

// A failure of the store, carrying the database's own error text (prefixed by what we were doing
// when that helps the user). Thrown by every data-layer call and passed on unchanged.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code) {}
    QString message() const { return m_message; }
    // The SQLite result code (0 when the error is our own).
    int code() const { return m_code; }

    // A failure SQLite reported with `code` (primary or extended) and its own English text: the
    // common failures of the store file are said in Chinese with what to do, SQLite's words kept
    // after it for support; any other text stays SQLite's.
    static DatabaseError fromSqlite(int code, const QString& sqliteText);
    // The Chinese sentence for `code`, empty for a failure without one.
    static QString advice(int code);

private:
    QString m_message;
    int m_code;
};

} // namespace dataset
