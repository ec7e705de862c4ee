/*
 * Moves one plan from the old JiHua table to tb_plan, turning either stored form of its date into
 * a QDateTime on the way.
 */
#include "uCLS_Plan.h"

#include "Query.h"
#include "RowUpsert.h"
#include "ShortDateFormat.h"

#include <cmath>

using dataset::Query;

QDateTime TPlan::dateTimeOf(const QVariant& stored) {
    if (stored.isNull())
        return {};
    const auto type = stored.typeId();
    if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int) {
        const double days = stored.toDouble();
        if (!std::isfinite(days))
            return {};
        // The fraction of a day is the time, rounded to whole milliseconds: 1.5 gives 129600000
        // ms, which is 1899-12-31 12:00.
        const qint64 ms = qint64(std::llround(days * 86400000.0));
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(ms);
    }
    return textToDateTime(stored.toString());
}

void TPlan::Load4V4(const Query& row) {
    FId = row.text(QStringLiteral("JiHuaId"));
    FMingCheng = row.text(QStringLiteral("MingCheng"));
    FRiQi = dateTimeOf(row.value(QStringLiteral("RiQi")));
    FIds = row.text(QStringLiteral("IDS"));
}

void TPlan::Save() const {
    const RowUpsert upsert{
        QStringLiteral("tb_plan"),
        QStringLiteral("Id"),
        {QStringLiteral("MingCheng"), QStringLiteral("RiQi"), QStringLiteral("IDS")}};
    // An unreadable or absent date is written as null, and the plan itself is still saved.
    upsert.write(FId, {FMingCheng, FRiQi.isValid() ? QVariant(FRiQi) : QVariant(), FIds});
}
