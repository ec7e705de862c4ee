#pragma once

// The save-location dialog driven the way a user goes through it, shared by the offscreen and
// the X11 tests: SelectPackId runs modally while the steps act on the open dialog.

#include "../support/ModalDialogStep.h"
#include "IdTreeModel.h"
#include "TreeList.h"
#include "uConst.h"
#include "uDmMain.h"
#include "uSaveOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <functional>

namespace road {

using Steps = std::function<void(TfrmSaveOptions&)>;

// SelectPackId with `steps` done on its dialog; a dialog the steps left open is cancelled, so
// a failing step never leaves the test waiting.
inline QString selectPackId(const Steps& steps) {
    QObject watcher; // stops looking once the dialog has been answered
    actOnModalDialog<TfrmSaveOptions>(&watcher,
                                      [steps](TfrmSaveOptions* dialog) { steps(*dialog); });
    return SelectPackId();
}

inline void chooseCategory(TfrmSaveOptions& d, const QString& nianJi, const QString& xueQi,
                           const QString& xueKe) {
    d.cbbNianJi->setCurrentText(nianJi);
    d.cbbXueQi->setCurrentText(xueQi);
    d.cbbXueKe->setCurrentText(xueKe);
}

inline IdTreeModel* packs(TfrmSaveOptions& d) {
    return d.treeLstPack->treeModel();
}

inline QString focusedTitle(TfrmSaveOptions& d) {
    return d.treeLstPack->focusedNode().data().toString();
}

inline int count(const QString& sql, const QVariantList& values = {}) {
    return OpenSQL(sql, values)->recordCount();
}

// Packs whose category is not stored: lost to every view of the bank.
inline int orphanPacks() {
    return count("select Id from tb_Pack p where not exists"
                 " (select 1 from tb_Category c where c.id = p.cateId)");
}

} // namespace road
