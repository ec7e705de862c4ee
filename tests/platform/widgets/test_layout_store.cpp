/*
 * These tests save the layout of a page with a grid, a tree and a splitter to a file and restore
 * it into a second, freshly built page, so whatever matches must have come through the file. The
 * store works on views registered under names and only once it is active. The file format is
 * tested by itself first, and a wrapping tool bar is checked at the end.
 */
#include "GridView.h"
#include "IdTreeModel.h"
#include "LayoutFile.h"
#include "LayoutStore.h"
#include "TreeList.h"
#include "WrappingToolBar.h"

#include <QAction>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QtTest>

namespace {
QStandardItemModel* model(QObject* parent) {
    auto* m = new QStandardItemModel(2, 4, parent);
    m->setHorizontalHeaderLabels({"Id", "Title", "NianJi", "XueKe"});
    return m;
}

// The splitter takes ownership of the grid and the tree. It is declared first and so destroyed
// last, which means the store and the tree model are gone before the widgets they refer to.
struct Page {
    QSplitter splitter{Qt::Vertical};
    GridView* grid = new GridView;
    TreeList* tree = new TreeList;
    IdTreeModel treeModel;
    LayoutStore store{"propertiesStoreModule"};
    explicit Page(const QString& file) {
        grid->setDataModel(model(grid));
        // The tick column shifts the data by one: Id is grid column 1, Title 2, NianJi 3 and XueKe
        // 4.
        grid->setTickColumn(true);
        treeModel.setColumns({"Title", "Id"});
        tree->setTreeModel(&treeModel);
        splitter.addWidget(grid);
        splitter.addWidget(tree);
        splitter.resize(400, 400);
        store.addGrid("ListView", grid);
        store.addTree("PackTree", tree);
        store.addSplitter("MainSplit", &splitter);
        store.setFileName(file);
    }
};
} // namespace

class TestLayoutStore : public QObject {
    Q_OBJECT
private slots:
    void layoutFileRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("LayoutQuestionBankList");
        LayoutFile f;
        f.setValue("网格", "Column.标题", "120,1,2");
        // A line break in a value comes back as a space, so each value keeps to one line.
        f.setValue("网格", "Line", "a\nb");
        QVERIFY(f.save(path));
        LayoutFile g;
        QVERIFY(g.load(path));
        QCOMPARE(g.value("网格", "Column.标题"), QString("120,1,2"));
        QCOMPARE(g.value("网格", "Line"), QString("a b"));
        QCOMPARE(g.keys("网格"), QStringList({"Column.标题", "Line"}));
        QVERIFY(!g.load(dir.filePath("missing")));
        // Saving does not create missing folders; it reports failure.
        QVERIFY(!f.save(dir.filePath("no/such/folder/file")));
    }

    void pageLayoutRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("LayoutQuestionBank");
        {
            Page page(path);
            page.store.setActive(true);
            page.splitter.show();
            page.grid->setColumnWidth(2, 150);
            page.grid->setColumnWidth(3, 170);
            // A hidden section reports a width of 0, so the 170 set just before has to be stored
            // some other way than by asking for the column's width now.
            page.grid->setColumnHidden(3, true);
            // moveSection takes visual positions: the last column goes to place 1, right behind
            // the tick column, which stays at 0.
            page.grid->horizontalHeader()->moveSection(4, 1); // XueKe before Id
            page.tree->setColumnWidth(0, 90);
            page.splitter.setSizes({300, 100});
            QVERIFY(page.store.store());
        }
        Page again(path);
        again.splitter.show();
        QVERIFY(!again.store.restore()); // inactive: nothing happens
        QCOMPARE(again.grid->columnWidth(2), again.grid->horizontalHeader()->defaultSectionSize());
        again.store.setActive(true);
        QVERIFY(again.store.restore());
        QCOMPARE(again.grid->columnWidth(2), 150);
        QVERIFY(again.grid->isColumnHidden(3));
        again.grid->setColumnHidden(3, false);
        QCOMPARE(again.grid->columnWidth(3), 170); // its width came back with it
        again.grid->setColumnHidden(3, true);
        QCOMPARE(again.grid->horizontalHeader()->visualIndex(4), 1);
        QCOMPARE(again.grid->horizontalHeader()->visualIndex(0), 0);
        QCOMPARE(again.tree->columnWidth(0), 90);
        // The 300 to 100 split is checked only as more than two to one, since the handle takes
        // some of the height.
        const QList<int> sizes = again.splitter.sizes();
        QVERIFY2(sizes.at(0) > sizes.at(1) * 2, qPrintable(QString::number(sizes.at(0))));
    }

    void inactiveStoreWritesNothing() {
        QTemporaryDir dir;
        Page page(dir.filePath("never"));
        // An inactive store() still returns true, unlike an inactive restore(), which returns
        // false.
        QVERIFY(page.store.store());
        QVERIFY(!QFile::exists(dir.filePath("never")));
    }

    void wrappingToolBarWrapsAndHasNoMenu() {
        QWidget host;
        auto* bar = new WrappingToolBar("工具栏", &host);
        for (int i = 0; i < 30; ++i)
            bar->addToolAction(new QAction(QStringLiteral("操作%1").arg(i), bar));
        bar->setGeometry(0, 0, 300, bar->heightForWidth(300));
        host.resize(300, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(bar->lineCount() > 1);
        // Thirty actions need more lines at 300 pixels than at 3000, so the height must depend on
        // the width given.
        QVERIFY(bar->heightForWidth(300) > bar->heightForWidth(3000));
        QCOMPARE(bar->windowTitle(), QString("工具栏"));
        QCOMPARE(bar->contextMenuPolicy(), Qt::PreventContextMenu);
    }
};

QTEST_MAIN(TestLayoutStore)
#include "test_layout_store.moc"
