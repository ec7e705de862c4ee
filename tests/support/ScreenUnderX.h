#pragma once

// What a user does and sees on the test's X display: a click at a point of a window, and how
// much is drawn in a part of a screenshot.

#include "XdoTool.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTest>

// A left click at `at`, in the coordinates of `window`.
inline void click(const QString& window, const QPoint& at) {
    runXdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
    QTest::qWait(150);
    runXdotool({"click", "1"});
    QTest::qWait(300);
}

// Distinct colours in a rectangle of a screenshot: text brings many, an empty area few.
inline int colours(const QImage& image, const QRect& rect) {
    QSet<QRgb> seen;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y))
                seen.insert(image.pixel(x, y));
    return seen.size();
}
