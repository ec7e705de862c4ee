#pragma once

#include <QColor>
#include <QImage>

// Turns of a whole picture. Angles are in degrees, positive counter-clockwise as the user sees
// the picture.
namespace PictureRotation {

// A quarter turn moves pixels exactly: nothing is resampled.
QImage quarterTurn(const QImage& image, bool counterClockwise);

// Any angle, smoothed; the picture grows to hold the turned one and the corners it uncovers
// take `background`.
QImage turned(const QImage& image, double degrees, const QColor& background = Qt::black);

} // namespace PictureRotation
