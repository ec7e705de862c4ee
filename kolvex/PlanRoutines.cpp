#include "PlanRoutines.h"

#include "DatabaseError.h"
#include "Query.h"
#include "ShortDateFormat.h"
#include "uWinPublic.h"

#include <QDate>

QString PlanDateText() {
    return DateToText(QDate::currentDate());
}

QString StorePlan(Query& plans, int record, const QString& name) {
    QString id;
    try {
        if (record < 0) {
            id = NewId();
            plans.append();
            plans.setValue(QStringLiteral("Id"), id);
        } else {
            plans.setRecNo(record);
            id = plans.text(QStringLiteral("Id"));
        }
        plans.setValue(QStringLiteral("MingCheng"), name);
        plans.setValue(QStringLiteral("RiQi"), PlanDateText());
        plans.post();
    } catch (const DatabaseError& error) {
        plans.cancel();
        ShowError(error.message());
        return {};
    }
    plans.refresh();
    const int row = int(plans.texts(QStringLiteral("Id")).indexOf(id));
    if (row >= 0)
        plans.setRecNo(row);
    return id;
}

bool DeletePlan(Query& plans, int record) {
    try {
        plans.setRecNo(record);
        plans.deleteCurrent();
        return true;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        return false;
    }
}
