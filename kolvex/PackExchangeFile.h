#pragma once

#include "RowsetColumn.h"

#include <QList>
#include <QString>

#include <functional>

namespace dataset {
class Connection;
}

// A pack's questions as an exchange file: an XML rowset of question rows that any installation
// can read into a pack of its own. The file carries the question columns only (no pack or
// category), in the order the exchange format has always used. Both directions throw
// DatabaseError with a Chinese message.
namespace PackExchangeFile {

QList<dataset::RowsetColumn> columns();

// Writes the questions of the pack itself (not those of its sub-packs). An existing file is
// replaced only once the new one is complete.
void write(dataset::Connection& connection, const QString& packId, const QString& fileName);

// Adds the file's questions to the pack in one transaction: every row gets an id from `newId`
// and the pack; every other question column keeps the file's value (posId too, so the copies
// keep their order). Each part must read as a part document. On any problem nothing is
// written. Returns the number of questions added.
int read(dataset::Connection& connection, const QString& fileName, const QString& packId,
         const std::function<QString()>& newId);

} // namespace PackExchangeFile
