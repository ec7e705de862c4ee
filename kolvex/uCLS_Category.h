#pragma once

#include <QString>

namespace dataset {
class Query;
}

// A category of the bank (grade, term, subject), as the old version's import moves it.
class TCategory {
public:
    QString Id() const { return FId; }
    void SetId(const QString& v) { FId = v; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString& v) { FTitle = v; }
    QString NianJi() const { return FNianJi; }
    void SetNianJi(const QString& v) { FNianJi = v; }
    QString XueQi() const { return FXueQi; }
    void SetXueQi(const QString& v) { FXueQi = v; }
    QString XueKe() const { return FXueKe; }
    void SetXueKe(const QString& v) { FXueKe = v; }
    bool Show() const { return FShow; }
    void SetShow(bool v) { FShow = v; }

    // From the current row of the old FenLei table; an old category is always shown.
    void Load4V4(const dataset::Query& row);
    // Into tb_Category by id; a new row belongs to the public bank.
    void Save() const;

private:
    QString FXueKe;
    QString FTitle;
    QString FId;
    QString FNianJi;
    bool FShow = false;
    QString FXueQi;
};
