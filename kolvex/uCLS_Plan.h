#pragma once

#include <QDateTime>
#include <QString>

namespace dataset {
class Query;
}

// A plan (a dated list of questions), as the old version's import moves it. Ids holds the
// question ids as the store keeps them: one comma list of single-quoted ids.
class TPlan {
public:
    QString Id() const { return FId; }
    void SetId(const QString& v) { FId = v; }
    QString MingCheng() const { return FMingCheng; }
    void SetMingCheng(const QString& v) { FMingCheng = v; }
    QDateTime RiQi() const { return FRiQi; }
    void SetRiQi(const QDateTime& v) { FRiQi = v; }
    QString Ids() const { return FIds; }
    void SetIds(const QString& v) { FIds = v; }

    // From the current row of the old JiHua table.
    void Load4V4(const dataset::Query& row);
    // Into tb_plan by id.
    void Save() const;

    // A stored date-time: a "yyyy-MM-dd" text with an optional time of day (textToDateTime) or
    // a day count from 1899-12-30, as the old version's database may hold it. Invalid otherwise.
    static QDateTime dateTimeOf(const QVariant& stored);

private:
    QString FIds;
    QString FId;
    QDateTime FRiQi;
    QString FMingCheng;
};
