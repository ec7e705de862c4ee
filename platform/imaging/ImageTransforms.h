#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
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

// Contrast: `value` (0 to 100) stretches every channel away from mid-grey,
// v' = 128 + (v - 128) * (100 + value) / 100, rounded and clamped to 0..255; 0 changes nothing,
// 100 doubles every distance from mid-grey. Result: 32-bit RGB (ARGB when the picture has alpha).
QImage adjustContrast(const QImage& picture, int value);

// The picture with `area` painted white, edges not anti-aliased. Result: 32-bit RGB.
QImage fillWhite(const QImage& picture, const QPainterPath& area);

// The magic wand: the 4-connected area around `seed` whose pixels differ from the seed's colour
// by at most `tolerance` in each of red, green and blue. Empty when the seed misses the picture.
QPainterPath magicWandArea(const QImage& picture, const QPoint& seed, int tolerance);

} // namespace imaging
