#include "BatchAppend.h"

#include "Connection.h"
#include "Query.h"
#include "SqlCondition.h"
#include "Statement.h"

#include <QStringList>

int appendRows(const Query& source, Connection& destination, const QString& table) {
    checkIdentifier(table);
    QStringList tableColumns;
    {
        Statement info(destination, QStringLiteral("pragma table_info(%1)").arg(table));
        while (info.step())
            tableColumns << info.column(1).toString().toLower();
    }
    QStringList names;
    QList<int> sourceColumns;
    for (int c = 0; c < source.columnCount(); ++c) {
        const QString name = source.columnName(c);
        if (tableColumns.contains(name.toLower()) && !names.contains(name, Qt::CaseInsensitive)) {
            names << name;
            sourceColumns << c;
        }
    }
    if (names.isEmpty())
        return 0;
    const QStringList marks(names.size(), QStringLiteral("?"));
    Statement insert(destination, QStringLiteral("insert into %1 (%2) values (%3)")
                                      .arg(table, names.join(','), marks.join(',')));
    int written = 0;
    for (int r = 0; r < source.recordCount(); ++r) {
        QVariantList values;
        values.reserve(sourceColumns.size());
        for (int c : sourceColumns)
            values << source.value(r, c);
        insert.bind(values);
        insert.step();
        ++written;
    }
    return written;
}
