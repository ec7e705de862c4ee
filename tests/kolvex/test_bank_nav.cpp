/*
 * Drives the bank navigation frame through its widgets and actions against a fixture database and
 * checks which questions it then asks for. Each test builds its own Nav, which opens the frame,
 * records the SQL conditions it emits, and turns the last one into question ids. Page switches,
 * ticks and actions hand over at once, while pack focus and selection changes need settle() first.
 * Tests that count hand-overs clear the record beforehand or compare it with an earlier size.
 * Answers to message boxes are queued, and handlers for modal dialogs armed, before the action
 * that opens them is triggered.
 */
#include "../support/BankFixture.h"
#include "../support/DataModuleFixture.h"
#include "../support/ModalDialogStep.h"

#include "GridView.h"
#include "IdTreeModel.h"
#include "LookupCombo.h"
#include "PackTree.h"
#include "ShortDateFormat.h"
#include "TreeList.h"
#include "uBanJi_Mgr.h"
#include "uSaveOptions.h"
#include "uFraBank_Nav.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using dataset::Query;
using dataset::SqlCondition;

using Kind = MessageService::Kind;

namespace {
// The frame on the fixture bank, opened as the bank module opens it, with every condition it
// hands over kept.
struct Nav : DataModuleFixture {
    // extraSql runs after the fixture's own SQL, so a test can add triggers on tables that already
    // exist. The defaults open category cA on pack A, whose own questions are q11 and q12.
    explicit Nav(const QString& extraSql = {}, const QString& category = "cA",
                 const QString& pack = "A")
        : DataModuleFixture(true, bank::fixtureSql() + extraSql) {
        dm->DataModuleCreate();
        // The current category and pack must be set before GetNavData(), which picks its starting
        // point from them.
        IniOptions->ConstCurFenLeiID = category;
        IniOptions->ConstCurMuLuID = pack;
        messages.clear();
        nav = new TfraBank_Nav;
        // Connected before GetNavData(), so the hand-over made while opening is recorded too; a
        // test that counts later ones has to clear the list first.
        QObject::connect(nav, &TfraBank_Nav::OnGetQuestions,
                         [this](const SqlCondition& c) { conditions << c; });
        QObject::connect(nav, &TfraBank_Nav::OnSetRemove4PlanButtonState,
                         [this](bool on) { planButton << on; });
        nav->InitNavLayout();
        nav->resize(300, 500);
        nav->GetNavData();
    }
    // The frame goes first, in the destructor body, while the lists its signals write to and the
    // data module in the base class still exist.
    ~Nav() { delete nav; }

    // The questions the last condition handed over selects, in rowid order.
    QStringList shown() const {
        // An empty condition stands for no questions. It must not reach the query, where it would
        // leave "where" without an expression.
        if (conditions.isEmpty() || conditions.last().isEmpty())
            return {};
        Query rows(dm->conMain);
        // The rowid order makes the result independent of the order of ids inside the condition,
        // so tests can compare whole lists.
        rows.openWhere("select Id from tb_Question where %s order by rowid", conditions.last());
        return rows.texts("Id");
    }
    // Pack focus and selection changes are handed over once the event that made them is done.
    void settle() { QCoreApplication::processEvents(); }
    // Looked up afresh on each call, because a model index must not be kept across a reload or a
    // move of the packs.
    QModelIndex node(const QString& id) const { return nav->packTree->model()->indexOfId(id); }
    void showPage(int tag) { nav->pcNav->setCurrentWidget(nav->pageOfTag(tag)); }
    int count(const QString& sql) const { return OpenSQL(sql)->recordCount(); }
    // The position of the plan in qryPlan, which the tests use as its grid record. It is -1 for an
    // unknown id, and it changes when plans are added or redated, so ask again after such a step.
    int recordOfPlan(const QString& id) const {
        return int(dm->qryPlan->texts("Id").indexOf(id));
    }

    TfraBank_Nav* nav = nullptr;
    QList<SqlCondition> conditions;
    QList<bool> planButton;
};

// The caller owns the returned object, as with QAbstractItemModel::mimeData(); the tests put it in
// a unique_ptr.
QMimeData* dragOf(IdTreeModel* model, const QString& id) {
    return model->mimeData({model->indexOfId(id)});
}
} // namespace

class TestBankNav : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheCurrentCategoryAndPack() {
        Nav f("", "cA", "A1");
        // Setting category and pack while opening yields one hand-over, not one for each.
        QCOMPARE(f.conditions.size(), 1);
        QCOMPARE(f.nav->lookupExtCategory->currentText(), QString("初一数学"));
        QCOMPARE(f.nav->treeLstMuLu->focusedId(), QString("A1"));
        // Only A1's own question: q14 belongs to its sub-pack A11 and is left out.
        QCOMPARE(f.shown(), QStringList{"q13"});
        // The frame lists the owner's categories only.
        QCOMPARE(f.nav->lookupExtCategory->count(), 4); // cA, cB and the two of the seed
    }

    // Neither stored id can be found, so the frame takes the first entries and writes them back to
    // the settings.
    void staleSettingsFallBackToTheFirstCategoryAndPack() {
        Nav f("", "someone-elses", "gone");
        // Checked first because two empty ids would also pass the comparison below.
        QVERIFY(!IniOptions->ConstCurFenLeiID.isEmpty());
        QCOMPARE(IniOptions->ConstCurFenLeiID, f.nav->lookupExtCategory->currentId().toString());
        QCOMPARE(f.nav->lookupExtCategory->currentIndex(), 0);
        QCOMPARE(IniOptions->ConstCurMuLuID, f.nav->treeLstMuLu->focusedId());
        QCOMPARE(f.nav->treeLstMuLu->focusedNode(), f.nav->treeLstMuLu->absoluteNode(0));
    }

    void anOwnerWithoutCategoriesShowsNothing() {
        Nav f;
        // The owner changes after the frame has opened, so GetNavData() runs a second time and has
        // to drop what the first run loaded.
        IniOptions->ConstCurUserId = "nobody";
        f.nav->GetNavData();
        QCOMPARE(f.nav->lookupExtCategory->currentIndex(), -1);
        QCOMPARE(f.nav->treeLstMuLu->absoluteCount(), 0);
        QCOMPARE(IniOptions->ConstCurMuLuID, QString());
        QCOMPARE(IniOptions->ConstCurFenLeiID, QString("cA")); // kept for the next owner
        // The opening condition selected pack A, so an empty last one proves that a new condition
        // was handed over to clear the questions.
        QVERIFY(f.conditions.last().isEmpty());
    }

    void changingCategoryAndPackHandsOverOnce() {
        Nav f;
        f.conditions.clear();
        // Changing the category also moves the focus to the first pack of cB, C. Both changes have
        // to end in a single hand-over.
        f.nav->lookupExtCategory->setCurrentId("cB");
        f.settle();
        QCOMPARE(f.conditions.size(), 1);
        QCOMPARE(IniOptions->ConstCurFenLeiID, QString("cB"));
        QCOMPARE(IniOptions->ConstCurMuLuID, QString("C"));
        QCOMPARE(f.shown(), (QStringList{"q17", "o'k"}));
        f.nav->lookupExtCategory->setCurrentId("cA");
        f.nav->treeLstMuLu->setFocusedNode(f.node("A11"));
        // The setting follows the focus at once, before settle(); only the condition waits for the
        // event loop.
        QCOMPARE(IniOptions->ConstCurMuLuID, QString("A11"));
        f.settle();
        QCOMPARE(f.shown(), QStringList{"q14"});
    }

    void lockedFrameHandsOverNothing() {
        Nav f;
        f.conditions.clear();
        // Locked twice and released once below, which shows that the lock is a flag and not a
        // counter.
        f.nav->LockChangeEvent(1);
        f.nav->LockChangeEvent(1);
        f.nav->treeLstMuLu->setFocusedNode(f.node("B"));
        f.showPage(TfraBank_Nav::BianHaoPage);
        // Lets a deferred hand-over come through while the lock is still on, so that the zero
        // below covers the focus change as well as the page change.
        f.settle();
        QCOMPARE(f.conditions.size(), 0);
        f.nav->LockChangeEvent(0); // locks do not nest
        f.showPage(TfraBank_Nav::MuLuPage);
        // No settle() is needed here: a page switch hands over directly.
        QCOMPARE(f.conditions.size(), 1);
    }

    void ctrlClickSecondPackGivesBoth() {
        Nav f;
        TreeList* tree = f.nav->treeLstMuLu;
        // The clicks are aimed with visualRect(), which needs a tree that is laid out in an
        // exposed window.
        f.nav->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.nav));
        // A2 lies under A; a node below a collapsed parent has no rectangle to click.
        tree->expandAll();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(f.node("A2")).center());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          tree->visualRect(f.node("B")).center());
        QCOMPARE(tree->selectionOrder(), (QStringList{"A2", "B"}));
        // Taken after both clicks: their hand-over is still pending, so settle() must add exactly
        // one, covering A2 (q15) and B (q16).
        const int before = f.conditions.size();
        f.settle();
        QCOMPARE(f.conditions.size(), before + 1);
        QCOMPARE(f.shown(), (QStringList{"q15", "q16"}));
    }

    // Pages are known by Tag wherever their tabs stand.
    void pagesKeepTheirConditionWhenTabsMove() {
        Nav f;
        // The search criteria are filled in while another page is showing; they take effect when
        // the search page is opened below.
        f.nav->chkExamPoint->setChecked(true);
        f.nav->txtEdtExamPoint->setText("方程");
        // From here on tab positions and page tags disagree, so code that chose the condition by
        // tab index would pick the wrong page.
        f.nav->pcNav->tabBar()->moveTab(4, 0);
        QCOMPARE(f.nav->pcNav->tabText(0), QString("查找"));
        f.nav->pcNav->setCurrentIndex(0);
        QCOMPARE(f.nav->activePageTag(), int(TfraBank_Nav::CustomFindPage));
        QCOMPARE(f.nav->lookupExtSearchCategory->currentId().toString(), QString("cA"));
        QCOMPARE(f.shown(), (QStringList{"q11", "q12", "q14"}));
        // The plan button state is signalled on page changes: off for the search page, on for the
        // plans page.
        QCOMPARE(f.planButton.last(), false);
        f.showPage(TfraBank_Nav::JiHuaPage);
        QCOMPARE(f.planButton.last(), true);
    }

    void ticksOnPlansAndCategoriesHandOver() {
        Nav f;
        f.showPage(TfraBank_Nav::JiHuaPage);
        // No plan is ticked yet, so the page hands over an empty condition rather than keeping the
        // one of the previous page.
        QVERIFY(f.conditions.last().isEmpty());
        GridView* plans = f.nav->tbViewJiHua;
        plans->setTicked(f.recordOfPlan("p1"), true);
        plans->setTicked(f.recordOfPlan("p2"), true);
        // p1 gives q11 and q12, p2 adds q13 and o'k. The quote in o'k shows that ids travel as
        // values and not as SQL text.
        QCOMPARE(f.shown(), (QStringList{"q11", "q12", "q13", "o'k"}));
        plans->setTicked(f.recordOfPlan("p2"), false);
        plans->setTicked(f.recordOfPlan("p3"), true);
        // p3 holds no usable ids, so ticking it beside p1 neither adds questions nor spoils p1's.
        QCOMPARE(f.shown(), (QStringList{"q11", "q12"}));
        // Only p1 and p3 are ticked here. Ticking the whole column changes several records, yet
        // must not hand over once per record.
        const int before = f.conditions.size();
        plans->toggleTickColumn(); // as the header click does: all ticked, one hand-over
        QCOMPARE(f.conditions.size(), before + 1);
        QCOMPARE(f.shown(), (QStringList{"q11", "q12", "q13", "o'k"}));

        f.showPage(TfraBank_Nav::FenLeiPage);
        GridView* categories = f.nav->tbViewFenLei;
        // The grid's records follow the order of qryCategory, so the position of the id there is
        // the record to tick.
        const int cB = int(dmMain->qryCategory->texts("id").indexOf("cB"));
        categories->setTicked(cB, true);
        QCOMPARE(f.shown(), (QStringList{"q17", "o'k"}));
    }

    void numbersPageFindsTypedNumbers() {
        Nav f;
        f.showPage(TfraBank_Nav::BianHaoPage);
        f.nav->mmoBianHao->setFocus();
        f.nav->mmoBianHao->insertPlainText("12，13");
        // Return and Enter are swallowed by the memo and do not break the line; the text below
        // must be unchanged.
        QTest::keyClick(f.nav->mmoBianHao, Qt::Key_Return);
        QTest::keyClick(f.nav->mmoBianHao, Qt::Key_Enter);
        QCOMPARE(f.nav->mmoBianHao->toPlainText(), QString("12，13"));
        // The memo now reads "12，13 14、15": four numbers parted by a full-width comma, a blank and
        // an ideographic comma.
        f.nav->mmoBianHao->insertPlainText(" 14、15");
        f.nav->actBianHao_Find->trigger();
        QCOMPARE(f.shown(), (QStringList{"q12", "q13", "q14", "q15"}));
        // Clear asks first, and only when there is something to clear.
        f.messages.yesNoAnswers << false;
        f.nav->actBianHao_Clear->trigger();
        QCOMPARE(f.messages.lastText(Kind::Question), QString("是否确定要清空所有编号？"));
        // Answering no keeps the numbers.
        QVERIFY(!f.nav->mmoBianHao->toPlainText().isEmpty());
        f.messages.yesNoAnswers << true;
        f.nav->actBianHao_Clear->trigger();
        QVERIFY(f.nav->mmoBianHao->toPlainText().isEmpty());
        f.messages.clear();
        // Blanks alone count as nothing to clear. The messages were emptied just before, so a
        // count of 0 means this press asked nothing.
        f.nav->mmoBianHao->setPlainText("  ");
        f.nav->actBianHao_Clear->trigger();
        QCOMPARE(f.messages.count(Kind::Question), 0);
    }

    // The first press searches from the first node, so a match there is found; later presses go
    // on after the focused node and stop at the last match.
    void packSearchFromTheFirstNode() {
        Nav f;
        TreeList* tree = f.nav->treeLstMuLu;
        f.nav->btnEdtFindMuLu->setText("第");
        // The focus stands past the first match, so reaching A on the first press shows that the
        // search ignores the focus at the start. The later stops are A1, A2 and B, with A11 passed
        // over.
        tree->setFocusedNode(f.node("A1"));
        f.nav->actFindMuLu->trigger();
        QCOMPARE(tree->focusedId(), QString("A"));
        f.nav->actFindMuLu->trigger();
        QCOMPARE(tree->focusedId(), QString("A1"));
        f.nav->actFindMuLu->trigger();
        QCOMPARE(tree->focusedId(), QString("A2"));
        f.nav->actFindMuLu->trigger();
        QCOMPARE(tree->focusedId(), QString("B"));
        f.nav->actFindMuLu->trigger();
        QCOMPARE(tree->focusedId(), QString("B"));
        // The focus is on B, the last match, so going back to A proves the restart.
        f.nav->btnEdtFindMuLu->setText("第一"); // a new text starts from the first node again
        f.nav->actFindMuLu->trigger();
        QCOMPARE(tree->focusedId(), QString("A"));
        f.nav->actFindMuLuClear->trigger();
        QVERIFY(f.nav->btnEdtFindMuLu->text().isEmpty());
    }

    void dropOntoItselfOrADescendantIsRefused() {
        Nav f;
        IdTreeModel* model = f.nav->packTree->model();
        // The pack itself, its child and its grandchild: each of these would close a loop in the
        // PID chain and cut the branch off from the root.
        for (const QString& target : QStringList{"A", "A1", "A11"}) {
            std::unique_ptr<QMimeData> drag(dragOf(model, "A"));
            QVERIFY(!model->canDropMimeData(drag.get(), Qt::MoveAction, -1, 0, f.node(target)));
            // Called in spite of the refusal, since the drop has to check for itself and not rely
            // on canDropMimeData() having been asked.
            model->dropMimeData(drag.get(), Qt::MoveAction, -1, 0, f.node(target));
        }
        QCOMPARE(OpenSQL("select PID from tb_Pack where Id='A'")->text("PID"), QString("-1"));
        // The counter-example: a move to an unrelated pack goes through, and both the table and
        // the tree must show the new parent.
        std::unique_ptr<QMimeData> drag(dragOf(model, "A2"));
        model->dropMimeData(drag.get(), Qt::MoveAction, -1, 0, f.node("B"));
        QCOMPARE(OpenSQL("select PID from tb_Pack where Id='A2'")->text("PID"), QString("B"));
        QCOMPARE(model->parentIdOf(f.node("A2")), QString("B"));
    }

    void deletingAPack() {
        Nav f;
        f.nav->treeLstMuLu->setFocusedNode(f.node("A1"));
        // The answer is queued first because the question comes up while trigger() is running.
        f.messages.yesNoAnswers << false;
        f.nav->actPack_Del->trigger();
        QCOMPARE(f.messages.lastText(Kind::Question), QString("是否确认要删除当前记录?"));
        QCOMPARE(f.count("select Id from tb_Pack"), 9);
        QCOMPARE(f.count("select Id from tb_Question"), 9);
        f.conditions.clear();
        f.messages.yesNoAnswers << true;
        f.nav->actPack_Del->trigger();
        // The delete takes the whole branch: A11 goes with A1, and their questions q13 and q14 go
        // too, leaving 9 - 2 = 7.
        QCOMPARE(f.count("select Id from tb_Pack where Id in ('A1', 'A11')"), 0);
        QCOMPARE(f.count("select Id from tb_Question where Id in ('q13', 'q14')"), 0);
        QCOMPARE(f.count("select Id from tb_Question"), 7); // siblings untouched
        // Read without settle(), so the single hand-over has already been made when trigger()
        // returns.
        QCOMPARE(f.conditions.size(), 1);
        // The focused pack is gone; the setting must follow the focus to the pack that takes over,
        // or it would keep the deleted id.
        QCOMPARE(IniOptions->ConstCurMuLuID, f.nav->treeLstMuLu->focusedId());
    }

    void aPackDeleteFailingHalfwayLeavesEverything() {
        // The trigger aborts any delete on tb_Pack with a text of its own, which stands in for a
        // database error in the middle of the operation.
        Nav f("create trigger keep_packs before delete on tb_Pack"
              " begin select raise(abort, '目录被锁定'); end;");
        f.nav->treeLstMuLu->setFocusedNode(f.node("A1"));
        f.messages.yesNoAnswers << true;
        f.nav->actPack_Del->trigger();
        QVERIFY(f.messages.lastText(Kind::Error).contains("目录被锁定"));
        // Packs and questions must both be complete: a question delete that went through without
        // its pack would show up here as fewer than 9.
        QCOMPARE(f.count("select Id from tb_Pack"), 9);
        QCOMPARE(f.count("select Id from tb_Question"), 9);
        // The tree must not run ahead of the database either: the branch is still in the model
        // after the failure.
        QVERIFY(f.node("A11").isValid());
    }

    void deletingACategory() {
        Nav f;
        f.messages.yesNoAnswers << false;
        f.nav->actCate_Del->trigger();
        QCOMPARE(f.messages.lastText(Kind::Question),
                 QString("确认要删除当前分类吗？\r该操作将删除当前分类下所有目录及题目，建议慎重检查后再行删除！"));
        // Answering no leaves the category row in place; the same action with yes follows.
        QCOMPARE(f.count("select id from tb_Category where id='cA'"), 1);
        f.messages.yesNoAnswers << true;
        f.nav->actCate_Del->trigger();
        QCOMPARE(f.count("select id from tb_Category where id='cA'"), 0);
        QCOMPARE(f.count("select Id from tb_Pack where cateId='cA'"), 0);
        // The fixture has nine questions, six of them under cA, so three remain.
        QCOMPARE(f.count("select Id from tb_Question"), 3); // cB's two and the student's
        // The deleted id must stay neither in the settings nor in the combo, since the next load
        // would start from it.
        QVERIFY(IniOptions->ConstCurFenLeiID != "cA");
        QVERIFY(f.nav->lookupExtCategory->currentId().toString() != "cA");
    }

    void aCategoryDeleteFailingLeavesEverything() {
        // Here the category row itself refuses to go, so its five packs and the questions below
        // them must still be there afterwards.
        Nav f("create trigger keep_category before delete on tb_Category"
              " begin select raise(abort, '分类被锁定'); end;");
        f.messages.yesNoAnswers << true;
        f.nav->actCate_Del->trigger();
        QVERIFY(f.messages.lastText(Kind::Error).contains("分类被锁定"));
        QCOMPARE(f.count("select Id from tb_Pack where cateId='cA'"), 5);
        QCOMPARE(f.count("select Id from tb_Question"), 9);
    }

    void renamingAPack() {
        Nav f;
        f.nav->treeLstMuLu->setFocusedNode(f.node("B"));
        // The text the name prompt will return; it has to be waiting before the action is
        // triggered.
        f.messages.textAnswers << "第二章 函数";
        f.nav->actPack_Rename->trigger();
        QCOMPARE(f.messages.records.last().caption, QString("录入窗"));
        QCOMPARE(f.messages.lastText(Kind::Text), QString("请输入新名称："));
        QCOMPARE(OpenSQL("select Title from tb_Pack where Id='B'")->text("Title"), QString("第二章 函数"));
        // The tree is checked as well as the table, because an update of the row alone would leave
        // the old title on screen.
        QCOMPARE(f.node("B").data().toString(), QString("第二章 函数"));
    }

    void plansNewRenameDelete() {
        Nav f;
        f.showPage(TfraBank_Nav::JiHuaPage);
        GridView* plans = f.nav->tbViewJiHua;
        // Ticked before the new plan arrives, to see what happens to ticks when the records shift.
        plans->setTicked(f.recordOfPlan("p2"), true);
        const QString name = "新计划" + dateToText(QDate::currentDate());
        f.messages.textAnswers << name;
        f.nav->actPlan_New->trigger();
        QCOMPARE(f.messages.lastText(Kind::Text), QString("请输入计划名称"));
        QCOMPARE(dmMain->qryPlan->text("MingCheng"), name);
        // The new plan takes record 0 and pushes the others down by one. Ticks kept by record
        // number would now sit on the wrong plan, hence the checks on p2 and on record 0.
        QCOMPARE(dmMain->qryPlan->recNo(), 0); // newest first
        QCOMPARE(plans->focusedRecord(), 0);
        QVERIFY(plans->isTicked(f.recordOfPlan("p2"))); // the ticks follow their plans
        QVERIFY(!plans->isTicked(0));
        // A rename dates the plan today, so it moves up.
        plans->setFocusedRecord(f.recordOfPlan("p4"));
        f.messages.textAnswers << "复习";
        f.nav->actPlan_Rename->trigger();
        QCOMPARE(OpenSQL("select RiQi from tb_plan where Id='p4'")->text("RiQi"),
                 dateToText(QDate::currentDate()));
        // Positions are asked for again after the rename, because the new date has reordered the
        // plans.
        QVERIFY(f.recordOfPlan("p4") < f.recordOfPlan("p1"));
        // Delete asks, keeps the questions and hands over once.
        plans->setFocusedRecord(f.recordOfPlan("p2"));
        f.messages.yesNoAnswers << true;
        // p2 is both focused and ticked, so its removal changes the condition; clearing here lets
        // the count below cover just the delete.
        f.conditions.clear();
        f.nav->actPlan_Del->trigger();
        QCOMPARE(f.messages.lastText(Kind::Question),
                 QString("删除计划不会删除计划中包含的题目\r是否确认要删除当前计划？"));
        QCOMPARE(f.count("select Id from tb_plan where Id='p2'"), 0);
        QCOMPARE(f.count("select Id from tb_Question"), 9);
        QCOMPARE(f.conditions.size(), 1);
    }

    // After the category and pack dialog the packs are read again and handed over once.
    void packDialogReloadsThePacks() {
        Nav f;
        // Written straight to the table after the tree was loaded, so A3 can only appear if the
        // packs are read again.
        ExecSQL("insert into tb_Pack (Id, PID, cateId, Title) values ('A3', 'A', 'cA', '第三节')");
        f.conditions.clear();
        QObject watcher;
        // Armed before the trigger, which blocks while the dialog is open. The dialog is rejected
        // on purpose: the reload must not depend on OK.
        actOnModalDialog<TfrmSaveOptions>(&watcher, [](TfrmSaveOptions* d) { d->reject(); });
        f.nav->actPack_Mgr->trigger();
        f.settle();
        QVERIFY(f.node("A3").isValid());
        QCOMPARE(f.conditions.size(), 1);
        // The focus is back on A after the reload, so its own two questions are shown again.
        QCOMPARE(f.shown(), (QStringList{"q11", "q12"}));
    }

    void rankingAsksForAClass() {
        Nav f;
        // Without the ranking page the action stays off.
        QVERIFY(!f.nav->actPack_ScoreRank->isEnabled());
        // Merging and exporting are off as well as long as no plugins have been set.
        QVERIFY(!f.nav->actCate_Merge->isEnabled());
        QVERIFY(!f.nav->actPack_Export->isEnabled());
        QStringList ranked;
        TfraBank_Nav::Plugins plugins;
        // The callback writes to the local list by reference and records pack and class as two
        // entries, so one call leaves a list of two.
        plugins.scoreRank = [&](const QString& pack, const QString& banJi) { ranked << pack << banJi; };
        f.nav->setPlugins(plugins);
        QVERIFY(f.nav->actPack_ScoreRank->isEnabled());
        QObject watcher;
        // Cancelling the class dialog leaves no class: the action warns and must not call the
        // plugin.
        actOnModalDialog<TfrmBanJi_Mgr>(&watcher, [](TfrmBanJi_Mgr* d) { d->reject(); });
        f.nav->actPack_ScoreRank->trigger();
        QCOMPARE(f.messages.lastText(Kind::Warning), QString("请指定班级！"));
        QVERIFY(ranked.isEmpty());
        QObject watcher2;
        // Accepting the dialog without touching it passes on the class it already has selected.
        actOnModalDialog<TfrmBanJi_Mgr>(&watcher2, [](TfrmBanJi_Mgr* d) { d->btnOK->click(); });
        f.nav->actPack_ScoreRank->trigger();
        // One call, with the focused pack's id first and the class name second.
        QCOMPARE(ranked, (QStringList{"A", "小6.2"}));
    }

    void hiddenPackMenuEntriesStayHidden() {
        Nav f;
        QStringList visible;
        // Invisible actions are skipped, and separators are written as "-", so the grouping of the
        // menu is compared too.
        for (QAction* a : f.nav->pmPack->actions())
            if (a->isVisible())
                visible << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(visible, (QStringList{"设置分类与目录", "-", "重命名目录", "删除目录", "-",
                                       "导入目录题目", "导出目录题目"}));
        QStringList all;
        // This menu is listed without the visibility filter, so hidden entries would show up in
        // the comparison.
        for (QAction* a : f.nav->pmAll->actions())
            all << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(all, (QStringList{"设置分类与目录", "-", "合并分类", "删除分类", "-", "重命名目录",
                                   "删除目录", "-", "导入目录题目", "导出目录题目"}));
    }
};

QTEST_MAIN(TestBankNav)
#include "test_bank_nav.moc"
