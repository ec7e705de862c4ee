/*
 * Carries one category from the old database into tb_Category: Load4V4 fills the fields from the
 * current row, then Save writes them under the same id.
 */
#include "uCLS_Category.h"

#include "Query.h"
#include "RowUpsert.h"
#include "uCLS_Student.h"

using dataset::Query;

void TCategory::Load4V4(const Query& row) {
    FId = row.text(QStringLiteral("FenLeiId"));
    FTitle = row.text(QStringLiteral("MingCheng"));
    FNianJi = row.text(QStringLiteral("NianJi"));
    FXueQi = row.text(QStringLiteral("XueQi"));
    FXueKe = row.text(QStringLiteral("XueKe"));
    FShow = true;
}

void TCategory::Save() const {
    const RowUpsert upsert{QStringLiteral("tb_Category"),
                           QStringLiteral("id"),
                           {QStringLiteral("title"), QStringLiteral("NianJi"),
                            QStringLiteral("XueQi"), QStringLiteral("XueKe"),
                            QStringLiteral("Show")},
                           {QStringLiteral("uId")},
                           {TStudent::publicId()}};
    // The values are matched to the columns by position, so both lists must change together:
    // title, NianJi, XueQi, XueKe, Show.
    upsert.write(FId, {FTitle, FNianJi, FXueQi, FXueKe, FShow});
}
