#pragma once

#include <QString>

namespace dataset {
class Query;
}

// A pack (a folder of questions in a category, below a parent pack or the root "-1"), as the
// old version's import moves it.
class TPack {
public:
    QString Id() const { return FId; }
    void SetId(const QString& v) { FId = v; }
    QString PId() const { return FPId; }
    void SetPId(const QString& v) { FPId = v; }
    QString CateId() const { return FCateId; }
    void SetCateId(const QString& v) { FCateId = v; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString& v) { FTitle = v; }

    // From the current row of the old JieGou table.
    void Load4V4(const dataset::Query& row);
    // Into tb_Pack by id.
    void Save() const;

private:
    QString FPId;
    QString FCateId;
    QString FTitle;
    QString FId;
};
