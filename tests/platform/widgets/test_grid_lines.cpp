// A grid's own lines against Qt's: in every state that moves, hides, clips or colours a line,
// the grid lined by itself shows exactly the pixels Qt's solid grid shows, on the whole viewport
// and on parts of it painted alone.
#include "../../support/BuiltInSkin.h"
#include "../../support/ImageCompare.h"
#include "GridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// A style that lines the top and the leading side of a grid whose headers are hidden.
class EdgeLiningStyle : public QProxyStyle {
public:
    EdgeLiningStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Table_AlwaysDrawLeftTopGridLines)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

enum Change {
    Plain = 0,
    ScrolledByPixels = 1 << 0,
    HiddenRowAndColumn = 1 << 1,
    MovedColumn = 1 << 2,
    RightToLeft = 1 << 3,
    NoColumnHeader = 1 << 4,
    NoRowHeader = 1 << 5,
    EdgeLining = 1 << 6,
    FewCells = 1 << 7,
    AlternatingWithHiddenRows = 1 << 8,
    Selection = 1 << 9,
    ColumnMovedToTheFront = 1 << 10,
};

struct Grid {
    QStandardItemModel model;
    GridView view;
    EdgeLiningStyle edgeLining;

    explicit Grid(int changes) : model(changes & FewCells ? 3 : 40, changes & FewCells ? 2 : 9) {
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                model.setItem(r, c, new QStandardItem(QString("值%1").arg(r * 100 + c)));
        view.setDataModel(&model);
        view.setTickColumn(true);
        view.resize(420, 300);
        if (changes & EdgeLining)
            view.setStyle(&edgeLining);
        if (changes & RightToLeft)
            view.setLayoutDirection(Qt::RightToLeft);
        if (changes & NoColumnHeader)
            view.horizontalHeader()->hide();
        if (changes & NoRowHeader)
            view.verticalHeader()->hide();
        if (changes & HiddenRowAndColumn) {
            view.hideRow(2);
            view.hideColumn(3);
        }
        if (changes & MovedColumn)
            view.horizontalHeader()->moveSection(1, 4);
        // The first column shown is then not the first of the model, and wider than the tick
        // column that is.
        if (changes & ColumnMovedToTheFront)
            view.horizontalHeader()->moveSection(4, 0);
        if (changes & AlternatingWithHiddenRows) {
            view.setAlternatingRowColors(true);
            view.hideRow(0);
            view.hideRow(5);
        }
        if (changes & Selection) {
            view.setMultiSelect(true);
            view.selectRow(1);
            view.selectRow(4);
        }
        view.show();
        QCoreApplication::processEvents();
        if (changes & ScrolledByPixels) {
            view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
            view.verticalScrollBar()->setValue(53);
            view.horizontalScrollBar()->setValue(37);
        }
        QCoreApplication::processEvents();
    }

    // The viewport painted in `region` (all of it when empty) over magenta.
    QImage painted(const QRegion& region = {}) {
        QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        view.viewport()->render(&image, QPoint(), region.isEmpty() ? QRegion(view.viewport()->rect()) : region);
        return image;
    }
};

} // namespace

class TestGridLines : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void sameAsQtsSolidGrid_data() {
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("sheet");
        const QString skin = builtInSkin();
        const QString red = QStringLiteral("QTableView { gridline-color: #d02020; }");
        const QString halfBlue = QStringLiteral("QTableView { gridline-color: rgba(0, 0, 255, 100); }");
        const struct {
            const char* name;
            int changes;
        } states[] = {
            {"plain", Plain},
            {"scrolled by pixels", ScrolledByPixels},
            {"hidden row and column", HiddenRowAndColumn | ScrolledByPixels},
            {"moved column", MovedColumn},
            {"right to left", RightToLeft},
            {"right to left, scrolled, hidden", RightToLeft | ScrolledByPixels | HiddenRowAndColumn},
            {"no column header", NoColumnHeader},
            {"no row header", NoRowHeader | ScrolledByPixels},
            {"no headers, edges lined", NoColumnHeader | NoRowHeader | EdgeLining},
            {"no headers, edges lined, right to left",
             NoColumnHeader | NoRowHeader | EdgeLining | RightToLeft},
            {"no headers, edges lined, scrolled", NoColumnHeader | NoRowHeader | EdgeLining | ScrolledByPixels},
            {"no headers, edges lined, right to left, a column moved to the front",
             NoColumnHeader | NoRowHeader | EdgeLining | RightToLeft | ColumnMovedToTheFront},
            {"no headers, edges lined, a column moved to the front",
             NoColumnHeader | NoRowHeader | EdgeLining | ColumnMovedToTheFront},
            {"few cells", FewCells},
            {"few cells, right to left", FewCells | RightToLeft},
            {"alternating with hidden rows", AlternatingWithHiddenRows | ScrolledByPixels},
            {"selection", Selection},
        };
        for (const auto& state : states) {
            QTest::addRow("%s", state.name) << state.changes << QString();
            if (!(state.changes & EdgeLining)) {
                QTest::addRow("%s, built-in skin", state.name) << state.changes << skin;
                QTest::addRow("%s, red grid", state.name) << state.changes << red;
            }
        }
        QTest::addRow("half-transparent grid") << int(Plain) << halfBlue;
        QTest::addRow("half-transparent grid, hidden, scrolled")
            << int(HiddenRowAndColumn | ScrolledByPixels) << halfBlue;
    }
    void sameAsQtsSolidGrid() {
        QFETCH(int, changes);
        QFETCH(QString, sheet);
        qApp->setStyleSheet(sheet);
        Grid grid(changes);
        // Two parts painted alone, at odd places, as an update of a few cells paints them.
        const QRegion parts = QRegion(23, 17, 91, 43) + QRegion(151, 70, 57, 97);
        const QImage ours = grid.painted();
        const QImage oursInParts = grid.painted(parts);

        grid.view.setGridStyle(Qt::SolidLine);
        const QImage qts = grid.painted();
        const QImage qtsInParts = grid.painted(parts);
        // Qt's dotted lines differ from its solid ones where lines are shown at all.
        grid.view.setGridStyle(Qt::DotLine);
        QVERIFY(differingPixels(grid.painted(), qts) > 0);

        const QString name = QString::fromLatin1(QTest::currentDataTag());
        if (differingPixels(ours, qts) != 0 || differingPixels(oursInParts, qtsInParts) != 0) {
            keepForLooking(ours, "grid-lines", name + "-ours");
            keepForLooking(qts, "grid-lines", name + "-qt");
            keepForLooking(oursInParts, "grid-lines", name + "-ours-parts");
            keepForLooking(qtsInParts, "grid-lines", name + "-qt-parts");
        }
        QCOMPARE(differingPixels(ours, qts), 0);
        QCOMPARE(differingPixels(oursInParts, qtsInParts), 0);
    }

    // Without a grid nothing is lined, whatever the pen; with a pen style of its own the grid is
    // lined by Qt alone. A half-transparent colour shows a line drawn twice.
    void otherGridsAreLeftToQt() {
        qApp->setStyleSheet(QStringLiteral("QTableView { gridline-color: rgba(0, 0, 255, 100); }"));
        Grid grid(Plain);
        grid.view.setGridStyle(Qt::DashLine);
        const QImage dashed = grid.painted();
        grid.view.setShowGrid(false);
        const QImage noGridDashed = grid.painted();
        grid.view.setGridStyle(Qt::NoPen);
        QCOMPARE(differingPixels(grid.painted(), noGridDashed), 0);

        // Dashes over solid lines would show as solid lines.
        grid.view.setShowGrid(true);
        const QImage ours = grid.painted();
        QVERIFY(differingPixels(dashed, ours) > 0);
        grid.view.setGridStyle(Qt::SolidLine);
        QCOMPARE(differingPixels(grid.painted(), ours), 0);
    }
};

QTEST_MAIN(TestGridLines)
#include "test_grid_lines.moc"
