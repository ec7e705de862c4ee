#pragma once

// Twins of the notebook's windows in the test's own process, laid out at the sizes the real
// windows have on the test's display and never shown on the screen: where a user clicks is
// measured on them, so no position is guessed. The windows need a started data module with a
// store (TwinDataModule).

#include "DataModuleFixture.h"
#include "IdTreeModel.h"
#include "ScreenUnderX.h"
#include "TreeList.h"
#include "uSaveOptions.h"
#include "uVarnokMain.h"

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

// A started data module over a store of the shipped schema and seed, for the twins' lifetime.
struct TwinDataModule : DataModuleFixture {
    TwinDataModule() { dm->DataModuleCreate(); }
};

// The main window's twin over a data module of its own, laid out at `size`; it ends as the
// real window does when it closes.
struct MainWindowTwin {
    explicit MainWindowTwin(const QSize& size, int settleMs = 200) {
        layOutTwin(window, size, settleMs);
    }
    ~MainWindowTwin() { window.FormDestroy(); }
    MainWindowTwin(const MainWindowTwin&) = delete;
    MainWindowTwin& operator=(const MainWindowTwin&) = delete;

    // The centre of `widget`, in the window's coordinates.
    QPoint centre(const QWidget* widget) const { return centreIn(widget, &window); }

    TwinDataModule store;
    TfrmVarnokMain window;
};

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
