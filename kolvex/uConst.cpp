#include "uConst.h"

#include "uBanJi_Mgr.h"
#include "uDmMain.h"
#include "uJiHuaMgr.h"
#include "uSaveOptions.h"
#include "uSelStudent.h"

namespace {
// Shows Dialog modally without owner and answers what `answer` reads from it after OK. Without
// a usable store there is nothing to pick from; checkStore has said why.
template <typename Dialog, typename Answer> QString pick(Answer answer) {
    if (!dmMain || !CurStudent || !dmMain->checkStore())
        return {};
    Dialog dialog(nullptr);
    return dialog.exec() == QDialog::Accepted ? answer(dialog) : QString();
}
} // namespace

QString SelectPackId() {
    return pick<TfrmSaveOptions>([](TfrmSaveOptions& d) { return d.PackId(); });
}

QString SelectBanJi() {
    return pick<TfrmBanJi_Mgr>([](TfrmBanJi_Mgr& d) { return d.BanJi(); });
}

QString SelectStudentId() {
    return pick<TfrmSelStudent>([](TfrmSelStudent& d) { return d.CurUserId(); });
}

QString SelectJiHuaId() {
    return pick<TfrmJiHuaMgr>([](TfrmJiHuaMgr& d) { return d.JiHuaID; });
}
