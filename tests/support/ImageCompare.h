#pragma once

#include <QImage>

// The pixels of two images of one size that differ by more than `tolerance` in a colour
// channel; -1 when their sizes differ.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance = 0) {
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
                qAbs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}
