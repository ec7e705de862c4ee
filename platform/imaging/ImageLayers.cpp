/*
 * Composes pictures with QPainter on opaque 32-bit canvases, so pieces with alpha are blended and
 * whatever lies outside the canvas is clipped. The eraser disc is instead computed pixel by pixel,
 * as a layer with alpha.
 */
#include "ImageLayers.h"

#include <QPainter>

namespace imaging {

QImage drawOver(const QImage& base, const QImage& piece, const QPoint& position) {
    QImage result = base.convertToFormat(QImage::Format_RGB32);
    if (result.isNull() || piece.isNull())
        return result;
    QPainter painter(&result);
    painter.drawImage(position, piece);
    return result;
}

QImage mergeLayers(const QList<ImageLayer>& layers, const QColor& background) {
    if (layers.isEmpty() || layers.first().image.isNull())
        return {};
    // The first layer fixes the canvas size even when its own position is not (0, 0); later layers
    // never enlarge it.
    QImage result(layers.first().image.size(), QImage::Format_RGB32);
    result.fill(background.rgb());
    QPainter painter(&result);
    for (const ImageLayer& layer : layers)
        if (!layer.image.isNull())
            painter.drawImage(layer.position, layer.image);
    painter.end();
    return result.convertToFormat(QImage::Format_RGB888);
}

QImage eraserDisc(int diameter) {
    if (diameter < 1)
        return {};
    QImage disc(diameter, diameter, QImage::Format_ARGB32);
    if (disc.isNull())
        return {};
    // For diameter 4 the radius is 2.5: pixel (0, 0) has squared distance 8, above 6.25, and stays
    // transparent, while (3, 3) has 2 and turns white.
    const double radius = (diameter + 1) / 2.0; // the centre sits at (radius, radius)
    for (int y = 0; y < diameter; ++y) {
        auto* line = reinterpret_cast<QRgb*>(disc.scanLine(y));
        const double dy = y + 0.5 - radius;
        for (int x = 0; x < diameter; ++x) {
            const double dx = x + 0.5 - radius;
            line[x] = dx * dx + dy * dy <= radius * radius ? qRgba(255, 255, 255, 255) : 0;
        }
    }
    return disc;
}

} // namespace imaging
