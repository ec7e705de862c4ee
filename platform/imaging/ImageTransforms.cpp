#include "ImageTransforms.h"

#include "RowBands.h"

#include <QPainter>
#include <QTransform>

#include <array>
#include <cmath>

namespace imaging {

QImage rotateImage(const QImage& picture, double degrees, const QColor& background) {
    const double turn = std::fmod(degrees, 360.0);
    if (picture.isNull() || turn == 0.0)
        return picture;
    // Qt's y axis points down, so a counter-clockwise turn on screen is a negative angle here.
    QTransform rotation;
    rotation.rotate(-turn);
    if (std::fmod(turn, 90.0) == 0.0)
        return picture.transformed(rotation);

    const QRectF bounds = rotation.mapRect(QRectF(picture.rect()));
    // Rounding noise of the sine must not add a pixel to a side.
    const QSize size(int(std::ceil(bounds.width() - 1e-6)), int(std::ceil(bounds.height() - 1e-6)));
    QImage result(size, QImage::Format_RGB32);
    if (result.isNull())
        return {};
    result.fill(background.rgb());
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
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

QImage offsetChannels(const QImage& picture, int offset) {
    if (picture.isNull())
        return {};
    QImage result = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                      : QImage::Format_RGB32);
    offset = qBound(-255, offset, 255);
    if (offset == 0 || result.isNull())
        return result;
    std::array<uchar, 256> lut;
    for (int v = 0; v < 256; ++v)
        lut[v] = uchar(qBound(0, v + offset, 255));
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

} // namespace imaging
