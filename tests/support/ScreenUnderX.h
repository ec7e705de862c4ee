#pragma once

// What a user does and sees on the test's X display: a click at a point of a window, and how
// much is drawn in a part of a screenshot.

#include "XdoTool.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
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

// The whole display as `name` in `folder` (made when missing), taken by ImageMagick's import,
// which ends once the server has sent the picture; a null image when it could not be taken.
inline QImage screenshotOfDisplay(const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    const QString file = folder + "/" + name;
    QFile::remove(file);
    if (QProcess::execute("import", {"-window", "root", file}) != 0)
        return {};
    qInfo() << "screen" << file;
    return QImage(file);
}
