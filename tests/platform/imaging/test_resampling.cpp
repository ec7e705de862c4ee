/*
 * Checks the Lanczos-3 resampler, the size rule for resizing by percent and the bold font pass.
 * Sizes and refusals are compared with fixed tables, and pixels either with values that follow
 * from the shape of the picture or with a slow reference in doubles kept here. That reference
 * works one line at a time, first along the rows and then down the columns. The tests share one
 * piece of state, the allocation limit of QImageReader, which is set before the first test and put
 * back by the test that changes it.
 */
#include "LanczosResampler.h"

#include <QImageReader>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace imaging;

namespace {

// The kernel is sinc(x) * sinc(x / 3), cut off at 3. It is 1 at 0, 0 at the other whole numbers
// and negative in between in places, about -0.135 at 1.5. Those negative parts let results
// overshoot the input range next to sharp edges.
double lanczos3(double x) {
    x = std::fabs(x);
    // The formula would be 0 / 0 here; its limit is 1.
    if (x == 0)
        return 1;
    if (x >= 3)
        return 0;
    return 3 * std::sin(M_PI * x) * std::sin(M_PI * x / 3) / (M_PI * M_PI * x * x);
}

// Plain Lanczos-3 along one axis in doubles: pixel centres map onto each other, the kernel
// stretches by the scale on a downscale, and taps past the edges are left out (the rest
// renormalised).
QVector<double> referenceLine(const QVector<double>& in, int outSize) {
    // Source pixels per output pixel, so above 1 on a downscale. Neither the input nor the output
    // size may be zero, or the divisions here and below break down.
    const double scale = double(in.size()) / outSize;
    const double stretch = qMax(1.0, scale);
    QVector<double> out(outSize);
    for (int i = 0; i < outSize; ++i) {
        // Position in source pixels, with pixel j centred at j + 0.5. At scale 2 the first output
        // pixel sits at 1.0, on the border between source pixels 0 and 1.
        const double centre = (i + 0.5) * scale;
        double sum = 0, weights = 0;
        // Visits the whole line for simplicity; the kernel is zero beyond 3 * stretch source
        // pixels from the centre, so distant ones add nothing.
        for (int j = 0; j < in.size(); ++j) {
            const double w = lanczos3((j + 0.5 - centre) / stretch);
            sum += w * in[j];
            weights += w;
        }
        out[i] = sum / weights;
    }
    return out;
}

// Lanczos can be applied to one axis after the other. Values stay unrounded and unclipped between
// the two passes and in the result, so a caller has to bound them before comparing with bytes.
QVector<QVector<double>> referenceResample(const QVector<QVector<double>>& in, QSize size) {
    QVector<QVector<double>> across;
    for (const auto& row : in)
        across.append(referenceLine(row, size.width()));
    QVector<QVector<double>> out(size.height(), QVector<double>(size.width()));
    // Turns a column of the widened or narrowed rows into a line of its own, since referenceLine
    // handles just one direction.
    for (int x = 0; x < size.width(); ++x) {
        QVector<double> column;
        for (const auto& row : across)
            column.append(row[x]);
        const auto resampled = referenceLine(column, size.height());
        for (int y = 0; y < size.height(); ++y)
            out[y][x] = resampled[y];
    }
    return out;
}

// Neighbours differ in both directions, so any pair side by side averages 127.5. This is the
// finest pattern a picture can hold, and a downscale that skips pixels instead of averaging would
// turn it into plain black or white.
QImage checkerboard(int side) {
    QImage board(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            board.scanLine(y)[x] = (x + y) % 2 ? 255 : 0;
    return board;
}

} // namespace

class TestResampling : public QObject {
    Q_OBJECT
private slots:
    // Qt's default: 128 MB of pixels at 4 bytes each.
    void initTestCase() { QImageReader::setAllocationLimit(128); }

    // Each side becomes side * percent / 100, rounded down but at least 1: 101x51 at 33 gives
    // 33.33 and 16.83, so 33x16, and the side of 3 at 10 gives 0.3, so 1. Results whose pixels
    // need more than the limit at 4 bytes each are refused, as are percentages below 1 and empty
    // pictures.
    void percentSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QSize>("expected"); // invalid: refused
        QTest::newRow("101x51 at 50") << QSize(101, 51) << 50 << QSize(50, 25);
        QTest::newRow("101x51 at 100") << QSize(101, 51) << 100 << QSize(101, 51);
        QTest::newRow("101x51 at 33") << QSize(101, 51) << 33 << QSize(33, 16);
        QTest::newRow("1x1 at 1") << QSize(1, 1) << 1 << QSize(1, 1);
        QTest::newRow("1x1 at 50") << QSize(1, 1) << 50 << QSize(1, 1);
        QTest::newRow("narrow side stays 1") << QSize(200, 3) << 10 << QSize(20, 1);
        QTest::newRow("short side stays 1") << QSize(3, 200) << 10 << QSize(1, 20);
        QTest::newRow("photo at 150") << QSize(4000, 3000) << 150 << QSize(6000, 4500);
        QTest::newRow("1x1 at 100000") << QSize(1, 1) << 100000 << QSize(1000, 1000);
        // 4096 * 8192 * 4 bytes is exactly 128 MB and still allowed. One more column in the next
        // row adds 32768 bytes and tips it over.
        QTest::newRow("at the reader's limit") << QSize(4096, 8192) << 100 << QSize(4096, 8192);
        QTest::newRow("past the reader's limit") << QSize(4097, 8192) << 100 << QSize();
        QTest::newRow("10x10 at 100000") << QSize(10, 10) << 100000 << QSize();
        QTest::newRow("photo at 1000") << QSize(4000, 3000) << 1000 << QSize();
        // 100 * INT_MAX does not fit in an int, so this row tells a refusal from a size that has
        // wrapped round.
        QTest::newRow("largest percent") << QSize(100, 100) << INT_MAX << QSize();
        QTest::newRow("one row at largest percent") << QSize(1, 1) << INT_MAX << QSize();
        QTest::newRow("zero percent") << QSize(101, 51) << 0 << QSize();
        QTest::newRow("negative percent") << QSize(101, 51) << -50 << QSize();
        QTest::newRow("smallest percent") << QSize(101, 51) << INT_MIN << QSize();
        QTest::newRow("empty picture") << QSize(0, 0) << 50 << QSize();
    }
    void percentSizes() {
        QFETCH(QSize, size);
        QFETCH(int, percent);
        QFETCH(QSize, expected);
        QCOMPARE(percentSize(size, percent), expected);
    }

    void followsTheReadersLimit() {
        // The size refused under 128 MB passes as soon as the limit is raised, so the limit has to
        // be read at the time of the call.
        QImageReader::setAllocationLimit(512);
        QCOMPARE(percentSize(QSize(4097, 8192), 100), QSize(4097, 8192));
        QImageReader::setAllocationLimit(0); // none: QImage's own bound still holds
        // 12000 * 9000 * 4 is 432 million bytes, far above 128 MB but within reach of QImage. The
        // next size would take 4.8 billion bytes and is still refused with no limit set.
        QCOMPARE(percentSize(QSize(4000, 3000), 300), QSize(12000, 9000));
        QCOMPARE(percentSize(QSize(4000, 3000), 1000), QSize());
        // The limit belongs to the whole process, so the tests that follow would otherwise run
        // without one.
        QImageReader::setAllocationLimit(128);
    }

    // The refused percentages have an invalid expected size, which the test uses to choose its
    // branch. At 1 percent 51 rows come to 0.51 and are raised to 1.
    void resizeByPercentGivesThePictureOrAReason_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("50") << 50 << QSize(50, 25);
        QTest::newRow("100") << 100 << QSize(101, 51);
        QTest::newRow("1") << 1 << QSize(1, 1);
        QTest::newRow("0") << 0 << QSize();
        QTest::newRow("huge") << 2000000 << QSize();
    }
    void resizeByPercentGivesThePictureOrAReason() {
        QFETCH(int, percent);
        QFETCH(QSize, expected);
        QImage picture(101, 51, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QString error;
        const QImage result = resizeByPercent(picture, percent, &error);
        // Either a picture with an empty error or a null picture with a reason; a mixture of the
        // two fails.
        if (expected.isValid()) {
            QCOMPARE(result.size(), expected);
            QVERIFY(error.isEmpty());
        } else {
            QVERIFY(result.isNull());
            QVERIFY(!error.isEmpty());
        }
    }

    // Weights that do not add up to exactly one after rounding would shift a flat colour, most
    // likely at the edges, where part of the window is missing. The rows cover both directions,
    // axes scaled opposite ways, and the extremes of one pixel in or out.
    void constantPictureStaysConstant_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<bool>("colour");
        QTest::newRow("half") << QSize(101, 51) << QSize(50, 25) << true;
        QTest::newRow("odd down") << QSize(97, 89) << QSize(13, 7) << true;
        QTest::newRow("up") << QSize(13, 7) << QSize(97, 89) << true;
        QTest::newRow("up and down") << QSize(40, 60) << QSize(130, 9) << true;
        QTest::newRow("to one pixel") << QSize(64, 64) << QSize(1, 1) << true;
        QTest::newRow("from one pixel") << QSize(1, 1) << QSize(9, 5) << true;
        QTest::newRow("grey") << QSize(77, 66) << QSize(31, 100) << false;
    }
    void constantPictureStaysConstant() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(bool, colour);
        QImage picture(from, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
        // The three channels differ, which shows a swap, and two lie close to 0 and 255, where an
        // error of a few steps would be clipped.
        const QRgb value = colour ? qRgb(3, 128, 254) : qRgb(77, 77, 77);
        // This fill takes the raw pixel value: a grey byte for Grayscale8, a packed colour for
        // RGB32.
        picture.fill(colour ? value : 77u);
        const QImage result = resampleLanczos3(picture, to);
        QCOMPARE(result.size(), to);
        // Compared exactly and over the full picture, edges included, with no allowance for
        // rounding.
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x)
                QCOMPARE(result.pixel(x, y), value);
    }

    void checkerboardDownscalesToMidGrey_data() {
        QTest::addColumn<int>("factor");
        QTest::newRow("half") << 2;
        QTest::newRow("quarter") << 4;
    }
    // At factor 2 output pixel i is centred at 2i + 1, between two source pixels, and at factor 4
    // at 4i + 2. Source pixels equally far to the left and right then have opposite colours and
    // equal weights, so black and white balance at 127.5.
    void checkerboardDownscalesToMidGrey() {
        QFETCH(int, factor);
        const int side = 96;
        const QImage result = resampleLanczos3(checkerboard(side), QSize(side, side) / factor);
        QCOMPARE(result.format(), QImage::Format_Grayscale8);
        // Away from the edges, where every window sees whole pairs of black and white.
        const int margin = 3;
        // On a downscale the kernel reaches 3 output pixels to either side. Pixel 3 has its centre
        // at 3.5 and its window starts at 0.5, inside the picture; for pixel 2 it would start at
        // -0.5. The allowance of 1 accepts 127 and 128.
        for (int y = margin; y < side / factor - margin; ++y)
            for (int x = margin; x < side / factor - margin; ++x)
                QVERIFY2(qAbs(result.constScanLine(y)[x] - 127.5) <= 1,
                         qPrintable(QString::number(result.constScanLine(y)[x])));
    }

    void matchesAPlainReference_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("down 37%") << QSize(60, 50) << QSize(22, 18);
        QTest::newRow("up 170%") << QSize(20, 15) << QSize(34, 26);
        // One axis grows while the other shrinks, so the kernel must be stretched for each axis
        // separately.
        QTest::newRow("wider, shorter") << QSize(25, 40) << QSize(41, 13);
        QTest::newRow("half") << QSize(101, 51) << QSize(50, 25);
    }
    void matchesAPlainReference() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        // The seed comes from the row's sizes, so a row gets the same picture on each run and a
        // failure can be repeated.
        QRandomGenerator random(from.width() * 7 + to.height());
        QImage picture(from, QImage::Format_Grayscale8);
        QVector<QVector<double>> grey(from.height(), QVector<double>(from.width()));
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x) {
                // smooth shapes and sharp edges, so ringing is clipped as well
                const int v =
                    (x / 5 + y / 4) % 2 ? 200 + int(random.bounded(56)) : int(random.bounded(60));
                // Blocks of 5x4 pixels alternate between 200 to 255 and 0 to 59. The same value
                // goes to the picture and to the reference input, which is indexed by row first.
                picture.scanLine(y)[x] = uchar(v);
                grey[y][x] = v;
            }
        const auto expected = referenceResample(grey, to);
        const QImage result = resampleLanczos3(picture, to);
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                // The reference may overshoot below 0 or above 255 at the block edges, which a
                // byte cannot hold, so it is bounded first. One grey step is left for rounding.
                const double want = qBound(0.0, expected[y][x], 255.0);
                const int got = result.constScanLine(y)[x];
                QVERIFY2(qAbs(got - want) <= 1.0,
                         qPrintable(QString("%1,%2: %3 for %4").arg(x).arg(y).arg(got).arg(want)));
            }
    }

    void colourChannelsAreResampledApart() {
        QImage picture(40, 30, QImage::Format_RGB32);
        // Red rises with x up to 234, green falls with y down to 23 and blue is flat, so nothing
        // clips and a channel leaking into another is visible.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                picture.setPixel(x, y, qRgb(x * 6, 255 - y * 8, 100));
        const QImage result = resampleLanczos3(picture, QSize(20, 15));
        QCOMPARE(result.format(), QImage::Format_RGB32);
        // A ramp stays a ramp: the centre of output pixel i is at source 2i + 0.5.
        for (int y = 3; y < 12; ++y)
            for (int x = 3; x < 17; ++x) {
                // At x = 3 the source position is 6.5, so red should be 39. The loops leave out 3
                // pixels on each side, where a cut-off window would bend the ramp.
                const QRgb p = result.pixel(x, y);
                QVERIFY(qAbs(qRed(p) - (2 * x + 0.5) * 6) <= 1);
                QVERIFY(qAbs(qGreen(p) - (255 - (2 * y + 0.5) * 8)) <= 1);
                QCOMPARE(qBlue(p), 100);
                QCOMPARE(qAlpha(p), 255);
            }
    }

    // Overshoot around the opaque square could push a colour above its alpha, which is not a valid
    // premultiplied pixel. Growing across while shrinking down tries both kinds of pass.
    void alphaStaysValidAndTransparentStaysTransparent() {
        QImage picture(30, 30, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 20; ++x)
                picture.setPixel(x, y, qRgba(255, 255, 255, 255));
        const QImage result = resampleLanczos3(picture, QSize(47, 13));
        QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 47; ++x) {
                // Read straight from memory, because pixel() would convert the premultiplied value
                // back and hide such a colour.
                const QRgb p = reinterpret_cast<const QRgb*>(result.constScanLine(y))[x];
                QVERIFY(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p));
            }
        // The window of the corner pixel ends before the square, which starts at 10: down the
        // picture it reaches about 1.2 + 6.9 = 8.1. Its alpha must therefore be exactly 0.
        QCOMPARE(qAlpha(result.pixel(0, 0)), 0);
    }

    // Averages of black and white need greys in between, which a one-bit format cannot hold, so
    // the result is 8-bit grey.
    void twoColourPicturesComeBackGrey() {
        QImage mono(64, 8, QImage::Format_Mono);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        mono.fill(1);
        const QImage result = resampleLanczos3(mono, QSize(32, 4));
        QCOMPARE(result.format(), QImage::Format_Grayscale8);
        QCOMPARE(result.pixel(5, 2), qRgb(255, 255, 255));
    }

    // At equal size the centres coincide and the kernel is 0 at the other whole distances, so even
    // random pixels come back exactly. The alpha byte is set to 255 as RGB32 expects.
    void sameSizeKeepsThePixels() {
        QImage picture(13, 9, QImage::Format_RGB32);
        QRandomGenerator random(1);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                picture.setPixel(x, y, random.generate() | 0xff000000);
        QCOMPARE(resampleLanczos3(picture, picture.size()), picture);
    }

    void onlyOneAxisChanging() {
        QImage picture(13, 9, QImage::Format_RGB32);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                picture.setPixel(x, y, qRgb(x * 10, y * 20, 0));
        const QImage taller = resampleLanczos3(picture, QSize(13, 18));
        // Red is constant down a column and the width does not change, so it has to come through
        // exactly, without the allowance of 1 used elsewhere.
        for (int x = 0; x < 13; ++x)
            QCOMPARE(qRed(taller.pixel(x, 7)), x * 10); // columns untouched across
    }

    // A null picture or a target side of zero or less gives a null result. So does the width of
    // 600 million, where one row at 4 bytes per pixel takes 2.4 billion bytes, above the largest
    // 32-bit signed number.
    void nothingToResample() {
        QVERIFY(resampleLanczos3(QImage(), QSize(5, 5)).isNull());
        QImage picture(5, 5, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(resampleLanczos3(picture, QSize(0, 5)).isNull());
        QVERIFY(resampleLanczos3(picture, QSize(5, -1)).isNull());
        // Rows longer than QImage can hold: a null picture, not a crash.
        QVERIFY(resampleLanczos3(picture, QSize(600000000, 1)).isNull());
    }

    // A flat grey must stay flat in the middle of the picture, and a null picture stays null. Odd
    // sides would show a pass through another size that does not return to the exact original.
    void boldFontKeepsTheSize() {
        QImage picture(37, 23, QImage::Format_RGB32);
        picture.fill(qRgb(90, 90, 90));
        const QImage result = boldFontResample(picture);
        QCOMPARE(result.size(), QSize(37, 23));
        QCOMPARE(result.pixel(18, 11), qRgb(90, 90, 90));
        QVERIFY(boldFontResample(QImage()).isNull());
    }
};

QTEST_GUILESS_MAIN(TestResampling)
#include "test_resampling.moc"
