// A kept look drawn by its drawn part only shows exactly what the whole look shows, over any
// background, at whole and fractional pixel ratios, and in every composition mode.
#include "../../support/ImageCompare.h"
#include "KeptLook.h"

#include <QPainter>
#include <QtTest>

namespace {

// The cases differ in how much of the look is drawn and where: a part inside, none, all, one far
// corner, and a strip so faint that it is easily missed.
enum class Content { TextInTheMiddle, Nothing, Opaque, CornerPixel, FaintEdge };

// A look of 100 × 30 logical pixels at `ratio`.
QPixmap lookOf(Content content, qreal ratio) {
    // The size is in device pixels, 150 × 45 at ratio 1.5, while the drawing below stays in
    // logical units because the ratio is set before the painter opens.
    QPixmap pixmap(QSize(100, 30) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents; without the fill, leftover pixels could count as drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    switch (content) {
    case Content::TextInTheMiddle:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawText(QRectF(0, 0, 100, 30), Qt::AlignCenter, QStringLiteral("难度 较难"));
        // Fractional centre and radii with antialiasing give partly covered edge pixels, which the
        // drawn part must not cut off.
        painter.drawEllipse(QPointF(20.3, 15.2), 4.1, 3.3);
        break;
    case Content::Nothing:
        break;
    case Content::Opaque:
        painter.fillRect(QRectF(0, 0, 100, 30), QColor(30, 120, 200));
        break;
    case Content::CornerPixel:
        painter.fillRect(QRectF(99, 29, 1, 1), Qt::red);
        break;
    case Content::FaintEdge:
        // An alpha of 3 out of 255 is hardly visible but still changes the background, so it has
        // to count as drawn.
        painter.fillRect(QRectF(0, 12, 3, 2), QColor(0, 0, 0, 3));
        break;
    }
    return pixmap;
}

// Something to draw over, different in every pixel, at `ratio`.
QImage background(qreal ratio) {
    // The look is painted at (17, 13) and ends at (117, 43), so 140 × 60 leaves a margin on each
    // side where stray drawing would show up.
    QImage image(QSize(140, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 11) % 256, (x + y) % 256, 255));
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

class TestKeptLook : public QObject {
    Q_OBJECT
private slots:
    void drawsWhatTheWholeLookDraws_data() {
        QTest::addColumn<int>("content");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("mode");
        const struct {
            const char* name;
            Content content;
        } contents[] = {{"text in the middle", Content::TextInTheMiddle},
                        {"nothing", Content::Nothing},
                        {"opaque", Content::Opaque},
                        {"corner pixel", Content::CornerPixel},
                        {"faint edge", Content::FaintEdge}};
        // Five contents, three ratios and two modes make 30 rows. Source is the hard mode: the
        // whole look's clear pixels replace the background there, so blending the drawn part alone
        // would leave background that the whole look wipes out.
        for (const auto& c : contents)
            for (qreal ratio : {1.0, 2.0, 1.5})
                for (auto mode : {QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Source})
                    QTest::addRow("%s, ratio %g, %s", c.name, ratio,
                                  mode == QPainter::CompositionMode_Source ? "source" : "source over")
                        << int(c.content) << ratio << int(mode);
    }
    void drawsWhatTheWholeLookDraws() {
        QFETCH(int, content);
        QFETCH(qreal, ratio);
        QFETCH(int, mode);
        const QPixmap pixmap = lookOf(Content(content), ratio);
        const KeptLook look(pixmap);
        const QPoint at(17, 13);

        QImage whole = background(ratio);
        // Both images start from the same pixels; the copy detaches as soon as a painter writes to
        // one of them.
        QImage part = whole;
        {
            // The braces end each painter before the images are compared.
            QPainter painter(&whole);
            painter.setCompositionMode(QPainter::CompositionMode(mode));
            painter.drawPixmap(at, pixmap);
        }
        {
            QPainter painter(&part);
            painter.setCompositionMode(QPainter::CompositionMode(mode));
            look.paint(&painter, at);
        }
        QCOMPARE(differingPixels(part, whole), 0);
    }

    // Only what was drawn is blended: the part shrinks to the drawn pixels, widened to whole
    // logical pixels, and is the whole look where a logical pixel is not whole device pixels.
    void theDrawnPart_data() {
        QTest::addColumn<int>("content");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("part");
        // With nothing drawn the part is a null rectangle, not one of zero size at some position.
        QTest::newRow("nothing") << int(Content::Nothing) << 1.0 << QRect();
        QTest::newRow("opaque") << int(Content::Opaque) << 1.0 << QRect(0, 0, 100, 30);
        QTest::newRow("corner pixel") << int(Content::CornerPixel) << 1.0 << QRect(99, 29, 1, 1);
        // The part is in device pixels: logical pixel (99, 29) doubled is (198, 58), two wide and
        // two high.
        QTest::newRow("corner pixel, ratio 2") << int(Content::CornerPixel) << 2.0 << QRect(198, 58, 2, 2);
        QTest::newRow("faint edge") << int(Content::FaintEdge) << 1.0 << QRect(0, 12, 3, 2);
        // At 1.5 logical pixel 99 begins at device pixel 148.5, so no whole-pixel part fits it and
        // the full 150 × 45 is expected.
        QTest::newRow("corner pixel, ratio 1.5") << int(Content::CornerPixel) << 1.5 << QRect(0, 0, 150, 45);
    }
    void theDrawnPart() {
        QFETCH(int, content);
        QFETCH(qreal, ratio);
        QFETCH(QRect, part);
        QCOMPARE(KeptLook(lookOf(Content(content), ratio)).drawnPart(), part);
    }

    void textKeepsLessThanTheWholeCell() {
        const QRect part = KeptLook(lookOf(Content::TextInTheMiddle, 1)).drawnPart();
        QVERIFY(!part.isEmpty());
        // The bound is half of the 3000 pixels, loose enough to hold whatever font draws the text.
        QVERIFY(part.width() * part.height() < 100 * 30 / 2);
    }
};

QTEST_MAIN(TestKeptLook)
#include "test_kept_look.moc"
