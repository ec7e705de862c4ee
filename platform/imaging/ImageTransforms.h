#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace imaging {

// Turns the picture by `degrees`, positive counter-clockwise, with anti-aliasing. The picture
// grows to the bounding box of the turned picture and the uncovered corners take `background`.
// An angle of 0 (or whole turns) gives the picture unchanged; quarter turns are exact.
QImage rotateImage(const QImage& picture, double degrees, const QColor& background = Qt::black);

// The part of the picture inside the rectangle. A rectangle that misses the picture leaves it
// as it is, so a crop never gives an empty picture.
QImage cropImage(const QImage& picture, const QRect& area);

// Brightness: `offset` (-255 to 255) added to the red, green and blue of every pixel, clamped.
// Result: 32-bit RGB (ARGB when the picture has alpha).
QImage offsetChannels(const QImage& picture, int offset);

} // namespace imaging
