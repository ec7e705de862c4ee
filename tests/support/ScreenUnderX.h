#pragma once

// What a user does and sees on the test's X display: where a widget of a twin window lies, a
// click at a point of a window, how much is drawn in a part of a screenshot, and screenshots
// taken once the display shows what was asked for.

#include "XdoTool.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <functional>

// The centre of `widget` in the coordinates of its window `top` (a twin laid out off the screen
// at the real window's size).
inline QPoint centreIn(const QWidget* widget, const QWidget* top) {
    return widget->mapTo(top, widget->rect().center());
}

// The tool button that shows `action` among the children of `parent`; null when none does.
inline QToolButton* buttonOf(const QWidget* parent, const QAction* action) {
    for (QToolButton* button : parent->findChildren<QToolButton*>())
        if (button->defaultAction() == action)
            return button;
    return nullptr;
}

// A left click at `at`, in the coordinates of `window`.
inline void click(const QString& window, const QPoint& at) {
    runXdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
    QTest::qWait(150);
    runXdotool({"click", "1"});
    QTest::qWait(300);
}

// A left click at `global`, a point of the screen.
inline void clickOn(const QPoint& global) {
    runXdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
    QTest::qWait(150);
    runXdotool({"click", "1"});
}

// The centre of `widget` on the screen.
inline QPoint centreOf(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// Waits, letting events run, until `done` holds or `ms` have passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer bound(ms);
    while (!done() && !bound.hasExpired())
        QTest::qWait(50);
    return done();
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

// The whole display in `file`, taken by ImageMagick's import, which ends once the server has sent
// the picture; a null image when it could not be taken.
inline QImage grabDisplay(const QString& file) {
    QFile::remove(file);
    if (QProcess::execute("import", {"-window", "root", file}) != 0)
        return {};
    return QImage(file);
}

// The whole display as `name` in `folder` (made when missing); a null image when it could not be
// taken.
inline QImage screenshotOfDisplay(const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    const QString file = folder + "/" + name;
    const QImage shot = grabDisplay(file);
    if (!shot.isNull())
        qInfo() << "screen" << file;
    return shot;
}

// Pixels that differ between two screenshots of the same display.
inline qint64 differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return qint64(a.width()) * a.height();
    qint64 differ = 0;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            differ += l[x] != r[x];
    }
    return differ;
}

// The display once more than a background is drawn in `drawn` (screen coordinates), it is no
// longer the picture `changedFrom` (when given: the display before a click) and it has stopped
// changing: two screenshots in a row alike but for a blinking caret. Saved as `name` in
// `folder`; waits up to `ms`, and a null image when the display never got there.
inline QImage settledScreenshot(const QString& folder, const QString& name, const QRect& drawn,
                                const QImage& changedFrom = {}, int ms = 30000) {
    QDir().mkpath(folder);
    const QString file = folder + "/" + name;
    const QDeadlineTimer bound(ms);
    QImage before = grabDisplay(file);
    while (!bound.hasExpired()) {
        const QImage now = grabDisplay(file);
        if (now.isNull())
            return {};
        const bool changed = changedFrom.isNull() || differingPixels(changedFrom, now) > 200;
        if (changed && colours(now, drawn) > 2 && differingPixels(before, now) <= 200) {
            qInfo() << "screen" << file;
            return now;
        }
        before = now;
    }
    qWarning() << "the display did not settle within" << ms << "ms:" << file;
    return {};
}

// The first visible window of `pid` named `name` (any name when empty) once it is there, drawn
// and the display still: its settled screenshot is saved as `shot` in `folder`, and kept in
// `shown` when given (a null image when the display did not settle within `ms`). Empty when no
// such window came within `ms`.
inline QString waitForDrawnWindow(qint64 pid, const QString& name, const QString& folder,
                                  const QString& shot, int ms = 30000, QImage* shown = nullptr) {
    const QString window = waitForWindow(pid, name, ms);
    if (window.isEmpty())
        return window;
    const QImage settled = settledScreenshot(folder, shot, geometry(window), {}, ms);
    if (shown)
        *shown = settled;
    return window;
}
