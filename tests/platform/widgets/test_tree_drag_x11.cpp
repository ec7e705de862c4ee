/*
 * Drags tree nodes with the real pointer and checks where they end up in the model. The fixture
 * shows an expanded five-node tree and logs each move its handler is asked to store as
 * "id>parent". Each test waits for the window, since node positions are turned into screen
 * coordinates for the pointer. Without xdotool the whole class is skipped.
 */
#include "../../support/XdoTool.h"
#include "IdTreeModel.h"
#include "TreeList.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// A real mouse drag on an X server (xdotool moves the pointer), through Qt's own drag loop.
class TestTreeDragX11 : public QObject {
    Q_OBJECT

    static QPoint centreOf(TreeList& tree, const QString& id) {
        // visualRect() is in viewport coordinates and is empty for a node under a collapsed
        // parent, so the tree must be expanded before the centre is mapped to the screen.
        const QRect r = tree.visualRect(tree.treeModel()->indexOfId(id));
        return tree.viewport()->mapToGlobal(r.center());
    }

    struct Fixture {
        // The model is declared before the tree, so the tree is destroyed first and does not
        // outlive the model it shows.
        IdTreeModel model;
        TreeList tree;
        QStringList moves;
        Fixture() {
            model.setColumns({"目录"});
            model.setRows({{"A", "-1", {"数学"}},
                           {"B", "A", {"代数"}},
                           {"C", "A", {"几何"}},
                           {"D", "B", {"方程"}},
                           {"E", "-1", {"物理"}}});
            model.setMoveHandler([this](const QString& id, const QString& parent) {
                moves << id + ">" + parent;
                return true;
            });
            tree.setTreeModel(&model);
            tree.expandAll();
            tree.setGeometry(100, 100, 300, 300);
            tree.show();
        }
    };

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("xdotool is not installed");
    }

    void dragMovesANodeUnderAnother() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree, 15000));
        QVERIFY(dragWithPointer(centreOf(f.tree, "C"), centreOf(f.tree, "E")));
        // The drop may be handled after the pointer tool returns, so the log is polled while
        // events run.
        QTRY_COMPARE_WITH_TIMEOUT(f.moves, QStringList({"C>E"}), 15000);
        QCOMPARE(f.model.parentIdOf(f.model.indexOfId("C")), QString("E"));
        QCOMPARE(f.model.absoluteCount(), 5); // nothing removed a second time
    }

    void dragOntoADescendantIsRefused() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree, 15000));
        QVERIFY(dragWithPointer(centreOf(f.tree, "A"), centreOf(f.tree, "D")));
        // A move that must not happen cannot be polled for, so a fixed wait gives a late drop time
        // to appear.
        QTest::qWait(300);
        QVERIFY(f.moves.isEmpty());
        QCOMPARE(f.model.parentIdOf(f.model.indexOfId("A")), QString("-1"));
        QCOMPARE(f.model.absoluteCount(), 5);
        // The same pointer road to an allowed target does move: the refusal was the rule's.
        QVERIFY(dragWithPointer(centreOf(f.tree, "D"), centreOf(f.tree, "E")));
        QTRY_COMPARE_WITH_TIMEOUT(f.moves, QStringList({"D>E"}), 15000);
    }
};

QTEST_MAIN(TestTreeDragX11)
#include "test_tree_drag_x11.moc"
