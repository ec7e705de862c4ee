#include "PictureRotation.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace PictureRotation {

namespace {

// Qt turns clockwise for a positive angle, because its y axis points down.
QTransform counterClockwise(double degrees) { return QTransform().rotate(-degrees); }

} // namespace

QImage quarterTurn(const QImage& image, bool counterClockwiseTurn) {
    return image.transformed(counterClockwise(counterClockwiseTurn ? 90 : -90));
}

QImage turned(const QImage& image, double degrees, const QColor& background) {
    if (image.isNull())
        return image;
    const QTransform turn = counterClockwise(degrees);
    const QImage rotated = image.transformed(turn, Qt::SmoothTransformation);
    // transformed() moves the turned picture so its bounding box starts at 0,0.
    const QRectF box = turn.mapRect(QRectF(image.rect()));
    const QTransform placed = turn * QTransform::fromTranslate(-box.left(), -box.top());

    QImage canvas(rotated.size(), image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                          : QImage::Format_RGB32);
    canvas.fill(background);
    QPainter painter(&canvas);
    if (image.hasAlphaChannel()) {
        // Keep the picture's own transparency; only the uncovered corners are filled.
        QPainterPath inside;
        inside.addPolygon(placed.map(QPolygonF(QRectF(image.rect()))));
        painter.setClipPath(inside);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    painter.drawImage(0, 0, rotated);
    painter.end();
    return canvas;
}

} // namespace PictureRotation
