/*
 * Checks the local threshold, which turns a picture black and white by comparing each pixel with
 * the mean of a window around it. Small grey grids are generated, turned into pictures, whitened
 * and compared pixel by pixel with a slow reference that sums every window directly. Cases worked
 * by hand stand beside it, since the reference could share a misreading with the code. Further
 * tests cover grey rounding, large pictures whose sums outgrow 32 bits, whitening inside or
 * outside a rectangle, and a fixed threshold.
 */
#include "LocalThreshold.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace imaging;

namespace {

// The definition, written out plainly: h = window div 2 (a window below 2 counts as 2), the
// window runs from h - 1 before the pixel to h after it on both axes, clipped at the edges; mean
// = sum div count; black when grey < mean - offset.
QVector<QVector<bool>> referenceBlack(const QVector<QVector<int>>& grey, int window, int offset) {
    // The grid needs at least one row, as the width is taken from the first.
    const int height = grey.size();
    const int width = grey[0].size();
    // Integer division makes an odd window equal to the even one below it: 31 and 30 both give h =
    // 15. The lower bound of 2 keeps h at 1 or more, so the pixel itself lies in its own window
    // and count cannot be zero.
    const int h = qMax(2, window) / 2;
    QVector<QVector<bool>> black(height, QVector<bool>(width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            long sum = 0, count = 0;
            for (int wy = y - (h - 1); wy <= y + h; ++wy)
                for (int wx = x - (h - 1); wx <= x + h; ++wx)
                    if (wy >= 0 && wy < height && wx >= 0 && wx < width) {
                        sum += grey[wy][wx];
                        ++count;
                    }
            // Both steps matter for exact agreement: the division drops the fraction before the
            // offset is taken off, and a pixel equal to the threshold stays white.
            black[y][x] = grey[y][x] < sum / count - offset;
        }
    return black;
}

// Writes through scanLine because rows in a QImage are padded to 32 bits; a width of 29 takes 32
// bytes a row. Values must lie in 0..255 to survive the cast.
QImage greyPicture(const QVector<QVector<int>>& grey) {
    QImage image(grey[0].size(), grey.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.size(); ++y)
        for (int x = 0; x < grey[0].size(); ++x)
            image.scanLine(y)[x] = uchar(grey[y][x]);
    return image;
}

// Values from a short list, so windows often land exactly on the threshold.
QVector<QVector<int>> randomGrey(int width, int height, quint32 seed) {
    // A fixed seed gives the same picture on each run, so a reported pixel can be looked at again.
    // About half of the values come from the list, whose length is the 11 used below; change both
    // together.
    QRandomGenerator random(seed);
    static const int levels[] = {0, 20, 40, 60, 80, 100, 120, 140, 160, 200, 255};
    QVector<QVector<int>> grey(height, QVector<int>(width));
    for (auto& row : grey)
        for (int& v : row)
            v = random.bounded(2) ? levels[random.bounded(11)] : int(random.bounded(256));
    return grey;
}

// A page: a shadow gradient from left to right with a dark stroke across it.
QVector<QVector<int>> shadowedStroke(int width, int height) {
    // The stroke is 60 darker than the paper in its own column, yet at width 90 its right end
    // reaches 30 + 148 = 178 while the paper at the left is 90. No single threshold separates the
    // two, so the window has to follow the shadow.
    QVector<QVector<int>> grey(height, QVector<int>(width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[y][x] = (x + y) % 7 == 0 ? 30 + x * 150 / width : 90 + x * 150 / width;
    return grey;
}

// pixel() looks the colour up in the table, so this holds whichever index stands for black.
bool isBlack(const QImage& mono, int x, int y) {
    return qGray(mono.pixel(x, y)) == 0;
}

} // namespace

class TestWhitening : public QObject {
    Q_OBJECT
private slots:
    void matchesTheDefinition_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("fixture"); // 0 random, 1 shadow and stroke
        QTest::newRow("defaults 40x33") << 40 << 33 << 30 << 20 << 0;
        QTest::newRow("odd window 31") << 40 << 33 << 31 << 20 << 0;
        QTest::newRow("window 0 counts as 2") << 13 << 9 << 0 << 0 << 0;
        QTest::newRow("window 1 counts as 2") << 13 << 9 << 1 << 20 << 0;
        QTest::newRow("negative window") << 13 << 9 << -7 << 5 << 0;
        QTest::newRow("window 2") << 17 << 11 << 2 << 0 << 0;
        QTest::newRow("window 3") << 17 << 11 << 3 << 10 << 0;
        QTest::newRow("window 4") << 17 << 11 << 4 << 0 << 0;
        QTest::newRow("window 5") << 19 << 12 << 5 << -10 << 0;
        QTest::newRow("window 8, offset 0 ties") << 23 << 21 << 8 << 0 << 0;
        // With h = 15 a window covers the whole 9 x 7 picture from any pixel, so all pixels share
        // one mean and the clipping on four sides is put to use.
        QTest::newRow("window larger than picture") << 9 << 7 << 30 << 5 << 0;
        QTest::newRow("window far larger") << 9 << 7 << 1000 << 0 << 0;
        QTest::newRow("one pixel") << 1 << 1 << 30 << 0 << 0;
        QTest::newRow("one row") << 37 << 1 << 6 << 3 << 0;
        QTest::newRow("one column") << 1 << 37 << 6 << 3 << 0;
        // In one-bit output 29 pixels fill three bytes and five bits of a fourth, so the last byte
        // of a row is only partly used.
        QTest::newRow("width not a multiple of 8") << 29 << 5 << 4 << 0 << 0;
        QTest::newRow("offset beyond 255") << 20 << 20 << 6 << 300 << 0;
        QTest::newRow("offset below -255") << 20 << 20 << 6 << -300 << 0;
        QTest::newRow("shadow and stroke, defaults") << 90 << 60 << 30 << 20 << 1;
        QTest::newRow("shadow and stroke, window 6") << 90 << 60 << 6 << 20 << 1;
    }
    void matchesTheDefinition() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, window);
        QFETCH(int, offset);
        QFETCH(int, fixture);
        // The seed depends on width and window, so most rows of the table get their own random
        // picture. The smallest case, 13 * 131 - 7, is still positive.
        const auto grey = fixture == 0 ? randomGrey(width, height, quint32(width * 131 + window))
                                       : shadowedStroke(width, height);
        const auto expected = referenceBlack(grey, window, offset);
        const QImage result = whiten(greyPicture(grey), {window, offset});
        QCOMPARE(result.size(), QSize(width, height));
        QCOMPARE(result.format(), QImage::Format_Mono);
        int blacks = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Compared by hand rather than with QCOMPARE so that a failure names the pixel.
                if (isBlack(result, x, y) != expected[y][x])
                    QFAIL(qPrintable(QString("pixel %1,%2 differs").arg(x).arg(y)));
                blacks += expected[y][x];
            }
        // These bounds hold whatever the picture: a mean of 0 to 255 plus 300 lies above every
        // grey, so all is black, and minus 300 it lies below every grey, so nothing is.
        if (offset == -300)
            QCOMPARE(blacks, width * height);
        if (offset == 300)
            QCOMPARE(blacks, 0);
    }

    // Worked by hand, so a reading of the window shared by the code and the reference above
    // cannot hide: window 4 gives h = 2, the window runs from x - 1 to x + 2.
    void windowReachesOneBeforeAndTwoAfter() {
        // The 255 at x = 5 shows how far a window reaches. Pixel 3 sees it two to the right and
        // turns black, as 0 < 63, while pixel 2 does not see it. A window of two before and one
        // after would leave pixel 3 white.
        const QImage row = greyPicture({{0, 0, 0, 0, 0, 255}});
        const QImage result = whiten(row, {4, 0});
        // x=2: window 1..4, mean 0; x=3: 2..5, mean 63; x=4: 3..5, mean 85; x=5: 4..5, mean 127
        const bool expected[] = {false, false, false, true, true, false};
        for (int x = 0; x < 6; ++x)
            QCOMPARE(isBlack(result, x, 0), expected[x]);
    }

    void pixelExactlyAtTheThresholdStaysWhite_data() {
        QTest::addColumn<int>("centre");
        QTest::addColumn<bool>("black");
        // Eight pixels of 143 around the centre: the mean is (1144 + centre) div 9 = 140 for
        // both centres, so the threshold is 140 - 20 = 120.
        QTest::newRow("at the threshold") << 120 << false;
        // 119 is below the threshold of 120, while 120 itself is not, so the two rows pin the
        // comparison as a strict one.
        QTest::newRow("one below") << 119 << true;
    }
    void pixelExactlyAtTheThresholdStaysWhite() {
        QFETCH(int, centre);
        QFETCH(bool, black);
        // Window 4: the centre (1,1) sees x and y from 0 to 3, clipped: the whole 3x3 picture.
        QVector<QVector<int>> grey(3, QVector<int>(3, 143));
        // The centre counts in its own mean: 1144 + 120 = 1264 and 1144 + 119 = 1263 both give 140
        // when divided by 9.
        grey[1][1] = centre;
        const QImage result = whiten(greyPicture(grey), {4, 20});
        QCOMPARE(isBlack(result, 1, 1), black);
    }

    void uniformGreyIsAllWhite() {
        QImage grey(50, 40, QImage::Format_RGB32);
        // The mean equals the grey everywhere and the offset is 0, so each pixel sits exactly on
        // its threshold; a comparison with <= would turn the page black.
        grey.fill(qRgb(128, 128, 128));
        const QImage result = whiten(grey, {30, 0});
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
                QVERIFY(!isBlack(result, x, y));
    }

    void colourPicturesUseTheRoundedGreyValue() {
        // 0.299 R + 0.587 G + 0.114 B, halves to even.
        QCOMPARE(greyValue(qRgb(255, 255, 255)), 255);
        QCOMPARE(greyValue(qRgb(255, 0, 0)), 76);  // 76.245
        QCOMPARE(greyValue(qRgb(0, 255, 0)), 150); // 149.685
        QCOMPARE(greyValue(qRgb(0, 0, 250)), 28);  // 28.5 -> 28
        QCOMPARE(greyValue(qRgb(1, 0, 250)), 29);  // 28.799
        QImage colour(2, 1, QImage::Format_RGB32);
        colour.setPixel(0, 0, qRgb(255, 0, 0));
        colour.setPixel(1, 0, qRgb(0, 0, 250));
        // The picture conversion must give one byte per pixel with the same rounding as greyValue,
        // ties included.
        const QImage grey = toGrey(colour);
        QCOMPARE(int(grey.constScanLine(0)[0]), 76);
        QCOMPARE(int(grey.constScanLine(0)[1]), 28);
    }

    void greyValueRoundsEveryColourExactly() {
        // Against exact integer arithmetic, for all 2^24 colours.
        for (int r = 0; r < 256; ++r)
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b) {
                    // Weights in thousandths keep the sum a whole number, so a tie is recognised
                    // exactly, which floating point might miss.
                    const int thousandths = 299 * r + 587 * g + 114 * b;
                    const int q = thousandths / 1000, rest = thousandths % 1000;
                    // A remainder of 500 rounds up only from an odd quotient: 28500 stays 28,
                    // while 29500 would become 30.
                    const int expected = q + (rest > 500 || (rest == 500 && q % 2 == 1));
                    if (greyValue(qRgb(r, g, b)) != expected)
                        QFAIL(qPrintable(QString("%1,%2,%3").arg(r).arg(g).arg(b)));
                }
        // The row loop of whole pictures rounds the same way: 16 pictures of 2^20 colours.
        for (int r = 0; r < 256; r += 16) {
            // i counts 2^20 colours: its low byte is blue, the next green, and the top four bits
            // add 0 to 15 to r. Rows of 4096 four-byte pixels have no padding, so one running
            // index can cross from row to row.
            QImage colours(4096, 256, QImage::Format_RGB32);
            for (int i = 0; i < 4096 * 256; ++i)
                reinterpret_cast<QRgb*>(colours.bits())[i] =
                    qRgb(r + (i >> 16), (i >> 8) & 255, i & 255);
            const QImage grey = toGrey(colours);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 4096; ++x)
                    if (grey.constScanLine(y)[x] != greyValue(colours.pixel(x, y)))
                        QFAIL(qPrintable(QString("%1").arg(colours.pixel(x, y), 0, 16)));
        }
    }

    void colourAndGreyInputsGiveTheSamePixels() {
        const auto grey = randomGrey(64, 48, 7);
        QImage colour(64, 48, QImage::Format_ARGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                colour.setPixel(x, y, qRgba(grey[y][x], grey[y][x], grey[y][x], 255));
        // Equal channels v give 1000 * v thousandths, so the grey is v without rounding and the
        // three input formats must agree exactly.
        QCOMPARE(whiten(colour.convertToFormat(QImage::Format_RGB888), {6, 10}),
                 whiten(greyPicture(grey), {6, 10}));
        QCOMPARE(whiten(colour, {6, 10}), whiten(greyPicture(grey), {6, 10}));
    }

    void largePictureMatchesTheDefinitionAcrossBands() {
        // Large enough to be split into row bands on several threads.
        const auto grey = randomGrey(700, 600, 99);
        // The small window keeps the plain reference affordable, at about 100 reads for each of
        // 420000 pixels. It still reaches 4 rows up and 5 down, so pixels near the edge of a band
        // depend on rows belonging to the next one.
        const auto expected = referenceBlack(grey, 10, 20);
        const QImage result = whiten(greyPicture(grey), {10, 20});
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 700; ++x)
                if (isBlack(result, x, y) != expected[y][x])
                    QFAIL(qPrintable(QString("pixel %1,%2 differs").arg(x).arg(y)));
    }

    // Bright 5000 x 4100 pictures: with window 4096 the running sums along a row pass 2^32 and
    // wrap (the window sums still fit in 32 bits); a window over the whole picture needs 64 bits.
    void largeWindowsOnLargePictures_data() {
        QTest::addColumn<int>("window");
        // A full window sums to at most 4096 * 4096 * 255 = 4278190080, just under 2^32 =
        // 4294967296, so differences of wrapped 32-bit sums still come out right.
        QTest::newRow("window 4096, sums wrap") << 4096;
        // Here h = 5000 reaches over the whole picture from any pixel, and its 20.5 million bright
        // pixels add up to more than 2^32.
        QTest::newRow("window 10000, 64-bit sums") << 10000;
    }
    void largeWindowsOnLargePictures() {
        QFETCH(int, window);
        const int width = 5000, height = 4100;
        // Bright paper with dark dots wherever (x * 7 + y * 13) % 97 == 0.
        auto dot = [](int x, int y) { return (x * 7 + y * 13) % 97 == 0; };
        QImage grey(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                grey.scanLine(y)[x] = uchar(dot(x, y) ? 100 : 230 + (x * 7 + y * 13) % 26);
        const QImage result = whiten(grey, {window, 20});
        const int h = window / 2;
        // Corners, the middle and the places where clipping begins: at h - 1 the window just
        // starts at 0, and at width - h it first passes the right edge by one. Checking every
        // pixel this way would take far too long.
        const QPoint places[] = {{0, 0},         {width - 1, 0}, {0, height - 1},
                                 {4999, 4099},   {2100, 2050},   {1500, 3999},
                                 {h - 1, h - 1}, {3000, 10},     {width - h, height - h}};
        int blacks = 0;
        for (QPoint p : places) {
            // With window 10000 some places fall outside the picture, such as height - h = -900,
            // and are moved to the nearest edge.
            p = QPoint(qBound(0, p.x(), width - 1), qBound(0, p.y(), height - 1));
            // each place and the next dot along its row
            QPoint next = p;
            // Paper of 230 and up stays white here, so dots are sought out to test black pixels
            // too. 7 and 97 share no factor, so a dot is at most 96 steps away unless the row ends
            // first.
            while (next.x() < width - 1 && !dot(next.x(), next.y()))
                next.rx()++;
            for (const QPoint q : {p, next}) {
                const int left = qMax(0, q.x() - (h - 1)), right = qMin(width - 1, q.x() + h);
                const int top = qMax(0, q.y() - (h - 1)), bottom = qMin(height - 1, q.y() + h);
                quint64 sum = 0;
                for (int y = top; y <= bottom; ++y) {
                    const uchar* row = grey.constScanLine(y);
                    for (int x = left; x <= right; ++x)
                        sum += row[x];
                }
                // The count is multiplied in 64 bits, and the mean is made signed before 20 is
                // taken off it.
                const qint64 mean = qint64(sum / (quint64(right - left + 1) * (bottom - top + 1)));
                const bool black = grey.constScanLine(q.y())[q.x()] < mean - 20;
                blacks += black;
                QVERIFY2(isBlack(result, q.x(), q.y()) == black,
                         qPrintable(QString("pixel %1,%2").arg(q.x()).arg(q.y())));
            }
        }
        // Makes sure the places really met dark dots and did not pass on white paper alone.
        QVERIFY(blacks >= 8);
    }

    void twoColourInputStaysTwoColour() {
        QImage page(40, 30, QImage::Format_RGB32);
        page.fill(Qt::white);
        for (int x = 5; x < 35; ++x)
            page.setPixel(x, 15, qRgb(0, 0, 0));
        const QImage once = whiten(page);
        // Feeds the one-bit result back in, so the picture must be read through its colour table
        // and a thin line on white must survive a second pass.
        const QImage twice = whiten(once);
        QCOMPARE(twice, once);
        QCOMPARE(once.colorCount(), 2);
        QVERIFY(isBlack(once, 20, 15));
        QVERIFY(!isBlack(once, 20, 5));
    }

    void nullPictureGivesNull() { QVERIFY(whiten(QImage()).isNull()); }

    void insideWhitensOnlyTheRectangleWithItsOwnEdges() {
        const auto grey = randomGrey(30, 20, 3);
        const QImage picture = greyPicture(grey).convertToFormat(QImage::Format_RGB32);
        const QRect area(5, 4, 12, 9);
        // The rectangle counts as a picture of its own: windows stop at its edges, so pixels just
        // outside have no influence. The reference is therefore run on the cut-out rows alone.
        const QImage result = whitenInside(picture, area, {6, 10});
        QVector<QVector<int>> inner;
        // QRect::bottom() is the last row inside, 12 here, hence the <= for nine rows.
        for (int y = area.top(); y <= area.bottom(); ++y)
            inner.append(grey[y].mid(area.left(), area.width()));
        const auto expected = referenceBlack(inner, 6, 10);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                // expected is indexed from the rectangle's corner, result from the picture's.
                const QRgb got = result.pixel(x, y);
                if (area.contains(x, y))
                    QCOMPARE(got, expected[y - area.top()][x - area.left()] ? qRgb(0, 0, 0)
                                                                            : qRgb(255, 255, 255));
                else
                    QCOMPARE(got, picture.pixel(x, y));
            }
    }

    void outsideKeepsTheRectangleUntouched() {
        const auto grey = randomGrey(30, 20, 4);
        const QImage picture = greyPicture(grey).convertToFormat(QImage::Format_RGB32);
        const QRect area(25, 15, 20, 20); // reaches past the edges
        // Only x 25..29 and y 15..19 of the rectangle lie in the picture. Unlike the inside case,
        // windows near it still take in its pixels, so the outside must equal the whole picture
        // whitened.
        const QImage result = whitenOutside(picture, area, {6, 10});
        const QImage whole = whiten(picture, {6, 10}).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                QCOMPARE(result.pixel(x, y),
                         area.contains(x, y) ? picture.pixel(x, y) : whole.pixel(x, y));
    }

    void manualThreshold_data() {
        QTest::addColumn<int>("gray");
        QTest::newRow("0") << 0;
        QTest::newRow("68") << 68;
        QTest::newRow("200") << 200;
        // Nothing exceeds 255, so this row expects an entirely black picture.
        QTest::newRow("255") << 255;
    }
    void manualThreshold() {
        QFETCH(int, gray);
        const auto grey = randomGrey(20, 10, 5);
        // Here a pixel equal to the threshold turns black, the reverse of the local method, and
        // the result has 24 bits per pixel instead of one.
        const QImage result = thresholdManual(greyPicture(grey), gray);
        QCOMPARE(result.depth(), 24);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(result.pixel(x, y),
                         grey[y][x] > gray ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
};

// Only QImage is used and no window is opened, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestWhitening)
#include "test_whitening.moc"
