/*
 * Works the pack-choosing dialog through its own buttons, boxes and keys, then checks the id it
 * returns, the rows in the store and the current choice held in IniOptions and CurStudent. Most
 * cases build a Picker and hand road::selectPackId a lambda that acts on the open dialog; the
 * assertions follow once that call has returned. Replies to text prompts are queued in
 * messages.textAnswers before the click that asks for them and are used up in order. Anything read
 * from the dialog is copied into locals captured by reference, because the dialog is only at hand
 * inside the lambda.
 */
#include "../support/DataModuleFixture.h"
#include "SaveOptionsRoad.h"

#include "CommaText.h"
#include "PickListModel.h"

#include <QLineEdit>
#include <QtTest>

using Kind = MessageService::Kind;

namespace {
// The public bank's categories in the shipped store: 小5下学期物理 and 小5上学期数学, each with
// one pack "默认题包"; 高1 暑假 生物 has none yet.
struct Picker : DataModuleFixture {
    // The true asks for a fixture with a store, and extraSql lets a case add rows or a trigger to
    // it. Messages are cleared last, so the counts in the tests cover what the dialog raises and
    // not what start-up raised.
    explicit Picker(const QString& extraSql = {}) : DataModuleFixture(true, extraSql) {
        dm->DataModuleCreate();
        messages.clear();
    }
};
} // namespace

// Qt Test runs each slot as a test of its own, and a slot ending in _data supplies the rows for
// the slot of the same name. Every case makes its own fixture as a local, so none relies on packs
// or categories left by another.
class TestSaveOptions : public QObject {
    Q_OBJECT
private slots:
    // Covers the full path for a combination without a category: the first pack added also creates
    // the category row, further packs reuse it, and OK makes the focused pack the current one.
    void newCategoryNestedPacksPicked() {
        Picker f;
        const int categories = road::count("select id from tb_Category");
        QString chapter, section;
        // Starts at -1 so that a lambda that never ran cannot pass for the expected 0.
        int packsAtStart = -1;
        const QString picked = road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "高1", "暑假", "生物");
            packsAtStart = road::packs(d)->absoluteCount();
            // One answer per add click: 第一章 for the first, 第一节 for the child, 第二节 for the last.
            f.messages.textAnswers << "第一章"
                                   << "第一节"
                                   << "第二节";
            d.btnAddDir->click();
            chapter = d.PackId();
            d.btnAddSubDir->click();
            section = d.PackId();
            d.btnAddDir->click(); // a sibling of 第一节
            // Adding a pack moves the focus to it, so 第二节 is focused here. Without going back to
            // 第一节, OK would return the wrong id.
            d.treeLstPack->focusId(section);
            d.btnOK->click();
        });
        QCOMPARE(packsAtStart, 0);
        QVERIFY(!section.isEmpty());
        QCOMPARE(picked, section);
        QCOMPARE(road::count("select id from tb_Category"), categories + 1);
        // The title is grade, term and subject joined with nothing between them: 高1 + 暑假 + 生物
        // gives 高1暑假生物.
        const auto category = OpenSQL("select * from tb_Category where title=?", {"高1暑假生物"});
        QCOMPARE(category->recordCount(), 1);
        QCOMPARE(category->text("uId"), QString("888888ABCD"));
        QCOMPARE(category->text("NianJi"), QString("高1"));
        const QString cateId = category->text("id");
        // Ordering by rowid gives the order of insertion: row 0 is 第一章, rows 1 and 2 are 第一节 and
        // 第二节. A PID of -1 marks a pack at the top level; both others must name 第一章.
        const auto rows = OpenSQL("select * from tb_Pack where cateId=? order by rowid", {cateId});
        QCOMPARE(rows->recordCount(), 3);
        QCOMPARE(rows->value(0, rows->fieldIndex("PID")).toString(), QString("-1"));
        QCOMPARE(rows->value(1, rows->fieldIndex("PID")).toString(), chapter);
        QCOMPARE(rows->value(2, rows->fieldIndex("PID")).toString(), chapter);
        // The choice became the public bank's current one, in the settings only.
        QCOMPARE(IniOptions->ConstCurFenLeiID, cateId);
        QCOMPARE(IniOptions->ConstCurMuLuID, section);
        QCOMPARE(IniOptions->ConstCurNianJi, QString("高1"));
        QCOMPARE(IniOptions->ConstCurXueQi, QString("暑假"));
        QCOMPARE(IniOptions->ConstCurXueKe, QString("生物"));
        QCOMPARE(IniOptions->PublicBankCurPackId, section);
        QCOMPARE(IniOptions->PublicBankCurCateId, cateId);
        QCOMPARE(CurStudent->CurPackId(), section);
        QCOMPARE(road::count("select Id from tb_XueSheng"), 0);
        QCOMPARE(f.messages.count(Kind::Error), 0);
    }

    // Choosing a combination that has no category must not write one by itself. Escape then
    // returns an empty id, and the current category and pack are the same as before the dialog.
    void cancelLeavesNothingBehind() {
        Picker f;
        const QString cateBefore = IniOptions->ConstCurFenLeiID;
        const QString packBefore = CurStudent->CurPackId();
        const int categories = road::count("select id from tb_Category");
        const int packs = road::count("select Id from tb_Pack");
        const QString picked = road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "高1", "暑假", "生物");
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QCOMPARE(picked, QString());
        QCOMPARE(IniOptions->ConstCurFenLeiID, cateBefore);
        QCOMPARE(CurStudent->CurPackId(), packBefore);
        QCOMPARE(road::count("select id from tb_Category"), categories);
        QCOMPARE(road::count("select Id from tb_Pack"), packs);
    }

    // Cancelling gives up the choice but not the packs already added: they stay in the store under
    // their category.
    void packsAddedBeforeACancelStayReachable() {
        Picker f;
        const QString cateBefore = IniOptions->ConstCurFenLeiID;
        QString added;
        const QString picked = road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "高1", "暑假", "生物");
            f.messages.textAnswers << "暑期复习";
            d.btnAddDir->click();
            added = d.PackId();
            road::chooseCategory(d, "高2", "暑假", "生物"); // another combination, then back
            road::chooseCategory(d, "高1", "暑假", "生物");
            // Coming back to 高1 must focus the same pack again. If it does not, the text stored
            // here matches no Id, so the count below gives 0 instead of 1 and the case fails.
            if (d.PackId() != added)
                added = "lost after switching back";
            d.btnCancel->click();
        });
        QCOMPARE(picked, QString());
        QCOMPARE(road::orphanPacks(), 0);
        QCOMPARE(road::count("select Id from tb_Pack where Id=?", {added}), 1);
        // The two settings part ways after a cancel: the category returns to the earlier one,
        // while the pack setting keeps the id of the pack just added.
        QCOMPARE(IniOptions->ConstCurFenLeiID, cateBefore);
        QCOMPARE(IniOptions->ConstCurMuLuID, added); // as after any pack added meanwhile
    }

    void parentOfANewPack_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("expectedParent"); // "focused" or "focused's parent"
        QTest::newRow("添加目录: a sibling") << 0 << "parent";
        QTest::newRow("添加下级目录: a child") << 1 << "focused";
    }
    // Builds 上级 with 下级 under it and leaves 下级 focused, then adds 新的. With tag 0 it must land
    // under 上级, beside 下级; with tag 1 it must land under 下级 itself.
    void parentOfANewPack() {
        QFETCH(int, tag);
        QFETCH(QString, expectedParent);
        Picker f;
        QString focused, focusedParent, parentOfNew;
        road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "小5", "上学期", "数学");
            f.messages.textAnswers << "上级"
                                   << "下级"
                                   << "新的";
            d.btnAddDir->click();
            d.btnAddSubDir->click(); // 下级 under 上级
            focused = d.PackId();
            // Read before the next click, since that click moves the focus to the new pack.
            focusedParent = road::packs(d)->parentIdOf(d.treeLstPack->focusedNode());
            (tag == 0 ? d.btnAddDir : d.btnAddSubDir)->click();
            parentOfNew = road::packs(d)->parentIdOf(d.treeLstPack->focusedNode());
        });
        QCOMPARE(parentOfNew, expectedParent == "focused" ? focused : focusedParent);
        // The parent shown in the tree and the one stored must agree, or the pack would move when
        // the tree is next loaded.
        const auto stored = OpenSQL("select PID from tb_Pack where Title='新的'");
        QCOMPARE(stored->text("PID"), parentOfNew);
    }

    // Enter in the tree acts as OK. With no pack to return, the dialog reports one error and stays
    // up, and no category is written because that happens only along with a first pack.
    void confirmingWithoutPacksKeepsTheDialogOpen() {
        Picker f;
        bool stillOpen = false;
        const QString picked = road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "高1", "暑假", "生物");
            QTest::keyClick(d.treeLstPack, Qt::Key_Return); // Enter confirms
            stillOpen = d.isVisible();
        });
        QVERIFY(stillOpen);
        QCOMPARE(picked, QString());
        QCOMPARE(f.messages.count(Kind::Error), 1);
        QCOMPARE(f.messages.lastText(Kind::Error), QString("请指定要保存到的目录！"));
        QCOMPARE(road::count("select id from tb_Category where NianJi='高1'"), 0);
    }

    // An empty warning means that none is expected. The new entry goes to the end of the stored
    // list, so the expected text is the old list plus a comma and the entry.
    void newListEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("listAfter"); // "" for unchanged
        const QString grades = "小1,小2,小3,小4,小5,小6,初1,初2,初3,初4,高1,高2,高3,托管班";
        QTest::newRow("new") << "高"
                             << "" << grades + ",高";
        QTest::newRow("present") << "高1"
                                 << "已存在当前项！"
                                 << "";
        // An empty answer stands for a cancelled prompt.
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << "";
        QTest::newRow("comma refused") << "高4,高5"
                                       << "新增项中不能含有逗号！"
                                       << "";
        // An entry with a blank is stored in double quotes, which keeps it one item when the list
        // is split again.
        QTest::newRow("blank kept whole") << "初 5"
                                          << "" << grades + ",\"初 5\"";
        QTest::newRow("apostrophe") << "小'5"
                                    << "" << grades + ",小'5";
    }
    void newListEntries() {
        QFETCH(QString, entry);
        QFETCH(QString, warning);
        QFETCH(QString, listAfter);
        Picker f;
        const QString before = IniOptions->ConstNianJi;
        QString shownGrade, shownTerm, shownSubject;
        road::selectPackId([&](TfrmSaveOptions& d) {
            // Sets known texts in all three boxes, so the checks below can tell a kept text from a
            // changed one.
            road::chooseCategory(d, "小5", "下学期", "物理");
            f.messages.textAnswers << entry;
            d.btnNewNianJi->click();
            shownGrade = d.cbbNianJi->currentText();
            shownTerm = d.cbbXueQi->currentText();
            shownSubject = d.cbbXueKe->currentText();
        });
        QCOMPARE(IniOptions->ConstNianJi, listAfter.isEmpty() ? before : listAfter);
        QCOMPARE(f.messages.count(Kind::Warning), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QCOMPARE(f.messages.lastText(Kind::Warning), warning);
        // The shared list was refilled; the other two boxes kept their texts.
        QCOMPARE(f.dm->cbbItemNianJi->items(), CommaText::split(IniOptions->ConstNianJi));
        QCOMPARE(shownTerm, QString("下学期"));
        QCOMPARE(shownSubject, QString("物理"));
        // An entry already in the list is still selected, in spite of its warning: 高1 ends up
        // shown. Only the cancelled prompt and 高4,高5 leave the box at 小5.
        const bool shown = !entry.isEmpty() && !entry.contains(',');
        QCOMPARE(shownGrade, shown ? entry : QString("小5"));
    }

    // The apostrophe has to survive both the category's creation and its lookup in SQL. No
    // combination is chosen here: the new grade selects itself, and the other two boxes keep what
    // the dialog opened with.
    void gradeWithAnApostropheMakesItsCategory() {
        Picker f;
        const QString picked = road::selectPackId([&](TfrmSaveOptions& d) {
            f.messages.textAnswers << "小'5"
                                   << "引号题包";
            d.btnNewNianJi->click();
            d.btnAddDir->click();
            d.btnOK->click();
        });
        QVERIFY(!picked.isEmpty());
        QCOMPARE(road::count("select id from tb_Category where NianJi=?", {"小'5"}), 1);
        QCOMPARE(road::orphanPacks(), 0);
    }

    // The first click takes 力学 as the new title; the second gets an empty answer and must leave
    // that title alone. The Id checked is that of the pack focused when the category was chosen.
    void renameStoresTheTitle() {
        Picker f;
        road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "小5", "下学期", "物理");
            f.messages.textAnswers << "力学"
                                   << "";
            d.btnEditDir->click();
            d.btnEditDir->click(); // cancelled: nothing changes
        });
        QCOMPARE(OpenSQL("select Title from tb_Pack where Id='2015060517004210127C96FDDC9964'")
                     ->text("Title"),
                 QString("力学"));
    }

    // The tree holds 默认题包, 题包一, 题包二 and 别的, with the focus on 别的. The first press still finds
    // 默认题包, so a new search starts at the top and not at the focus. Three packs match, and the
    // fourth press stays on 题包二 instead of going back to the first.
    void searchWalksTheMatchesWithoutWrapping() {
        Picker f;
        QStringList found;
        road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "小5", "下学期", "物理"); // 默认题包 is first
            f.messages.textAnswers << "题包一"
                                   << "题包二"
                                   << "别的";
            d.btnAddDir->click();
            d.btnAddDir->click();
            d.btnAddDir->click();
            d.btnEdtFindMuLu->setText("题包");
            for (int press = 0; press < 4; ++press) {
                d.actFind->trigger();
                found << road::focusedTitle(d);
            }
            d.btnEdtFindMuLu->setText("题包二"); // a changed text searches from the top again
            // Enter in the search box must search and not confirm the dialog, unlike Enter in the
            // tree; the "open" in the expected list checks this.
            QTest::keyClick(d.btnEdtFindMuLu, Qt::Key_Return);
            found << road::focusedTitle(d) << (d.isVisible() ? "open" : "closed");
            d.actFindClear->trigger();
            found << d.btnEdtFindMuLu->text();
        });
        QCOMPARE(found,
                 QStringList({"默认题包", "题包一", "题包二", "题包二", "题包二", "open", ""}));
    }

    void ctrlNAddsAPack() {
        Picker f;
        road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "小5", "下学期", "物理");
            f.messages.textAnswers << "快捷键题包";
            // Qt delivers shortcuts only to the active window, so the dialog has to be active
            // before Ctrl+N is sent.
            QApplication::setActiveWindow(&d);
            QVERIFY(QTest::qWaitForWindowActive(&d));
            QTest::keyClick(&d, Qt::Key_N, Qt::ControlModifier);
        });
        QCOMPARE(road::count("select Id from tb_Pack where Title='快捷键题包'"), 1);
    }

    // With a student loaded, the choice goes to that student's row and the category belongs to S1
    // instead of the public bank, whose current pack must not change. The dialog opens on the
    // student's own combination, so 初1, 上学期 and 数学 give the title 初1上学期数学 without any choosing.
    void studentOwnerGetsItsRowUpdated() {
        Picker f("insert into tb_XueSheng (Id, XingMing, CurNianJi, CurXueQi, CurXueKe)"
                 " values ('S1', '张三', '初1', '上学期', '数学');");
        // Must come before the dialog opens, since the current student decides whose categories it
        // works on.
        CurStudent->LoadData("S1");
        const QString publicPack = IniOptions->PublicBankCurPackId;
        const QString picked = road::selectPackId([&](TfrmSaveOptions& d) {
            f.messages.textAnswers << "张三的题包";
            d.btnAddDir->click();
            d.btnOK->click();
        });
        QVERIFY(!picked.isEmpty());
        const auto row = OpenSQL("select * from tb_XueSheng where Id='S1'");
        QCOMPARE(row->text("CurPackId"), picked);
        QCOMPARE(row->text("CurNianJi"), QString("初1"));
        const auto category =
            OpenSQL("select * from tb_Category where id=?", {row->text("CurCateId")});
        QCOMPARE(category->text("uId"), QString("S1"));
        QCOMPARE(category->text("title"), QString("初1上学期数学"));
        QCOMPARE(IniOptions->PublicBankCurPackId, publicPack);
    }

    // Uses the plain fixture because Picker always asks for a store. SelectPackId is called
    // directly: no dialog appears, so there is nothing for a lambda to work on.
    void noStoreNoDialog() {
        DataModuleFixture f(false); // the program folder holds no store
        f.dm->DataModuleCreate();
        f.messages.clear();
        QCOMPARE(SelectPackId(), QString());
        QCOMPARE(f.messages.count(Kind::Error), 1);
    }

    // The trigger makes every insert into tb_Pack fail. The category insert that goes with the
    // first pack must be undone too, the tree must stay empty and the dialog must stay open for
    // another try.
    void storeErrorWhileAddingIsShownAndStoresNothing() {
        Picker f("create trigger noPack before insert on tb_Pack"
                 " begin select raise(abort, '磁盘已满'); end;");
        const int categories = road::count("select id from tb_Category");
        bool stillOpen = false;
        road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "高1", "暑假", "生物");
            f.messages.textAnswers << "存不下";
            d.btnAddDir->click();
            stillOpen = d.isVisible() && road::packs(d)->absoluteCount() == 0;
        });
        QVERIFY(stillOpen);
        QVERIFY(f.messages.lastText(Kind::Error).contains("磁盘已满"));
        QCOMPARE(road::count("select id from tb_Category"), categories); // rolled back with it
    }

    // Checks only that the dialog gets exposed; the picture is saved to the temp folder to be
    // looked at by eye.
    void rendersChinese() {
        Picker f;
        road::selectPackId([&](TfrmSaveOptions& d) {
            road::chooseCategory(d, "小5", "下学期", "物理");
            f.messages.textAnswers << "第一章 力"
                                   << "第一节 重力";
            d.btnAddDir->click();
            d.btnAddSubDir->click();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.grab().save(QDir::temp().filePath("kx_save_options.png"));
        });
    }
};

// Supplies a main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSaveOptions)
#include "test_save_options.moc"
