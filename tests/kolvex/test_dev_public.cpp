/*
 * Checks the grid, dataset and tree helper functions by their effect on ticks, returned lists,
 * stored rows and user messages. GridFixture works on an in-memory model, while StoreGridFixture
 * and PackFixture fill a real store, open it on their own Connection and show it in a GridView or
 * a TreeList. The connection gets its path and key before the first query or load. Store results
 * are read back through a separate Query, so a check sees the table and not what the grid or tree
 * happens to hold. Fixtures are local to a test, so ticks, filters and focus do not carry over.
 */
#include "../support/StoreFixture.h"

#include "Connection.h"
#include "GridView.h"
#include "IdTreeModel.h"
#include "MessageService.h"
#include "PackTree.h"
#include "Query.h"
#include "QueryModel.h"
#include "TreeList.h"
#include "uDevPublic.h"

#include <QStandardItemModel>
#include <QtTest>

using dataset::Connection;
using dataset::Query;
using dataset::QueryModel;

namespace {
// Ids 1, 2 and 3, of which 1 and 3 are ticked; the subject filter hides 1.
struct GridFixture {
    // Declared before the grid, so it is destroyed after the grid that points to it.
    QStandardItemModel model{0, 3};
    GridView grid;
    GridFixture() {
        model.setHorizontalHeaderLabels({"Id", "description", "XueKe"});
        const QList<QStringList> rows{
            {"1", "O'Brien", "物理"}, {"2", "", "数学"}, {"3", "c", "数学"}};
        for (const QStringList& r : rows)
            model.appendRow(
                {new QStandardItem(r[0]), new QStandardItem(r[1]), new QStandardItem(r[2])});
        model.item(1, 1)->setData(QVariant(), Qt::EditRole); // a null value
        grid.setDataModel(&model);
        // The tick column becomes column 0 and moves the model columns up by one: Id is 1,
        // description 2 and XueKe 3. Ticks are addressed by record index, so records 0 and 2 are
        // Ids 1 and 3.
        grid.setTickColumn(true);
        grid.setTicked(0, true);
        grid.setTicked(2, true);
    }
    // Keeps records 1 and 2. Record 0 stays ticked while hidden, which is the case most tests turn
    // on.
    void hideFirst() { grid.applyColumnFilter(3, {"数学"}); }
};

// The same three rows as questions in a real store, listed through a query the grid edits.
struct StoreGridFixture {
    // The trigger refuses any update that takes lvl above 100. Row 2 sits exactly on the limit, so
    // adding 1 gives 101 and fails, while row 3 goes from 5 to 6 without trouble.
    StoreFixture store{
        false, "insert into tb_Question (Id, packId, description, lvl, Remark) values"
               " ('1','p','甲',1,'物理'), ('2','p','乙',100,'数学'), ('3','p','丙',5,'数学');"
               "create trigger cap before update on tb_Question when new.lvl > 100"
               " begin select raise(abort, '级别过高'); end;"};
    // Member order matters: the query uses the connection and the grid's model uses the query, so
    // they are destroyed in the reverse order, grid first.
    Connection con;
    Query query{&con};
    QueryModel* model = nullptr;
    GridView grid;
    StoreGridFixture() {
        con.setDatabase(store.path);
        con.setKey(StoreFixture::key());
        query.setUpdateTable("tb_Question", "Id");
        // The order by fixes the record indexes: records 0, 1 and 2 are Ids 1, 2 and 3.
        query.open("select Id, description, lvl, Remark from tb_Question order by Id");
        model = new QueryModel(&query, &grid);
        // The label differs from the column name, so a test that names the field shows that fields
        // are not looked up by their header text.
        model->setHeaderLabel("description", "描述");
        grid.setDataModel(model);
        grid.setTickColumn(true);
        grid.setTicked(0, true);
        grid.setTicked(2, true);
        // Column 4 is Remark. Record 0 is hidden, which leaves record 2 as the only row both
        // ticked and shown.
        grid.applyColumnFilter(4, {"数学"});
    }
    // The column name is put into the statement because SQL cannot bind identifiers; the id is
    // bound. A missing row gives an invalid QVariant, so isValid() tells whether the record still
    // exists.
    QVariant stored(const QString& id, const QString& column) {
        Query q(&con);
        q.open(QStringLiteral("select %1 from tb_Question where Id=?").arg(column), {id});
        return q.eof() ? QVariant() : q.value(column);
    }
    int rows() {
        Query q(&con);
        q.open("select count(*) as n from tb_Question");
        return q.value("n").toInt();
    }
};

// A (B (D (F)), C), E with titles that make "数学" match A and C.
struct PackFixture {
    // The absolute indexes in the tree are A 0, B 1, D 2, F 3, C 4 and E 5. Z belongs to another
    // category: it is counted in the table but never loaded, hence seven rows and six nodes.
    StoreFixture store{false, "insert into tb_Pack (Id, PID, cateId, Title) values"
                              " ('A','-1','k','数学上'),('B','A','k','代数'),('D','B','k','方程'),"
                              " ('F','D','k','一元'),('C','A','k','数学下'),('E','-1','k','物理'),"
                              " ('Z','-1','other','别的分类');"};
    Connection con;
    // Built while the connection still has no path or key, so load() has to wait for the
    // constructor body.
    PackTree packs{con};
    TreeList tree;
    PackFixture() {
        con.setDatabase(store.path);
        con.setKey(StoreFixture::key());
        packs.load("k");
        tree.setTreeModel(packs.model());
        tree.collapseAll();
    }
    int packCount() {
        Query q(&con);
        q.open("select count(*) as n from tb_Pack");
        return q.value("n").toInt();
    }
};
} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data only supplies the rows for the
// test of the same name.
class TestDevPublic : public QObject {
    Q_OBJECT
private slots:
    void columnValues_data() {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("onlyTicked");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<int>("valueColumn");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ticked, quoted")
            << false << false << true << true << 1 << QStringList{"'1'", "'3'"};
        QTest::newRow("ticked row hidden by the filter")
            << true << false << true << true << 1 << QStringList{"'3'"};
        // Descending by Id gives 3, 2, 1 and the filter drops 1. The list follows the order on
        // screen, and ticks play no part.
        QTest::newRow("all shown, sorted and filtered")
            << true << true << false << false << 1 << QStringList{"3", "2"};
        // Without the ticked-only option the null keeps its place in the list, so entries still
        // line up with the rows.
        QTest::newRow("null gives an empty entry")
            << false << false << false << false << 2 << QStringList{"O'Brien", "", "c"};
        QTest::newRow("quotes doubled")
            << false << false << true << true << 2 << QStringList{"'O''Brien'", "'c'"};
        QTest::newRow("null skipped when only ticked")
            << true << false << true << false << 2 << QStringList{"c"};
    }
    void columnValues() {
        QFETCH(bool, filtered);
        QFETCH(bool, descending);
        QFETCH(bool, onlyTicked);
        QFETCH(bool, quoted);
        QFETCH(int, valueColumn);
        QFETCH(QStringList, expected);
        GridFixture f;
        if (filtered)
            f.hideFirst();
        if (descending)
            f.grid.sortByColumn(1, Qt::DescendingOrder);
        // Only the last data row meets all three conditions. Without this tick, record 1 would be
        // left out for being unticked and the row would say nothing about nulls.
        if (valueColumn == 2 && onlyTicked && filtered)
            f.grid.setTicked(1, true); // the null row is ticked and shown, and still skipped
        QCOMPARE(GetColumnValues(&f.grid, 0, valueColumn, onlyTicked, quoted), expected);
    }

    void toggleTicksOnlyRowsShown() {
        GridFixture f;
        f.grid.setTicked(0, false);
        f.grid.setTicked(2, false);
        f.hideFirst();
        // Header state 1 goes with no shown row ticked, and 0 with all shown rows ticked.
        QCOMPARE(f.grid.tickHeaderState(), 1);
        ToggleCheckColumn(&f.grid, 0);
        QCOMPARE(f.grid.tickHeaderState(), 0);
        QVERIFY(!f.grid.isTicked(0));
        QVERIFY(f.grid.isTicked(1) && f.grid.isTicked(2));
        f.grid.setTicked(0, true); // ticked before a filter hid it
        ToggleCheckColumn(&f.grid, 0);
        // The state reads 1 although the hidden record 0 is still ticked.
        QCOMPARE(f.grid.tickHeaderState(), 1);
        QVERIFY(f.grid.isTicked(0));
        QVERIFY(!f.grid.isTicked(1) && !f.grid.isTicked(2));
        ToggleCheckColumn(&f.grid, 2); // not the tick column: nothing
        QCOMPARE(f.grid.tickHeaderState(), 1);
    }

    // With a key list, rows are matched on column 1 and hidden ones are changed too. Without one,
    // only the rows shown are changed, so the second call ticks records 1 and 2 but not 0.
    void setCheckColumnByKeys() {
        GridFixture f;
        f.hideFirst();
        const QStringList keys{"1", "2"};
        SetCheckColumn(&f.grid, 0, false, 1, &keys);
        QVERIFY(!f.grid.isTicked(0)); // by key, whatever the filter
        QVERIFY(!f.grid.isTicked(1));
        QVERIFY(f.grid.isTicked(2));
        SetCheckColumn(&f.grid, 0, true);
        QVERIFY(!f.grid.isTicked(0));
        QVERIFY(f.grid.isTicked(1));
    }

    // With no rows, toggling leaves the header at 1 instead of flipping it, and deleting nothing
    // counts as success.
    void emptyGridIsLeftAlone() {
        QStandardItemModel empty(0, 2);
        GridView grid;
        grid.setDataModel(&empty);
        grid.setTickColumn(true);
        ToggleCheckColumn(&grid, 0);
        QCOMPARE(grid.tickHeaderState(), 1);
        QVERIFY(GetColumnValues(&grid, 0, 1, false, false).isEmpty());
        QVERIFY(DeleteCheckedRecords(&grid, 0));
    }

    void deleteSparesTheHiddenTickedRow() {
        StoreGridFixture f;
        QVERIFY(DeleteCheckedRecords(&f.grid, 0));
        QCOMPARE(f.rows(), 2);
        QVERIFY(f.stored("1", "Id").isValid());
        QVERIFY(f.stored("2", "Id").isValid());
        // The grid's record count includes the hidden row: Ids 1 and 2 remain, and only 2 is
        // shown.
        QCOMPARE(f.grid.recordCount(), 2);
    }

    // Without a query behind the grid, the row is removed from the model itself. The same rule
    // holds: ticked but hidden Id 1 stays.
    void deleteFromAPlainModel() {
        GridFixture f;
        f.hideFirst();
        QVERIFY(DeleteCheckedRecords(&f.grid, 0));
        QCOMPARE(f.model.rowCount(), 2);
        QCOMPARE(f.model.item(0, 0)->text(), QString("1"));
        QCOMPARE(f.model.item(1, 0)->text(), QString("2"));
    }

    // Values that would come back changed if they were split at commas, stripped of quotes or
    // pasted into a statement as text.
    void fieldAssignmentsStoreValuesWhole_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe") << "it's";
        QTest::newRow("comma") << "a,b";
        QTest::newRow("quoted-looking") << "'x','y'";
    }
    void fieldAssignmentsStoreValuesWhole() {
        QFETCH(QString, value);
        StoreGridFixture f;
        // DESCRIPTION is matched to the column description regardless of case. Only record 2
        // qualifies, as record 0 is hidden and record 1 is unticked.
        QVERIFY(SetCheckedRecordsFields(&f.grid, 0, {{"DESCRIPTION", value}, {"lvl", 7}}));
        QCOMPARE(f.stored("3", "description").toString(), value);
        QCOMPARE(f.stored("3", "lvl").toInt(), 7);
        QCOMPARE(f.grid.displayText(2, 2), value);
        QCOMPARE(f.stored("1", "description").toString(), QString("甲")); // hidden, ticked
        QCOMPARE(f.stored("2", "description").toString(), QString("乙")); // shown, not ticked
    }

    void unknownFieldChangesNothing() {
        StoreGridFixture f;
        ScriptedMessageService messages;
        // The valid field comes first, so applying the pairs one by one without undoing them would
        // leave the new text in row 3.
        QVERIFY(!SetCheckedRecordsFields(&f.grid, 0, {{"description", "新"}, {"nosuch", 1}}));
        QCOMPARE(messages.count(MessageService::Kind::Error), 1);
        QCOMPARE(f.stored("3", "description").toString(), QString("丙"));
    }

    void addToTickedRowsShown() {
        StoreGridFixture f;
        // Column 3 is lvl. Row 3 goes from 5 to 6, while hidden row 1 and unticked row 2 keep 1
        // and 100.
        QVERIFY(AddToCheckedRecordsField(&f.grid, 0, 3, 1));
        QCOMPARE(f.stored("3", "lvl").toInt(), 6);
        QCOMPARE(f.stored("1", "lvl").toInt(), 1);
        QCOMPARE(f.stored("2", "lvl").toInt(), 100);
    }

    void storeErrorUndoesTheWholeBatch() {
        StoreGridFixture f;
        f.grid.setTicked(1, true); // record 2 (lvl 100) fails after record 3 was changed
        ScriptedMessageService messages;
        QVERIFY(!AddToCheckedRecordsField(&f.grid, 0, 3, 1));
        QCOMPARE(f.stored("3", "lvl").toInt(), 5);
        QCOMPARE(f.stored("2", "lvl").toInt(), 100);
        QCOMPARE(messages.count(MessageService::Kind::Error), 1);
        // The text raised by the trigger has to reach the user.
        QVERIFY(messages.lastText(MessageService::Kind::Error).contains("级别过高"));
        QCOMPARE(f.grid.value(2, 3).toInt(), 5); // the list shows what is stored
    }

    void fieldValuesOfADataset() {
        StoreGridFixture f;
        Query q(&f.con);
        q.open("select Id, description from tb_Question order by Id");
        QCOMPARE(GetFieldValues(q, "ID", true), QStringList({"'1'", "'2'", "'3'"}));
        QVERIFY(q.eof());
        // The dataset is at its end after the first call, yet this call returns every row, so
        // GetFieldValues has to start from the first record itself.
        QCOMPARE(GetFieldValues(q, "description", false), QStringList({"甲", "乙", "丙"}));
    }

    // The start value is the absolute index after which the search begins, so the node at that
    // index is not examined. kFindFromFirstNode makes node 0 part of the search.
    void treeSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("focused"); // "" when the focus stays unset
        QTest::newRow("from the first node") << "数学" << int(kFindFromFirstNode) << "A";
        QTest::newRow("past a match in the first node") << "数学" << 0 << "C";
        QTest::newRow("inside a collapsed branch") << "一元" << int(kFindFromFirstNode) << "F";
        // Index 4 is C itself. A matches too but lies before it, so nothing gets the focus.
        QTest::newRow("no wrap-around") << "数学" << 4 << "";
        QTest::newRow("after the last node") << "物理" << 5 << "";
        QTest::newRow("case-sensitive") << "abc" << int(kFindFromFirstNode) << "";
        // In Qt every string contains the empty string, so without a case of its own this search
        // would focus A.
        QTest::newRow("empty text") << "" << int(kFindFromFirstNode) << "";
    }
    void treeSearch() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(QString, focused);
        PackFixture f;
        QCOMPARE(f.tree.absoluteCount(), 6);
        FindTreeNodeText(&f.tree, 0, text, start);
        QCOMPARE(f.tree.focusedId(), focused);
    }

    // Each press searches on from the focused node: from A at 0 to C at 4, after which nothing
    // matches and the focus stays on C.
    void repeatedSearchWalksTheMatchesAndStops() {
        PackFixture f;
        QStringList seen;
        FindTreeNodeText(&f.tree, 0, "数学", kFindFromFirstNode);
        seen << f.tree.focusedId();
        for (int press = 0; press < 3; ++press) {
            FindTreeNodeText(&f.tree, 0, "数学",
                             f.packs.model()->absoluteIndexOf(f.tree.focusedNode()));
            seen << f.tree.focusedId();
        }
        QCOMPARE(seen, QStringList({"A", "C", "C", "C"}));
    }

    void deleteFocusedNode_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("packsLeft");
        QTest::addColumn<int>("questions");
        QTest::newRow("no") << "B" << false << false << 7 << 1;
        // Nothing is asked when there is nothing to delete, so the queued yes goes unused.
        QTest::newRow("no focused node") << "" << true << false << 7 << 0;
        // A takes B, C, D and F with it, which leaves E and Z.
        QTest::newRow("subtree with grandchildren") << "A" << true << true << 2 << 1;
        QTest::newRow("leaf") << "F" << true << true << 6 << 1;
    }
    void deleteFocusedNode() {
        QFETCH(QString, focus);
        QFETCH(bool, answerYes);
        QFETCH(bool, result);
        QFETCH(int, packsLeft);
        QFETCH(int, questions);
        PackFixture f;
        if (!focus.isEmpty())
            QVERIFY(f.tree.focusId(focus));
        ScriptedMessageService messages;
        messages.yesNoAnswers << answerYes;
        QCOMPARE(DeleteFocusedTreeNode(&f.tree), result);
        QCOMPARE(messages.count(MessageService::Kind::Question), questions);
        QCOMPARE(f.packCount(), packsLeft);
        // No pack is left whose parent is gone.
        Query orphans(&f.con);
        orphans.open("select count(*) as n from tb_Pack p where p.PID <> '-1' and not exists"
                     " (select 1 from tb_Pack q where q.Id = p.PID)");
        QCOMPARE(orphans.value("n").toInt(), 0);
    }

    void subtreeDeleteIsOneTransaction() {
        PackFixture f;
        // Only the deepest pack refuses to go. Its ancestors could be deleted, so the seven rows
        // and six nodes checked below show that the whole batch was undone.
        f.con.exec("create trigger keepF before delete on tb_Pack when old.Id = 'F'"
                   " begin select raise(abort, '不能删除'); end;");
        QVERIFY(f.tree.focusId("A"));
        ScriptedMessageService messages;
        messages.yesNoAnswers << true;
        QVERIFY(!DeleteFocusedTreeNode(&f.tree));
        QCOMPARE(f.packCount(), 7);
        QCOMPARE(f.tree.absoluteCount(), 6);
        QVERIFY(messages.lastText(MessageService::Kind::Error).contains("不能删除"));
    }

    void dragStoresTheNewParent() {
        PackFixture f;
        // F lies below A through B and D, so this move would close a cycle and is refused. The
        // stored parent of A is checked at the end.
        QVERIFY(!f.packs.model()->moveNode("A", "F"));
        QVERIFY(f.packs.model()->moveNode("C", "E"));
        Query q(&f.con);
        q.open("select PID from tb_Pack where Id='C'");
        QCOMPARE(q.text("PID"), QString("E"));
        q.open("select PID from tb_Pack where Id='A'");
        QCOMPARE(q.text("PID"), QString("-1"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class.
QTEST_MAIN(TestDevPublic)
#include "test_dev_public.moc"
