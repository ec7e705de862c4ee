// A pack's questions carried to another pack as a new user does it on a real (virtual) X
// display, with the real dialogs: "导出目录题目" from the menu of the bank page's navigation, a
// file name typed into the save dialog, then the tile "导入XML数据", an empty pack clicked in the
// pack picker, the file typed into the open dialog, and "导入成功！" answered. The pack then holds
// the same questions under new ids, the parts byte for byte.
#include "../support/DataModuleFixture.h"
#include "../support/ModalDialogStep.h"
#include "../support/ScreenUnderX.h"
#include "PackExchangeFixture.h"
#include "SaveOptionsRoad.h"

#include "IdTreeModel.h"
#include "TileControl.h"
#include "TreeList.h"
#include "uFraBank_Nav.h"
#include "uFraModuleQuestionBank.h"
#include "uPackExchange.h"
#include "uSaveOptions.h"
#include "uVarnokMain.h"

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Types the path into the file dialog's name box and confirms. The name box may show a
// completion list for the typed path; its Return only takes the completion, and a second one
// accepts the dialog.
bool typeIntoFileDialog(QFileDialog* dialog, const QString& path, const QString& shots,
                        const QString& shot) {
    if (!QTest::qWaitForWindowExposed(dialog, 15000))
        return false;
    QTest::qWait(500);
    screenshotOfDisplay(shots, shot);
    runXdotool({"mousemove", QString::number(centreOf(dialog).x()),
                QString::number(centreOf(dialog).y())});
    runXdotool({"windowfocus", QString::number(dialog->winId())});
    QTest::qWait(200);
    runXdotool({"key", "ctrl+a"});
    runXdotool({"type", "--delay", "20", path});
    QTest::qWait(300);
    runXdotool({"key", "Return"});
    if (!waitUntil([dialog] { return !dialog->isVisible(); }, 4000))
        runXdotool({"key", "Return"});
    return waitUntil([dialog] { return !dialog->isVisible(); });
}

} // namespace

class TestPackExchangeX11 : public QObject {
    Q_OBJECT
    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

private slots:
    void exportThenImportThroughTheTileIntoAnEmptyPack() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        // The empty target pack, in a category the pack picker offers (小5 上学期 数学).
        DataModuleFixture f(true, exchange::fixtureSql() +
                                      "insert into tb_Pack (Id, PID, cateId, Title) values ('P',"
                                      " '-1', '20150605213108752BB450E8FBEF04', '新的空目录');");
        f.dm->DataModuleCreate();
        exchange::fillPackA();
        IniOptions->ConstCurFenLeiID = "cA";
        IniOptions->ConstCurMuLuID = "A";
        // Real boxes and file dialogs; the file manager is not asked on a bare display.
        WidgetMessageService real;
        MessageServiceInstallation installed(real);
        QStringList revealed;
        TPackExchange::revealFile = [&](const QString& file) { revealed << file; };
        QTemporaryDir folder("/tmp/kx_exchange_XXXXXX"); // a path xdotool types as it is
        const QString file = folder.filePath("pack.xml");

        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The bank page from the tile "题库".
        clickOn(centreOf(window.tileItemQuestionBank));
        QVERIFY(waitUntil([&] {
            return window.tileCtrlMain->activeDetailTile() == window.tileItemQuestionBank;
        }));
        TfraBank_Nav* nav = fraBank_Nav;
        QVERIFY(nav);
        QVERIFY(waitUntil([nav] { return nav->btnNavOperate->isVisible(); }));
        QTest::qWait(300);

        // "导出目录题目" from the operations menu, on the focused pack A.
        QCOMPARE(nav->treeLstMuLu->focusedId(), QString("A"));
        QObject exportSteps;
        bool typedExport = false;
        actOnModalDialog<QFileDialog>(&exportSteps, [&](QFileDialog* d) {
            typedExport = typeIntoFileDialog(d, folder.filePath("pack"), m_shots,
                                             "pack-exchange-x11-save.png");
        });
        // The menu runs a loop of its own: the item is clicked from there.
        bool menuShown = false;
        QTimer menuPoll;
        menuPoll.setInterval(50);
        connect(&menuPoll, &QTimer::timeout, &menuPoll, [&] {
            if (QApplication::activePopupWidget() != nav->pmAll)
                return;
            menuPoll.stop();
            menuShown = true;
            QTest::qWait(300);
            screenshotOfDisplay(m_shots, "pack-exchange-x11-menu.png");
            clickOn(
                nav->pmAll->mapToGlobal(nav->pmAll->actionGeometry(nav->actPack_Export).center()));
        });
        menuPoll.start();
        clickOn(centreOf(nav->btnNavOperate));
        QVERIFY(waitUntil([&] { return !revealed.isEmpty(); }));
        QVERIFY(menuShown);
        QVERIFY(typedExport);
        QCOMPARE(revealed, QStringList{file}); // the default extension was added
        QVERIFY(QFile::exists(file));

        // Back on the tile screen through the page's tab: "导入XML数据" into the empty pack P.
        auto* tab = window.tileCtrlMain->findChild<QToolButton*>("DetailTab");
        QVERIFY(tab && tab->isVisible());
        clickOn(centreOf(tab));
        QVERIFY(waitUntil([&] { return !window.tileCtrlMain->activeDetailTile(); }));
        QTest::qWait(300);
        QObject importSteps;
        bool pickedPack = false, typedImport = false;
        QString notice;
        actOnModalDialog<TfrmSaveOptions>(&importSteps, [&](TfrmSaveOptions* d) {
            QVERIFY(QTest::qWaitForWindowExposed(d, 15000));
            QVERIFY(!window.tileCtrlMain->isVisible());
            road::chooseCategory(*d, "小5", "上学期", "数学");
            QTest::qWait(200);
            const QModelIndex packE = d->treeLstPack->treeModel()->indexOfId("P");
            QVERIFY(packE.isValid());
            d->treeLstPack->scrollTo(packE);
            QTest::qWait(200);
            const QRect row = d->treeLstPack->visualRect(packE);
            clickOn(d->treeLstPack->viewport()->mapToGlobal(row.center()));
            QVERIFY(waitUntil([d] { return d->treeLstPack->focusedId() == "P"; }));
            screenshotOfDisplay(m_shots, "pack-exchange-x11-pick.png");
            clickOn(centreOf(d->btnOK));
            pickedPack = waitUntil([d] { return !d->isVisible(); });
        });
        actOnModalDialog<QFileDialog>(&importSteps, [&](QFileDialog* d) {
            typedImport = typeIntoFileDialog(d, file, m_shots, "pack-exchange-x11-open.png");
        });
        actOnModalDialog<QMessageBox>(&importSteps, [&](QMessageBox* box) {
            QVERIFY(QTest::qWaitForWindowExposed(box, 15000));
            QTest::qWait(300);
            notice = box->text();
            screenshotOfDisplay(m_shots, "pack-exchange-x11-done.png");
            clickOn(centreOf(box->buttons().value(0)));
            waitUntil([box] { return !box->isVisible(); });
        });
        window.tileCtrlMain->setFocus();
        clickOn(centreOf(window.tileItemImportData));
        QVERIFY(waitUntil([&] { return !notice.isEmpty(); }, 60000));
        QVERIFY(pickedPack);
        QVERIFY(typedImport);
        QCOMPARE(notice, QString("导入成功！"));
        QVERIFY(waitUntil([&] { return window.tileCtrlMain->isVisible(); }));
        QTest::qWait(500); // for the picture only: the tiles drawn again
        screenshotOfDisplay(m_shots, "pack-exchange-x11-tiles.png");

        // The same questions, with ids of their own, the parts byte for byte.
        QCOMPARE(exchange::contents("P").size(), 2);
        QCOMPARE(exchange::contents("P"), exchange::contents("A"));
        const QStringList ids =
            OpenSQL("select Id from tb_Question where packId = 'P'")->texts("Id");
        QVERIFY(!ids.contains("q11") && !ids.contains("q12"));
        QCOMPARE(f.messages.records.size(), 0); // every box was a real one
        TPackExchange::revealFile = [](const QString&) {};
    }
};

QTEST_MAIN(TestPackExchangeX11)
#include "test_pack_exchange_x11.moc"
