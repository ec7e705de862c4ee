/*
 * Checks picture rotation, cropping, layer merging, drawing, erasing, brightness, contrast, white
 * fill and area selection on small pictures painted in memory, so no test needs an image file.
 * Most tests paint a picture, pass it through the function under test and compare sizes and chosen
 * pixels with values worked out by hand. Where a test has a partner ending in _data, Qt Test runs
 * that partner first and then repeats the test for each row of its table. The slots share no
 * state, so they can be run singly and in any order.
 */
#include "ImageLayers.h"
#include "ImageTransforms.h"

#include <QPainterPath>
#include <QtTest>

#include <cmath>

using namespace imaging;

namespace {

// Writes a pixel's own position into its colour: the pixel at (3, 2) becomes (3, 2, 7). A pixel
// that a rotation or crop puts in the wrong place therefore shows up in a plain image comparison.
// This holds for sides up to 256, since a channel has eight bits.
QImage numbered(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x, y, 7));
    return picture;
}

// Centre of the strongly red pixels.
QPointF redCentre(const QImage& picture) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // White has full red too, so the low green is what tells the mark from the white
            // picture around it. Edge pixels blended with much white drop out as well.
            if (qRed(p) > 200 && qGreen(p) < 60) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    // No red at all gives (-1, -1), a point outside the picture, instead of a division by zero.
    // The callers' position checks then fail.
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

} // namespace

class TestImageTransforms : public QObject {
    Q_OBJECT
private slots:
    // Small turns both ways, a diagonal one with a second background colour, and one beyond 270
    // degrees, where the sine is negative and the expected size depends on absolute values.
    void rotationGrowsToTheBoundingBoxWithFilledCorners_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QColor>("background");
        QTest::newRow("2 counter-clockwise") << 2.0 << QColor(Qt::black);
        QTest::newRow("2 clockwise") << -2.0 << QColor(Qt::black);
        QTest::newRow("45, white corners") << 45.0 << QColor(Qt::white);
        QTest::newRow("300") << 300.0 << QColor(Qt::black);
    }
    void rotationGrowsToTheBoundingBoxWithFilledCorners() {
        QFETCH(double, degrees);
        QFETCH(QColor, background);
        QImage picture(100, 50, QImage::Format_RGB32);
        picture.fill(qRgb(0, 200, 0));
        const QImage result = rotateImage(picture, degrees, background);
        // The box around a turned w x h picture is w|cos| + h|sin| wide and w|sin| + h|cos| high.
        // For 100x50 at 45 degrees both come to 106.07, so 107x107; at 300 degrees they are 93.3
        // and 111.6, so 94x112. Taking off 1e-6 before rounding up keeps floating-point noise just
        // above a whole number from adding a pixel.
        const double a = qDegreesToRadians(degrees);
        const int width =
            int(std::ceil(100 * std::fabs(std::cos(a)) + 50 * std::fabs(std::sin(a)) - 1e-6));
        const int height =
            int(std::ceil(50 * std::fabs(std::cos(a)) + 100 * std::fabs(std::sin(a)) - 1e-6));
        QCOMPARE(result.size(), QSize(width, height));
        for (const QPoint corner : {QPoint(0, 0), QPoint(width - 1, 0), QPoint(0, height - 1),
                                    QPoint(width - 1, height - 1)})
            QCOMPARE(result.pixel(corner), background.rgb());
        // The corners alone would also match if the result were nothing but background, so the
        // middle has to show the picture.
        QCOMPARE(result.pixel(width / 2, height / 2), qRgb(0, 200, 0));
    }

    void edgesAreAntiAliased() {
        QImage picture(100, 50, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // Uses the default background, which must differ clearly from white for blended edge
        // pixels to fall between the two grey bounds.
        const QImage result = rotateImage(picture, 10);
        int between = 0;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x) {
                const int g = qGray(result.pixel(x, y));
                // The condition counts as 0 or 1. Without blending along the edges the result
                // would hold just the picture's white and the background colour.
                between += g > 20 && g < 235;
            }
        QVERIFY(between > 50);
    }

    void positiveAnglesTurnCounterClockwise() {
        // A red mark in the top right corner ends up near the top left, as after an exact
        // quarter turn.
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 2; y < 10; ++y)
            for (int x = 50; x < 58; ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        const QImage quarter = rotateImage(picture, 90);
        // A quarter turn to the left moves (x, y) to (y, 59 - x). The mark at columns 50 to 57 and
        // rows 2 to 9 lands on columns 2 to 9 and rows 2 to 9, so (5, 5) lies inside it.
        QCOMPARE(quarter.size(), QSize(40, 60));
        QCOMPARE(quarter.pixel(5, 5), qRgb(255, 0, 0));
        // 89 degrees is not a quarter turn, so this compares the result for a general angle with
        // the exact one. The two must agree on the direction; the 2 pixel allowance covers the
        // last degree and the slightly larger bounding box.
        const QPointF almost = redCentre(rotateImage(picture, 89));
        QVERIFY(QLineF(almost, redCentre(quarter)).length() < 2.0);
        const QPointF clockwise = redCentre(rotateImage(picture, -89));
        QVERIFY(clockwise.y() > 40); // down at the bottom right
    }

    // Odd, unequal sides make a missing swap of width and height visible, and have no even middle
    // that could hide an offset of one pixel.
    void quarterTurnsAreExact_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QSize>("size");
        QTest::newRow("90") << 90.0 << QSize(5, 7);
        QTest::newRow("180") << 180.0 << QSize(7, 5);
        QTest::newRow("-90") << -90.0 << QSize(5, 7);
        QTest::newRow("270") << 270.0 << QSize(5, 7);
    }
    void quarterTurnsAreExact() {
        QFETCH(double, degrees);
        QFETCH(QSize, size);
        const QImage picture = numbered(7, 5);
        const QImage result = rotateImage(picture, degrees);
        QCOMPARE(result.size(), size);
        // Turning back must restore each pixel, and the comparison covers the image format too. A
        // round trip would also pass with the direction reversed;
        // positiveAnglesTurnCounterClockwise settles that.
        QCOMPARE(rotateImage(rotateImage(result, -degrees), 0), picture);
    }

    // Whole turns in both directions, including more than one, count as no turn: size, format and
    // pixels stay as they were.
    void noTurnLeavesThePicture_data() {
        QTest::addColumn<double>("degrees");
        QTest::newRow("0") << 0.0;
        QTest::newRow("360") << 360.0;
        QTest::newRow("-720") << -720.0;
    }
    void noTurnLeavesThePicture() {
        QFETCH(double, degrees);
        const QImage picture = numbered(9, 4);
        QCOMPARE(rotateImage(picture, degrees), picture);
    }

    // The kept area is the overlap with the 10x6 picture. From (6, 3) a 10x10 area keeps columns 6
    // to 9 and rows 3 to 5, which is 4x3; from (-3, -2) a 5x4 area keeps columns and rows 0 and 1.
    // With no overlap the whole picture comes back, not a null one.
    void cropKeepsWhatIsInsideThePicture_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("kept");
        QTest::newRow("inside") << QRect(2, 1, 4, 3) << QRect(2, 1, 4, 3);
        QTest::newRow("past the edge") << QRect(6, 3, 10, 10) << QRect(6, 3, 4, 3);
        QTest::newRow("before the edge") << QRect(-3, -2, 5, 4) << QRect(0, 0, 2, 2);
        QTest::newRow("misses: unchanged") << QRect(20, 20, 5, 5) << QRect(0, 0, 10, 6);
        QTest::newRow("empty: unchanged") << QRect(3, 3, 0, 0) << QRect(0, 0, 10, 6);
    }
    void cropKeepsWhatIsInsideThePicture() {
        QFETCH(QRect, area);
        QFETCH(QRect, kept);
        const QImage picture = numbered(10, 6);
        // QImage::copy pads whatever lies outside the picture, so the expected value is taken with
        // the already clipped rectangle.
        QCOMPARE(cropImage(picture, area), picture.copy(kept));
    }

    // The first layer sets the size of the result. The 3x3 mark at (8, 6) would reach column 10
    // and row 8, so just its 2x2 part inside the 10x8 base is drawn, and (7, 5) next to it stays
    // blue.
    void mergeDrawsLayersInOrderOnTheBackground() {
        QImage base(10, 8, QImage::Format_ARGB32);
        base.fill(qRgb(0, 0, 255));
        base.setPixel(0, 0, qRgba(0, 0, 0, 0)); // a hole shows the background
        QImage disc(4, 4, QImage::Format_ARGB32);
        disc.fill(qRgba(255, 255, 255, 255));
        disc.setPixel(0, 0, qRgba(0, 0, 0, 0));
        QImage mark(3, 3, QImage::Format_RGB32);
        mark.fill(qRgb(255, 0, 0));
        const QImage merged =
            mergeLayers({{base, {0, 0}}, {disc, {2, 2}}, {mark, {8, 6}}}, QColor(Qt::black));
        QCOMPARE(merged.size(), QSize(10, 8));
        // 24 bits per pixel leaves no room for alpha, so transparency has to be settled against
        // the background during the merge.
        QCOMPARE(merged.depth(), 24);
        QCOMPARE(merged.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(merged.pixel(2, 2), qRgb(0, 0, 255)); // transparent corner of the disc
        QCOMPARE(merged.pixel(3, 3), qRgb(255, 255, 255));
        QCOMPARE(merged.pixel(9, 7), qRgb(255, 0, 0)); // clipped at the picture's edge
        QCOMPARE(merged.pixel(7, 5), qRgb(0, 0, 255));
        // Without a layer there is no size to take, and the result is a null image.
        QVERIFY(mergeLayers({}, Qt::black).isNull());
    }

    // A one-bit picture can hold just the two colours of its table, so red can survive only if the
    // result has a richer format. Both mergeLayers and drawOver are held to this.
    void colouredStrokesKeepTheirColourOnTwoColourPictures() {
        QImage mono(20, 10, QImage::Format_Mono);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        mono.fill(1);
        QImage stroke(10, 1, QImage::Format_RGB32);
        stroke.fill(qRgb(255, 0, 0));
        const QImage merged = mergeLayers({{mono, {}}, {stroke, {5, 5}}}, Qt::black);
        // The stroke covers columns 5 to 14 of row 5; the pixel right above it must still be
        // white.
        QCOMPARE(merged.pixel(7, 5), qRgb(255, 0, 0));
        QCOMPARE(merged.pixel(7, 4), qRgb(255, 255, 255));
        QCOMPARE(drawOver(mono, stroke, {5, 5}).pixel(7, 5), qRgb(255, 0, 0));
    }

    void eraserDiscMask_data() {
        QTest::addColumn<int>("diameter");
        QTest::addColumn<QStringList>("mask"); // X: opaque white, .: transparent
        QTest::newRow("1") << 1 << QStringList{"X"};
        QTest::newRow("2") << 2 << QStringList{"XX", "XX"};
        // The shape is not symmetric: at 3 and 5 the top left pixel alone is clear. A rounder disc
        // would fail here.
        QTest::newRow("3") << 3 << QStringList{".XX", "XXX", "XXX"};
        QTest::newRow("5") << 5 << QStringList{".XXXX", "XXXXX", "XXXXX", "XXXXX", "XXXXX"};
    }
    void eraserDiscMask() {
        QFETCH(int, diameter);
        QFETCH(QStringList, mask);
        const QImage disc = eraserDisc(diameter);
        QCOMPARE(disc.size(), QSize(diameter, diameter));
        for (int y = 0; y < diameter; ++y)
            for (int x = 0; x < diameter; ++x) {
                const QRgb p = disc.pixel(x, y);
                // Rows of the mask are strings, so y comes first. For clear pixels the alpha alone
                // counts, whatever colour lies under it.
                if (mask[y][x] == 'X')
                    QCOMPARE(p, qRgba(255, 255, 255, 255));
                else
                    QCOMPARE(qAlpha(p), 0);
            }
    }
    void eraserDiscRefusesNoDiameter() {
        QVERIFY(eraserDisc(0).isNull());
        QVERIFY(eraserDisc(-3).isNull());
    }

    void erasingPaintsWhiteThroughTheDisc() {
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(qRgb(20, 20, 20));
        // The position is where the disc's top left pixel goes, so a disc of 3 at (4, 4) covers 4
        // to 6 both ways and (7, 7) is the first pixel past it on the diagonal.
        const QImage erased = drawOver(picture, eraserDisc(3), {4, 4});
        QCOMPARE(erased.pixel(4, 4), qRgb(20, 20, 20)); // the disc's transparent corner
        QCOMPARE(erased.pixel(5, 4), qRgb(255, 255, 255));
        QCOMPARE(erased.pixel(6, 6), qRgb(255, 255, 255));
        QCOMPARE(erased.pixel(7, 7), qRgb(20, 20, 20));
    }

    void brightnessOffsetClamps_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QRgb>("expected");
        // The offset is added to each channel and the sum held within 0 to 255: 10, 200 and 255
        // plus 50 give 60, 250 and 305, the last cut to 255.
        QTest::newRow("+50") << 50 << qRgb(60, 250, 255);
        QTest::newRow("-50") << -50 << qRgb(0, 150, 205);
        QTest::newRow("0") << 0 << qRgb(10, 200, 255);
        QTest::newRow("beyond 255") << 900 << qRgb(255, 255, 255);
        QTest::newRow("beyond -255") << -900 << qRgb(0, 0, 0);
    }
    void brightnessOffsetClamps() {
        QFETCH(int, offset);
        QFETCH(QRgb, expected);
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 255));
        const QImage result = offsetChannels(picture, offset);
        // Reads the last pixel of the last row, which a loop ending too early would leave
        // unchanged.
        QCOMPARE(result.pixel(2, 1), expected);
    }

    // A channel moves to 128 + (in - 128) * (1 + value / 100), held within 0 to 255. At 100, 150
    // becomes 128 + 22 * 2 = 172 and 250 would become 372, so 255. The value itself stops at 100,
    // which is why 400 gives 172 again.
    void contrastStretchesFromMidGrey_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("none") << 0 << 30 << 30;
        QTest::newRow("half, dark, clamped") << 50 << 28 << 0; // 128 - 100 * 1.5 < 0
        QTest::newRow("half, light") << 50 << 168 << 188; // 128 + 40 * 1.5
        QTest::newRow("full doubles") << 100 << 150 << 172;
        QTest::newRow("mid-grey stays") << 100 << 128 << 128;
        QTest::newRow("clamped high") << 100 << 250 << 255;
        QTest::newRow("out of range counts as 100") << 400 << 150 << 172;
    }
    void contrastStretchesFromMidGrey() {
        QFETCH(int, value);
        QFETCH(int, in);
        QFETCH(int, out);
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.fill(qRgb(in, in, in));
        const QRgb p = adjustContrast(picture, value).pixel(1, 0);
        QCOMPARE(qRed(p), out);
        QCOMPARE(qBlue(p), out);
    }

    void whiteFillCoversOnlyTheArea() {
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainterPath area;
        area.addRect(QRect(2, 3, 4, 2));
        // The path covers columns 2 to 5 and rows 3 and 4. Eight white pixels, none outside the
        // rectangle, together mean that it is filled completely.
        const QImage filled = fillWhite(picture, area);
        int white = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (filled.pixel(x, y) == qRgb(255, 255, 255)) {
                    ++white;
                    QVERIFY(QRect(2, 3, 4, 2).contains(x, y));
                }
        QCOMPARE(white, 8);
    }

    void magicWandTakesTheConnectedAreaOfOneColour() {
        QImage picture(12, 6, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < 6; ++y)
            picture.setPixel(5, y, qRgb(0, 0, 0)); // a wall
        picture.setPixel(2, 2, qRgb(250, 250, 250)); // within tolerance
        // The wall splits the picture into columns 0 to 4 and 6 to 11. Those on the right are just
        // as white but not connected to the start, so the box ends at column 5.
        const QPainterPath area = magicWandArea(picture, QPoint(1, 1), 10);
        QCOMPARE(area.boundingRect().toRect(), QRect(0, 0, 5, 6));
        // The bounding box would not show a hole, so this asks for the off-white pixel itself.
        // Pixel (2, 2) spans 2 to 3 in path coordinates, with its centre at 2.5.
        QVERIFY(area.contains(QPointF(2.5, 2.5)));
        // With no tolerance the off-white pixel matches none of its neighbours and is selected
        // alone. A start outside the picture selects nothing.
        QVERIFY(magicWandArea(picture, QPoint(2, 2), 0).boundingRect().toRect() == QRect(2, 2, 1, 1));
        QVERIFY(magicWandArea(picture, QPoint(40, 1), 10).isEmpty());
    }
};

// Runs without a GUI application object, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestImageTransforms)
#include "test_image_transforms.moc"
