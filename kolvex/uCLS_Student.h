#pragma once

#include <QString>

namespace dataset {
class Query;
}

// The student whose question bank the notebook works on, with that student's current category,
// pack, grade, term and subject. The public bank is a pseudo student that has no row in
// tb_XueSheng and keeps its current values in the PublicBank settings.
class TStudent {
public:
    static QString publicId() { return QStringLiteral("888888ABCD"); }

    TStudent() = default;
    // Loads `iid` at once (store errors reach the caller).
    explicit TStudent(const QString& iid);

    void LoadData(const QString& iid);
    // Takes over the current row of a tb_XueSheng row set.
    void Load4Dt(const dataset::Query& dt);
    // Stores the current category, pack, grade, term and subject: in the settings for the public
    // bank, in the student's row otherwise.
    void UpdateCurInfo();

    bool IsPublic() const { return FId == publicId(); }

    QString CurCateId() const { return FCurCateId; }
    void SetCurCateId(const QString& v) { FCurCateId = v; }
    QString Id() const { return FId; }
    void SetId(const QString& v) { FId = v; }
    QString ShenFenZ() const { return FShenFenZ; }
    void SetShenFenZ(const QString& v) { FShenFenZ = v; }
    QString BanJi() const { return FBanJi; }
    void SetBanJi(const QString& v) { FBanJi = v; }
    QString CurPackId() const { return FCurPackId; }
    void SetCurPackId(const QString& v) { FCurPackId = v; }
    QString XingMing() const { return FXingMing; }
    void SetXingMing(const QString& v) { FXingMing = v; }
    QString XueJiH() const { return FXueJiH; }
    void SetXueJiH(const QString& v) { FXueJiH = v; }
    bool Exist() const { return FExist; }
    void SetExist(bool v) { FExist = v; }
    QString CurXueKe() const { return FCurXueKe; }
    void SetCurXueKe(const QString& v) { FCurXueKe = v; }
    QString CurNianJi() const { return FCurNianJi; }
    void SetCurNianJi(const QString& v) { FCurNianJi = v; }
    QString CurXueQi() const { return FCurXueQi; }
    void SetCurXueQi(const QString& v) { FCurXueQi = v; }

private:
    void copyRow(const dataset::Query& row);

    QString FCurCateId;
    QString FId;
    QString FShenFenZ;
    QString FBanJi;
    QString FCurPackId;
    QString FXingMing;
    QString FXueJiH;
    bool FExist = false;
    QString FCurXueKe;
    QString FCurNianJi;
    QString FCurXueQi;
};
