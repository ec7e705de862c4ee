/*
 * Loads a student's bank position and writes it back, treating the public bank as a student whose
 * values live in IniOptions. A successful load also makes that student the current user in the
 * settings, so loading has an effect beyond the object. UpdateCurInfo picks its target by the
 * loaded id.
 */
#include "uCLS_Student.h"

#include "Query.h"
#include "uDmMain.h"
#include "uIniOptions.h"

using dataset::Query;

TStudent::TStudent(const QString& iid) {
    LoadData(iid);
}

void TStudent::copyRow(const Query& row) {
    FXingMing = row.text(QStringLiteral("XingMing"));
    FBanJi = row.text(QStringLiteral("BanJi"));
    FShenFenZ = row.text(QStringLiteral("ShenFenZ"));
    FXueJiH = row.text(QStringLiteral("XueJiH"));
    FCurCateId = row.text(QStringLiteral("CurCateId"));
    FCurPackId = row.text(QStringLiteral("CurPackId"));
    FCurNianJi = row.text(QStringLiteral("CurNianJi"));
    FCurXueQi = row.text(QStringLiteral("CurXueQi"));
    FCurXueKe = row.text(QStringLiteral("CurXueKe"));
}

void TStudent::LoadData(const QString& iid) {
    // The id changes only when the lookup succeeds: an unknown id leaves the object (and the
    // current-user setting) describing the student it described before.
    bool found = false;
    if (iid == publicId()) {
        FId = iid;
        FCurCateId = IniOptions->PublicBankCurCateId;
        FCurPackId = IniOptions->PublicBankCurPackId;
        FCurNianJi = IniOptions->PublicBankCurNianJi;
        FCurXueQi = IniOptions->PublicBankCurXueQi;
        FCurXueKe = IniOptions->PublicBankCurXueKe;
        found = true;
    }
    // Set before the query as well: if the query throws, Exist already reflects this id and not
    // the previous load.
    FExist = found;
    const auto row = OpenSQL(QStringLiteral("select * from tb_XueSheng where Id = ?"), {iid});
    if (!row->isEmpty()) {
        FId = iid;
        copyRow(*row);
        found = true;
    }
    FExist = found;
    // After a failed lookup Exist is false while Id still names the previous student, so callers
    // must test Exist before relying on Id.
    if (FExist)
        IniOptions->ConstCurUserId = FId;
}

// The caller must have placed dt on a row; there is no test for an empty row set here.
void TStudent::Load4Dt(const Query& dt) {
    FExist = true;
    FId = dt.text(QStringLiteral("Id"));
    copyRow(dt);
    IniOptions->ConstCurUserId = FId;
}

void TStudent::UpdateCurInfo() {
    // The public bank has no row in tb_XueSheng, so the update below would change nothing for it.
    if (IsPublic()) {
        IniOptions->PublicBankCurCateId = FCurCateId;
        IniOptions->PublicBankCurPackId = FCurPackId;
        IniOptions->PublicBankCurNianJi = FCurNianJi;
        IniOptions->PublicBankCurXueQi = FCurXueQi;
        IniOptions->PublicBankCurXueKe = FCurXueKe;
        return;
    }
    ExecSQL(QStringLiteral("update tb_XueSheng set CurCateId=?,CurPackId=?,CurNianJi=?,"
                           "CurXueQi=?,CurXueKe=? where Id=?"),
            {FCurCateId, FCurPackId, FCurNianJi, FCurXueQi, FCurXueKe, FId});
}
