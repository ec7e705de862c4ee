#pragma once

class Connection;
class Query;
class QString;

// Appends every row of `source` to `table` on `destination`, matching columns by name (ignoring
// case); columns the table lacks are left out. Stops at the first failure (a key violation, for
// instance), whose error reaches the caller; rows written before it stay unless the caller's
// transaction is rolled back. Returns the number of rows written.
int appendRows(const Query& source, Connection& destination, const QString& table);
