#pragma once

#include <QString>

struct sqlite3;

namespace dataset {

// Statements run on a bare handle, before a Connection is set up or beside it (the cipher
// pragmas, schema scripts). One or more statements, no values.

// True when `sql` ran; otherwise false, with the database's own words in `failure`.
bool execStatements(sqlite3* db, const QString& sql, QString* failure);
// Runs `sql`; a failure throws DatabaseError with the database's own words.
void execOrThrow(sqlite3* db, const QString& sql);

} // namespace dataset
