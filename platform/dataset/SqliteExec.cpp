/*
 * Runs SQL scripts on a raw SQLite handle. A script stops at its first failing statement, and
 * outside a transaction the statements before it stay done.
 */
#include "SqliteExec.h"

#include "DatabaseError.h"

#include <sqlcipher/sqlite3.h>

namespace dataset {

bool execStatements(sqlite3* db, const QString& sql, QString* failure) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *failure = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    // SQLite allocated the message; freeing null does nothing.
    sqlite3_free(message);
    return false;
}

void execOrThrow(sqlite3* db, const QString& sql) {
    QString failure;
    if (!execStatements(db, sql, &failure))
        throw DatabaseError::fromSqlite(sqlite3_errcode(db), failure);
}

} // namespace dataset
