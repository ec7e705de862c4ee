#pragma once

// Twins of the notebook's windows in the test's own process, laid out at the sizes the real
// windows have on the test's display and never shown on the screen: where a user clicks is
// measured on them, so no position is guessed. The dialogs need a data module with a store
// (DataModuleFixture).

#include "IdTreeModel.h"
#include "ScreenUnderX.h"
#include "TreeList.h"
#include "uSaveOptions.h"

#include <QPoint>
#include <QPushButton>
#include <QSize>
#include <QTest>
#include <QWidget>

// Lays `twin` out at `size` without showing it on the screen.
inline void layOutTwin(QWidget& twin, const QSize& size, int settleMs = 50) {
    twin.setAttribute(Qt::WA_DontShowOnScreen);
    twin.resize(size);
    twin.show();
    QTest::qWait(settleMs);
}

// "指定题目存放位置": its first pack (and that pack's title and id) and "确定".
struct PackDialogPlaces {
    QPoint firstPack;
    QPoint ok;
    QString firstPackTitle;
    QString firstPackId;
};

inline PackDialogPlaces measurePackDialog(const QSize& size) {
    TfrmSaveOptions dialog;
    layOutTwin(dialog, size);
    PackDialogPlaces places;
    const QModelIndex pack = dialog.treeLstPack->model()->index(0, 0);
    if (pack.isValid()) {
        places.firstPackTitle = pack.data().toString();
        if (auto* packs = qobject_cast<IdTreeModel*>(dialog.treeLstPack->model()))
            places.firstPackId = packs->idOf(pack);
        places.firstPack = dialog.treeLstPack->viewport()->mapTo(
            &dialog, dialog.treeLstPack->visualRect(pack).center());
    }
    places.ok = centreIn(dialog.btnOK, &dialog);
    dialog.reject();
    return places;
}
