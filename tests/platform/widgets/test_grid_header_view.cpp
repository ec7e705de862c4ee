/*
 * Paints grid headers with their kept section pictures, then again with the style drawing each
 * section, and compares the pixels. HeaderGrid supplies a shown grid and both ways of painting it,
 * while PaintedHeader paints a single section into an image at a chosen pixel ratio. The main test
 * takes a first picture so that looks are kept, makes one change, and then requires a new picture
 * that also equals the style's own. The other tests cover header height and how many looks get
 * drawn. The application's style sheet is shared by all rows of the main test, so each row sets
 * what it needs and clears it at the end.
 */
#include "../../support/ImageCompare.h"
#include "CachedHeaderView.h"
#include "GridHeaderView.h"
#include "GridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QHoverEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

namespace {
// The parent owns the returned model. A grid given a second model therefore still has the first as
// a child until the grid itself is destroyed.
QStandardItemModel* makeModel(const QStringList& captions, QObject* parent) {
    auto* model = new QStandardItemModel(3, int(captions.size()), parent);
    model->setHorizontalHeaderLabels(captions);
    return model;
}

// A grid with a tick column, a filter button and row numbers, as the lists show them.
struct HeaderGrid {
    // Declared before the view, so it is destroyed after it and the view does not outlive the data
    // it shows.
    QStandardItemModel model{6, 4};
    GridView view;

    HeaderGrid() {
        model.setHorizontalHeaderLabels({"题型", "来源", "难度", "关键字"});
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                model.setItem(r, c, new QStandardItem(QString("值%1").arg(r * 10 + c)));
        view.setDataModel(&model);
        view.setTickColumn(true);
        // Grid columns count the tick column: 3 here is the model's column 2, 难度.
        view.setColumnFilterable(3, true);
        view.resize(560, 260);
        view.show();
        // Shown and active, so the looks kept below are the ones every later paint asks for.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QCoreApplication::processEvents();
    }
    // Horizontal header first, then vertical. An entry is null when the view's header is not a
    // CachedHeaderView, which headersDrawEachLookOnce checks before using it.
    QList<CachedHeaderView*> headers() {
        return {qobject_cast<CachedHeaderView*>(view.horizontalHeader()),
                qobject_cast<CachedHeaderView*>(view.verticalHeader())};
    }
    // The whole grid; both headers are in it.
    QImage drawn() { return view.grab().toImage(); }
    // The same with every section drawn by the style, in the grid's present state.
    QImage drawnByTheStyle() {
        // Keeping is switched off for this one grab and then switched on again, whatever it was
        // before, so later pictures use kept looks.
        for (CachedHeaderView* header : headers())
            header->setKeepingLooks(false);
        const QImage image = drawn();
        for (CachedHeaderView* header : headers())
            header->setKeepingLooks(true);
        return image;
    }
    QPoint centreOf(QHeaderView* header, int section) {
        // Viewport positions take scrolling into account, which mouse events need. A section
        // starting at 100 and 80 wide gives 100 + 80 / 2 = 140 along the header.
        const int along = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        return header->orientation() == Qt::Horizontal ? QPoint(along, header->height() / 2)
                                                       : QPoint(header->width() / 2, along);
    }
};

// A header painted straight onto a picture, at any pixel ratio, as a screen of that density
// would have it painted.
struct PaintedHeader : GridHeaderView {
    using GridHeaderView::paintSection;
    QImage painted(int section, qreal ratio) const {
        const QRect rect(0, 0, sectionSize(section), 30);
        // The image is sized in device pixels and the rect in logical ones: at ratio 2 a section
        // 100 wide and 30 high gets 200 by 60 pixels. With the ratio set on the image, the painter
        // scales, so paintSection receives the same rect at any ratio.
        QImage image(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels. The fill gives anything the section leaves
        // uncovered the same colour in both pictures of a comparison.
        image.fill(Qt::white);
        QPainter painter(&image);
        // A painter opened on an image does not start with the widget's font, so the header's own
        // is set by hand.
        painter.setFont(font());
        paintSection(&painter, rect, section);
        return image;
    }
};

// Each state has its own background, so a kept look shown in the wrong state differs in plain
// pixels. The rules are equally specific and the later one wins: a pressed section is hovered too,
// and shows the pressed colour because that rule comes last.
const char* const kSectionSheet =
    "QHeaderView::section { background: #e9edf2; border: none; border-right: 1px solid #d3dae3; padding: 4px; }"
    "QHeaderView::section:last { background: #d0f0d0; }"
    "QHeaderView::section:hover { background: #ffd080; }"
    "QHeaderView::section:pressed { background: #80a0ff; }";

} // namespace

class TestGridHeaderView : public QObject {
    Q_OBJECT
private slots:
    // A fixed header height is taken without measuring the captions; a free one still follows
    // them, so a caption of two lines gets a taller header.
    void headerHeightFixedOrFromTheCaptions() {
        const QStringList oneLine{QStringLiteral("层级"), QStringLiteral("题型")};
        const QStringList twoLines{QStringLiteral("层级"), QStringLiteral("题型\n说明")};

        GridView free;
        free.setDataModel(makeModel(oneLine, &free));
        // The caption's height is asked for without showing the grid, as the size hint needs no
        // layout.
        const int oneLineHeight = free.horizontalHeader()->sizeHint().height();
        free.setDataModel(makeModel(twoLines, &free));
        QVERIFY(free.horizontalHeader()->sizeHint().height() > oneLineHeight);

        GridView fixed;
        fixed.setDataModel(makeModel(twoLines, &fixed));
        // The two-line captions would ask for more than one line's height; the fixed value has to
        // win over them.
        fixed.setHeaderHeight(46);
        fixed.resize(300, 200);
        fixed.show();
        // The size hint is available earlier, but the header's real height and the viewport's
        // position are settled by the layout of a shown grid.
        QVERIFY(QTest::qWaitForWindowExposed(&fixed));
        QCOMPARE(fixed.horizontalHeader()->sizeHint().height(), 46);
        QCOMPARE(fixed.horizontalHeader()->height(), 46);
        // The rows start right under the header.
        QCOMPARE(fixed.viewport()->geometry().top(), fixed.horizontalHeader()->geometry().bottom() + 1);
    }

    // A header paints its sections again on every load; each distinct look is drawn once.
    void headersDrawEachLookOnce() {
        HeaderGrid grid;
        grid.drawn();
        int looks = 0;
        for (CachedHeaderView* header : grid.headers()) {
            QVERIFY(header);
            QVERIFY(header->drawnLooks() > 0);
            looks += header->drawnLooks();
        }
        // Emptying and refilling the model brings back the same six row numbers under the same
        // captions. The next painting thus asks for looks already kept, and the sum over both
        // headers must stay as it was.
        grid.model.setRowCount(0);
        grid.model.setRowCount(6);
        grid.drawn();
        QCOMPARE(grid.headers()[0]->drawnLooks() + grid.headers()[1]->drawnLooks(), looks);
    }

    // A look kept at one pixel ratio is not shown at another.
    void looksKeptPerPixelRatio() {
        QStandardItemModel model(2, 3);
        model.setHorizontalHeaderLabels({"题型", "来源", "难度"});
        PaintedHeader header;
        header.setModel(&model);
        header.setFilterable(1, true);
        header.resize(300, 30);
        // Same section, same logical rect, different ratio: the two calls must count as two looks.
        const QImage once = header.painted(1, 1);
        const QImage twice = header.painted(1, 2);
        QCOMPARE(header.drawnLooks(), 2);
        // From here the same section is drawn afresh, giving the reference for each of the two
        // earlier pictures.
        header.setKeepingLooks(false);
        QCOMPARE(differingPixels(twice, header.painted(1, 2), 2), 0);
        QCOMPARE(differingPixels(once, header.painted(1, 1), 2), 0);
    }

    // Every change of what a section shows or how: the headers show what the style draws.
    void keptSectionsNeverOutliveWhatTheyShow_data() {
        QTest::addColumn<int>("step");
        // The position in this list is the case number in the switch of the test, from 0 for "as
        // loaded" to 15 for "right to left". An entry added in the middle shifts all the cases
        // after it.
        const char* steps[] = {"as loaded",          "sorted",           "sort order turned",
                               "a caption edited",   "a column widened", "a column moved",
                               "a filter on",        "all ticked",       "a row selected",
                               "another font",       "another palette",  "another style sheet",
                               "another application style sheet",      "a section hovered",
                               "a section pressed",  "right to left"};
        for (int i = 0; i < int(std::size(steps)); ++i)
            QTest::newRow(steps[i]) << i;
    }
    void keptSectionsNeverOutliveWhatTheyShow() {
        QFETCH(int, step);
        // As the notebook's skin does; a section's font and colours then come from the sheet.
        if (step != 9 && step != 10)
            qApp->setStyleSheet(kSectionSheet);
        HeaderGrid grid;
        // Focus is taken before the first picture, so gaining it cannot be the difference found
        // later.
        grid.view.setFocus();
        QHeaderView* columns = grid.view.horizontalHeader();
        QHeaderView* rows = grid.view.verticalHeader();
        const QImage before = grid.drawn(); // the looks as loaded are kept
        QFont font = columns->font();
        QPalette palette = grid.view.palette();
        switch (step) {
        case 1:
            grid.view.sortByColumn(2, Qt::AscendingOrder);
            break;
        case 2:
            // The grid is drawn between the two sorts so that the ascending look is kept as well.
            // Without that, turning the order would have no ascending picture to show by mistake.
            grid.view.sortByColumn(2, Qt::AscendingOrder);
            grid.drawn();
            grid.view.sortByColumn(2, Qt::DescendingOrder);
            break;
        case 3:
            grid.model.setHeaderData(1, Qt::Horizontal, "出处");
            break;
        case 4:
            grid.view.setColumnWidth(2, 160);
            break;
        case 5:
            // With the tick column there are five sections, so 题型 goes from place 1 to place 4.
            // The sheet's :last colour must follow to the new last section.
            columns->moveSection(1, columns->count() - 1);
            break;
        case 6:
            // Grid column 4 is the model's column 3, whose cells are numbered r * 10 + 3: 值3, 值13,
            // 值23 and so on to 值53. It was not made filterable in HeaderGrid, so this step also
            // changes that.
            grid.view.applyColumnFilter(4, {"值3"});
            grid.view.clearColumnFilter(4);
            grid.view.applyColumnCondition(4, ColumnCondition{});
            grid.view.setColumnFilterable(4, true);
            grid.view.applyColumnFilter(4, {"值3", "值13", "值23"});
            break;
        case 7:
            grid.view.toggleTickColumn();
            break;
        case 8:
            grid.view.selectRow(2);
            break;
        case 9:
            font.setPointSize(font.pointSize() + 4);
            columns->setFont(font);
            rows->setFont(font);
            break;
        case 10:
            palette.setColor(QPalette::ButtonText, QColor("#a02020"));
            palette.setColor(QPalette::Button, QColor("#f0f8e0"));
            palette.setColor(QPalette::Highlight, QColor("#20a020"));
            grid.view.setPalette(palette);
            break;
        case 11:
            grid.view.setStyleSheet("QHeaderView::section { background: #204080; color: #ffffff; }");
            break;
        case 12:
            qApp->setStyleSheet("QHeaderView::section { background: #f4e0c0; color: #203040; padding: 7px; }");
            break;
        case 13:
            QTest::mouseMove(columns->viewport(), grid.centreOf(columns, 2));
            break;
        case 14:
            QTest::mousePress(columns->viewport(), Qt::LeftButton, {}, grid.centreOf(columns, 2));
            break;
        case 15:
            grid.view.setLayoutDirection(Qt::RightToLeft);
            break;
        default:
            break;
        }
        // Changes to layout, style and hover may arrive as posted events; they are delivered
        // before the picture is taken.
        QCoreApplication::processEvents();
        const QImage shown = grid.drawn();
        // Step 0 changes nothing, so it cannot pass the check for a difference. It saves its
        // picture to the temporary directory for looking at instead.
        if (step == 0)
            shown.save(QDir::temp().filePath("grid_header_sections.png"));
        else
            QVERIFY2(shown != before, "the step changed nothing that is drawn");
        QCOMPARE(differingPixels(shown, grid.drawnByTheStyle(), 2), 0);
        // The button stays down until both pictures are compared, since the pressed look belongs
        // to the state under test. It is released so that the next row starts with no button held.
        if (step == 14)
            QTest::mouseRelease(columns->viewport(), Qt::LeftButton, {}, grid.centreOf(columns, 2));
        // The sheet belongs to the application and outlives the grid. Steps 9 and 10 set none
        // themselves and count on finding it empty, so that the font and palette show.
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(TestGridHeaderView)
#include "test_grid_header_view.moc"
