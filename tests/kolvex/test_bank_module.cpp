/*
 * Tests the question bank page as a whole: the navigation chooses packs, categories or plans, the
 * list shows the matching questions, and dialogs opened from the page change the data beneath
 * both. Most cases build a Bank fixture, trigger an action, then compare the list, the database or
 * the recorded messages. Triggering an action that opens a modal dialog blocks until it closes, so
 * the dialog's steps and any queued message answers must be set up first. IniOptions and
 * CurStudent are global state that the page and the tests share.
 */
#include "../support/BankModuleFixture.h"
#include "../support/ModalDialogStep.h"

#include "GridView.h"
#include "LookupCombo.h"
#include "PackTree.h"
#include "TreeList.h"
#include "uBanJi_Mgr.h"
#include "uCuoTiReg.h"
#include "uFraBank_List.h"
#include "uFraBank_Nav.h"
#include "uFraModuleExportLocal.h"
#include "uFraModuleQuestionBank.h"
#include "uFraRTFDoc.h"
#include "uMergeFenLei.h"
#include "uPackExchange.h"
#include "uPrintPreview.h"
#include "uSelStudent.h"
#include "uFraModuleQuestionInput.h"
#include "TileControl.h"
#include "uVarnokMain.h"

#include <QPushButton>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using Kind = MessageService::Kind;

namespace {
using Bank = BankModule;

// The first text block of the preview's document, which holds the title. It has to be read while
// the preview is open, so it is called from within a dialog step.
QString firstLine(TfrmPrintPreview* preview) {
    return preview->exportModule()->CurRTFDoc()->document()->begin().text();
}
} // namespace

// Each case builds its own fixture, so changes to the data don't carry over to the next. QtTest
// runs a case with a matching _data slot once per row of that slot.
class TestBankModule : public QObject {
    Q_OBJECT
private slots:
    void navigationStandsOnTheWritingHandsSide_data() {
        QTest::addColumn<bool>("leftHand");
        QTest::newRow("right-handed: navigation on the right") << false;
        QTest::newRow("left-handed: navigation on the left") << true;
    }
    void navigationStandsOnTheWritingHandsSide() {
        QFETCH(bool, leftHand);
        Bank b(leftHand);
        // The page is shown first, because the x positions and splitter sizes read below are
        // settled by the layout.
        b.module->show();
        QSplitter* split = b.module->splitNav;
        QCOMPARE(split->indexOf(b.module->pnlNav), leftHand ? 0 : 1);
        // Compares real positions as well as the splitter index, so the order on screen is covered
        // too.
        const bool navLeftOfList = b.module->pnlNav->x() < b.module->pnlList->x();
        QCOMPARE(navLeftOfList, leftHand);
        // Dragging the splitter cannot make the navigation narrower than 268.
        split->setSizes(leftHand ? QList<int>{50, 950} : QList<int>{950, 50});
        // 50 was asked for on the navigation's side and 268 is what it gets. The index is looked
        // up because that side changes with the writing hand.
        QCOMPARE(split->sizes().at(split->indexOf(b.module->pnlNav)), 268);
    }

    void theNavigationWidthOutlivesTheProgram() {
        int stored = 0;
        QString folder;
        {
            Bank b;
            b.module->show();
            b.module->splitNav->setSizes({600, 400});
            // Read back instead of assuming 400, since the splitter may adjust the sizes it is
            // given to the room it has.
            stored = b.module->pnlNav->width();
            QVERIFY(b.module->saveModuleLayout());
            QVERIFY(QFile::exists(AppPath + "LayoutQuestionBank"));
            // The next run reads the file in the same program folder.
            auto* next = new TfraModuleQuestionBank;
            // The layout is loaded before the page gets its size and is shown, so the comparison
            // also proves that the stored width survives both.
            next->InitModuleLayout();
            next->resize(1000, 600);
            next->show();
            QCOMPARE(next->pnlNav->width(), stored);
            delete next;
        }
        // A width at the minimum of 268 could come about without any restoring, so the comparison
        // above means something only for a wider one.
        QVERIFY(stored > 268);
    }

    // Pack A lists q11 and q12 but not q13, which appears once A1 is focused: the list follows the
    // focused pack.
    void theNavigationsChoiceFillsTheList() {
        Bank b;
        QCOMPARE(b.shown(), (QStringList{"q11", "q12"}));
        b.focusPack("A1");
        QCOMPARE(b.shown(), QStringList{"q13"});
        // The category page with nothing ticked selects nothing.
        b.showPage(TfraBank_Nav::FenLeiPage);
        QVERIFY(b.shown().isEmpty());
    }

    // The navigation's pack exchange: the focused pack goes to a file, and imported into the
    // pack shown, the copies appear in the list at once.
    void thePackExchangeWorksFromTheNavigation() {
        Bank b;
        QVERIFY(b.nav()->actPack_Export->isEnabled());
        QVERIFY(b.nav()->actPack_Import->isEnabled());
        // Both hooks are static and outlive this case, so the real ones are kept to be put back.
        // The replacements record the revealed file and answer A1 as the target pack without
        // opening anything.
        const auto realReveal = TPackExchange::revealFile;
        const auto realSelect = TPackExchange::selectPackId;
        QStringList revealed;
        TPackExchange::revealFile = [&](const QString& file) { revealed << file; };
        TPackExchange::selectPackId = [] { return QString("A1"); };
        const QString file = b.dir.filePath("A.xml");
        // Two answers, one for the file asked for by the export and one for the import, so the
        // import reads what the export wrote.
        b.messages.fileAnswers << file << file;
        b.nav()->actPack_Export->trigger();
        QCOMPARE(revealed, QStringList{file});
        // The target is on show before the import starts; the list can therefore prove that it was
        // refreshed without another change of focus.
        b.focusPack("A1");
        QCOMPARE(b.shown(), QStringList{"q13"});
        b.nav()->actPack_Import->trigger();
        // Put back before the local list revealed, which the replacement holds by reference, goes
        // out of scope.
        TPackExchange::revealFile = realReveal;
        TPackExchange::selectPackId = realSelect;
        const QStringList shown = b.shown();
        // q13 plus copies of q11 and q12 make three. The copies carry ids of their own, so the
        // source ids must not appear.
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.contains("q13") && !shown.contains("q11") && !shown.contains("q12"));
        QCOMPARE(b.messages.count(Kind::Error), 0);
    }

    // Goes to the plan page and back, so the action is seen to be switched off again as well as
    // on.
    void removingFromPlansWorksOnlyOnThePlanPage() {
        Bank b;
        QAction* remove = b.list()->actBatch_Remove4Plan;
        QVERIFY(!remove->isEnabled());
        b.showPage(TfraBank_Nav::JiHuaPage);
        QVERIFY(remove->isEnabled());
        b.showPage(TfraBank_Nav::MuLuPage);
        QVERIFY(!remove->isEnabled());
    }

    void theListAsksTheNavigationForItsTickedPlans() {
        Bank b;
        b.showPage(TfraBank_Nav::JiHuaPage);
        GridView* plans = b.nav()->tbViewJiHua;
        const int idColumn = plans->columnOfField("Id");
        for (int r = 0; r < plans->recordCount(); ++r)
            if (plans->value(r, idColumn) == "p2" || plans->value(r, idColumn) == "p4")
                plans->setTicked(r, true);
        // The list holds a callback that the navigation answers, so ticks made in the navigation's
        // grid reach the list without it knowing that grid.
        QCOMPARE(b.list()->OnGetPlanIds(), (QStringList{"p2", "p4"}));
    }

    void theBankTextNamesTheOwner() {
        Bank b;
        QCOMPARE(b.module->barItemUserInfo->text(), QString("公共题库（老师专用）"));
        // currentBankText reads the global CurStudent, so loading s1 is enough to change the text;
        // the page itself is not switched here.
        CurStudent->LoadData("s1");
        QCOMPARE(TfraModuleQuestionBank::currentBankText(), QString("姓名：张三  班级：小6.2"));
        // A student who is gone names nobody.
        CurStudent->SetExist(false);
        CurStudent->SetId("gone");
        // An empty text, not the public bank's: a missing student isn't mistaken for the shared
        // owner.
        QCOMPARE(TfraModuleQuestionBank::currentBankText(), QString());
    }

    void switchingToAStudentsBankAndBack() {
        Bank b;
        QObject watcher;
        // Searches by the letters "ZS", which leads to 张三 (s1), and accepts the dialog.
        actOnModalDialog<TfrmSelStudent>(&watcher, [](TfrmSelStudent* d) {
            d->txtEdtSearchStr->setText("ZS");
            d->btnOK->click();
        });
        b.module->actBankChange_Student->trigger();
        // Runs the events still pending from the switch before the page is read.
        QCoreApplication::processEvents();
        // The owner, the text, the category and the list are checked together, since a switch that
        // left one of them behind would mix two banks.
        QCOMPARE(IniOptions->ConstCurUserId, QString("s1"));
        QCOMPARE(b.module->barItemUserInfo->text(), QString("姓名：张三  班级：小6.2"));
        QCOMPARE(b.nav()->lookupExtCategory->currentText(), QString("高一物理"));
        QCOMPARE(b.shown(), QStringList{"q20"});

        // Cancelling the picker keeps the bank.
        QObject watcher2;
        actOnModalDialog<TfrmSelStudent>(&watcher2, [](TfrmSelStudent* d) { d->reject(); });
        b.module->actBankChange_Student->trigger();
        QCOMPARE(IniOptions->ConstCurUserId, QString("s1"));

        b.module->actBankChange_Public->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(IniOptions->ConstCurUserId, QString("888888ABCD"));
        QCOMPARE(b.module->barItemUserInfo->text(), QString("公共题库（老师专用）"));
        // Going back to the public owner also brings back its category cA in place of the
        // student's.
        QCOMPARE(b.nav()->lookupExtCategory->currentId().toString(), QString("cA"));
    }

    void theClassRankingOpensInThePrintPreview() {
        // Adds a single score, 91 for s1 in pack A, which is why the title below counts "1人".
        Bank b(false, "insert into tb_Score (id, uId, packId, score) values ('sc1', 's1', 'A', 91);");
        QVERIFY(b.nav()->actPack_ScoreRank->isEnabled());
        QObject watcher;
        actOnModalDialog<TfrmBanJi_Mgr>(&watcher, [](TfrmBanJi_Mgr* d) { d->btnOK->click(); });
        QString title;
        QObject watcher2;
        // Both dialogs come from one trigger, the class picker first and the preview after it, so
        // both steps are registered beforehand.
        actOnModalDialog<TfrmPrintPreview>(&watcher2, [&](TfrmPrintPreview* p) {
            title = firstLine(p);
            p->reject();
        });
        b.nav()->actPack_ScoreRank->trigger();
        QCOMPARE(title, QString("小6.2《第一章》单科排名（数学,1人）"));
    }

    // "快速登记错题" registers against the pack focused in the navigation.
    void theRegistrationOpensOnTheFocusedPack() {
        Bank b;
        QVERIFY(b.nav()->actPack_Reg->isEnabled());
        b.nav()->treeLstMuLu->focusId("A1");
        QString paper;
        QObject* owner = nullptr;
        QObject watcher;
        actOnModalDialog<TfrmCuoTiReg>(&watcher, [&](TfrmCuoTiReg* d) {
            paper = d->btnEdtPaperPack->text();
            // The parent is noted while the dialog exists and later compared by address with the
            // navigation, which has to own it.
            owner = d->parent();
            d->actClose->trigger();
        });
        b.nav()->actPack_Reg->trigger();
        QCOMPARE(paper, QString("第一节"));
        QCOMPARE(owner, b.nav());
    }

    void mergingNeedsTwoCategoriesAndAYes() {
        Bank b;
        // The owner's categories in the grid's order: the seed's two, then cA and cB.
        const QStringList before = b.texts("select id from tb_Category order by id");
        QObject watcher;
        actOnModalDialog<TfrmMergeFenLei>(&watcher, [&](TfrmMergeFenLei* d) {
            // Three attempts in one dialog: nothing ticked and cA alone are each refused with a
            // warning, and cA with cB gets as far as the question.
            d->actMerge->trigger();
            QCOMPARE(b.messages.lastText(Kind::Warning),
                     QString("请选取两个或两个以上要合并的分类！"));
            GridView* grid = d->tbViewFenLei;
            const int idColumn = grid->columnOfField("id");
            for (int r = 0; r < grid->recordCount(); ++r)
                if (grid->value(r, idColumn) == "cA")
                    grid->setTicked(r, true);
            d->actMerge->trigger();
            // Counted, because the warning's text can't show whether a second one was raised.
            QCOMPARE(b.messages.count(Kind::Warning), 2);
            for (int r = 0; r < grid->recordCount(); ++r)
                if (grid->value(r, idColumn) == "cB")
                    grid->setTicked(r, true);
            // The question is asked during the trigger, so its answer has to be queued before it.
            b.messages.yesNoAnswers.enqueue(false);
            d->actMerge->trigger();
            QCOMPARE(b.messages.lastText(Kind::Question),
                     QString("当前选定分类的内容将合并到第一个选择项，其余项将被删除。\r确定要继续吗？"));
            QVERIFY(!d->dataChanged);
            d->actClose->trigger();
        });
        b.nav()->actCate_Merge->trigger();
        QCOMPARE(b.texts("select id from tb_Category order by id"), before);
    }

    // A, B and C in the grid's order go into A; a sorted grid changes which one is first.
    void mergingThreeCategoriesIntoTheFirstTicked_data() {
        QTest::addColumn<bool>("sortedByTitleDescending");
        // The expected survivor. Sorted descending, "初二物理" (cS2) comes before "初一数学" (cA), so the
        // target changes although the same three categories are ticked.
        QTest::addColumn<QString>("target");
        QTest::newRow("grid order") << false << "cA";
        QTest::newRow("sorted by title, descending") << true << "cS2";
    }
    void mergingThreeCategoriesIntoTheFirstTicked() {
        QFETCH(bool, sortedByTitleDescending);
        QFETCH(QString, target);
        Bank b(false,
               "insert into tb_Category (id, uId, title, NianJi, XueQi, XueKe) values"
               " ('cS2', '888888ABCD', '初二物理', '初二', '下学期', '物理');"
               "insert into tb_Pack (Id, PID, cateId, Title) values ('D', '-1', 'cS2', '力');");
        bool reloaded = false;
        QObject::connect(b.nav(), &TfraBank_Nav::OnGetQuestions, [&] { reloaded = true; });
        QObject watcher;
        actOnModalDialog<TfrmMergeFenLei>(&watcher, [&](TfrmMergeFenLei* d) {
            GridView* grid = d->tbViewFenLei;
            // Sorted before ticking. The ids are then looked up row by row, so the ticks land on
            // the same categories in either order.
            if (sortedByTitleDescending)
                grid->sortByColumn(grid->columnOfField("title"), Qt::DescendingOrder);
            const int idColumn = grid->columnOfField("id");
            for (int r = 0; r < grid->recordCount(); ++r)
                if (QStringList{"cA", "cB", "cS2"}.contains(grid->value(r, idColumn).toString()))
                    grid->setTicked(r, true);
            b.messages.yesNoAnswers.enqueue(true);
            d->actMerge->trigger();
            QVERIFY(d->dataChanged);
            QVERIFY(d->isVisible()); // open for further merges
            // The focus has to rest on the surviving category, as the rows of the other two are
            // gone.
            QCOMPARE(grid->value(grid->focusedRecord(), idColumn).toString(), target);
            d->actClose->trigger();
        });
        b.nav()->actCate_Merge->trigger();
        QVERIFY(reloaded);
        for (const QString id : {"cA", "cB", "cS2"})
            QCOMPARE(OpenSQL("select count(*) from tb_Category where id = ?", {id})->value(0, 0).toInt(),
                     id == target ? 1 : 0);
        // All seven packs, nested ones included, must give one distinct category; a pack left
        // behind would add a second value.
        QCOMPARE(b.texts("select distinct cateId from tb_Pack where Id in ('A','A1','A11','A2','B','C','D')"),
                 QStringList{target});
        // The questions came along with their packs; the target keeps its own attributes.
        QCOMPARE(OpenSQL("select count(*) from tb_Question q join tb_Pack p on p.Id = q.packId"
                         " where p.cateId = ?", {target})->value(0, 0).toInt(), 8);
        const auto kept = OpenSQL("select title, NianJi from tb_Category where id = ?", {target});
        QCOMPARE(kept->value(0, 0).toString(), target == "cA" ? QString("初一数学") : QString("初二物理"));
        // The student's category is untouched.
        QCOMPARE(OpenSQL("select cateId from tb_Pack where Id = 'S'")->value(0, 0).toString(), QString("cS"));
    }

    void theTileOpensTheBankAndEditingGoesToTheInputPage() {
        DataModuleFixture f(true, bank::fixtureSql());
        f.dm->DataModuleCreate();
        // Set before the main window is built, since the bank takes its starting category and pack
        // from here.
        IniOptions->ConstCurFenLeiID = "cA";
        IniOptions->ConstCurMuLuID = "A1";
        {
            TfrmVarnokMain window;
            QVERIFY(window.tileItemQuestionBank->isEnabled());
            QVERIFY(fraModuleQuestionBank);
            window.tileItemQuestionBank->click();
            QCOMPARE(window.tileCtrlMain->activeDetailTile(), window.tileItemQuestionBank);
            GridView* grid = fraBank_List->bandViewTiMuList;
            QCOMPARE(GetColumnValues(grid, grid->tickColumn(), fraBank_List->column("id"), false, false),
                     QStringList{"q13"});
            grid->setTicked(0, true);
            // Editing works on the ticked row, so q13 is ticked first and must then be found on
            // the input page.
            fraBank_List->actBatch_Edit->trigger();
            QCOMPARE(window.tileCtrlMain->activeDetailTile(), window.tileItemQuestionInput);
            QVERIFY(fraModuleQuestionInput->FindItem("q13"));
            // Closing the form writes both layout files, which are checked while the program
            // folder still exists.
            window.FormDestroy();
            QVERIFY(QFile::exists(AppPath + "LayoutQuestionBank"));
            QVERIFY(QFile::exists(AppPath + "LayoutQuestionBankList"));
        }
        // The window's scope has ended, and the global pointer must be null by then instead of
        // pointing at a destroyed page.
        QVERIFY(!fraModuleQuestionBank);
    }

    void aFailedMergeChangesNothing() {
        // The trigger makes any deletion from tb_Category fail, which stops the merge at the point
        // where the merged category would be removed.
        Bank b(false,
               "create trigger no_delete before delete on tb_Category"
               " begin select raise(abort, '不能删除分类'); end;");
        QObject watcher;
        actOnModalDialog<TfrmMergeFenLei>(&watcher, [&](TfrmMergeFenLei* d) {
            GridView* grid = d->tbViewFenLei;
            const int idColumn = grid->columnOfField("id");
            for (int r = 0; r < grid->recordCount(); ++r)
                if (QStringList{"cA", "cB"}.contains(grid->value(r, idColumn).toString()))
                    grid->setTicked(r, true);
            b.messages.yesNoAnswers.enqueue(true);
            d->actMerge->trigger();
            QVERIFY(!d->dataChanged);
            d->actClose->trigger();
        });
        b.nav()->actCate_Merge->trigger();
        // The database's own message has to reach the user. Pack C still being in cB shows that no
        // move of packs outlives the failed deletion.
        QVERIFY(b.messages.lastText(Kind::Error).contains("不能删除分类"));
        QCOMPARE(OpenSQL("select cateId from tb_Pack where Id = 'C'")->value(0, 0).toString(), QString("cB"));
    }
};

QTEST_MAIN(TestBankModule)
#include "test_bank_module.moc"
