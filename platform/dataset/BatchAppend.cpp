/*
 * Copies rows into a table through one insert statement that is prepared once and bound again for
 * each row. The overloads for a query and for a list lead to the one that pulls rows from a
 * function, where columns are matched and written.
 */
#include "BatchAppend.h"

#include "Connection.h"
#include "Query.h"
#include "SqlCondition.h"
#include "Statement.h"

#include <QStringList>

namespace dataset {

// Holds all rows in memory before the first insert; the RowSource overload avoids that for large
// inputs.
int appendRows(const Query& source, Connection& destination, const QString& table) {
    QList<QVariantList> rows;
    rows.reserve(source.recordCount());
    for (int r = 0; r < source.recordCount(); ++r)
        rows << source.row(r);
    return appendRows(source.columnNames(), rows, destination, table);
}

int appendRows(const QStringList& columns, const QList<QVariantList>& rows, Connection& destination,
               const QString& table) {
    qsizetype next = 0;
    return appendRows(
        columns,
        [&](QVariantList& row) {
            if (next >= rows.size())
                return false;
            row = rows[next++];
            return true;
        },
        destination, table);
}

int appendRows(const QStringList& columns, const RowSource& next, Connection& destination,
               const QString& table) {
    // The statement names the table's own columns only, in the table's spelling: names that
    // come with the rows never reach the SQL text.
    const QStringList tableColumns = destination.tableColumns(table);
    // Parallel lists: names[i] is filled from position sourceColumns[i]. Source columns (name,
    // extra, ID) and table columns (Id, Name) give (Name, Id) and (0, 2). If a source name
    // repeats, its first position wins.
    QStringList names;
    QList<int> sourceColumns;
    for (int c = 0; c < columns.size(); ++c) {
        for (const QString& column : tableColumns) {
            if (column.compare(columns[c], Qt::CaseInsensitive) == 0 && !names.contains(column)) {
                names << column;
                sourceColumns << c;
            }
        }
    }
    if (names.isEmpty())
        return 0;
    Statement insert(destination,
                     QStringLiteral("insert into %1 (%2) values (%3)")
                         .arg(table, names.join(QLatin1Char(',')), placeholders(names.size())));
    int written = 0;
    QVariantList row;
    while (next(row)) {
        QVariantList values;
        values.reserve(sourceColumns.size());
        // value() yields an invalid QVariant when a row is too short, instead of reading past its
        // end.
        for (int c : sourceColumns)
            values << row.value(c);
        insert.bind(values);
        insert.step();
        ++written;
    }
    return written;
}

} // namespace dataset
