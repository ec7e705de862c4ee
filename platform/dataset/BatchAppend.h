#pragma once

#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace dataset {

class Connection;
class Query;

// Appends every row of `source` to `table` on `destination`, matching columns by name (ignoring
// case); columns the table lacks are left out. Stops at the first failure (a key violation, for
// instance), whose error reaches the caller; rows written before it stay unless the caller's
// transaction is rolled back. Returns the number of rows written.
int appendRows(const Query& source, Connection& destination, const QString& table);
// The same for rows that come from elsewhere (exchange files, remote rows): `columns` names the
// values of every row, in order.
int appendRows(const QStringList& columns, const QList<QVariantList>& rows, Connection& destination,
               const QString& table);
// The same for rows read one at a time (a file streamed in): `next` fills the row and answers
// true, or false when there are no more; whatever it throws stops the append.
using RowSource = std::function<bool(QVariantList& row)>;
int appendRows(const QStringList& columns, const RowSource& next, Connection& destination,
               const QString& table);

} // namespace dataset
