/*
 * Copies one pack from an old JieGou row into tb_Pack, keeping its id and its parent and category
 * ids unchanged.
 */
#include "uCLS_Pack.h"

#include "Query.h"
#include "RowUpsert.h"

using dataset::Query;

void TPack::Load4V4(const Query& row) {
    FId = row.text(QStringLiteral("JieGouId"));
    FPId = row.text(QStringLiteral("PId"));
    FCateId = row.text(QStringLiteral("FenLeiId"));
    FTitle = row.text(QStringLiteral("JieGou"));
}

void TPack::Save() const {
    const RowUpsert upsert{
        QStringLiteral("tb_Pack"),
        QStringLiteral("Id"),
        {QStringLiteral("PID"), QStringLiteral("cateId"), QStringLiteral("Title")}};
    // Same order as the column list above.
    upsert.write(FId, {FPId, FCateId, FTitle});
}
