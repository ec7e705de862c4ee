#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>

namespace imaging {

// One layer of a picture under edit: its pixels (with alpha where it has any) and where its
// top-left corner sits on the picture.
struct ImageLayer {
    QImage image;
    QPoint position;
};

// `piece` drawn over `base` with its top-left corner at `position` (alpha respected, clipped to
// the base). Result: 32-bit RGB of the base's size.
QImage drawOver(const QImage& base, const QImage& piece, const QPoint& position);

// Flattens the layers into one picture: a 24-bit picture of the first layer's size, filled with
// `background`, with every layer drawn on it in order. No layers give a null picture.
QImage mergeLayers(const QList<ImageLayer>& layers, const QColor& background);

// The eraser's disc: a `diameter` x `diameter` layer, white and opaque inside the ellipse that
// the box from (0, 0) to (diameter + 1, diameter + 1) bounds (right and bottom edges excluded, so
// the ellipse covers pixels 0 to diameter) and clipped to the layer; fully transparent outside.
// A pixel is inside when its centre is. A diameter below 1 gives a null picture.
QImage eraserDisc(int diameter);

} // namespace imaging
