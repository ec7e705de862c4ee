// The question bank as a new user meets it on a real (virtual) X display, with the real dialogs:
// the tile "题库" shows the navigation, the pack's questions and the preview; two questions are
// ticked by clicks and "另存" copies them into another pack chosen in the pack picker (the
// sources stay ticked); "修改属性" gives them the keyword "a,b", typed, which the store and the
// grid then hold as typed; "输出题目" with "题干" and "答案" opens the print preview, which
// numbers both questions.
#include "../support/BankFixture.h"
#include "../support/DataModuleFixture.h"
#include "../support/ModalDialogStep.h"
#include "../support/ScreenUnderX.h"
#include "PageDocumentFixture.h"
#include "SaveOptionsRoad.h"

#include "GridView.h"
#include "IdTreeModel.h"
#include "PartViewer.h"
#include "TileControl.h"
#include "TreeList.h"
#include "WrappingToolBar.h"
#include "uBatch_ChangeProperties.h"
#include "uDevPublic.h"
#include "uFraBank_List.h"
#include "uFraModuleExportLocal.h"
#include "uFraModuleQuestionBank.h"
#include "uFraRTFDoc.h"
#include "uPrintPreview.h"
#include "uSaveOptions.h"
#include "uVarnokMain.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Joins column v of the result rows with '|', so a query passed here has to alias its column as v.
// Two rows holding "a,b" come back as "a,b|a,b". Rows keep the query's order, so differing values
// need an "order by".
QString stored(const QString& sql) {
    return OpenSQL(sql)->texts(QStringLiteral("v")).join(QLatin1Char('|'));
}

} // namespace

class TestBankListX11 : public QObject {
    Q_OBJECT
    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

private slots:
    // One long case on purpose: the ticks set near the start are what the copy, the property
    // change and the print later work on. A failing QVERIFY inside a dialog step returns from that
    // lambda alone, so the steps report back through variables declared outside them.
    void aNewUserCopiesChangesAndPrintsTwoQuestions() {
        // Clicks and keys go through a real X server; without a display the case stops here.
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        // The target pack P, in a category the pack picker offers (小5 上学期 数学).
        DataModuleFixture f(true, bank::fixtureSql() +
                                      "insert into tb_Pack (Id, PID, cateId, Title) values ('P',"
                                      " '-1', '20150605213108752BB450E8FBEF04', '新的空目录');");
        f.dm->DataModuleCreate();
        // Gives q11 and q12 known part texts, so the preview can later be compared with an exact
        // string.
        ExecSQL("update tb_Question set question = ?, answer = ? where Id = 'q11'",
                {pagefixture::part("解方程 2x + 1 = 5"), pagefixture::part("x = 2")});
        ExecSQL("update tb_Question set question = ?, answer = ? where Id = 'q12'",
                {pagefixture::part("解方程组 x + y = 3，x − y = 1"), pagefixture::part("x = 2，y = 1")});
        // Set before the window is built, so that the bank opens on pack A of category cA. The
        // answer starts switched off, which lets the later click on its check box turn it on.
        IniOptions->ConstCurFenLeiID = "cA";
        IniOptions->ConstCurMuLuID = "A";
        IniOptions->ExportQuestion = true;
        IniOptions->ExportAnswer = false;
        // Declared before the window, so the service and its installation are destroyed after it
        // and messages can still be shown while the window closes.
        WidgetMessageService real;
        MessageServiceInstallation installed(real);

        TfrmVarnokMain window;
        window.resize(1180, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);

        // The tile opens the bank: navigation, the pack's two questions, the first previewed.
        clickOn(centreOf(window.tileItemQuestionBank));
        // The click travels through the X server and takes effect later, so results are polled for
        // here and after the clicks below.
        QVERIFY(waitUntil([&] { return window.tileCtrlMain->activeDetailTile() == window.tileItemQuestionBank; }));
        TfraBank_List* list = fraBank_List;
        GridView* grid = list->bandViewTiMuList;
        // A lambda rather than a stored list, since waitUntil has to read the grid afresh on each
        // poll.
        const auto shown = [&] {
            return GetColumnValues(grid, grid->tickColumn(), list->column("id"), false, false);
        };
        QVERIFY(waitUntil([&] { return shown() == QStringList({"q11", "q12"}); }));
        QTest::qWait(400);
        QCOMPARE(list->rvQuestion->toPlainText(), QString("解方程 2x + 1 = 5"));
        QVERIFY(fraBank_Nav->isVisible());
        screenshotOfDisplay(m_shots, "bank-list-x11-page.png");

        // Two ticks, clicked.
        for (int row = 0; row < 2; ++row)
            clickOn(grid->viewport()->mapToGlobal(
                grid->visualRect(grid->model()->index(row, grid->tickColumn())).center()));
        QVERIFY(waitUntil([&] { return list->checkedIds() == QStringList({"q11", "q12"}); }));

        // "另存" into P, picked in the pack picker.
        QObject copySteps;
        bool picked = false;
        // Registered before the click that opens the dialog, because the dialog's modal loop
        // blocks the code that opened it. The steps run inside that loop.
        actOnModalDialog<TfrmSaveOptions>(&copySteps, [&](TfrmSaveOptions* d) {
            QVERIFY(QTest::qWaitForWindowExposed(d, 15000));
            // These three choices select the category that P was inserted into, so P can be looked
            // up in the pack tree afterwards.
            road::chooseCategory(*d, "小5", "上学期", "数学");
            QTest::qWait(200);
            const QModelIndex pack = d->treeLstPack->treeModel()->indexOfId("P");
            QVERIFY(pack.isValid());
            // visualRect describes a clickable place only for a row inside the viewport, so P is
            // scrolled into view before its centre is taken.
            d->treeLstPack->scrollTo(pack);
            QTest::qWait(200);
            clickOn(d->treeLstPack->viewport()->mapToGlobal(d->treeLstPack->visualRect(pack).center()));
            QVERIFY(waitUntil([d] { return d->treeLstPack->focusedId() == "P"; }));
            screenshotOfDisplay(m_shots, "bank-list-x11-pick.png");
            clickOn(centreOf(d->btnOK));
            // Becomes true only if the dialog really closes. An earlier failed check in this step
            // leaves it false, and the test body tests it after the copy.
            picked = waitUntil([d] { return !d->isVisible(); });
        });
        QToolButton* saveAs = buttonOf(fraModuleQuestionBank->barModuleBase, list->actBatch_SaveAs);
        QVERIFY(saveAs);
        clickOn(centreOf(saveAs));
        // Waits on the store instead of the screen: P starts empty, so two rows mean that both
        // copies have been written.
        QVERIFY(waitUntil([&] { return OpenSQL("select Id from tb_Question where packId = 'P'")->recordCount() == 2; }, 30000));
        QVERIFY(picked);
        // The copies' ids are not known here, so they are recognised by the descriptions they
        // share with q11 and q12, sorted to make the joined string stable.
        QCOMPARE(stored("select description as v from tb_Question where packId = 'P' order by description"),
                 QString("一元一次方程|方程组"));
        QVERIFY(waitUntil([&] { return list->checkedIds() == QStringList({"q11", "q12"}); }));

        // "修改属性": the keyword "a,b", typed.
        QObject propertySteps;
        bool changed = false;
        actOnModalDialog<TfrmBatch_ChangeProperties>(&propertySteps, [&](TfrmBatch_ChangeProperties* d) {
            QVERIFY(QTest::qWaitForWindowExposed(d, 15000));
            QTest::qWait(200);
            clickOn(centreOf(d->chkDescription));
            QVERIFY(waitUntil([d] { return d->chkDescription->isChecked(); }));
            clickOn(centreOf(d->txtEdtDescription));
            // xdotool types into whatever holds the keyboard focus, so the field must have it
            // before the keys are sent.
            QVERIFY(waitUntil([d] { return d->txtEdtDescription->hasFocus(); }));
            runXdotool({"type", "--delay", "40", "a,b"});
            QVERIFY(waitUntil([d] { return d->txtEdtDescription->text() == "a,b"; }));
            screenshotOfDisplay(m_shots, "bank-list-x11-properties.png");
            clickOn(centreOf(d->btnOK));
            changed = waitUntil([d] { return !d->isVisible(); });
        });
        clickOn(centreOf(buttonOf(fraModuleQuestionBank->barModuleBase, list->actBatch_ChangeProperties)));
        // No "order by" is needed, because both rows are expected to hold the same value.
        QVERIFY(waitUntil([&] {
            return stored("select description as v from tb_Question where Id in ('q11', 'q12')") == "a,b|a,b";
        }));
        QVERIFY(changed);
        // Rows are found by id, not by position, so the check doesn't depend on the order of the
        // grid after the change.
        for (const QString id : {"q11", "q12"})
            for (int r = 0; r < grid->recordCount(); ++r)
                if (grid->value(r, list->column("id")).toString() == id)
                    QCOMPARE(grid->displayText(r, list->column("description")), QString("a,b"));
        QTest::qWait(300);
        screenshotOfDisplay(m_shots, "bank-list-x11-keyword.png");

        // "输出题目" with "题干" and "答案".
        clickOn(centreOf(list->chkExportAnswer));
        QVERIFY(waitUntil([&] { return list->chkExportAnswer->isChecked(); }));
        QStringList headings, labels;
        QObject printSteps;
        // The headings and labels are copied out while the preview is open, since its document is
        // not to be relied on after it closes.
        actOnModalDialog<TfrmPrintPreview>(&printSteps, [&](TfrmPrintPreview* p) {
            QVERIFY(QTest::qWaitForWindowExposed(p, 15000));
            QTest::qWait(800);
            QTextDocument* doc = p->exportModule()->CurRTFDoc()->document();
            // Walks the text blocks. A heading carries the number inside a longer line, such as
            // "1.（编号：11）" for q11, while the answer label has to be a whole block of its own.
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                if (b.text().contains(QStringLiteral("（编号：")))
                    headings << b.text();
                if (b.text() == QStringLiteral("答案："))
                    labels << b.text();
            }
            screenshotOfDisplay(m_shots, "bank-list-x11-preview.png");
            runXdotool({"key", "Escape"});
            waitUntil([p] { return !p->isVisible(); });
        });
        QWidget* print = list->barMgrBankListBar1->widgetForAction(list->actPrint);
        QVERIFY(print);
        clickOn(centreOf(print));
        QVERIFY(waitUntil([&] { return !headings.isEmpty(); }, 30000));
        QCOMPARE(headings, (QStringList{"1.（编号：11）", "2.（编号：12）"}));
        QCOMPARE(labels.size(), 2);
        // The headings fill up while the preview is still open, so the end of the modal dialog is
        // awaited separately before the window is shut down.
        QVERIFY(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        window.FormDestroy();
    }
};

QTEST_MAIN(TestBankListX11)
#include "test_bank_list_x11.moc"
