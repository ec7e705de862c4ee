/*
 * These tests drive GridView over a small three-record item model and check that three numberings
 * stay matched: records (rows of the data model), shown rows (after sorting and filtering) and
 * grid columns (the tick column in front of the data, the operations column behind it). Ticks,
 * focus, filters and button clicks are reported by record, while painting and mouse positions go
 * by shown row, so most tests reorder or hide rows first and then compare the two. Each test
 * builds its own grid and fixture, and tests that click by position show the window first.
 */
#include "GridFilterModel.h"
#include "GridView.h"
#include "RowButtonsDelegate.h"
#include "UnboundColumnsModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

namespace {
// Three records: ids 1, 2, 3 with titles; the subject column lets a filter hide record 1.
QStandardItemModel* makeFixture(QObject* parent) {
    // The parent owns the model, so a fixture made with the grid as parent goes away with that
    // grid. It starts with no rows because each appendRow below adds one.
    auto* m = new QStandardItemModel(0, 3, parent);
    m->setHorizontalHeaderLabels({"Id", "Title", "XueKe"});
    const QList<QStringList> rows{
        {"1", "甲题", "物理"}, {"2", "乙题", "数学"}, {"3", "丙题", "数学"}};
    for (const QStringList& r : rows) {
        QList<QStandardItem*> items;
        for (const QString& v : r)
            items.append(new QStandardItem(v));
        // The model takes ownership of the appended items, which is why nothing here deletes them.
        m->appendRow(items);
    }
    return m;
}
} // namespace

class TestGridView : public QObject {
    Q_OBJECT
private slots:
    void columnsAroundTheData() {
        GridView grid;
        auto* m = makeFixture(&grid);
        grid.setDataModel(m);
        grid.setTickColumn(true);
        grid.setOperationsColumn({"编辑", "删除"}, "操作");
        // With three data columns the tick column takes 0, the data takes 1 to 3 and the
        // operations column comes last at 4.
        QCOMPARE(grid.tickColumn(), 0);
        QCOMPARE(grid.operationsColumn(), 4);
        // The field is found without regard to case: the header says "Title", the lookup says
        // "title". The answer is a grid column, one more than the model's column 1 because of the
        // tick column.
        QCOMPARE(grid.columnOfField("title"), 2);
        QCOMPARE(grid.displayText(1, 1), QString("2"));
        // The operations column has no field behind it, so a write to it is refused.
        QVERIFY(!grid.setValue(0, grid.operationsColumn(), "x"));
        // Grid column 2 less the tick column is model column 1, and that is where the new text has
        // to arrive.
        QVERIFY(grid.setValue(0, 2, "改过"));
        QCOMPARE(m->item(0, 1)->text(), QString("改过"));
    }

    void ticksFollowRowsThroughInsertAndRemove() {
        GridView grid;
        auto* m = makeFixture(&grid);
        grid.setDataModel(m);
        grid.setTickColumn(true);
        // The tick is on id 3 at record 2. The insert at the top pushes it to record 3, and
        // removing id 1 brings it back to 2; a tick kept by bare row number would end up on
        // another id.
        grid.setTicked(2, true);
        m->insertRow(0, {new QStandardItem("0"), new QStandardItem("新"), new QStandardItem("")});
        QVERIFY(grid.isTicked(3));
        QVERIFY(!grid.isTicked(0));
        m->removeRow(1);
        QVERIFY(grid.isTicked(2));
        QCOMPARE(grid.value(2, 1).toString(), QString("3"));
    }

    void ticksFollowRowsWhenTheDataModelIsAProxyThatSorts() {
        GridView grid;
        auto* m = makeFixture(&grid);
        // A sorting proxy reports a layout change, with no rows inserted or removed, so this takes
        // a different path from the insert and remove test.
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(m);
        grid.setDataModel(&proxy);
        grid.setTickColumn(true);
        grid.setTicked(0, true); // 甲题
        grid.setFocusedRecord(0);
        // Id 1 goes from row 0 to row 2, and both its tick and the focused record have to go with
        // it.
        proxy.sort(0, Qt::DescendingOrder); // ids 3, 2, 1
        QCOMPARE(grid.displayText(2, 1), QString("1"));
        QVERIFY(grid.isTicked(2));
        QVERIFY(!grid.isTicked(0));
        QCOMPARE(grid.focusedRecord(), 2);
    }

    void headerClickTicksOnlyRowsShown() {
        GridView grid;
        grid.resize(500, 200);
        grid.setDataModel(makeFixture(&grid));
        grid.setTickColumn(true);
        // Column 3 is XueKe. Records 1 and 2 hold 数学 and stay; record 0 holds 物理 and is hidden.
        grid.applyColumnFilter(3, {"数学"});
        QCOMPARE(grid.shownRowCount(), 2);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicked(&grid, &GridView::tickHeaderClicked);
        QHeaderView* header = grid.horizontalHeader();
        // The click is aimed by position, 5 pixels inside the left edge of the tick section and
        // halfway down the header, so it needs the header laid out in an exposed window.
        const QPoint tick(header->sectionViewportPosition(0) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, tick);
        QCOMPARE(clicked.count(), 1);
        // State 0 goes with both shown rows ticked and state 1 with both cleared. The hidden
        // record 0 is unticked, yet it does not keep the header from reaching 0.
        QCOMPARE(grid.tickHeaderState(), 0);
        QVERIFY(!grid.isTicked(0)); // hidden by the filter
        QVERIFY(grid.isTicked(1));
        QVERIFY(grid.isTicked(2));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, tick);
        QCOMPARE(grid.tickHeaderState(), 1);
        QVERIFY(!grid.isTicked(1));
        QVERIFY(!grid.isTicked(2));
    }

    void tickHeaderDoesNotSortAndOtherHeadersDo() {
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        grid.setTickColumn(true);
        // Emitting the header's signal stands in for a click, so no window is needed. The first
        // emit sorts ids ascending, which looks the same as unsorted; the second reverses them and
        // so proves that a sort took place.
        emit grid.horizontalHeader()->sectionClicked(1);
        QCOMPARE(grid.shownRecords(), QList<int>({0, 1, 2}));
        emit grid.horizontalHeader()->sectionClicked(1);
        QCOMPARE(grid.shownRecords(), QList<int>({2, 1, 0}));
        // The sorted section is remembered so that the click on section 0 can be shown to change
        // neither the indicator nor the row order.
        const int sortedBy = grid.horizontalHeader()->sortIndicatorSection();
        emit grid.horizontalHeader()->sectionClicked(0);
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), sortedBy);
        QCOMPARE(grid.shownRecords(), QList<int>({2, 1, 0}));
    }

    void filterMenuListsDistinctValuesAndFilters() {
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        grid.setColumnFilterable(2, true);
        // The menu is created without a parent, so the scoped pointer has to delete it.
        QScopedPointer<QMenu> menu(grid.createFilterMenu(2, nullptr));
        QStringList texts;
        QList<QAction*> actions;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                texts.append(a->text());
                actions.append(a);
            }
        // Four fixed entries come first, then the column's values. 数学 occurs in two records but is
        // listed once, and it stands before 物理 although record 0 holds 物理, so the list does not
        // follow record order.
        QCOMPARE(texts, QStringList({"(全部显示)", "(定制过滤...)", "(为空)", "(不为空)", "数学",
                                     "物理"}));
        // With separators left out, entries 0 to 3 are the fixed ones, 4 is 数学 and 5 is 物理. Only
        // record 0 matches the latter, and entry 0 brings all three back.
        actions.at(5)->trigger(); // 物理
        QCOMPARE(grid.shownRecords(), QList<int>({0}));
        actions.at(0)->trigger();
        QCOMPARE(grid.shownRowCount(), 3);
    }

    void columnChooserHidesAndShows() {
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        grid.setTickColumn(true);
        QScopedPointer<QMenu> menu(grid.createColumnChooser(nullptr));
        QList<QAction*> columns;
        for (QAction* a : menu->actions())
            if (a->isCheckable())
                columns.append(a);
        QCOMPARE(columns.size(), 3); // the tick column is not offered
        // Entry 1 is Title, which is grid column 2 because the tick column has no entry. toggle()
        // emits toggled but not triggered, so the chooser must act on toggled.
        columns.at(1)->toggle();
        QVERIFY(grid.isColumnHidden(2));
        columns.at(1)->toggle();
        QVERIFY(!grid.isColumnHidden(2));
    }

    void rowButtonsReportTheirRecord() {
        GridView grid;
        grid.resize(600, 200);
        grid.setDataModel(makeFixture(&grid));
        grid.setOperationsColumn({"编辑", "删除"}, "操作");
        grid.setColumnWidth(grid.operationsColumn(), 120);
        emit grid.horizontalHeader()->sectionClicked(0);
        emit grid.horizontalHeader()->sectionClicked(0); // descending by id: record 2 first
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy spy(&grid, &GridView::rowButtonClicked);
        const QRect cell = grid.visualRect(grid.model()->index(0, grid.operationsColumn()));
        // Three quarters of the way across is the middle of the second of two equal buttons: about
        // 90 pixels into a column 120 wide.
        const QPoint secondButton(cell.left() + cell.width() * 3 / 4, cell.center().y());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, secondButton);
        QCOMPARE(spy.count(), 1);
        // The click fell on shown row 0, but the signal carries record 2, the one with id 3. The
        // second argument is the button's index, 1 for 删除.
        QCOMPARE(spy.at(0).at(0).toInt(), 2);
        QCOMPARE(spy.at(0).at(1).toInt(), 1);
    }

    // A grid laid out before its statement gave it columns: the buttons go where the column is.
    void rowButtonsFollowTheOperationsColumn() {
        GridView grid;
        auto* m = new QStandardItemModel(&grid);
        grid.setDataModel(m);
        grid.setTickColumn(true);
        grid.setOperationsColumn({"编辑", "删除"}, "操作");
        // Without data columns the operations column follows straight after the tick column.
        QCOMPARE(grid.operationsColumn(), 1);
        QVERIFY(qobject_cast<RowButtonsDelegate*>(grid.itemDelegateForColumn(1)));
        // Three data columns arrive at once and push the operations column from 1 to 4. The
        // delegate must be set on 4 and taken off 1, or the first data column would be drawn as
        // buttons.
        m->setColumnCount(3);
        QCOMPARE(grid.operationsColumn(), 4);
        QVERIFY(qobject_cast<RowButtonsDelegate*>(grid.itemDelegateForColumn(4)));
        QVERIFY(!qobject_cast<RowButtonsDelegate*>(grid.itemDelegateForColumn(1)));
    }

    void columnsKeptOutOfTheChooser() {
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        grid.setTickColumn(true);
        // The field is again named in lower case although its header reads "XueKe".
        grid.setColumnCustomizable("xueke", false);
        QScopedPointer<QMenu> menu(grid.createColumnChooser(nullptr));
        QStringList offered;
        for (QAction* a : menu->actions())
            if (a->isCheckable()) // the columns, under the chooser's hint
                offered << a->text();
        QCOMPARE(offered, (QStringList{"Id", "Title"}));
    }

    void anOpenEditorIsPostedBeforeABatch() {
        GridView grid;
        auto* m = makeFixture(&grid);
        grid.setDataModel(m);
        grid.setEditTriggers(QAbstractItemView::AllEditTriggers);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // There is no tick column here, so grid column 1 and model column 1 are both Title.
        const QModelIndex cell = grid.model()->index(1, 1);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        // The editor is reached through the application's focus, so the test stops here if opening
        // the cell did not give a line edit the focus.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText("未离开的格子");
        // The new text is so far only in the editor. postEdit has to carry it into the model
        // although the focus never left the cell.
        grid.postEdit();
        QCOMPARE(m->item(1, 1)->text(), QString("未离开的格子"));
        QVERIFY(!editor->isVisible() || QApplication::focusWidget() != editor);
        grid.postEdit(); // nothing open: nothing happens
        QCOMPARE(m->item(1, 1)->text(), QString("未离开的格子"));
    }

    void multiSelectAndFixedHeights() {
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        grid.setMultiSelect(true);
        grid.setFixedRowHeight(22);
        grid.setHeaderHeight(30);
        grid.selectRow(0);
        // Select without a clear adds to the selection, so row 0 stays selected, and Rows widens
        // the single index to its whole row.
        grid.selectionModel()->select(grid.model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(grid.selectedRecords(), QList<int>({0, 2}));
        QCOMPARE(grid.rowHeight(1), 22);
        // Fixed mode also keeps the user from dragging a row to another height.
        QCOMPARE(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(grid.horizontalHeader()->height(), 30);
    }

    void rendersChinese() {
        GridView grid;
        grid.resize(520, 160);
        grid.setDataModel(makeFixture(&grid));
        grid.setTickColumn(true);
        grid.setOperationsColumn({"编辑", "删除"}, "操作");
        grid.setColumnFilterable(3, true);
        grid.setTicked(1, true);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Only the saving is checked; the picture is left in the temp folder for a person to look
        // at, and the next run overwrites it.
        const QString out = QDir::temp().filePath("kx_grid_view.png");
        QVERIFY(grid.grab().save(out));
        qInfo() << "rendered" << out;
    }

    // A view reads all roles of a cell at once; every cell of a sorted, filtered grid with its
    // tick and operations columns gives what it gives one role at a time.
    void allRolesAtOnceAsOneByOne() {
        GridView grid;
        auto* m = makeFixture(&grid);
        // Font, colour and alignment are each set on a different cell, so these roles have a value
        // in some places and none in others.
        m->item(1, 1)->setData(QFont("Serif", 15), Qt::FontRole);
        m->item(2, 1)->setData(QColor("#a02020"), Qt::ForegroundRole);
        m->item(0, 2)->setData(int(Qt::AlignRight), Qt::TextAlignmentRole);
        grid.setDataModel(m);
        grid.setTickColumn(true);
        grid.setOperationsColumn({"编辑"}, "操作");
        grid.setTicked(2, true);
        grid.sortByColumn(1, Qt::DescendingOrder);
        // Both subjects are allowed, so the filter is in force but hides nothing, and all three
        // rows remain to compare.
        grid.applyColumnFilter(3, {"数学", "物理"});
        QCOMPARE(grid.recordOfShownRow(0), 2);
        const QList<int> roles{Qt::DisplayRole, Qt::EditRole, Qt::FontRole, Qt::TextAlignmentRole,
                               Qt::ForegroundRole, Qt::BackgroundRole, Qt::CheckStateRole,
                               Qt::DecorationRole, Qt::ToolTipRole};
        QAbstractItemModel* shown = grid.model();
        QCOMPARE(shown->rowCount(), 3);
        int filled = 0;
        for (int r = 0; r < shown->rowCount(); ++r)
            for (int c = 0; c < shown->columnCount(); ++c) {
                const QModelIndex index = shown->index(r, c);
                // One entry is made for each role and filled by a single multiData call; fresh
                // entries for each cell keep one cell's answers out of the next.
                QList<QModelRoleData> atOnce;
                for (int role : roles)
                    atOnce.append(QModelRoleData(role));
                index.multiData(atOnce);
                for (int i = 0; i < roles.size(); ++i) {
                    QCOMPARE(atOnce[i].data(), index.data(roles[i]));
                    filled += atOnce[i].data().isValid();
                }
            }
        // Two empty answers compare equal, so the loop could pass with nothing in it. Display and
        // edit values of nine data cells make 18, and the ticks and set roles must take the count
        // above that.
        QVERIFY(filled > 3 * 3 * 2); // the texts, their edit values, ticks and the set roles
        QList<QModelRoleData> none{QModelRoleData(Qt::DisplayRole)};
        // The entry is filled beforehand because multiData has to overwrite it for an invalid
        // index; if it merely returned, the old text would pass for an answer.
        none[0].setData(QStringLiteral("left over"));
        shown->multiData(QModelIndex(), none);
        QVERIFY(!none[0].data().isValid());
    }
};

// Supplies main() and runs the private slots as tests. The moc include below is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestGridView)
#include "test_grid_view.moc"
