/*
 * Drives the bank navigation frame with real pointer and keyboard events and checks the questions
 * it selects, the tab order and the parent ids stored in the database. Each condition the frame
 * emits reruns a query that refills a plain list beside it, and the test reads its results from
 * that list. The steps build on one another: a moved pack stays moved and a reordered tab stays in
 * front. Input reaches the window through the X server with a delay, so results are polled for up
 * to 15 seconds.
 */
#include "../support/BankFixture.h"
#include "../support/DataModuleFixture.h"
#include "../support/NotebookUnderX.h"
#include "../support/XdoTool.h"

#include "IdTreeModel.h"
#include "LookupCombo.h"
#include "PackTree.h"
#include "TreeList.h"
#include "uFraBank_Nav.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using dataset::Query;
using dataset::SqlCondition;

// The navigation as a new user meets it on a real X server: the frame in a window beside a plain
// list of the questions its condition selects, driven by pointer and keyboard through xdotool.
namespace {
QString xy(int v) {
    return QString::number(v);
}

// Sends one xdotool command that moves, pauses 0.1 s and clicks. The modifier is pressed and
// released inside the same command, so it cannot stay down and alter the next click.
void clickAt(const QPoint& p, const QString& modifier = {}) {
    QStringList args{"mousemove", xy(p.x()), xy(p.y()), "sleep", "0.1"};
    if (!modifier.isEmpty())
        args << "keydown" << modifier;
    args << "click"
         << "1";
    if (!modifier.isEmpty())
        args << "keyup" << modifier;
    runXdotool(args);
}

// The fixture is a base class, so it is set up before `host` and torn down after it; the frame
// never outlives the fixture it was built on.
struct Window : DataModuleFixture {
    Window() : DataModuleFixture(true, bank::fixtureSql()) {
        dm->DataModuleCreate();
        IniOptions->ConstCurFenLeiID = "cB";
        IniOptions->ConstCurMuLuID = "C";
        messages.clear();
        auto* layout = new QHBoxLayout(&host);
        nav = new TfraBank_Nav(&host);
        rows = new QListWidget(&host);
        layout->addWidget(nav);
        layout->addWidget(rows, 1);
        // Connected before InitNavLayout() and GetNavData(), so a condition emitted while the
        // frame loads already fills the list. An empty condition leaves the list empty and runs no
        // query.
        QObject::connect(nav, &TfraBank_Nav::OnGetQuestions, rows, [this](const SqlCondition& c) {
            rows->clear();
            if (c.isEmpty())
                return;
            Query selected(dm->conMain);
            selected.openWhere("select rowid as n, Id, description from tb_Question where %s"
                               " order by rowid", c);
            // Two spaces separate the fields, and listed() splits on exactly that. The
            // three-argument arg() substitutes in one pass, so a "%1" inside a description stays
            // as it is.
            for (selected.first(); !selected.eof(); selected.next())
                rows->addItem(QString("%1  %2  %3").arg(selected.text("n"), selected.text("Id"),
                                                        selected.text("description")));
        });
        nav->InitNavLayout();
        host.setWindowTitle("题库导航");
        host.setGeometry(60, 60, 760, 560);
        host.show();
        nav->GetNavData();
    }
    // The ids the list shows.
    QStringList listed() const {
        QStringList ids;
        // Section 1 of "12  q12  text" is "q12"; an id that itself held two spaces would be cut
        // short.
        for (int i = 0; i < rows->count(); ++i)
            ids << rows->item(i)->text().section("  ", 1, 1);
        return ids;
    }
    // visualRect() is relative to the viewport, hence the mapping through it. A pack under a
    // collapsed parent has no usable rectangle, so the tree must be expanded first.
    QPoint centreOfPack(const QString& id) const {
        TreeList* tree = nav->treeLstMuLu;
        return tree->viewport()->mapToGlobal(
            tree->visualRect(tree->treeModel()->indexOfId(id)).center());
    }
    QPoint centreOf(QWidget* w) const { return w->mapToGlobal(w->rect().center()); }
    QPoint centreOfTab(int index) const {
        QTabBar* bar = nav->pcNav->tabBar();
        return bar->mapToGlobal(bar->tabRect(index).center());
    }
    // Waits for pending painting, then saves the whole screen (window id 0), popups included.
    // Returns false if the file cannot be written.
    bool shot(const QString& name) {
        QTest::qWait(200);
        const QString file = QDir::temp().filePath("kx_bank_nav_x11_" + name + ".png");
        qInfo() << "screen" << file;
        return host.screen()->grabWindow(0).save(file);
    }
    // Looks the page up by tag at the time of the call, so the index stays right after tabs have
    // been dragged.
    int tabOfTag(int tag) const { return nav->pcNav->indexOf(nav->pageOfTag(tag)); }
    // Reads the parent from the database rather than the tree, so a move that was merely displayed
    // does not pass.
    QString storedParent(const QString& pack) const {
        return OpenSQL("select PID from tb_Pack where Id=?", {pack})->text("PID");
    }

    QWidget host;
    TfraBank_Nav* nav = nullptr;
    QListWidget* rows = nullptr;
};
} // namespace

class TestBankNavX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("xdotool is not installed");
        // These are the characters typed further down; new text typed there needs its characters
        // added here.
        QVERIFY(mapCharactersForTyping("12，13 14、15方程"));
    }

    void aNewUserChoosesQuestions() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.host, 15000));
        QTRY_COMPARE_WITH_TIMEOUT(w.listed(), (QStringList{"q17", "o'k"}), 15000);

        // A category from the combo's list.
        clickAt(w.centreOf(w.nav->lookupExtCategory));
        QTRY_VERIFY_WITH_TIMEOUT(w.nav->lookupExtCategory->popupFrame()->isVisible(), 15000);
        QTableView* list = w.nav->lookupExtCategory->popupTable();
        const int row = w.nav->lookupExtCategory->rowOfId("cA");
        QVERIFY(row >= 0);
        QTest::qWait(200);
        clickAt(list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 1)).center()));
        QTRY_COMPARE_WITH_TIMEOUT(w.nav->lookupExtCategory->currentText(), QString("初一数学"), 15000);
        // Child packs such as A1 must be visible before their positions can be computed.
        w.nav->treeLstMuLu->expandAll();

        // A pack, then Ctrl-click a second one: both packs' questions.
        clickAt(w.centreOfPack("A2"));
        QTRY_COMPARE_WITH_TIMEOUT(w.listed(), QStringList{"q15"}, 15000);
        clickAt(w.centreOfPack("B"), "ctrl");
        QTRY_COMPARE_WITH_TIMEOUT(w.listed(), (QStringList{"q15", "q16"}), 15000);
        QVERIFY(w.shot("two_packs"));

        // A pack dragged onto its own child is refused; onto a sibling it moves and is stored.
        QVERIFY(dragWithPointer(w.centreOfPack("A"), w.centreOfPack("A1")));
        // A refusal gives nothing to wait for, and a poll would succeed at once on the unchanged
        // value. The fixed pause gives a wrong move time to reach the database.
        QTest::qWait(300);
        QCOMPARE(w.storedParent("A"), QString("-1"));
        QCOMPARE(w.storedParent("A1"), QString("A"));
        QVERIFY(dragWithPointer(w.centreOfPack("A2"), w.centreOfPack("B")));
        QTRY_COMPARE_WITH_TIMEOUT(w.storedParent("A2"), QString("B"), 15000);
        QCOMPARE(w.nav->packTree->model()->parentIdOf(w.nav->packTree->model()->indexOfId("A2")),
                 QString("B"));
        QVERIFY(w.shot("dragged"));

        // Numbers typed with full-width and ideographic separators, then Ctrl+F.
        clickAt(w.centreOfTab(w.tabOfTag(TfraBank_Nav::BianHaoPage)));
        QTRY_COMPARE_WITH_TIMEOUT(w.nav->activePageTag(), int(TfraBank_Nav::BianHaoPage), 15000);
        clickAt(w.centreOf(w.nav->mmoBianHao));
        QTRY_VERIFY_WITH_TIMEOUT(w.nav->mmoBianHao->hasFocus(), 15000);
        runXdotool({"type", "--delay", "60", "12，13 14、15"});
        // Waits for the complete text, because Ctrl+F sent earlier could search on half of the
        // numbers.
        QTRY_COMPARE_WITH_TIMEOUT(w.nav->mmoBianHao->toPlainText(), QString("12，13 14、15"), 15000);
        runXdotool({"key", "ctrl+f"});
        QTRY_COMPARE_WITH_TIMEOUT(w.listed(), (QStringList{"q12", "q13", "q14", "q15"}), 15000);
        QVERIFY(w.shot("numbers"));

        // "查找" dragged to the front still searches as the search page.
        const int findTab = w.tabOfTag(TfraBank_Nav::CustomFindPage);
        // The drop point lies 10 pixels left of the first tab's centre, so the pointer has passed
        // its middle. `findTab` is stale afterwards, which is why the index is looked up again.
        QVERIFY(dragWithPointer(w.centreOfTab(findTab), w.centreOfTab(0) - QPoint(10, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(w.tabOfTag(TfraBank_Nav::CustomFindPage), 0, 15000);
        QCOMPARE(w.nav->pcNav->tabText(0), QString("查找"));
        clickAt(w.centreOfTab(0));
        QTRY_COMPARE_WITH_TIMEOUT(w.nav->activePageTag(), int(TfraBank_Nav::CustomFindPage), 15000);
        clickAt(w.centreOf(w.nav->chkExamPoint));
        QTRY_VERIFY_WITH_TIMEOUT(w.nav->chkExamPoint->isChecked(), 15000);
        clickAt(w.centreOf(w.nav->txtEdtExamPoint));
        QTRY_VERIFY_WITH_TIMEOUT(w.nav->txtEdtExamPoint->hasFocus(), 15000);
        runXdotool({"type", "--delay", "60", "方程"});
        QTRY_COMPARE_WITH_TIMEOUT(w.nav->txtEdtExamPoint->text(), QString("方程"), 15000);
        clickAt(w.centreOf(w.nav->btnOK));
        // q11 was not among the numbers typed before, so this search replaces the earlier
        // condition instead of narrowing it.
        QTRY_COMPARE_WITH_TIMEOUT(w.listed(), (QStringList{"q11", "q12", "q14"}), 15000);
        QVERIFY(w.shot("search_first"));
    }
};

QTEST_MAIN(TestBankNavX11)
#include "test_bank_nav_x11.moc"
