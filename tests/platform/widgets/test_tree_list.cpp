/*
 * Exercises a tree model built from flat id and parent rows, together with the view on top of it.
 * Tests load rows, act through the model or the view, and look nodes up again by id, because moves
 * and deletions change their indexes. Handlers stand in for the store: their return value decides
 * whether a move or deletion takes place, and what they receive is recorded. Depth-first
 * numbering, damaged input, selection order and focus are covered as well.
 */
#include "IdTreeModel.h"
#include "TreeList.h"

#include <QMimeData>
#include <QtTest>

namespace {
// A (B (D), C), E — with D's branch collapsed in the view; "X" names a missing parent.
QList<IdTreeModel::Row> fixtureRows() {
    // Each row is an id, a parent id and the column values; "-1" as parent puts the node at the
    // top level.
    return {{"A", "-1", {"数学"}},
            {"B", "A", {"代数"}},
            {"C", "A", {"几何"}},
            {"D", "B", {"方程"}},
            {"E", "-1", {"物理"}}};
}
} // namespace

class TestTreeList : public QObject {
    Q_OBJECT
private slots:
    void absoluteIndexesAreDepthFirstIncludingCollapsed() {
        IdTreeModel model;
        model.setColumns({"Title"});
        model.setRows(fixtureRows());
        TreeList tree;
        tree.setTreeModel(&model);
        // Collapsing hides B, C and D in the view but must not change the numbering: D still
        // counts as 2, which makes C 3 and E 4. Index 5 is one past the end and gives an invalid
        // index.
        tree.collapseAll();
        QCOMPARE(tree.absoluteCount(), 5);
        QStringList order;
        for (int i = 0; i < tree.absoluteCount(); ++i)
            order.append(model.idOf(tree.absoluteNode(i)));
        QCOMPARE(order, QStringList({"A", "B", "D", "C", "E"}));
        QCOMPARE(model.absoluteIndexOf(model.indexOfId("C")), 3);
        QVERIFY(!tree.absoluteNode(5).isValid());
    }

    void orphansAndCyclesStayReachable() {
        IdTreeModel model;
        // Five rows give four nodes, as the second A is a duplicate id and adds none. O names a
        // parent that does not exist and is placed at the top. P and Q name each other, so neither
        // hangs below a top-level node unless the loop is broken somewhere.
        model.setRows({{"A", "-1", {"a"}},
                       {"O", "X", {"orphan"}},
                       {"P", "Q", {"p"}},
                       {"Q", "P", {"q"}},
                       {"A", "-1", {"duplicate"}}});
        QCOMPARE(model.absoluteCount(), 4);
        QCOMPARE(model.parentIdOf(model.indexOfId("O")), QString("-1"));
        QVERIFY(model.indexOfId("P").isValid());
        QVERIFY(model.indexOfId("Q").isValid());
    }

    void moveRules_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("target");
        // A move is allowed when the target exists, or is "-1" for the top, and is neither the
        // node itself nor anything below it. A may not go under D because D hangs under B, which
        // hangs under A.
        QTest::addColumn<bool>("allowed");
        QTest::newRow("onto itself") << "A"
                                     << "A" << false;
        QTest::newRow("onto child") << "A"
                                    << "B" << false;
        QTest::newRow("onto grandchild") << "A"
                                         << "D" << false;
        QTest::newRow("onto sibling") << "C"
                                      << "B" << true;
        QTest::newRow("to the top") << "D"
                                    << "-1" << true;
        QTest::newRow("under another root") << "B"
                                            << "E" << true;
        QTest::newRow("unknown target") << "B"
                                        << "Z" << false;
    }
    void moveRules() {
        QFETCH(QString, id);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        IdTreeModel model;
        model.setRows(fixtureRows());
        QStringList stored;
        model.setMoveHandler([&](const QString& i, const QString& p) {
            stored << i + ">" + p;
            return true;
        });
        // The old parent is read before the move, as the expected value for the refused cases.
        const QString before = model.parentIdOf(model.indexOfId(id));
        QCOMPARE(model.canMove(id, target), allowed);
        QCOMPARE(model.moveNode(id, target), allowed);
        QCOMPARE(model.parentIdOf(model.indexOfId(id)), allowed ? target : before);
        // A refused move must not reach the handler at all, so the log stays empty; moving D to
        // the top logs "D>-1" once.
        QCOMPARE(stored, allowed ? QStringList{id + ">" + target} : QStringList{});
    }

    void dropOntoSelfOrDescendantIsRefused() {
        IdTreeModel model;
        model.setRows(fixtureRows());
        std::unique_ptr<QMimeData> data(model.mimeData({model.indexOfId("A")}));
        // Row and column -1 mean a drop directly on the parent item, so the last argument is the
        // target node.
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexOfId("A")));
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexOfId("D")));
        // The drop is sent although canDropMimeData() has just refused it, because dropMimeData()
        // must hold to the same rule when called by itself.
        model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexOfId("D"));
        QCOMPARE(model.parentIdOf(model.indexOfId("A")), QString("-1"));
        QCOMPARE(model.parentIdOf(model.indexOfId("D")), QString("B"));
        std::unique_ptr<QMimeData> c(model.mimeData({model.indexOfId("C")}));
        QVERIFY(model.canDropMimeData(c.get(), Qt::MoveAction, -1, -1, model.indexOfId("E")));
        model.dropMimeData(c.get(), Qt::MoveAction, -1, -1, model.indexOfId("E"));
        QCOMPARE(model.parentIdOf(model.indexOfId("C")), QString("E"));
        // The same data is dropped a second time after C has moved, so it must still find the node
        // at its new place. An invalid parent index means the top level.
        model.dropMimeData(c.get(), Qt::MoveAction, -1, -1, QModelIndex());
        QCOMPARE(model.parentIdOf(model.indexOfId("C")), QString("-1"));
    }

    void storeRefusalLeavesTreeUnchanged() {
        IdTreeModel model;
        model.setRows(fixtureRows());
        // Returning false means the store did not accept the change, so C must stay under A and
        // all five nodes must remain.
        model.setMoveHandler([](const QString&, const QString&) { return false; });
        model.setDeleteHandler([](const QStringList&) { return false; });
        QVERIFY(!model.moveNode("C", "E"));
        QCOMPARE(model.parentIdOf(model.indexOfId("C")), QString("A"));
        QVERIFY(!model.removeSubtree(model.indexOfId("A")));
        QCOMPARE(model.absoluteCount(), 5);
    }

    void subtreeDeleteTakesEveryDescendant() {
        IdTreeModel model;
        model.setRows(fixtureRows());
        QStringList deleted;
        model.setDeleteHandler([&](const QStringList& ids) {
            deleted = ids;
            return true;
        });
        TreeList tree;
        tree.setTreeModel(&model);
        QVERIFY(tree.deleteSubtree(model.indexOfId("A", 0)));
        // The handler gets the whole subtree in one call, each parent before its descendants. Four
        // of the five nodes go and only E is left.
        QCOMPARE(deleted, QStringList({"A", "B", "D", "C"}));
        QCOMPARE(model.absoluteCount(), 1);
        QVERIFY(!tree.deleteSubtree(QModelIndex()));
    }

    void selectionOrderIsKept() {
        IdTreeModel model;
        model.setRows(fixtureRows());
        TreeList tree;
        tree.setSelectionMode(QAbstractItemView::MultiSelection);
        tree.setTreeModel(&model);
        // Setting a model gives a view a new selection model, so it is fetched after
        // setTreeModel().
        auto* sel = tree.selectionModel();
        // Without a Clear flag each select() adds to the selection instead of replacing it.
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        sel->select(model.indexOfId("E"), flags);
        sel->select(model.indexOfId("B"), flags);
        sel->select(model.indexOfId("A"), flags);
        // The order is that of selecting, not of the tree, which would give A, B, E. Deselecting B
        // below takes it out and keeps the order of the others.
        QCOMPARE(tree.selectionOrder(), QStringList({"E", "B", "A"}));
        sel->select(model.indexOfId("B"),
                    QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QCOMPARE(tree.selectionOrder(), QStringList({"E", "A"}));
    }

    void focusExpandsCollapsedParents() {
        IdTreeModel model;
        model.setRows(fixtureRows());
        TreeList tree;
        tree.setTreeModel(&model);
        tree.collapseAll();
        // D lies two levels down, so both A and B have to be opened before it can be seen.
        QVERIFY(tree.focusId("D"));
        QCOMPARE(tree.focusedId(), QString("D"));
        QVERIFY(tree.isExpanded(model.indexOfId("B")));
        QVERIFY(!tree.focusId("nope"));
    }

    void appendAndRename() {
        IdTreeModel model;
        model.setColumns({"Title"});
        model.setRows(fixtureRows());
        const QModelIndex n = model.appendNode({"F", "D", {"新目录"}});
        QCOMPARE(model.parentIdOf(n), QString("D"));
        // Depth first, the nodes now run A, B, D, F, so F gets 3 and C moves on to 4.
        QCOMPARE(model.absoluteIndexOf(n), 3);
        QVERIFY(model.setNodeValue("F", 0, "改名"));
        // The index from appendNode() is still usable because a rename changes no rows.
        QCOMPARE(n.data().toString(), QString("改名"));
    }

    void rendersChinese() {
        IdTreeModel model;
        model.setColumns({"目录"});
        model.setRows(fixtureRows());
        TreeList tree;
        tree.setTreeModel(&model);
        tree.expandAll();
        tree.resize(240, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // The check passes when the picture can be written to the temporary folder; its content is
        // not compared.
        QVERIFY(tree.grab().save(QDir::temp().filePath("kx_tree_list.png")));
    }
};

QTEST_MAIN(TestTreeList)
#include "test_tree_list.moc"
