/*
 * Stores, deletes and edits plans. Name and date go through an open query that the caller shares,
 * while a plan's question list is changed by pure text work in changedPlanIds, which updatePlanIds
 * wraps in a transaction. The first group shows store errors and reports them by its result;
 * updatePlanIds throws them.
 */
#include "PlanRoutines.h"

#include "BankNavConditions.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Query.h"
#include "ShortDateFormat.h"
#include "Transaction.h"
#include "uDevPublic.h"
#include "uWinPublic.h"

#include <QDate>
#include <QSet>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::Transaction;

QString planDateText() {
    return dateToText(QDate::currentDate());
}

QString storePlan(Query& plans, int record, const QString& name) {
    QString id;
    try {
        if (record < 0) {
            // The id is made here rather than by the store, so the new row can be found again
            // after the refresh.
            id = NewId();
            plans.append();
            plans.setValue(QStringLiteral("Id"), id);
        } else {
            plans.setRecNo(record);
            id = plans.text(QStringLiteral("Id"));
        }
        plans.setValue(QStringLiteral("MingCheng"), name);
        plans.setValue(QStringLiteral("RiQi"), planDateText());
        plans.post();
    } catch (const DatabaseError& error) {
        // Drops the unfinished edit, so the shared query is not left in the middle of it.
        plans.cancel();
        ShowError(error.message());
        return {};
    }
    plans.refresh();
    // Today's date can move the plan to another row, so its old number no longer holds; the place
    // of its id among all ids is the new one.
    const int row = int(plans.texts(QStringLiteral("Id")).indexOf(id));
    if (row >= 0)
        plans.setRecNo(row);
    return id;
}

bool deletePlan(Query& plans, int record) {
    try {
        plans.setRecNo(record);
        plans.deleteCurrent();
        return true;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        return false;
    }
}

QString changedPlanIds(const QString& ids, const QStringList& questionIds, bool addMode) {
    // Adding b and c to "'a','b'" gives "'a','b','c'", as b is already held; removing a from it
    // gives "'b'". Comparison uses the plain value, not the quoted text.
    QStringList items = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QSet<QString> held;
    for (const QString& item : std::as_const(items))
        held.insert(BankNavConditions::planItemValue(item));
    if (addMode) {
        for (const QString& id : questionIds)
            if (!held.contains(id)) {
                // Recorded at once, so an id given twice in `questionIds` is added only once.
                held.insert(id);
                items.append(quotedSqlText(id));
            }
    } else {
        const QSet<QString> removed(questionIds.cbegin(), questionIds.cend());
        items.removeIf([&](const QString& item) {
            return removed.contains(BankNavConditions::planItemValue(item));
        });
    }
    return items.join(QLatin1Char(','));
}

void updatePlanIds(Connection& connection, const QString& planId, const QStringList& questionIds,
                   bool addMode) {
    // Begun before the read, so that the list being changed and the update belong to one
    // transaction; a throw for a missing plan leaves it uncommitted.
    Transaction transaction(connection);
    Query plan(&connection);
    plan.open(QStringLiteral("select IDS from tb_plan where Id = ?"), {planId});
    if (plan.isEmpty())
        throw DatabaseError(QStringLiteral("找不到计划“%1”。").arg(planId));
    plan.first();
    connection.exec(QStringLiteral("update tb_plan set IDS = ? where Id = ?"),
                    {changedPlanIds(plan.text(QStringLiteral("IDS")), questionIds, addMode), planId});
    transaction.commit();
}
