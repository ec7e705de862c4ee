/*
 * Drives the question list of the bank module as a user would and checks the grid, the SQLite
 * store and the messages shown after each step. A List opens the module on a store with fixed
 * question positions; a test picks a page, ticks or focuses rows, triggers an action and compares
 * what the grid shows with what SQL reads back. Answers to questions, and steps for modal dialogs,
 * must be set up before the action that needs them, because the action asks while it is still
 * running. Failing writes are provoked by triggers passed to List as extra SQL.
 */
#include "../support/BankModuleFixture.h"
#include "../support/ModalDialogStep.h"

#include "LayoutFile.h"
#include "PartDocumentWriter.h"
#include "PartPreviewTabs.h"
#include "PartViewer.h"
#include "SqlCondition.h"
#include "Transaction.h"
#include "uBatch_ChangeProperties.h"
#include "uFraModuleExportLocal.h"
#include "uFraRTFDoc.h"
#include "uPrintPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

using dataset::Query;
using dataset::SqlCondition;
using dataset::Transaction;

using Kind = MessageService::Kind;

namespace {
// Positions of the first category's questions: the list shows q12, q13, q14 (same position as
// q13, so by row number), q11, q15, q16.
const QString kPositions = QStringLiteral(
    "update tb_Question set posId = case Id when 'q11' then 3 when 'q12' then 1 when 'q13' then 2"
    " when 'q14' then 2 when 'q15' then 5 when 'q16' then 6 else 9 end;");

// Gives the stored form of a question part holding plain text. Tests write these bytes straight
// into a column, and one cuts them short to get a damaged part.
QByteArray part(const QString& text) {
    QTextDocument doc;
    doc.setPlainText(text);
    return PartDocumentWriter::save(doc);
}

// The extra SQL is appended after the position update, so a trigger that refuses changes of posId
// does not refuse the setup itself.
struct List : BankModule {
    List(const QString& extraSql = {}) : BankModule(false, kPositions + extraSql) {}
    // The category page with the first category ticked: its six questions.
    void showCategoryA() {
        showPage(TfraBank_Nav::FenLeiPage);
        tickCategoryA();
    }
    // Kept apart from showCategoryA so that a test can open the page first, attach a counter, and
    // then measure just the load that the ticks cause.
    void tickCategoryA() {
        GridView* categories = nav()->tbViewFenLei;
        const int idColumn = categories->columnOfField("id");
        // Rows are found by their id rather than by a fixed index, so the order of the categories
        // does not matter here.
        for (int r = 0; r < categories->recordCount(); ++r)
            if (categories->value(r, idColumn) == "cA")
                categories->setTicked(r, true);
        // Lets work queued by the tick run before the caller looks at the list.
        QCoreApplication::processEvents();
    }
    // Ticks the named plans and leaves the others as they are: a second call adds to the plans
    // chosen before and unticks none.
    void showPlans(const QStringList& ids) {
        showPage(TfraBank_Nav::JiHuaPage);
        GridView* plans = nav()->tbViewJiHua;
        for (int r = 0; r < plans->recordCount(); ++r)
            if (ids.contains(plans->value(r, plans->columnOfField("Id")).toString()))
                plans->setTicked(r, true);
        QCoreApplication::processEvents();
    }
    // QAction::trigger does nothing on a disabled action, so a test that wants the action's own
    // checks to run has to enable it first.
    void run(QAction* action) {
        action->trigger();
        QCoreApplication::processEvents();
    }
    // Reads what the grid holds, not the store. Comparing it with a select shows whether the list
    // was refreshed after a write.
    QString cell(const QString& id, const QString& field) const {
        return grid()->value(record(id), list()->column(field)).toString();
    }
};

// Collects the heading line of each question from the preview's document, in document order. A
// question is recognised by the "（编号：" in its heading, so the other blocks are passed over.
QStringList headings(TfrmPrintPreview* preview) {
    QStringList found;
    QTextDocument* doc = preview->exportModule()->CurRTFDoc()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text().contains(QStringLiteral("（编号：")))
            found << b.text();
    return found;
}

// Runs the output and answers the headings of the preview it opened (none when none opened).
QStringList printed(List& l) {
    // Declared before the watcher because the dialog step writes into it by reference; the watcher
    // is destroyed first.
    QStringList found;
    QObject watcher;
    // Registered before the action is run: a modal preview holds up run() until it is closed, so
    // the step has to read the headings and reject the dialog from inside.
    actOnModalDialog<TfrmPrintPreview>(&watcher, [&](TfrmPrintPreview* p) {
        found = headings(p);
        p->reject();
    });
    l.run(l.list()->actPrint);
    return found;
}
} // namespace

// Each test builds its own List, and the looping one builds a fresh List per round, so the
// expected rows and counts start from the fixture's data and not from what another test left.
class TestBankList : public QObject {
    Q_OBJECT
private slots:
    // Loading -------------------------------------------------------------------------------

    void rowsComeInPositionOrderAndThePreviewLoadsOnce() {
        // The parts are written before the category is ticked, so that the load being measured is
        // the one that reads them.
        List l;
        ExecSQL("update tb_Question set question = ?, answer = ? where Id = 'q12'",
                {part("二元一次方程组"), part("x=1")});
        l.showPage(TfraBank_Nav::FenLeiPage);
        // Statements the preview ran: resets that leave it open.
        int previews = 0;
        Query* single = dmMain->qryBankSingleQuestion;
        // Connected after the page is shown and before the ticks, so the count covers the
        // category's load alone.
        QObject::connect(single, &Query::reset, [&] { previews += single->isOpen() ? 1 : 0; });
        l.tickCategoryA();
        QCOMPARE(l.shown(), (QStringList{"q12", "q13", "q14", "q11", "q15", "q16"}));
        // Six rows arrive and the focus settles on the first, yet the preview may query once only,
        // not once per row.
        QCOMPARE(previews, 1);
        QCOMPARE(l.list()->rvQuestion->toPlainText(), QString("二元一次方程组"));
        QCOMPARE(l.list()->pcPreview->currentIndex(), 0);
        // The pages the user has not opened have read nothing yet; opening one shows its part
        // without a statement.
        QVERIFY(l.list()->rvAnswer->document()->isEmpty());
        l.list()->pcPreview->setCurrentIndex(1);
        QCOMPARE(l.list()->rvAnswer->toPlainText(), QString("x=1"));
        l.list()->pcPreview->setCurrentIndex(4);
        QVERIFY(l.list()->rvImprove->toPlainText().isEmpty());
        // Still one after opening pages 1 and 4: their parts came with the row that was already
        // read.
        QCOMPARE(previews, 1);
        l.list()->pcPreview->setCurrentIndex(0);
        // Moving the focus previews the focused question.
        l.focus("q13");
        // One statement for the load and one for the move of the focus to q13.
        QCOMPARE(previews, 2);
        // q13 has no question text, so the text of q12 must be gone and not linger.
        QVERIFY(l.list()->rvQuestion->toPlainText().isEmpty());
    }

    // A page with nothing ticked gives an empty condition, which has to mean no rows and not an
    // unrestricted select. The test checks the result first and then the cost.
    void anEmptyConditionShowsNothing() {
        List l;
        ExecSQL("update tb_Question set question = ? where Id = 'q12'", {part("第一题")});
        l.nav()->GetNavData();
        // Makes sure that a preview is on show beforehand; otherwise finding it empty later would
        // prove nothing.
        QVERIFY(!l.list()->rvQuestion->toPlainText().isEmpty());
        l.showPage(TfraBank_Nav::FenLeiPage); // nothing ticked there
        QVERIFY(l.shown().isEmpty());
        QVERIFY(l.list()->rvQuestion->toPlainText().isEmpty());
        QCOMPARE(dmMain->qryBankSingleQuestion->recordCount(), 0);

        // Finding nothing reads no question: on a store of 2,000 questions (a page each) the
        // empty list touches a handful of pages, not every one.
        {
            // One transaction for the 2,000 inserts; without it SQLite would commit each of them
            // separately, which is far slower.
            Transaction fill(*dmMain->conMain);
            const QByteArray text(900, 'x');
            for (int n = 0; n < 2000; ++n)
                ExecSQL("insert into tb_Question (Id, packId, question) values (?, 'A', ?)",
                        {QString("many%1").arg(n), text});
            fill.commit();
        }
        sqlite3* db = dmMain->conMain->handle();
        // Counts the pages asked of SQLite's cache since the previous call: the last argument
        // resets each counter as it is read. Hits and misses are added up so that pages already in
        // memory count too.
        const auto pagesRead = [db] {
            int hits = 0, misses = 0, highest = 0;
            sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_HIT, &hits, &highest, 1);
            sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
            return hits + misses;
        };
        // The result is thrown away; the call only clears what the inserts and earlier reads had
        // counted.
        pagesRead();
        l.list()->GetQuestions({});
        // Taken directly after the load, before anything else can query the store and add to the
        // count.
        const int pages = pagesRead();
        QVERIFY(l.shown().isEmpty());
        QVERIFY2(pages < 50, qPrintable(QString("%1 pages read").arg(pages)));
        l.list()->GetQuestions(SqlCondition::equals("packId", "A"));
        // The counterpart of the limit above: a counter that stayed at zero would pass "fewer than
        // 50", so a listing that does read the questions must give a high number.
        QVERIFY2(pagesRead() > 2000, "the store's questions are a page each");
    }

    // A preview page that opens shows the part of the question focused at that moment, read
    // with it, whether the page was open or hidden while the focus moved, the list was loaded
    // again or emptied, or the question went away.
    void aPreviewPageShowsTheFocusedQuestionsPart() {
        // Each case changes the list in one way and names the question that must then have the
        // focus and the annex text that must be shown. An empty id means no focused row, an empty
        // annex an empty page.
        const struct {
            const char* what;
            std::function<void(List&)> change;
            const char* focused;
            const char* annex;
        } cases[] = {
            {"the focus moves", [](List& l) { l.focus("q13"); }, "q13", "错误13"},
            {"onto a question without the part", [](List& l) { l.focus("q14"); }, "q14", ""},
            {"onto a question whose part is damaged", [](List& l) {
                 // The first 20 bytes of a valid part are not a whole document. The page must then
                 // be empty and not keep the text of q12.
                 ExecSQL("update tb_Question set annex = ? where Id = 'q11'", {part("错误11").left(20)});
                 l.focus("q11");
             }, "q11", ""},
            {"the list is loaded again after an edit", [](List& l) {
                 // The store is edited behind the list's back, so the new text can appear only if
                 // loading again reads the part afresh, although q12 has the focus before and
                 // after.
                 ExecSQL("update tb_Question set annex = ? where Id = 'q12'", {part("错误12改")});
                 l.list()->GetQuestions(SqlCondition::equals("packId", "A"));
             }, "q12", "错误12改"},
            {"the list is emptied", [](List& l) { l.list()->GetQuestions({}); }, "", ""},
            {"the focused question is deleted", [](List& l) {
                 // The answer is queued first because the delete action asks for confirmation
                 // while it runs. After q12 is gone the focus passes to the next row, q13.
                 l.messages.yesNoAnswers.enqueue(true);
                 l.run(l.list()->actDelCurTiMu);
             }, "q13", "错误13"},
            {"the focused row's question is gone from the store", [](List& l) {
                 // The list is not loaded again, so the grid still has a row for q13 and can focus
                 // it, while its part can no longer be read.
                 ExecSQL("delete from tb_Question where Id = 'q13'");
                 l.focus("q13");
             }, "q13", ""},
        };
        for (const auto& c : cases) {
            // Page 0 keeps the annex page hidden during the change, page 2 keeps it open. Both
            // ways must end with the same text.
            for (const int openPage : {0, 2}) {
                const QByteArray what = QByteArray(c.what) + (openPage ? " (page open)" : " (page hidden)");
                List l;
                for (const char* id : {"q11", "q12", "q13"})
                    ExecSQL("update tb_Question set annex = ? where Id = ?",
                            {part(QString("错误") + QString(id).mid(1)), QString(id)});
                l.showCategoryA();
                PartPreviewTabs* tabs = l.list()->pcPreview;
                // The annex page is opened first in both rounds, so it already holds the text of
                // q12 and a leftover would be noticed.
                tabs->setCurrentIndex(2);
                QCOMPARE(l.list()->rvAnnex->toPlainText(), QString("错误12"));
                tabs->setCurrentIndex(openPage);
                c.change(l);
                QCoreApplication::processEvents();
                // With an empty list the focused record is negative; it must not be used to read a
                // cell, so the id is left empty and matches the "" of that case.
                const int focused = l.grid()->focusedRecord();
                const QString focusedId =
                    focused < 0 ? QString() : l.grid()->value(focused, l.list()->column("id")).toString();
                QVERIFY2(focusedId == c.focused, what + ": " + focusedId.toUtf8());
                if (openPage == 0) // a hidden page keeps no part of the question before
                    QVERIFY2(l.list()->rvAnnex->document()->isEmpty(), what);
                // In the hidden round this opens the page and makes it show its part. In the open
                // round the page is already current, so the text must have followed the change by
                // itself.
                tabs->setCurrentIndex(2);
                QVERIFY2(l.list()->rvAnnex->toPlainText() == QString(c.annex),
                         what + ": " + l.list()->rvAnnex->toPlainText().toUtf8());
            }
        }
    }

    void theGridShowsTheListsColumns() {
        List l;
        QStringList captions;
        QHeaderView* header = l.grid()->horizontalHeader();
        // Goes by visual position and maps back to the column, because the expected captions are
        // in the order the user sees, which may differ from the model's.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int c = header->logicalIndex(visual);
            if (!l.grid()->isColumnHidden(c))
                captions << l.grid()->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(captions, (QStringList{"", "操作", "层级", "题型", "来源", "难度", "考点", "题号", "关键字"}));
        // "编号" may be shown by the user; the keys and the reason may not.
        QStringList offered;
        // The chooser's actions are the columns a user can switch on or off, so a field missing
        // here cannot be brought into view through it.
        for (QAction* a : l.grid()->createColumnChooser(l.grid())->actions())
            offered << a->text();
        QVERIFY(offered.contains("编号"));
        for (const QString hidden : {"id", "packId", "posId", "出错原因"})
            QVERIFY2(!offered.contains(hidden), qPrintable(hidden));
        // No plan is ticked at this point, so there is nothing a question could be removed from;
        // the action becomes available once plans are shown.
        QVERIFY(!l.list()->actBatch_Remove4Plan->isEnabled());
    }

    void selectingSeveralRowsTicksThemButNeverUnticks() {
        List l;
        l.showCategoryA();
        QItemSelectionModel* selection = l.grid()->selectionModel();
        const auto rowOf = [&](const QString& id) {
            // Goes from question id to record to shown row, since sorting and filtering can make
            // the record number differ from the row on screen.
            return l.grid()->model()->index(l.grid()->shownRowOfRecord(l.record(id)), 1);
        };
        selection->select(rowOf("q13"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QVERIFY(l.ticked().isEmpty()); // one row selected ticks nothing
        // Adds to the selection instead of replacing it, so two rows are selected now and both get
        // ticked, including q13, which was selected alone before.
        selection->select(rowOf("q15"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(l.ticked(), (QStringList{"q13", "q15"}));
        // Back to a single selected row: q16 is not ticked, and q13 and q15 keep their ticks
        // although they are no longer selected.
        selection->select(rowOf("q16"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(l.ticked(), (QStringList{"q13", "q15"}));
    }

    // Batch actions -------------------------------------------------------------------------

    void everyBatchActionNeedsATickedRow() {
        List l;
        for (QAction* action : l.list()->batchActions()) {
            l.messages.clear();
            // Actions such as actBatch_Remove4Plan start disabled, and triggering them would do
            // nothing; enabling them makes their own check for ticked rows run.
            action->setEnabled(true);
            l.run(action);
            // The messages are cleared for each action, so this asks for exactly one warning from
            // the action just run.
            QCOMPARE(l.messages.count(Kind::Warning), 1);
            QCOMPARE(l.messages.lastText(Kind::Warning), QString("请选择要处理的题目!"));
        }
        QVERIFY(l.edited.isEmpty());
    }

    void editingHandsOverPlainIds() {
        List l;
        l.showPlans({"p2"});
        l.tick({"o'k", "q12"});
        l.run(l.list()->actBatch_Edit);
        // Plans store their ids quoted, with o'k written as 'o''k'; the editor must get the bare
        // id. The order is that of the list, q12 first, not the order of ticking.
        QCOMPARE(l.edited, (QList<QStringList>{{"q12", "o'k"}}));
    }

    void deletingSparesATickedRowAFilterHides() {
        List l;
        l.showCategoryA();
        l.tick({"q11", "q12", "q16"});
        // "难度" 难: q12 and q16 shown, q11 (一般) hidden but ticked.
        l.grid()->applyColumnFilter(l.list()->column("difficulty"), {"难"});
        QCOMPARE(l.shown(), (QStringList{"q12", "q16"}));
        // Refuse first, then accept: the refusal must leave all three questions in the store and
        // the ticks in place, as the second run relies on them.
        l.messages.yesNoAnswers.enqueue(false);
        l.run(l.list()->actBatch_Del);
        QCOMPARE(l.messages.lastText(Kind::Question), QString("确认要删除选中的记录吗？"));
        QCOMPARE(l.texts("select Id from tb_Question where Id in ('q11','q12','q16') order by Id").size(), 3);
        l.messages.yesNoAnswers.enqueue(true);
        l.run(l.list()->actBatch_Del);
        QCOMPARE(l.texts("select Id from tb_Question where Id in ('q11','q12','q16') order by Id"),
                 QStringList{"q11"});
        // The filter for 难 is still on and both questions it showed were deleted; q11 exists but
        // stays hidden until the filter is cleared.
        QVERIFY(l.shown().isEmpty());
        l.grid()->clearColumnFilter(l.list()->column("difficulty"));
        QCOMPARE(l.shown(), (QStringList{"q13", "q14", "q11", "q15"}));
        QCOMPARE(l.ticked(), QStringList{"q11"});
    }

    void movingToAnotherPackKeepsTheTicks() {
        List l;
        l.showPlans({"p2"}); // q12, q13, o'k
        l.tick({"q12", "q13"});
        // With no pack chosen the action must end without writing anything.
        l.packAnswer = "";
        l.run(l.list()->actBatch_ChangeDir);
        QCOMPARE(l.text("select packId from tb_Question where Id = 'q12'"), QString("A"));
        l.packAnswer = "B";
        l.run(l.list()->actBatch_ChangeDir);
        // q16 was in pack B from the start, so three ids are expected after two moves.
        QCOMPARE(l.texts("select Id from tb_Question where packId = 'B' order by Id"),
                 (QStringList{"q12", "q13", "q16"}));
        QCOMPARE(l.cell("q12", "packId"), QString("B")); // the list was read again
        // Reading the list again replaces its rows, so the ticks have to be carried over by
        // question, not by row.
        QCOMPARE(l.ticked(), (QStringList{"q12", "q13"}));
    }

    // Values with characters that would break a statement or a name=value list put together as
    // text. The last source looks like an assignment to lvl, yet the level must end as 7.
    void changeProperties_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("source");
        QTest::newRow("a comma") << "a,b" << "课本,第3页";
        QTest::newRow("an apostrophe") << "O'Neil" << "it's";
        QTest::newRow("double quotes") << "\"x\"" << "\"期中\"";
        QTest::newRow("a percent sign") << "50%" << "lvl=1000";
    }
    void changeProperties() {
        QFETCH(QString, keyword);
        QFETCH(QString, source);
        List l;
        l.showCategoryA();
        l.tick({"q11", "q15", "q16"});
        l.grid()->applyColumnFilter(l.list()->column("difficulty"), {"一般"}); // hides q16
        QObject watcher;
        actOnModalDialog<TfrmBatch_ChangeProperties>(&watcher, [&](TfrmBatch_ChangeProperties* d) {
            d->chkDescription->setChecked(true);
            d->txtEdtDescription->setText(keyword);
            d->chkSrc->setChecked(true);
            d->txtEdtSrc->setText(source);
            d->chkLevel->setChecked(true);
            d->spinEdtLevel->setValue(7);
            d->chkExamPoint->setChecked(true); // ticked but empty: left alone
            d->btnOK->click();
        });
        l.run(l.list()->actBatch_ChangeProperties);
        QCOMPARE(l.messages.count(Kind::Error), 0);
        for (const QString id : {"q11", "q15"}) {
            // Each question is checked twice, in the store here and in the grid below, so a write
            // without a refresh is caught as well as a refresh without a write.
            const auto row = OpenSQL("select description, src, lvl, examPoint from tb_Question where Id = ?", {id});
            QCOMPARE(row->value(0, 0).toString(), keyword);
            QCOMPARE(row->value(0, 1).toString(), source);
            QCOMPARE(row->value(0, 2).toInt(), 7);
            // The exam point's box was ticked with no text entered; the old value must survive and
            // not be blanked.
            QVERIFY(!row->value(0, 3).toString().isEmpty());
            QCOMPARE(l.cell(id, "description"), keyword);
            QCOMPARE(l.cell(id, "src"), source);
        }
        // q16 is ticked but hidden by the filter, so neither the store nor the grid may change for
        // it.
        QCOMPARE(l.text("select description from tb_Question where Id = 'q16'"), QString("函数"));
        QCOMPARE(l.cell("q16", "description"), QString("函数"));
    }

    void changePropertiesWithNothingTickedInTheDialogChangesNothing() {
        List l;
        l.focusPack("A");
        l.tick({"q11"});
        const QString before = l.texts("select description || src || lvl from tb_Question").join('|');
        QObject watcher;
        actOnModalDialog<TfrmBatch_ChangeProperties>(&watcher, [](TfrmBatch_ChangeProperties* d) {
            // Text is entered but its box is not ticked, so pressing OK must leave the field
            // alone.
            d->txtEdtDescription->setText("不勾选");
            d->btnOK->click();
        });
        l.run(l.list()->actBatch_ChangeProperties);
        QObject watcher2;
        actOnModalDialog<TfrmBatch_ChangeProperties>(&watcher2, [](TfrmBatch_ChangeProperties* d) {
            // The opposite case: box and text are both set, but the dialog is cancelled.
            d->chkDescription->setChecked(true);
            d->txtEdtDescription->setText("取消了");
            d->btnCancel->click();
        });
        l.run(l.list()->actBatch_ChangeProperties);
        // One string covers three columns of the whole table, so a change to a question that was
        // not ticked would show too.
        QCOMPARE(l.texts("select description || src || lvl from tb_Question").join('|'), before);
        QCOMPARE(l.messages.count(Kind::Error), 0);
    }

    void aRefusedPropertyChangeIsShownAndRolledBack() {
        // The trigger refuses q12 alone. That q11 also keeps its old text shows that one refused
        // row undoes the whole batch.
        List l("create trigger no_q12 before update of description on tb_Question"
               " when old.Id = 'q12' begin select raise(abort, '题目被锁定'); end;");
        l.focusPack("A");
        l.tick({"q11", "q12"});
        QObject watcher;
        actOnModalDialog<TfrmBatch_ChangeProperties>(&watcher, [](TfrmBatch_ChangeProperties* d) {
            d->chkDescription->setChecked(true);
            d->txtEdtDescription->setText("新");
            d->btnOK->click();
        });
        l.run(l.list()->actBatch_ChangeProperties);
        QVERIFY(l.messages.lastText(Kind::Error).contains("题目被锁定"));
        QCOMPARE(l.text("select description from tb_Question where Id = 'q11'"), QString("一元一次方程"));
        QCOMPARE(l.cell("q11", "description"), QString("一元一次方程"));
    }

    void theEnterKeyMovesOnInThePropertiesDialog() {
        List l;
        TfrmBatch_ChangeProperties dialog;
        dialog.show();
        // Keyboard focus needs a window that is really on the screen, so the test waits for it
        // before setting the focus.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.txtEdtDescription->setFocus();
        // In a QDialog the Return key normally presses the default button. Here the dialog must
        // stay open and the focus must leave the field.
        QTest::keyClick(dialog.txtEdtDescription, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.txtEdtDescription->hasFocus());
    }

    void copyingMakesNewQuestionsInTheTargetPack() {
        List l;
        const QByteArray question = part("原题"), improve = part("提高");
        ExecSQL("update tb_Question set question = ?, improveQuestion = ?, captureDate = '2024-01-02'"
                " where Id = 'q12'", {question, improve});
        l.focusPack("A");
        l.tick({"q11", "q12"});
        l.packAnswer = "";
        l.run(l.list()->actBatch_SaveAs);
        // Pack C holds two questions before any copy, so with no pack chosen the count has to stay
        // at two.
        QCOMPARE(l.text("select count(*) from tb_Question where packId = 'C'"), QString("2"));
        l.packAnswer = "C";
        l.run(l.list()->actBatch_SaveAs);
        // Picks out the copy of q12 by its description, since its new id is not known in advance.
        const auto copies = OpenSQL("select Id, question, improveQuestion, posId, captureDate, lvl"
                                    " from tb_Question where packId = 'C' and description = '方程组'");
        QCOMPARE(copies->recordCount(), 1);
        // The copy has an id of its own, 30 characters long, not "q12". The parts, position,
        // capture date and other fields are compared with the source.
        QCOMPARE(copies->value(0, 0).toString().size(), 30);
        QCOMPARE(copies->value(0, 1).toByteArray(), question);
        QCOMPARE(copies->value(0, 2).toByteArray(), improve);
        QCOMPARE(copies->value(0, 3).toInt(), 1);
        QCOMPARE(copies->value(0, 4).toString(), QString("2024-01-02"));
        // The two that were there plus one copy for each of the two ticked questions.
        QCOMPARE(l.text("select count(*) from tb_Question where packId = 'C'"), QString("4"));
        // The sources stay where they were, still ticked.
        QCOMPARE(l.shown(), (QStringList{"q12", "q11"}));
        QCOMPARE(l.ticked(), (QStringList{"q12", "q11"}));
    }

    void aFailedCopyLeavesNoCopies() {
        // Only the copy of q12 is refused. The count of pack C staying at two therefore shows that
        // no copy of q11 was left behind either.
        List l("create trigger no_second before insert on tb_Question"
               " when new.description = '方程组' begin select raise(abort, '磁盘已满'); end;");
        l.focusPack("A");
        l.tick({"q11", "q12"});
        l.packAnswer = "C";
        l.run(l.list()->actBatch_SaveAs);
        QVERIFY(l.messages.lastText(Kind::Error).contains("磁盘已满"));
        QCOMPARE(l.text("select count(*) from tb_Question where packId = 'C'"), QString("2"));
        // The next write commits.
        ExecSQL("update tb_Question set lvl = 9 where Id = 'q11'");
        // Closing the connection would drop a transaction left open by the failed copy, and this
        // update with it. Reading 9 after reconnecting shows that it was committed.
        dmMain->conMain->close();
        QVERIFY(l.dm->ConnectDatabase(l.dm->conMain, l.storePath));
        QCOMPARE(l.text("select lvl from tb_Question where Id = 'q11'"), QString("9"));
    }

    void levelsGoUpAndDownWithoutALowerBound() {
        List l;
        l.focusPack("A");
        l.tick({"q11"});
        l.run(l.list()->actBatch_DownLvl);
        QCOMPARE(l.text("select lvl from tb_Question where Id = 'q11'"), QString("0"));
        QCOMPARE(l.cell("q11", "lvl"), QString("0"));
        l.tick({"q12"});
        l.run(l.list()->actBatch_UpLvl);
        // q11 is still ticked from the step down, so going up takes it from 0 back to 1 together
        // with q12, which reaches 3.
        QCOMPARE(l.texts("select lvl from tb_Question where Id in ('q11','q12') order by Id"),
                 (QStringList{"1", "3"}));
        QCOMPARE(l.cell("q12", "lvl"), QString("3"));
    }

    void addingToAPlanTwiceAddsEachIdOnce() {
        List l;
        l.focusPack("A");
        l.tick({"q12", "q11"});
        l.planAnswer = "";
        l.run(l.list()->actBatch_Add2Plan);
        QCOMPARE(l.text("select IDS from tb_plan where Id = 'p4'"), QString());
        l.planAnswer = "p4";
        l.run(l.list()->actBatch_Add2Plan);
        // Run twice on purpose: the second time both ids are already in the plan, so the stored
        // list must not grow.
        l.run(l.list()->actBatch_Add2Plan);
        QCOMPARE(l.text("select IDS from tb_plan where Id = 'p4'"), QString("'q12','q11'"));
        // A plan that holds some of them gets only the others, after its own.
        l.planAnswer = "p1";
        // p1 already holds q11 and q12; q13 from pack A1 is appended behind them and their order
        // is kept.
        l.focusPack("A1");
        l.tick({"q13"});
        l.run(l.list()->actBatch_Add2Plan);
        QCOMPARE(l.text("select IDS from tb_plan where Id = 'p1'"), QString("'q11','q12','q13'"));
        QCOMPARE(l.messages.count(Kind::Error), 0);
    }

    void removingFromTheTickedPlans() {
        List l;
        l.showPlans({"p1", "p2"});
        QVERIFY(l.list()->actBatch_Remove4Plan->isEnabled());
        // The two plans are shown as one list. q12 belongs to both but appears once, and the order
        // goes by position: 1, 2, 3, and 9 for o'k.
        QCOMPARE(l.shown(), (QStringList{"q12", "q13", "q11", "o'k"}));
        l.tick({"q12", "o'k"});
        l.messages.yesNoAnswers.enqueue(false);
        l.run(l.list()->actBatch_Remove4Plan);
        QCOMPARE(l.messages.lastText(Kind::Question), QString("确认要从试卷中移除上述题目吗？"));
        QCOMPARE(l.text("select IDS from tb_plan where Id = 'p2'"), QString("'q12','q13','o''k'"));
        l.messages.yesNoAnswers.enqueue(true);
        l.run(l.list()->actBatch_Remove4Plan);
        // q12 is taken out of both plans, o'k out of p2, which was the one holding it; the
        // remaining ids keep their quotes, without stray commas.
        QCOMPARE(l.text("select IDS from tb_plan where Id = 'p1'"), QString("'q11'"));
        QCOMPARE(l.text("select IDS from tb_plan where Id = 'p2'"), QString("'q13'"));
        QCOMPARE(l.shown(), (QStringList{"q13", "q11"}));
        // The questions themselves stay.
        QCOMPARE(l.text("select count(*) from tb_Question where Id in ('q12', 'o''k')"), QString("2"));
    }

    // Row actions ---------------------------------------------------------------------------

    void upAndDown_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("order");
        const QStringList unchanged{"q12", "q13", "q14", "q11", "q15", "q16"};
        QTest::newRow("first row up") << "q12" << 0 << unchanged;
        QTest::newRow("last row down") << "q16" << 1 << unchanged;
        QTest::newRow("up past its neighbour") << "q15" << 0
                                               << QStringList{"q12", "q13", "q14", "q15", "q11", "q16"};
        QTest::newRow("down past its neighbour") << "q12" << 1
                                                 << QStringList{"q13", "q12", "q14", "q11", "q15", "q16"};
        // q13 and q14 both have position 2, so exchanging the positions changes nothing and the
        // row number still puts q13 first.
        QTest::newRow("two rows on one position") << "q14" << 0 << unchanged;
    }
    void upAndDown() {
        QFETCH(QString, id);
        QFETCH(int, tag);
        QFETCH(QStringList, order);
        List l;
        l.showCategoryA();
        l.focus(id);
        l.run(tag == 0 ? l.list()->actRecord_Up : l.list()->actRecord_Down);
        QCOMPARE(l.shown(), order);
        // Sorts the stored rows by position and then row number, so the order on screen is also
        // proved to be in the store.
        QCOMPARE(l.texts("select Id from tb_Question where packId in"
                         " (select Id from tb_Pack where cateId = 'cA') order by posId, rowid"),
                 order);
        // The focus follows the question to its new row, so the same action can be repeated to
        // move it further.
        QCOMPARE(l.grid()->value(l.grid()->focusedRecord(), l.list()->column("id")).toString(), id);
    }

    void aFailedSwapLeavesBothPositions() {
        List l("create trigger no_q11 before update of posId on tb_Question"
               " when old.Id = 'q11' begin select raise(abort, '不能移动'); end;");
        l.showCategoryA();
        l.focus("q14");
        l.run(l.list()->actRecord_Down); // q14 takes q11's position, then q11 is refused
        QVERIFY(l.messages.lastText(Kind::Error).contains("不能移动"));
        // q14 had already been given position 3 when q11 was refused; reading 2 for it shows that
        // the first half of the exchange was undone.
        QCOMPARE(l.texts("select posId from tb_Question where Id in ('q11','q14') order by Id"),
                 (QStringList{"3", "2"}));
    }

    void theRowButtons() {
        List l;
        l.showCategoryA();
        // The second value is the button: 0 edits, 1 deletes after asking, 2 moves up and 3 moves
        // down. The record comes with the signal, so the row need not be focused first.
        emit l.grid()->rowButtonClicked(l.record("q15"), 0);
        QCOMPARE(l.edited, (QList<QStringList>{{"q15"}}));
        l.messages.yesNoAnswers.enqueue(false);
        emit l.grid()->rowButtonClicked(l.record("q15"), 1);
        QCOMPARE(l.messages.lastText(Kind::Question), QString("确定要删除当前记录吗？"));
        QVERIFY(l.shown().contains("q15"));
        l.messages.yesNoAnswers.enqueue(true);
        emit l.grid()->rowButtonClicked(l.record("q15"), 1);
        QVERIFY(!l.shown().contains("q15"));
        QCOMPARE(l.text("select count(*) from tb_Question where Id = 'q15'"), QString("0"));
        emit l.grid()->rowButtonClicked(l.record("q16"), 2);
        // With q15 deleted the neighbour above q16 is q11, so one step up puts q16 between q14 and
        // q11.
        QCOMPARE(l.shown(), (QStringList{"q12", "q13", "q14", "q16", "q11"}));
        emit l.grid()->rowButtonClicked(l.record("q12"), 3);
        QCOMPARE(l.shown(), (QStringList{"q13", "q12", "q14", "q16", "q11"}));
    }

    // Output --------------------------------------------------------------------------------

    void outputNeedsAPart() {
        List l;
        l.showCategoryA();
        for (QCheckBox* box : {l.list()->chkExportQuestion, l.list()->chkExportAnswer,
                               l.list()->chkExportAnnex, l.list()->chkExportSimilar,
                               l.list()->chkExportImprove})
            box->setChecked(false);
        QVERIFY(printed(l).isEmpty());
        QCOMPARE(l.messages.lastText(Kind::Warning),
                 QString("请指定要输出的内容！（题目、答案、附加内容？）"));
        // The refusal comes before a preview is built, so no export module may be left behind.
        QVERIFY(!PreviewExportModule);
    }

    void outputOfAllRowsFollowsTheSortOrder() {
        List l;
        l.showCategoryA();
        l.list()->rbRangeAll->setChecked(true);
        l.grid()->sortByColumn(l.list()->column("lvl"), Qt::DescendingOrder);
        // The leading number counts the output rows, the one in brackets belongs to the question:
        // 16 stands for q16. The rows follow the sorted grid, not the stored positions.
        QCOMPARE(printed(l), (QStringList{"1.（编号：16）", "2.（编号：13）", "3.（编号：12）",
                                          "4.（编号：15）", "5.（编号：14）", "6.（编号：11）"}));
    }

    void outputOfTickedRowsLeavesOutHiddenOnes() {
        List l;
        l.showCategoryA();
        l.list()->rbRangeChecked->setChecked(true);
        l.tick({"q11", "q12", "q16"});
        l.grid()->applyColumnFilter(l.list()->column("difficulty"), {"难"});
        // q11 is ticked but filtered out, so it is skipped and the numbering runs 1, 2 without a
        // gap.
        QCOMPARE(printed(l), (QStringList{"1.（编号：12）", "2.（编号：16）"}));
        l.grid()->setShownTicks(false);
        QVERIFY(printed(l).isEmpty()); // nothing to output: no preview
    }

    void theOutputOptionsAreSettings() {
        List l;
        l.list()->chkExportAnswer->setChecked(true);
        l.list()->chkExportQuestion->setChecked(false);
        l.list()->rbRangeChecked->setChecked(true);
        // The settings must change as soon as the boxes do; no step in between saves them.
        QVERIFY(IniOptions->ExportAnswer);
        QVERIFY(!IniOptions->ExportQuestion);
        QCOMPARE(IniOptions->ExportRange, 11);
    }

    // Layout --------------------------------------------------------------------------------

    void theListLayoutOutlivesTheProgram() {
        List l;
        l.module->show();
        GridView* grid = l.grid();
        const int source = l.list()->column("src");
        const int number = l.list()->column("rowid");
        grid->setColumnHidden(source, true);
        grid->setColumnHidden(number, false);
        grid->setColumnWidth(l.list()->column("description"), 233);
        // moveSection takes visual positions, not column numbers, so the column's present place is
        // looked up first.
        grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(number), 2);
        l.list()->splitBankList->setSizes({150, 300});
        // QSplitter fits the sizes asked for to the room it has, so the real ones are read back
        // for the comparison instead of using 150 and 300.
        const QList<int> sizes = l.list()->splitBankList->sizes();
        // A new statement keeps the user's layout.
        l.focusPack("A1");
        QVERIFY(grid->isColumnHidden(source));
        QVERIFY(!grid->isColumnHidden(number));
        QVERIFY(l.module->SaveListLayout());

        // A second module stands in for the next start of the program. It has to be created after
        // SaveListLayout, since it takes the columns and splitter from what was saved.
        auto* next = new TfraModuleQuestionBank;
        next->InitModuleLayout();
        next->resize(1000, 600);
        next->show();
        // The global now refers to the new module's list, so the checks below look at the restored
        // grid and not at the one that was arranged by hand.
        GridView* restored = fraBank_List->bandViewTiMuList;
        QVERIFY(restored->isColumnHidden(source));
        QVERIFY(!restored->isColumnHidden(number));
        QCOMPARE(restored->horizontalHeader()->visualIndex(number), 2);
        QCOMPARE(restored->columnWidth(l.list()->column("description")), 233);
        QCOMPARE(fraBank_List->splitBankList->sizes(), sizes);
        delete next;
    }

    // Standing alone the list shows its operations bar above its options bar, never over it;
    // inside the bank module that bar is hidden (its items are in the module's own toolbar).
    void theToolbarsNeverLieOverEachOther() {
        List l;
        l.module->show();
        QVERIFY(!l.list()->barBankListOperate->isVisible());
        QVERIFY(l.list()->barMgrBankListBar1->isVisible());

        TfraBank_List alone;
        alone.resize(1000, 600);
        alone.show();
        // Geometries are read below, so the pending layout has to be done first.
        QCoreApplication::processEvents();
        const QRect operations = alone.barBankListOperate->geometry();
        const QRect options = alone.barMgrBankListBar1->geometry();
        QVERIFY(alone.barBankListOperate->isVisible());
        QVERIFY2(!operations.intersects(options),
                 qPrintable(QString("%1,%2 %3x%4 over %5,%6 %7x%8").arg(operations.x()).arg(operations.y())
                                .arg(operations.width()).arg(operations.height()).arg(options.x())
                                .arg(options.y()).arg(options.width()).arg(options.height())));
        // Not overlapping is not enough: the order from top to bottom must be operations bar,
        // options bar, then the splitter with the list.
        QVERIFY(operations.bottom() < options.top());
        QVERIFY(options.bottom() < alone.splitBankList->geometry().top());
    }

    // A statement with other columns, or with the same ones in another order, gets the user's
    // layout by field; the same columns again keep it as they are.
    void theLayoutFollowsItsFieldsIntoOtherColumns() {
        List l;
        l.module->show();
        GridView* grid = l.grid();
        QHeaderView* header = grid->horizontalHeader();
        grid->setColumnHidden(l.list()->column("src"), true);
        grid->setColumnHidden(l.list()->column("rowid"), false);
        grid->setColumnWidth(l.list()->column("description"), 233);
        header->moveSection(header->visualIndex(l.list()->column("rowid")), 2);
        // Lists the visible fields from left to right. Unbound columns and the added "extra" field
        // are left out, so the result can be compared across statements that differ in their
        // columns.
        const auto shownFields = [&] {
            QStringList fields;
            for (int visual = 0; visual < header->count(); ++visual) {
                const int c = header->logicalIndex(visual);
                if (!grid->isColumnHidden(c) && !grid->isUnboundColumn(c) && grid->fieldName(c) != "extra")
                    fields << grid->fieldName(c);
            }
            return fields;
        };
        const QStringList shown = shownFields();
        // The row number was moved to visual place 2; what stands before it is unbound and
        // skipped, so it comes first among the fields.
        QCOMPARE(shown.first(), QString("rowid"));
        QVERIFY(!shown.contains("src"));
        Query* rows = dmMain->qryBankQuestions;
        const QString sql = rows->sql();
        // The variants keep the same placeholders, so each reopening needs the same values.
        const QVariantList values = rows->params();
        const QString swapped = QString(sql).replace("a.rowid as rowid, a.id,", "a.id, a.rowid as rowid,");
        const QString wider = QString(sql).replace(" from tb_question", ", a.reason as extra from tb_question");
        // replace() returns the text unchanged when it finds nothing; without this check a
        // reworded statement would make the test pass without trying other columns.
        QVERIFY(swapped != sql && wider != sql);
        // First two columns exchanged, then one column more, then back to the original, and
        // finally the original again, where the columns do not change at all.
        for (const QString& next : {swapped, wider, sql, sql}) {
            rows->reopen(next, values);
            QCOMPARE(shownFields(), shown);
            // The column is looked up by field in each round, because its number can shift with
            // the statement.
            QCOMPARE(grid->columnWidth(l.list()->column("description")), 233);
        }
    }
};

QTEST_MAIN(TestBankList)
#include "test_bank_list.moc"
