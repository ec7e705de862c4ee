/*
 * Drives the random test feature from the filter dialog to the finished preview, against question
 * records inserted by the tests themselves. The early tests use the dialog alone: its start state,
 * the SQL condition built from its ticked boxes, the ids drawn with that condition, and what OK,
 * Escape and cancel leave behind. The last one starts from the main window's tile and follows the
 * draw through both modal dialogs. The dialog and the tests share the global IniOptions, which
 * holds the remembered amount and category, so a test that depends on one of these sets it or
 * compares against it.
 */
#include "PageDocumentFixture.h"
#include "DateEdit.h"

#include "../support/ModalDialogStep.h"
#include "TileControl.h"
#include "uIniOptions.h"
#include "uPrintPreview.h"
#include "uVarnokMain.h"
#include "uFraModuleExportLocal.h"
#include "uFraRTFDoc.h"
#include "uRandomTestOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>

using dataset::SqlCondition;

using namespace pagefixture;

namespace {

// Five questions in the category of pack B, levels 1, 2, 2, 3, 2, and one in pack A.
void fillBank() {
    // Level 2 falls on indexes 1, 2 and 4, so a draw for "level = 2" in this category can yield
    // B1, B2 and B4 only. The expected pools and the three headings in the tile test depend on
    // this order.
    const int levels[] = {1, 2, 2, 3, 2};
    for (int i = 0; i < 5; ++i) {
        Question q = fivePartQuestion(QStringLiteral("B%1").arg(i), i);
        q.packId = PackB;
        q.lvl = levels[i];
        q.description = i == 1 ? QStringLiteral("二次函数") : QStringLiteral("方程");
        // B0 to B3 get midnight on 1 to 4 May, while B4 gets the afternoon of 3 May. A range of 1
        // to 3 May therefore takes in B0, B1, B2 and B4 and leaves out B3.
        q.captureDate = i == 4 ? QStringLiteral("2024-05-03 14:30:00")
                               : QStringLiteral("2024-05-0%1 00:00:00").arg(i + 1);
        insert(q);
    }
    // It has level 2 as well, so in a draw by level only the category condition can keep it out.
    Question other = fivePartQuestion(QStringLiteral("A0"), 9);
    other.lvl = 2;
    insert(other);
}

// The dialog lives inside the store's lifetime: the Store base is built first, and the destructor
// deletes the dialog before the base is torn down.
struct Dialog : Store {
    TfrmRandomTestOptions* dialog;
    Dialog() {
        dm->InitConst();
        dialog = new TfrmRandomTestOptions;
        dialog->lookupTestCategory->setCurrentIndex(
            dialog->lookupTestCategory->findData(CategoryB));
    }
    ~Dialog() { delete dialog; }
};

} // namespace

class TestRandomTest : public QObject {
    Q_OBJECT

private slots:
    void initLayoutDefaults() {
        Dialog d;
        TfrmRandomTestOptions* w = d.dialog;
        QCOMPARE(w->windowTitle(), QStringLiteral("随机测试条件设置"));
        QCOMPARE(w->cbbSearchSym->currentText(), QStringLiteral(">"));
        QCOMPARE(w->dateEdtStart->date(), QDate::currentDate().addDays(-2));
        QCOMPARE(w->dateEdtEnd->date(), QDate::currentDate());
        QVERIFY(w->cbbDifficulty->count() > 1);
        QCOMPARE(w->cbbDifficulty->currentIndex(), 1);
        QCOMPARE(w->spinEdtAmount->value(), 10);
        QCOMPARE(w->spinEdtAmount->minimum(), 0);
        QVERIFY(w->txtEdtExamPoint->text().isEmpty());
        // The public bank's categories only, the remembered one chosen at start.
        QCOMPARE(w->lookupTestCategory->count(), 2);
        // A second dialog is needed here because the fixture has already moved the first one's
        // lookup to CategoryB.
        TfrmRandomTestOptions fresh;
        QCOMPARE(fresh.lookupTestCategory->currentData().toString(), IniOptions->RandomTestCateId);
        // The dialog is never shown in this test, so isVisible() would be false for any child;
        // isVisibleTo() tells whether the box would appear once the dialog does.
        QVERIFY(!w->chkReason->isVisibleTo(w));
    }

    // The values are listed in the order of the question marks. The category comes last, and only
    // when another condition is present: with nothing ticked, or just an empty keyword, both the
    // SQL and the values stay empty.
    void buildTestCondition_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        const QString category = QStringLiteral(" and packId in (select Id from tb_Pack where cateId=?)");
        QTest::newRow("nothing") << QStringList{} << QString() << QVariantList{};
        QTest::newRow("empty keyword alone") << QStringList{"emptyKeyword"} << QString() << QVariantList{};
        QTest::newRow("level = 2") << QStringList{"level"} << "lvl=?" + category
                                   << QVariantList{2, CategoryB};
        // Six ticks give eight values, since the date range binds two and the category adds one.
        QTest::newRow("all six")
            << QStringList{"level", "keyword", "examPoint", "difficulty", "type", "date"}
            << "lvl=? and Description like ? and examPoint like ? and difficulty=? and "
               "quesType=? and (date(CaptureDate) between ? and ?)" + category
            << QVariantList{2, "%函数%", "%求导%", "难", "选择题", "2024-05-01", "2024-05-03",
                            CategoryB};
    }
    void buildTestCondition() {
        QFETCH(QStringList, ticked);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        Dialog d;
        TfrmRandomTestOptions* w = d.dialog;
        // The inputs other than the keyword are filled whatever the row ticks, so the "nothing"
        // row also proves that a filled input without its tick adds no condition.
        w->chkLevel->setChecked(ticked.contains("level"));
        w->cbbSearchSym->setCurrentText(QStringLiteral("="));
        w->spinEdtLevel->setValue(2);
        w->chkDescription->setChecked(ticked.contains("keyword") || ticked.contains("emptyKeyword"));
        w->txtEdtDescription->setText(ticked.contains("keyword") ? QStringLiteral("函数") : QString());
        w->chkExamPoint->setChecked(ticked.contains("examPoint"));
        w->txtEdtExamPoint->setText(QStringLiteral("求导"));
        w->chkDifficulty->setChecked(ticked.contains("difficulty"));
        // On a combo box that is not editable, setCurrentText() does nothing without a matching
        // entry, so the entry is added first.
        w->cbbDifficulty->addItem(QStringLiteral("难"));
        w->cbbDifficulty->setCurrentText(QStringLiteral("难"));
        w->chkTiXing->setChecked(ticked.contains("type"));
        w->cbbTiXing->setCurrentText(QStringLiteral("选择题"));
        w->chkCaptureDate->setChecked(ticked.contains("date"));
        w->dateEdtStart->setDate(QDate(2024, 5, 1));
        w->dateEdtEnd->setDate(QDate(2024, 5, 3));
        const SqlCondition condition = w->BuildTestCondition();
        QCOMPARE(condition.sql(), sql);
        QCOMPARE(condition.values(), values);
    }

    void getTestIds_data() {
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("level"); // 0: by date instead
        QTest::addColumn<QStringList>("pool");
        QTest::addColumn<int>("drawn");
        QTest::newRow("amount 0") << 0 << 2 << QStringList{"B1", "B2", "B4"} << 0;
        QTest::newRow("2 of 3") << 2 << 2 << QStringList{"B1", "B2", "B4"} << 2;
        QTest::newRow("10 of 3: all") << 10 << 2 << QStringList{"B1", "B2", "B4"} << 3;
        // 2024-05-01 to 2024-05-03: the end day's questions at any time of day are in.
        QTest::newRow("end day kept") << 10 << 0 << QStringList{"B0", "B1", "B2", "B4"} << 4;
    }
    // The draw is random, so the test checks the number of ids, that none repeats, and that each
    // belongs to the row's pool, not which ones come up or in what order.
    void getTestIds() {
        QFETCH(int, amount);
        QFETCH(int, level);
        QFETCH(QStringList, pool);
        QFETCH(int, drawn);
        Dialog d;
        fillBank();
        TfrmRandomTestOptions* w = d.dialog;
        w->spinEdtAmount->setValue(amount);
        if (level > 0) {
            w->chkLevel->setChecked(true);
            w->cbbSearchSym->setCurrentText(QStringLiteral("="));
            w->spinEdtLevel->setValue(level);
        } else {
            w->chkCaptureDate->setChecked(true);
            w->dateEdtStart->setDate(QDate(2024, 5, 1));
            w->dateEdtEnd->setDate(QDate(2024, 5, 3));
        }
        const QStringList ids = w->GetTestIds();
        QCOMPARE(ids.size(), drawn);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), drawn);
        for (const QString& id : ids)
            QVERIFY2(pool.contains(id), qPrintable(id)); // never A0 of the other category
    }

    // The same dialog is used for both attempts: the refused OK must leave it usable, and ticking
    // the level with its preset value is then enough to accept.
    void okWithoutConditionWarnsAndStaysOpen() {
        Dialog d;
        d.dialog->show();
        d.dialog->actOK->trigger();
        QCOMPARE(d.messages.lastText(MessageService::Kind::Warning),
                 QStringLiteral("请指定选题条件！"));
        QVERIFY(d.dialog->isVisible());
        d.dialog->chkLevel->setChecked(true);
        d.dialog->actOK->trigger();
        QVERIFY(!d.dialog->isVisible());
        QCOMPARE(d.dialog->result(), int(QDialog::Accepted));
    }

    // The key goes to the line edit rather than to the dialog, so the test fails if the focused
    // control keeps Escape to itself.
    void escapeCancelsFromAnyControl() {
        Dialog d;
        d.dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(d.dialog));
        d.dialog->txtEdtDescription->setFocus();
        QTest::keyClick(d.dialog->txtEdtDescription, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !d.dialog->isVisible(); }, 10000));
        QCOMPARE(d.dialog->result(), int(QDialog::Rejected));
    }

    void amountAndCategoryAreKeptAlsoOnCancel() {
        Dialog d;
        d.dialog->spinEdtAmount->setValue(5);
        d.dialog->lookupTestCategory->setCurrentIndex(d.dialog->lookupTestCategory->findData(CategoryA));
        d.dialog->reject();
        QCOMPARE(IniOptions->RandomTestAmount, 5);
        QCOMPARE(IniOptions->RandomTestCateId, CategoryA);
    }

    void tile_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<bool>("previewed");
        QTest::newRow("matches: previewed") << 2 << false << true;
        QTest::newRow("no match: nothing shown, nothing said") << 9 << false << false;
        QTest::newRow("store error: said, tiles back") << 2 << true << false;
    }
    // The tile hides the tiles while its dialog and preview are up and brings them back however
    // the draw ends.
    void tile() {
        QFETCH(int, level);
        QFETCH(bool, storeFails);
        QFETCH(bool, previewed);
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        fillBank();
        // Set before the tile is clicked, because the dialog starts with the remembered category
        // and the handler below doesn't choose one.
        IniOptions->RandomTestCateId = CategoryB;
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.tileItemRadomTest->isEnabled());
        bool tilesHidden = false;
        QStringList headings;
        // Both handlers are set up before the click, since the dialogs open and close while
        // click() is still running; the results come back through the captured locals.
        actOnModalDialog<TfrmRandomTestOptions>(&window, [&](TfrmRandomTestOptions* d) {
            tilesHidden = !window.tileCtrlMain->isVisible();
            d->chkLevel->setChecked(true);
            d->cbbSearchSym->setCurrentText(QStringLiteral("="));
            d->spinEdtLevel->setValue(level);
            // The table is renamed only once the dialog is open, so the failure hits the draw
            // after OK and not the opening of the window or dialog.
            if (storeFails)
                ExecSQL(QStringLiteral("alter table tb_Question rename to tb_QuestionGone"));
            d->actOK->trigger();
        });
        actOnModalDialog<TfrmPrintPreview>(&window, [&](TfrmPrintPreview* p) {
            TfraRTFDoc* doc = p->exportModule()->CurRTFDoc();
            // Each drawn question is counted by its heading paragraph, so three matches at level 2
            // give three entries. When no preview opens, the list stays empty.
            for (QTextBlock b = doc->document()->begin(); b.isValid(); b = b.next())
                if (b.text().contains(QStringLiteral("（编号：")))
                    headings << b.text();
            p->reject();
        });
        window.tileItemRadomTest->click();
        QVERIFY(tilesHidden);
        QVERIFY(window.tileCtrlMain->isVisible());
        QCOMPARE(headings.size(), previewed ? 3 : 0); // the three questions of level 2
        if (previewed)
            QVERIFY(headings[0].startsWith(QStringLiteral("1.（编号：")));
        QCOMPARE(f.messages.count(MessageService::Kind::Error), storeFails ? 1 : 0);
        QCOMPARE(f.messages.count(MessageService::Kind::Warning), 0);
        window.FormDestroy();
    }
};

// The QApplication has to exist before any widget is created. qExec() returns the number of failed
// tests, so the exit code is zero only when they pass.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestRandomTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_random_test.moc"
