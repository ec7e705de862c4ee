/*
 * Looks the id up first, then runs either an update or an insert with the values bound in
 * placeholder order.
 */
#include "RowUpsert.h"

#include "uDmMain.h"

using dataset::placeholders;

void RowUpsert::write(const QVariant& id, const QVariantList& values) const {
    const auto existing = OpenSQL(
        QStringLiteral("select %1 from %2 where %1 = ?").arg(idColumn, table), {id});
    if (!existing->isEmpty()) {
        QStringList assignments;
        for (const QString& column : columns)
            assignments << column + QStringLiteral(" = ?");
        // The id is bound last because its placeholder stands in the where clause, after the
        // assignments.
        ExecSQL(QStringLiteral("update %1 set %2 where %3 = ?")
                    .arg(table, assignments.join(QStringLiteral(", ")), idColumn),
                QVariantList(values) << id);
        return;
    }
    // This column order must match the value order bound below.
    const QStringList all = QStringList{idColumn} + newRowColumns + columns;
    ExecSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, all.join(QStringLiteral(", ")), placeholders(all.size())),
            QVariantList{id} + newRowValues + values);
}
