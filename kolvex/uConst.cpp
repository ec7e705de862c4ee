#include "uConst.h"

#include "uDmMain.h"
#include "uSaveOptions.h"

QString SelectPackId() {
    // Without a usable store there is nothing to pick from; CheckStore has said why.
    if (!dmMain || !CurStudent || !dmMain->CheckStore())
        return {};
    TfrmSaveOptions dialog(nullptr);
    return dialog.exec() == QDialog::Accepted ? dialog.PackId() : QString();
}
