/*
 * Geometric, tonal and selection operations that take a picture by const reference and return a
 * new one or the input itself. The two tonal functions build a 256-entry table and share
 * mapChannels, which applies it in bands of rows. The magic wand turns a flood fill into a painter
 * path, the same kind of area that fillWhite paints.
 */
#include "ImageTransforms.h"

#include "RowBands.h"

#include <QPainter>
#include <QTransform>

#include <QRegion>

#include <array>
#include <cmath>
#include <vector>

namespace imaging {

QImage rotateImage(const QImage& picture, double degrees, const QColor& background) {
    // fmod keeps the sign and drops whole turns: 450 becomes 90 and -450 becomes -90.
    const double turn = std::fmod(degrees, 360.0);
    if (picture.isNull() || turn == 0.0)
        return picture;
    // Qt's y axis points down, so a counter-clockwise turn on screen is a negative angle here.
    QTransform rotation;
    rotation.rotate(-turn);
    // Quarter turns merely move pixels, so they need neither smoothing nor background and skip the
    // painter.
    if (std::fmod(turn, 90.0) == 0.0)
        return picture.transformed(rotation);

    // Just the size of this box is used, since the painter centres the picture itself. A 100 x 50
    // picture turned by 45 degrees needs 106.07 in both directions, so the result is 107 x 107.
    const QRectF bounds = rotation.mapRect(QRectF(picture.rect()));
    // Rounding noise of the sine must not add a pixel to a side.
    const QSize size(int(std::ceil(bounds.width() - 1e-6)), int(std::ceil(bounds.height() - 1e-6)));
    QImage result(size, QImage::Format_RGB32);
    if (result.isNull())
        return {};
    result.fill(background.rgb());
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Painter transforms reach the drawn points in reverse order: the picture's centre moves to
    // the origin, the turn happens there, and the origin then moves to the centre of the result.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(-turn);
    painter.translate(-picture.width() / 2.0, -picture.height() / 2.0);
    painter.drawImage(0, 0, picture);
    return result;
}

QImage cropImage(const QImage& picture, const QRect& area) {
    const QRect clipped = area.intersected(picture.rect());
    if (clipped.isEmpty())
        return picture;
    return picture.copy(clipped);
}

namespace {

// Every channel of every pixel through one table; the same table on red, green and blue.
QImage mapChannels(const QImage& picture, const std::array<uchar, 256>& lut, bool identity) {
    if (picture.isNull())
        return {};
    // ARGB32 is not premultiplied, so the table works on the true colours and alpha can be carried
    // over untouched. The conversion comes before the identity test so that a zero adjustment
    // gives the same format as any other.
    QImage result = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                      : QImage::Format_RGB32);
    if (identity || result.isNull())
        return result;
    // The row pointers are taken once, before the bands start; each band then writes its own rows
    // and no others.
    const WritableRows rows(result);
    forEachRowBand(result.height(), result.width(), [&](int first, int end) {
        const int width = result.width();
        for (int y = first; y < end; ++y) {
            auto* p = reinterpret_cast<QRgb*>(rows[y]);
            for (int x = 0; x < width; ++x)
                p[x] = qRgba(lut[qRed(p[x])], lut[qGreen(p[x])], lut[qBlue(p[x])], qAlpha(p[x]));
        }
    });
    return result;
}

} // namespace

QImage offsetChannels(const QImage& picture, int offset) {
    offset = qBound(-255, offset, 255);
    std::array<uchar, 256> lut;
    // With offset 40 an input of 230 would reach 270 and is held at 255; with offset -40 an input
    // of 30 is held at 0.
    for (int v = 0; v < 256; ++v)
        lut[v] = uchar(qBound(0, v + offset, 255));
    return mapChannels(picture, lut, offset == 0);
}

QImage adjustContrast(const QImage& picture, int value) {
    value = qBound(0, value, 100);
    std::array<uchar, 256> lut;
    // With value 50 an input of 200 becomes 128 + 72 * 1.5 = 236, and 20 would become -34 and is
    // held at 0.
    for (int v = 0; v < 256; ++v)
        lut[v] = uchar(qBound(0, int(std::lround(128 + (v - 128) * (100 + value) / 100.0)), 255));
    return mapChannels(picture, lut, value == 0);
}

QImage fillWhite(const QImage& picture, const QPainterPath& area) {
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    if (result.isNull() || area.isEmpty())
        return result;
    QPainter painter(&result);
    painter.fillPath(area, Qt::white);
    return result;
}

QPainterPath magicWandArea(const QImage& picture, const QPoint& seed, int tolerance) {
    // A null picture has an empty rectangle that contains no point, so it ends here too.
    if (!picture.rect().contains(seed))
        return {};
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    // Candidates are compared with the seed and not with their neighbour, so the area cannot creep
    // along a slow gradient beyond the tolerance.
    const QRgb origin = image.pixel(seed);
    auto near = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(origin)) <= tolerance &&
               std::abs(qGreen(c) - qGreen(origin)) <= tolerance &&
               std::abs(qBlue(c) - qBlue(origin)) <= tolerance;
    };
    std::vector<uchar> inside(size_t(w) * h, 0);
    std::vector<QPoint> stack{seed};
    // A pixel is marked when it is pushed, not when it is popped, so it enters the stack at most
    // once. The explicit stack keeps a large area from exhausting the call stack.
    inside[size_t(seed.y()) * w + seed.x()] = 1;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint q = p + d;
            if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h)
                continue;
            uchar& seen = inside[size_t(q.y()) * w + q.x()];
            if (seen || !near(reinterpret_cast<const QRgb*>(image.constScanLine(q.y()))[q.x()]))
                continue;
            seen = 1;
            stack.push_back(q);
        }
    }
    // Runs of each row, in row and then column order, are the banded rectangles a region takes.
    std::vector<QRect> runs;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            if (!inside[size_t(y) * w + x]) {
                ++x;
                continue;
            }
            // A row marked 0 1 1 0 1 gives two runs, one at x = 1 of width 2 and one at x = 4 of
            // width 1.
            const int start = x;
            while (x < w && inside[size_t(y) * w + x])
                ++x;
            runs.emplace_back(start, y, x - start, 1);
        }
    QRegion region;
    // setRects() trusts its input: the rectangles must not overlap and must be sorted by y and
    // then x, which the scan order above provides.
    region.setRects(runs.data(), int(runs.size()));
    QPainterPath path;
    path.addRegion(region);
    return path;
}

} // namespace imaging
