/*
 * Compares, pixel by pixel, cells painted by the delegate with push buttons painted directly by
 * the style. The style helper asks the delegate's buttonRect() where each button goes, and both
 * helpers start from the same white background. Within a test one delegate is reused while size,
 * font, palette or pixel ratio change, so buttons wrongly kept from an earlier paint would show up
 * as differing pixels. The grid test goes through a real table view and compares its rows with
 * each other.
 */
#include "RowButtonsDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTableView>
#include <QtTest>

namespace {
const QStringList kButtons{QStringLiteral("编辑"), QStringLiteral("删除"), QStringLiteral("上移"),
                           QStringLiteral("下移")};

// The image holds size times ratio device pixels, while the ratio set on it lets painters keep
// working in logical units: 240 x 30 at ratio 2 is stored as 480 x 60. A new QImage is
// uninitialised, so without the fill leftover memory would count as differing pixels.
QImage blank(const QSize& size, qreal ratio = 1) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// The buttons as the style draws them straight onto the cell.
QImage drawnByTheStyle(const RowButtonsDelegate& delegate, const QSize& size, const QFont& font,
                       qreal ratio = 1) {
    QImage image = blank(size, ratio);
    QPainter painter(&image);
    painter.setFont(font);
    for (int i = 0; i < kButtons.size(); ++i) {
        QStyleOptionButton button;
        button.rect = delegate.buttonRect(QRect(QPoint(0, 0), size), i);
        button.text = kButtons.at(i);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.fontMetrics = QFontMetrics(font);
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, &painter);
    }
    return image;
}

// The cell at `rect` of an image the delegate painted, with `font` on the painter.
QImage drawnByTheDelegate(const RowButtonsDelegate& delegate, const QStandardItemModel& model,
                          int row, const QSize& size, const QFont& font, qreal ratio = 1) {
    // Room for three cells below each other and a 10 pixel margin on the left, so row must be 0 to
    // 2. With 28 pixel cells, row 2 starts at (10, 56); buttons painted at the origin instead of
    // at option.rect would miss their place.
    QImage image = blank(QSize(size.width() + 10, size.height() * 3), ratio);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(10, size.height() * row), size);
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    QPainter painter(&image);
    painter.setFont(font);
    delegate.paint(&painter, option, model.index(row, 0));
    painter.end();
    // copy() counts device pixels, unlike the painter, so position and size are scaled: at ratio 2
    // the cell at (10, 0) of 240 x 30 is cut from (20, 0) as 480 x 60.
    QImage cell = image.copy(QRect(option.rect.topLeft() * ratio, option.rect.size() * ratio));
    cell.setDevicePixelRatio(ratio);
    return cell;
}

// The number of pixels two images of one size differ in.
int differingPixels(const QImage& a, const QImage& b) {
    // The loops run over the size of a alone, so b must have the same size; extra pixels in b
    // would go unnoticed.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}
} // namespace

class TestRowButtonsDelegate : public QObject {
    Q_OBJECT
private slots:
    // The buttons are drawn once and copied to every row: each row, each cell size and each
    // font must still show exactly what the style draws for it.
    void everyRowShowsTheButtonsTheStyleDraws() {
        RowButtonsDelegate delegate(kButtons);
        QStandardItemModel model(3, 1);
        QFont big = QApplication::font();
        big.setPointSize(big.pointSize() + 6);
        // Each case changes one thing from the case before: the width from 200 to 260, the height
        // from 28 to 40, then the font. The order matters because the same delegate serves them
        // all.
        const struct {
            const char* what;
            QSize size;
            QFont font;
        } cases[] = {
            {"first size", QSize(200, 28), QApplication::font()},
            {"wider cell", QSize(260, 28), QApplication::font()},
            {"taller cell", QSize(260, 40), QApplication::font()},
            {"bigger font", QSize(260, 40), big},
        };
        for (const auto& c : cases) {
            const QImage expected = drawnByTheStyle(delegate, c.size, c.font);
            for (int row = 0; row < 3; ++row) {
                const QImage shown = drawnByTheDelegate(delegate, model, row, c.size, c.font);
                QVERIFY2(differingPixels(shown, expected) == 0,
                         qPrintable(QStringLiteral("%1, row %2")
                                        .arg(QString::fromLatin1(c.what))
                                        .arg(row)));
            }
        }
        // A check that can tell: the bigger font draws other pixels than the first one.
        QVERIFY(differingPixels(drawnByTheStyle(delegate, QSize(260, 40), big),
                                drawnByTheStyle(delegate, QSize(260, 40), QApplication::font())) >
                0);
    }

    // The kept buttons go when the application's colours or the pixel ratio change.
    void newColoursAndPixelRatiosAreDrawnAnew() {
        RowButtonsDelegate delegate(kButtons);
        QStandardItemModel model(1, 1);
        const QFont font = QApplication::font();
        const QSize size(240, 30);
        const QPalette original = QApplication::palette();
        const QImage before = drawnByTheDelegate(delegate, model, 0, size, font);
        QPalette colours = original;
        colours.setColor(QPalette::Button, QColor("#204080"));
        colours.setColor(QPalette::ButtonText, QColor("#ffff00"));
        QApplication::setPalette(colours);
        const QImage recoloured = drawnByTheDelegate(delegate, model, 0, size, font);
        // The palette is put back before the check, because a failing QVERIFY leaves the function
        // at once and the test colours would stay for later tests.
        QApplication::setPalette(original);
        QVERIFY(differingPixels(recoloured, before) > 0);
        QApplication::setPalette(colours);
        const QImage expected = drawnByTheStyle(delegate, size, font);
        QApplication::setPalette(original);
        QCOMPARE(differingPixels(recoloured, expected), 0);

        // The result is dropped: this paint only makes ratio 1 buttons in the original colours the
        // latest ones, so just the ratio differs in the next call.
        drawnByTheDelegate(delegate, model, 0, size, font);
        const QImage twice = drawnByTheDelegate(delegate, model, 0, size, font, 2);
        QCOMPARE(twice.size(), size * 2);
        QCOMPARE(differingPixels(twice, drawnByTheStyle(delegate, size, font, 2)), 0);
    }

    // In a grid the copies land in each row's own cell.
    void aGridShowsTheButtonsInEveryRow() {
        QStandardItemModel model(4, 2);
        QTableView view;
        view.setModel(&model);
        // A view does not take ownership of a column delegate, so the parent given here is what
        // deletes it.
        auto* delegate = new RowButtonsDelegate(kButtons, &view);
        view.setItemDelegateForColumn(1, delegate);
        view.setColumnWidth(1, 220);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The grab covers the viewport, whose coordinates visualRect() also uses, so at pixel
        // ratio 1 cells can be cut out without shifting. The four rows have to fit inside it.
        const QImage shot = view.viewport()->grab().toImage();
        const QRect first = view.visualRect(model.index(0, 1));
        const QImage firstRow = shot.copy(first);
        for (int row = 1; row < 4; ++row) {
            const QRect cell = view.visualRect(model.index(row, 1));
            QCOMPARE(cell.size(), first.size());
            QCOMPARE(differingPixels(shot.copy(cell), firstRow), 0);
        }
        // The cell is not blank: the buttons were drawn.
        QVERIFY(differingPixels(firstRow, blank(first.size()).convertToFormat(firstRow.format())) >
                first.width());
    }
};

QTEST_MAIN(TestRowButtonsDelegate)
#include "test_row_buttons_delegate.moc"
