#pragma once

#include <QString>

namespace dataset {

// Makes a new encrypted store from SQL scripts (schema, then seed rows). Used by the build step
// that produces the shipped store and by test fixtures; the notebook itself never creates a
// store. Refuses to touch a file that already exists. Throws DatabaseError on failure and then
// leaves no file behind.
void createStore(const QString& fileName, const QString& key, const QStringList& scripts);

} // namespace dataset
