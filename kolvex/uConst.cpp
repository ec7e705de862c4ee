#include "uConst.h"

#include "uSaveOptions.h"

QString SelectPackId() {
    TfrmSaveOptions dialog(nullptr);
    return dialog.exec() == QDialog::Accepted ? dialog.PackId() : QString();
}
