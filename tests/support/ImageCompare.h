#pragma once

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>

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

// Saves `image` in the temporary folder as `<prefix>-<name>.png`, the name made file-safe, for a
// failed comparison to be looked at.
inline void keepForLooking(const QImage& image, const QString& prefix, const QString& name) {
    QString file = name;
    file.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    image.save(QDir::temp().filePath(prefix + "-" + file + ".png"));
}
