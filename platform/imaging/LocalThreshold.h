#pragma once

#include <QImage>
#include <QRect>

namespace imaging {

// Window size and offset of whitening; the defaults are those of the settings file.
struct WhiteningSettings {
    int windowSize = 30;
    int offset = 20;
};

// Grey value of a colour: round(0.299 R + 0.587 G + 0.114 B), halves to the even neighbour.
int greyValue(QRgb colour);

// The picture as 8-bit grey values by greyValue().
QImage toGrey(const QImage& picture);

// Whitening by a local mean threshold. With h = windowSize div 2, a pixel's window runs from
// h - 1 pixels above and left of it to h pixels below and right of it, clipped at the picture's
// edges; its mean is the window's sum divided by its pixel count (integer division). A pixel
// whose grey value is below mean - offset becomes black, any other white. A window size below 2
// would leave the window empty, so it counts as 2. The result is a two-colour (Format_Mono)
// picture of the same size; a null picture gives a null picture.
QImage whiten(const QImage& picture, const WhiteningSettings& settings = {});

// Whitens only the rectangle (clipped to the picture), as a picture of its own, so its windows
// are clipped at the rectangle's edges; the rest keeps its colours. Result: 32-bit RGB.
QImage whitenInside(const QImage& picture, const QRect& area,
                    const WhiteningSettings& settings = {});

// Whitens the whole picture and puts the untouched rectangle back over it. Result: 32-bit RGB.
QImage whitenOutside(const QImage& picture, const QRect& area,
                     const WhiteningSettings& settings = {});

// Manual threshold: a pixel whose grey value is greater than `gray` becomes white, any other
// black. Result: 24-bit RGB of the same size.
QImage thresholdManual(const QImage& picture, int gray);

} // namespace imaging
