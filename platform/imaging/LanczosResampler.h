#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

// Lanczos-3 resampling (separable; on a downscale the filter widens with the scale, so fine
// detail averages out instead of aliasing). Grey and two-colour pictures come back as 8-bit
// grey, pictures with alpha as premultiplied ARGB, others as 32-bit RGB. A null picture or a
// size below 1 x 1 gives a null picture.
QImage resampleLanczos3(const QImage& picture, const QSize& size);

// The size of a picture resized by `percent`: width * percent div 100 by height * percent div
// 100, each side at least 1. Invalid (refused) when percent is not positive or when the result
// would be larger than the image reader loads back, so a resized picture can always be read.
QSize percentSize(const QSize& size, int percent);

// Resizes by percentSize() with the Lanczos-3 filter. On refusal returns a null picture and,
// when `error` is given, a message for the user.
QImage resizeByPercent(const QImage& picture, int percent, QString* error = nullptr);

// The "bold font" filter: resampled to three times its width and height and back to its own
// size, both with the Lanczos-3 filter.
QImage boldFontResample(const QImage& picture);

} // namespace imaging
