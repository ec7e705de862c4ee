#pragma once

#include <QStringList>
#include <QVariantList>

// Writes one row of a store table by its id: an existing row gets `columns` set to `values` (its
// other columns keep theirs); without one a row is inserted with the id, `columns` and the
// columns given only for a new row. Table and column names come from the caller's own code,
// never from outside; every value is bound. Runs on the main connection.
struct RowUpsert {
    QString table;
    QString idColumn;
    QStringList columns;
    QStringList newRowColumns = {};
    QVariantList newRowValues = {};

    void write(const QVariant& id, const QVariantList& values) const;
};
