/*
 * Drives the class, student picker and plan dialogs through their own buttons, keys and actions,
 * then reads the tables back with SQL to see what was really stored. Each test first builds a
 * Store, which fills the tables and sets up the global dmMain that the dialogs and the helpers
 * share. Answers to prompts are queued before the click that asks for them. A dialog that blocks
 * inside a Select function is worked by a step registered before the call. Tests that change a
 * table by direct SQL refresh the shared query before they go on.
 */
#include "../support/DataModuleFixture.h"
#include "../support/ModalDialogStep.h"

#include "GridView.h"
#include "ShortDateFormat.h"
#include "uBanJi_Mgr.h"
#include "uConst.h"
#include "uJiHuaMgr.h"
#include "uSelStudent.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using Kind = MessageService::Kind;

namespace {
// Classes 小6.2 (seed), Class1 and 初一(3); students in them; plans of three older days.
const char* kFixture =
    "insert into tb_Ban (Id, BanJi, RiQi_Update) values ('b2', 'Class1', '2020-01-01'),"
    " ('b3', '初一(3)', '2020-01-02');"
    "insert into tb_XueSheng (Id, XingMing, BanJi, PinYin) values"
    " ('s1', '张三', 'Class1', 'ZS'), ('s2', '李四', 'Class1', 'LS'),"
    " ('s3', '王五', '初一(3)', 'WW'), ('s4', '张小明', '小6.2', 'ZXM');"
    "insert into tb_plan (Id, MingCheng, RiQi, IDS) values"
    " ('p1', '期中', '2021-03-01', ''), ('p2', '期末', '2021-06-01', ''),"
    " ('p3', '单元', '2021-01-01', '');";

// A filled store with the data module running. The extra SQL goes after the fixture rows, so a
// trigger passed in meets the tables already filled and acts only on what the test does.
struct Store : DataModuleFixture {
    explicit Store(const QString& extra = {}) : DataModuleFixture(true, kFixture + extra) {
        dm->DataModuleCreate();
        // Drops whatever was reported during the start, so that records.first() and the message
        // counts speak of the test's own actions.
        messages.clear();
    }
};

// Counts the records fetched, so the statement must select rows: a select count(*) would give 1
// whatever the table holds.
int count(const QString& sql, const QVariantList& values = {}) {
    return OpenSQL(sql, values)->recordCount();
}

// A student row holds the name of its class, not an id. This is why renaming a class has to touch
// tb_XueSheng as well.
QString classOf(const QString& studentId) {
    return OpenSQL("select BanJi from tb_XueSheng where Id=?", {studentId})->text("BanJi");
}

// Position in the shared qryBan, used as a record number in the grid, or -1 when the class is not
// there. It reflects the query as last loaded, not the table itself.
int recordOfClass(const QString& name) {
    return int(dmMain->qryBan->texts("BanJi").indexOf(name));
}

// Goes through dateToText, so expected values follow the same text form as the stored dates they
// are compared with.
QString today() {
    return dateToText(QDate::currentDate());
}

// Also keeps the default text each prompt offered.
struct PromptRecorder : ScriptedMessageService {
    QStringList initials;
    // Notes the default, then lets the base class answer from textAnswers. Tests that use this
    // recorder queue their answers on it and read its records instead of those of the Store.
    QString inputText(const QString& caption, const QString& hint, const QString& initial) override {
        initials << initial;
        return ScriptedMessageService::inputText(caption, hint, initial);
    }
};

// Refreshes first, so names and order come from the table and not from what a dialog left in the
// query. The order is newest date first: 期末 (June), 期中 (March), 单元 (January).
QStringList planNames() {
    dmMain->qryPlan->refresh();
    return dmMain->qryPlan->texts("MingCheng");
}
} // namespace

// Qt Test runs every private slot as a test. A slot ending in _data supplies rows to the slot of
// the same name, which then runs once per row, here with a new Store each time.
class TestClassesStudentsPlans : public QObject {
    Q_OBJECT
private slots:
    // Names are unique, exact and case-sensitive; a refusal focuses the row that has the name.
    void classNameRules_data() {
        QTest::addColumn<bool>("rename"); // else add; a rename starts on 初一(3)
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("focused");
        const QString exists = "当前班级已经存在，操作失败！";
        QTest::newRow("add an existing name") << false << "Class1" << false << exists << "Class1";
        // Class1 is already stored, so this row fails if the check for duplicates ignores case.
        QTest::newRow("add another case") << false << "class1" << true << "" << "class1";
        QTest::newRow("add a new name") << false << "初二(1)" << true << "" << "初二(1)";
        // The name is found in the table here too, on the class's own row. The unchanged name must
        // therefore be recognised before the check for duplicates, or the wrong warning would
        // appear.
        QTest::newRow("rename to itself") << true << "初一(3)" << false << "班级名称没有变化啊？！"
                                          << "初一(3)";
        QTest::newRow("rename to another class") << true << "Class1" << false << exists << "Class1";
        QTest::newRow("rename to a new name") << true << "初一(4)" << true << "" << "初一(4)";
    }
    void classNameRules() {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, warning);
        QFETCH(QString, focused);
        Store f;
        const int classes = count("select Id from tb_Ban");
        TfrmBanJi_Mgr d;
        f.messages.textAnswers << name;
        if (rename) {
            // Renaming to Class1 must move the focus away from this row, while the other renames
            // must end on it.
            d.tbViewBan->setFocusedRecord(recordOfClass("初一(3)"));
            d.actBan_Rename->trigger();
        } else {
            // No row expects the focus on 小6.2, so each add has to move it, whether to the new
            // class or to the one that already has the name.
            d.tbViewBan->setFocusedRecord(recordOfClass("小6.2"));
            d.btnAdd->click();
        }
        QCOMPARE(f.messages.lastText(Kind::Text), QString("请输入班级名称"));
        QCOMPARE(f.messages.records.first().caption, QString("录入窗"));
        // Accepted rows expect an empty text, which means that no warning was given.
        QCOMPARE(f.messages.lastText(Kind::Warning), warning);
        QCOMPARE(d.BanJi(), focused);
        // Holds for every row: a refused name was already there once, and an accepted one has just
        // been stored once. SQLite compares with = by exact case, so class1 and Class1 count
        // apart.
        QCOMPARE(count("select Id from tb_Ban where BanJi=?", {name}), 1);
        // With three classes at the start, an accepted add gives 4; a refusal or a rename leaves
        // 3.
        QCOMPARE(count("select Id from tb_Ban"), classes + (accepted && !rename ? 1 : 0));
        if (accepted)
            QCOMPARE(OpenSQL("select RiQi_Update from tb_Ban where BanJi=?", {name})->text("RiQi_Update"),
                     today());
    }

    void renameCarriesTheStudents() {
        Store f;
        TfrmBanJi_Mgr d;
        d.tbViewBan->setFocusedRecord(recordOfClass("Class1"));
        QVERIFY(d.RenameBanJi("高一(2)"));
        QCOMPARE(classOf("s1"), QString("高一(2)"));
        QCOMPARE(classOf("s2"), QString("高一(2)"));
        // 王五 is in another class and shows that the update is limited to the old name.
        QCOMPARE(classOf("s3"), QString("初一(3)"));
        QCOMPARE(count("select Id from tb_Ban where BanJi='Class1'"), 0);
        // Deleting the renamed class now takes its students along.
        f.messages.yesNoAnswers << true;
        // Works without focusing again, so the rename must have left the focus on the renamed row,
        // with its new name in the query.
        QVERIFY(d.deleteBanJi());
        QCOMPARE(count("select Id from tb_XueSheng where Id in ('s1','s2')"), 0);
    }

    void renameFailingInTheStoreChangesNothing() {
        // The trigger aborts any update of tb_Ban, so the class row cannot change. The students
        // must then keep the old name too, whichever table is written first; otherwise they would
        // belong to a class that does not exist.
        Store f("create trigger no_rename before update on tb_Ban"
                " begin select raise(abort, '班级表只读'); end;");
        TfrmBanJi_Mgr d;
        d.tbViewBan->setFocusedRecord(recordOfClass("Class1"));
        QVERIFY(!d.RenameBanJi("高一(2)"));
        QVERIFY(f.messages.lastText(Kind::Error).contains("班级表只读"));
        QCOMPARE(classOf("s1"), QString("Class1"));
        QCOMPARE(classOf("s2"), QString("Class1"));
        // The dialog and the shared query must also show the old name again, not the edit that
        // failed.
        QCOMPARE(d.BanJi(), QString("Class1"));
        QVERIFY(dmMain->qryBan->texts("BanJi").contains("Class1"));
    }

    void deleteTakesExactlyTheClassStudents() {
        Store f;
        TfrmBanJi_Mgr d;
        d.tbViewBan->setFocusedRecord(recordOfClass("Class1"));
        // The refusal comes first and must leave all 4 students and 3 classes, which makes the
        // counts after the second call meaningful.
        f.messages.yesNoAnswers << false;
        QVERIFY(!d.deleteBanJi());
        QCOMPARE(f.messages.lastText(Kind::Question), QString("确认要删除当前记录吗？"));
        QCOMPARE(count("select Id from tb_XueSheng"), 4);
        QCOMPARE(count("select Id from tb_Ban"), 3);
        f.messages.yesNoAnswers << true;
        QVERIFY(d.deleteBanJi());
        // Two of the four students are in Class1, so two remain.
        QCOMPARE(count("select Id from tb_XueSheng"), 2);
        QCOMPARE(count("select Id from tb_XueSheng where BanJi='Class1'"), 0);
        QCOMPARE(count("select Id from tb_Ban where BanJi='Class1'"), 0);
        QCOMPARE(recordOfClass("Class1"), -1);
    }

    void deleteFailingInTheStoreKeepsTheStudents() {
        // Only the delete of the class row fails. Had the students been removed before it, that
        // removal must be undone, so both must still be there.
        Store f("create trigger keep_class before delete on tb_Ban"
                " begin select raise(abort, '班级不能删除'); end;");
        TfrmBanJi_Mgr d;
        d.tbViewBan->setFocusedRecord(recordOfClass("Class1"));
        f.messages.yesNoAnswers << true;
        QVERIFY(!d.deleteBanJi());
        QVERIFY(f.messages.lastText(Kind::Error).contains("班级不能删除"));
        QCOMPARE(count("select Id from tb_XueSheng where BanJi='Class1'"), 2);
        QVERIFY(recordOfClass("Class1") >= 0);
    }

    void studentsOfAClassWithTheirLabels() {
        Store f;
        // Put into the SQL as plain text, this name would end the quoted string and match all four
        // students. Zero records show that it is taken as one odd class name.
        OpenBanJiStudents("Class1' or '1'='1");
        QCOMPARE(dmMain->qryXueSheng->recordCount(), 0);
        OpenBanJiStudents("Class1");
        QStringList names = dmMain->qryXueSheng->texts("XingMing");
        // The order of the query is not part of the check, so the names are sorted before
        // comparing.
        names.sort();
        QCOMPARE(names, (QStringList{"张三", "李四"}));
        const int column = dmMain->qryXueSheng->fieldIndex("XingMing");
        QCOMPARE(dmMain->dsXueSheng->headerData(column, Qt::Horizontal).toString(), QString("姓名"));
    }

    void selectBanJiAnswersTheFocusedClassOrNothing() {
        Store f;
        QObject watcher;
        // SelectBanJi does not return until its dialog closes, so the step that focuses a row and
        // presses OK has to be registered first.
        actOnModalDialog<TfrmBanJi_Mgr>(&watcher, [](TfrmBanJi_Mgr* d) {
            d->tbViewBan->setFocusedRecord(recordOfClass("初一(3)"));
            d->btnOK->click();
        });
        QCOMPARE(SelectBanJi(), QString("初一(3)"));
        QObject watcher2;
        actOnModalDialog<TfrmBanJi_Mgr>(&watcher2,
                                        [](TfrmBanJi_Mgr* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QCOMPARE(SelectBanJi(), QString());
    }

    void okWithoutClassesWarnsAndStays() {
        Store f;
        ExecSQL("delete from tb_Ban");
        // The query was loaded before the delete and would otherwise still offer the old classes.
        dmMain->qryBan->refresh();
        TfrmBanJi_Mgr d;
        d.show();
        d.btnOK->click();
        QCOMPARE(f.messages.lastText(Kind::Warning), QString("请指定1个班级！"));
        QVERIFY(d.isVisible());
        // 0 is the result of a dialog that was never accepted, so the click did not close it with
        // success.
        QCOMPARE(d.result(), 0);
        // Were a prompt shown, it would take this answer and be counted; the count of 0 proves
        // that the missing row is noticed first.
        f.messages.textAnswers << "x";
        d.actBan_Rename->trigger(); // nothing to rename: nothing is asked
        QCOMPARE(f.messages.count(Kind::Text), 0);
    }

    // Either letter case of the initials, any part of the name; a blank text keeps the list.
    void studentSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("initials lower case") << "zs" << QStringList{"张三"};
        QTest::newRow("initials upper case") << "ZS" << QStringList{"张三"};
        // The x is found in the middle of ZXM, so the initials are matched anywhere and not just
        // from the start.
        QTest::newRow("initials inside") << "x" << QStringList{"张小明"};
        QTest::newRow("part of a name") << "张" << QStringList{"张三", "张小明"};
        QTest::newRow("a quote is only text") << "张' or '1'='1" << QStringList{};
    }
    void studentSearch() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Store f;
        TfrmSelStudent d;
        // Nothing is listed until a text is entered; setting the text is enough to run the search.
        QVERIFY(!d.qrySel->isOpen());
        d.txtEdtSearchStr->setText(text);
        QStringList found = d.qrySel->texts("XingMing");
        found.sort();
        QCOMPARE(found, names);
        // Spaces alone must neither clear the list nor list everybody: the count stays that of the
        // search before.
        d.txtEdtSearchStr->setText("   ");
        QCOMPARE(d.qrySel->recordCount(), names.size());
        // There is a current id exactly when the list has a row.
        QCOMPARE(d.CurUserId().isEmpty(), names.isEmpty());
    }

    void pickedStudentBecomesCurrentOnEnter() {
        Store f;
        QObject watcher;
        QStringList shown;
        actOnModalDialog<TfrmSelStudent>(&watcher, [&](TfrmSelStudent* d) {
            QTest::keyClicks(d->txtEdtSearchStr, "ls");
            // Collects the headers of the visible columns while the dialog still exists; hidden
            // ones, such as an id, would show up here if they were left visible.
            for (int c = 0; c < d->tbViewSel->model()->columnCount(); ++c)
                if (!d->tbViewSel->isColumnHidden(c))
                    shown << d->tbViewSel->model()->headerData(c, Qt::Horizontal).toString();
            QTest::keyClick(d->txtEdtSearchStr, Qt::Key_Return);
        });
        QCOMPARE(SelectStudentId(), QString("s2"));
        QCOMPARE(shown, (QStringList{"姓名", "班级", "拼音"}));
        // A pick sets the returned id, the global student object and the id kept in the options;
        // all three must agree.
        QCOMPARE(CurStudent->Id(), QString("s2"));
        QCOMPARE(CurStudent->XingMing(), QString("李四"));
        QCOMPARE(IniOptions->ConstCurUserId, QString("s2"));
    }

    void pickerRefusesAnEmptyListAndCancelsOnEsc() {
        Store f;
        TfrmSelStudent d;
        d.show();
        d.btnOK->click();
        QCOMPARE(f.messages.lastText(Kind::Warning), QString("请选择相关学生！"));
        QVERIFY(d.isVisible());
        QObject watcher;
        actOnModalDialog<TfrmSelStudent>(&watcher, [](TfrmSelStudent* p) {
            // A student is found and focused before Esc, so the empty answer comes from the cancel
            // and not from an empty list.
            QTest::keyClicks(p->txtEdtSearchStr, "zs");
            QTest::keyClick(p, Qt::Key_Escape);
        });
        QCOMPARE(SelectStudentId(), QString());
        QCOMPARE(CurStudent->Id(), TStudent::publicId());
        QCOMPARE(IniOptions->ConstCurUserId, TStudent::publicId());
    }

    void newPlanComesFirstNamedForToday() {
        Store f;
        PromptRecorder prompts;
        TfrmJiHuaMgr d;
        QCOMPARE(planNames(), (QStringList{"期末", "期中", "单元"}));
        prompts.textAnswers << "新试卷" + today();
        d.btnJiHua_New->click();
        QCOMPARE(prompts.lastText(Kind::Text), QString("请输入试卷名称"));
        QCOMPARE(prompts.records.last().caption, QString("输入框"));
        QCOMPARE(prompts.initials, QStringList{"新试卷" + today()});
        // Read before planNames(), which refreshes the shared query: this is the view as the
        // button left it.
        QCOMPARE(d.tbViewJiHua->displayText(d.tbViewJiHua->focusedRecord(),
                                            d.tbViewJiHua->columnOfField("MingCheng")),
                 "新试卷" + today());
        // Today is later than the fixture's dates of 2021, so the new plan takes the first row.
        QCOMPARE(d.tbViewJiHua->focusedRecord(), 0);
        QCOMPARE(planNames().first(), "新试卷" + today());
        const auto stored = OpenSQL("select * from tb_plan where MingCheng=?", {"新试卷" + today()});
        QCOMPARE(stored->recordCount(), 1);
        QCOMPARE(stored->text("RiQi"), today());
        QCOMPARE(stored->text("Id").size(), 30);
    }

    void renameProposesTodayAndMovesThePlanUp() {
        Store f;
        PromptRecorder prompts;
        TfrmJiHuaMgr d;
        d.tbViewJiHua->setFocusedRecord(2); // 单元, the oldest
        prompts.textAnswers << "单元测验";
        d.btnJiHua_Rename->click();
        QCOMPARE(prompts.records.last().caption, QString("输入框"));
        // The default is a new name for today, not the plan's own.
        QCOMPARE(prompts.initials, QStringList{"新试卷" + today()});
        // Renaming also sets the date to today, which lifts the plan from the last row to the
        // first.
        QCOMPARE(planNames(), (QStringList{"单元测验", "期末", "期中"}));
        QCOMPARE(OpenSQL("select RiQi from tb_plan where Id='p3'")->text("RiQi"), today());
        // The focus follows the plan by its id, although its row number went from 2 to 0.
        QCOMPARE(d.focusedPlanId(), QString("p3"));
    }

    void deletePlanAsksAndKeepsQuestions() {
        Store f;
        TfrmJiHuaMgr d;
        // Row 0 is the newest plan, 期末, with the id p2.
        d.tbViewJiHua->setFocusedRecord(0);
        f.messages.yesNoAnswers << false;
        d.btnJiHua_Del->click();
        QCOMPARE(f.messages.lastText(Kind::Question),
                 QString("删除试卷不会删除试卷中包含的题目\r是否确认要删除当前试卷？"));
        QCOMPARE(count("select Id from tb_plan"), 3);
        f.messages.yesNoAnswers << true;
        d.btnJiHua_Del->click();
        QCOMPARE(count("select Id from tb_plan where Id='p2'"), 0);
        QCOMPARE(count("select Id from tb_plan"), 2);
    }

    void selectJiHuaIdAnswersThePickedPlan() {
        Store f;
        QObject watcher;
        actOnModalDialog<TfrmJiHuaMgr>(&watcher, [](TfrmJiHuaMgr* d) {
            d->tbViewJiHua->setFocusedRecord(1);
            d->btnOK->click();
        });
        QCOMPARE(SelectJiHuaId(), QString("p1"));
        ExecSQL("delete from tb_plan");
        dmMain->qryPlan->refresh();
        QObject watcher2;
        bool stayed = false;
        actOnModalDialog<TfrmJiHuaMgr>(&watcher2, [&](TfrmJiHuaMgr* d) {
            d->btnOK->click();
            // Noted inside the step, since the dialog is gone once SelectJiHuaId returns.
            stayed = d->isVisible();
        });
        QCOMPARE(SelectJiHuaId(), QString());
        QVERIFY(stayed);
        QCOMPARE(f.messages.lastText(Kind::Error), QString("请指定计划！"));
    }

    void planListHoldsTheHundredNewest() {
        QString rows;
        // 120 plans on consecutive days, P0 on 2022-01-01 to P119 on 2022-04-30. With the three
        // older ones of the fixture there are 123, so the list has to drop 23 and keep P20 to
        // P119.
        for (int i = 0; i < 120; ++i)
            rows += QString("insert into tb_plan (Id, MingCheng, RiQi) values ('x%1', 'P%1', '%2');")
                        .arg(i)
                        .arg(dateToText(QDate(2022, 1, 1).addDays(i)));
        Store f(rows);
        TfrmJiHuaMgr d;
        QCOMPARE(d.tbViewJiHua->recordCount(), 100);
        QCOMPARE(d.tbViewJiHua->displayText(0, d.tbViewJiHua->columnOfField("MingCheng")),
                 QString("P119"));
    }
};

// The class is declared in this source, so its moc output has to be included below for the
// Q_OBJECT code to be built.
QTEST_MAIN(TestClassesStudentsPlans)
#include "test_classes_students_plans.moc"
