#include "../../support/ViewportPainting.h"
#include "GridView.h"
#include "UnboundColumnsModel.h"

#include <QScrollBar>
#include <QStandardItemModel>

using namespace viewportpainting;

namespace {

// A grid of `rows` × `columns` values.
struct Grid {
    QStandardItemModel model;
    GridView* view = new GridView;
    Window window{view};

    Grid(int rows, int columns, int columnWidth) : model(rows, columns) {
        for (int c = 0; c < columns; ++c)
            model.setHeaderData(c, Qt::Horizontal, QString("列%1").arg(c));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                model.setItem(r, c, new QStandardItem(QString("值%1").arg(r * 100 + c)));
        view->setDataModel(&model);
        view->setTickColumn(true);
        for (int c = 1; c < view->gridModel()->columnCount(); ++c)
            view->setColumnWidth(c, columnWidth);
    }
};

enum class GridState { Selection, Empty, FewRows, ScrolledToTheEnd };

} // namespace

class TestOpaqueViewport : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    // Every sheet with a grid in each state that shows a different part of its background: rows
    // with a selection, no rows (the empty text), a few narrow rows that leave room below and to
    // the right, and a long wide grid scrolled to its end after it was painted (the viewport's
    // pixels moved, the room below the last row and right of the last column painted anew).
    void paintsAsQtDoes_data() {
        addSheetRows("QTableView", {{"selection", int(GridState::Selection)},
                                    {"empty", int(GridState::Empty)},
                                    {"few rows", int(GridState::FewRows)},
                                    {"scrolled to the end", int(GridState::ScrolledToTheEnd)}});
    }
    void paintsAsQtDoes() {
        QFETCH(QString, sheet);
        QFETCH(bool, opaque);
        QFETCH(int, state);
        qApp->setStyleSheet(sheet);
        const GridState gridState = GridState(state);
        const int rows = gridState == GridState::Empty ? 0 : gridState == GridState::FewRows ? 3 : 60;
        const int columns = gridState == GridState::ScrolledToTheEnd ? 12 : 3;
        Grid grid(rows, columns, gridState == GridState::FewRows ? 40 : 70);
        if (gridState == GridState::Selection) {
            grid.view->setMultiSelect(true);
            grid.view->setFocusedRecord(4);
            grid.view->selectRow(6);
        }
        QVERIFY(grid.window.showPainted());
        if (gridState == GridState::ScrolledToTheEnd) {
            for (QScrollBar* bar : {grid.view->verticalScrollBar(), grid.view->horizontalScrollBar()}) {
                QVERIFY(bar->maximum() > 0);
                bar->setValue(bar->maximum());
                QCoreApplication::processEvents();
            }
        }
        verifyPainting(&grid.window, grid.view, opaque);
    }

    // The decision follows what changes the background: another sheet, a palette, and the states
    // a sheet may draw differently.
    void followsChanges_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("opaqueBefore");
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("opaqueAfter");
        const QString skin = builtInSkin();
        const QString seeThroughFocus =
            "QTableView { background: white; } QTableView:focus { background: rgba(255, 255, 255, 90); }";
        const QString seeThroughDisabled =
            "QTableView { background: white; } QTableView:disabled { background: transparent; }";
        QTest::newRow("skin, then a transparent sheet") << skin << true << 0 << false;
        QTest::newRow("transparent sheet, then the skin") << "QTableView { background: transparent; }"
                                                          << false << 1 << true;
        QTest::newRow("skin gone") << skin << true << 2 << true;
        QTest::newRow("no sheet, a clear base colour") << QString() << true << 3 << false;
        QTest::newRow("see-through when focused") << seeThroughFocus << true << 4 << false;
        QTest::newRow("see-through when disabled") << seeThroughDisabled << true << 5 << false;
        QTest::newRow("a view's own transparent sheet") << skin << true << 6 << false;
    }
    void followsChanges() {
        QFETCH(QString, sheet);
        QFETCH(bool, opaqueBefore);
        QFETCH(int, change);
        QFETCH(bool, opaqueAfter);
        qApp->setStyleSheet(sheet);
        Grid grid(8, 3, 70);
        QVERIFY(grid.window.showPainted());
        // Activation gave the grid the focus; the focus case gives it back.
        grid.view->clearFocus();
        QCoreApplication::processEvents();
        auto* helper = grid.view->findChild<OpaqueViewport*>();
        QCOMPARE(helper->isOpaque(), opaqueBefore);
        switch (change) {
        case 0:
            qApp->setStyleSheet("QTableView { background: transparent; }");
            break;
        case 1:
            qApp->setStyleSheet(builtInSkin());
            break;
        case 2:
            qApp->setStyleSheet(QString());
            break;
        case 3: {
            QPalette clear = grid.view->palette();
            clear.setColor(QPalette::Base, Qt::transparent);
            grid.view->setPalette(clear);
            break;
        }
        case 4:
            grid.view->setFocus();
            QTRY_VERIFY(grid.view->hasFocus());
            break;
        case 5:
            grid.view->setEnabled(false);
            break;
        case 6:
            grid.view->setStyleSheet("QTableView { background: transparent; }");
            break;
        }
        QCoreApplication::processEvents();
        verifyPainting(&grid.window, grid.view, opaqueAfter);
    }
};

QTEST_MAIN(TestOpaqueViewport)
#include "test_opaque_viewport.moc"
