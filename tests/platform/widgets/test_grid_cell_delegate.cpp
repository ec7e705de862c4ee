#include "../../support/ImageCompare.h"
#include "GridCellDelegate.h"
#include "GridView.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QtTest>

namespace {
// A grid whose rows repeat a few values, with a text too long for its column, an empty cell,
// a number and a tick column.
struct Grid {
    QStandardItemModel model{0, 4};
    GridView view;
    GridCellDelegate* cells = nullptr;
    QStyledItemDelegate plain;

    Grid() {
        for (int r = 0; r < 8; ++r) {
            const QString type = r % 2 ? "选择题" : "填空";
            const QString text = r == 3 ? "一段很长很长的关键字，这一列放不下，只能省略显示" : QString("关键字%1").arg(r % 3);
            model.appendRow({new QStandardItem(type), new QStandardItem(text),
                             new QStandardItem(r == 5 ? QString() : QString::number(r % 4)),
                             new QStandardItem("课本")});
        }
        view.setDataModel(&model);
        view.setTickColumn(true);
        view.setMultiSelect(true);
        view.setColumnWidth(2, 90);
        view.resize(520, 300);
        view.show();
        cells = qobject_cast<GridCellDelegate*>(view.itemDelegate());
    }
    QImage drawn() { return view.viewport()->grab().toImage(); }
    // The cells as the style draws them each time, in the grid's present state.
    QImage drawnByTheStyle() {
        view.setItemDelegate(&plain);
        const QImage image = drawn();
        view.setItemDelegate(cells);
        return image;
    }
};

} // namespace

class TestGridCellDelegate : public QObject {
    Q_OBJECT
private slots:
    void gridsDrawTheirCellsOnce() {
        Grid grid;
        QVERIFY(grid.cells);
        grid.drawn();
        const int looks = grid.cells->drawnLooks();
        QVERIFY(looks > 0);
        // 8 rows of 5 cells, but only the distinct looks are drawn.
        QVERIFY2(looks < 8 * 5, qPrintable(QString::number(looks)));
        grid.drawn();
        QCOMPARE(grid.cells->drawnLooks(), looks);
    }

    // Every change of what a cell shows or how: the grid shows what the style draws for it.
    void keptLooksNeverOutliveWhatTheyShow_data() {
        QTest::addColumn<int>("step");
        const char* steps[] = {"as loaded",        "a row selected",   "a value edited",
                               "a row ticked",     "a column narrowed", "another font",
                               "another palette",  "another style sheet", "no focus",
                               "another application style sheet"};
        for (int i = 0; i < int(std::size(steps)); ++i)
            QTest::newRow(steps[i]) << i;
    }
    void keptLooksNeverOutliveWhatTheyShow() {
        QFETCH(int, step);
        if (step == 9)
            qApp->setStyleSheet("QTableView { selection-background-color: #208020; selection-color: #ffffff; }");
        Grid grid;
        // Until the window is active its cells are drawn inactive; becoming active later would
        // redraw every look anyway and hide a stale one.
        QVERIFY(QTest::qWaitForWindowActive(&grid.view));
        grid.view.setFocus();
        grid.view.selectRow(6);
        grid.drawn(); // the looks as loaded are kept
        QPalette palette = grid.view.palette();
        QFont font = grid.view.font();
        switch (step) {
        case 1:
            grid.view.selectRow(2);
            break;
        case 2:
            grid.model.item(0, 0)->setText("解答题");
            grid.model.item(2, 3)->setText("试卷");
            break;
        case 3:
            grid.view.setTicked(4, true);
            break;
        case 4:
            grid.view.setColumnWidth(2, 60);
            break;
        case 5:
            font.setPointSize(font.pointSize() + 3);
            grid.view.setFont(font);
            break;
        case 6:
            palette.setColor(QPalette::Text, QColor("#a02020"));
            palette.setColor(QPalette::Base, QColor("#f0f8e0"));
            grid.view.setPalette(palette);
            break;
        case 7:
            grid.view.setStyleSheet("QTableView { selection-background-color: #208020; selection-color: #ffff00; }");
            grid.view.selectRow(1);
            break;
        case 8:
            grid.view.selectRow(3);
            grid.view.clearFocus();
            break;
        case 9:
            qApp->setStyleSheet("QTableView { selection-background-color: #208020; selection-color: #ffffff; }"
                                "QTableView::item { padding-left: 14px; }");
            break;
        default:
            break;
        }
        const QImage shown = grid.drawn();
        const QImage byTheStyle = grid.drawnByTheStyle();
        // A kept look is drawn over its cell's background: where text is blended with it, the
        // rounding of that second blend may move a channel by a level or two.
        QCOMPARE(differingPixels(shown, byTheStyle, 2), 0);
        qApp->setStyleSheet(QString());
    }

    // The delegate watches its grid for changes of look; the grid's keys and focus stay the
    // grid's: Tab moves to the next cell, Escape reaches the dialog, and leaving the grid is no
    // editor closing.
    void theGridKeepsItsKeysAndFocus_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        QTest::newRow("Backtab") << int(Qt::Key_Backtab);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("focus leaves") << 0;
    }
    void theGridKeepsItsKeysAndFocus() {
        QFETCH(int, key);
        QTest::failOnWarning(QRegularExpression("does not belong to this view"));
        QStandardItemModel model(3, 3);
        QDialog dialog;
        auto* view = new GridView;
        auto* other = new QLineEdit;
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(view);
        layout->addWidget(other);
        view->setDataModel(&model);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        view->setCurrentIndex(view->model()->index(1, 1));
        switch (key) {
        case Qt::Key_Tab:
            QTest::keyClick(view, Qt::Key_Tab);
            QCOMPARE(view->currentIndex(), view->model()->index(1, 2));
            break;
        case Qt::Key_Backtab:
            QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(view->currentIndex(), view->model()->index(1, 0));
            break;
        case Qt::Key_Escape:
            QTest::keyClick(view, Qt::Key_Escape);
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            break;
        case Qt::Key_Return:
            QTest::keyClick(view, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCOMPARE(view->currentIndex(), view->model()->index(1, 1));
            break;
        default:
            other->setFocus();
            QTRY_VERIFY(other->hasFocus());
            QCoreApplication::processEvents();
            break;
        }
    }
};

QTEST_MAIN(TestGridCellDelegate)
#include "test_grid_cell_delegate.moc"
