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
    QImage result(layers.first().image.size(), QImage::Format_RGB32);
    result.fill(background.rgb());
    QPainter painter(&result);
    for (const ImageLayer& layer : layers)
        if (!layer.image.isNull())
            painter.drawImage(layer.position, layer.image);
    painter.end();
    return result.convertToFormat(QImage::Format_RGB888);
}

} // namespace imaging
