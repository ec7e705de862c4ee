#pragma once

// Driving the programs on the test's X display through xdotool, as a user would. Each call
// waits for xdotool to end, so its requests have reached the server.

#include <QProcess>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

// xdotool's output for `arguments`, trimmed.
inline QString runXdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first visible window of `pid` whose name is `name` (any name when empty).
inline QString findWindow(qint64 pid, const QString& name = {}) {
    QStringList arguments{"search", "--onlyvisible", "--pid", QString::number(pid)};
    if (!name.isEmpty())
        arguments << "--all"
                  << "--name" << name;
    return runXdotool(arguments).section('\n', 0, 0);
}

// The first visible window of `pid` named `name` (any name when empty) once it is there; empty
// when none came within `ms`. Each search is one complete request to the server.
inline QString waitForWindow(qint64 pid, const QString& name = {}, int ms = 30000) {
    QString window;
    if (!QTest::qWaitFor([&] { return !(window = findWindow(pid, name)).isEmpty(); }, ms))
        return {};
    return window;
}

// The visible windows of `pid` named `name` exactly (all of them when empty). The names are
// compared here: xdotool's own name search does not find the Chinese names of a program that
// runs under an English or C locale.
inline QStringList windowsNamed(qint64 pid, const QString& name) {
    QStringList found;
    for (const QString& w :
         runXdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n')) {
        if (!w.isEmpty() && (name.isEmpty() || runXdotool({"getwindowname", w}) == name))
            found << w;
    }
    return found;
}

// The first of them once there is one; empty when none came within `ms`.
inline QString waitForWindowNamed(qint64 pid, const QString& name, int ms = 60000) {
    QStringList windows;
    if (!QTest::qWaitFor([&] { return !(windows = windowsNamed(pid, name)).isEmpty(); }, ms))
        return {};
    return windows.value(0);
}

// True once no window of `pid` is named `name`, within `ms`.
inline bool waitForNoWindowNamed(qint64 pid, const QString& name, int ms = 30000) {
    return QTest::qWaitFor([&] { return windowsNamed(pid, name).isEmpty(); }, ms);
}

inline QRect geometry(const QString& window) {
    QRect rect;
    for (const QString& line : runXdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X="))
            rect.moveLeft(value.toInt());
        else if (line.startsWith("Y="))
            rect.moveTop(value.toInt());
        else if (line.startsWith("WIDTH="))
            rect.setWidth(value.toInt());
        else if (line.startsWith("HEIGHT="))
            rect.setHeight(value.toInt());
    }
    return rect;
}

// A key to `window`: the pointer goes onto it first, as keys follow the pointer on a display
// without a window manager.
inline void keyTo(const QString& window, const QString& key) {
    const QRect rect = geometry(window);
    runXdotool({"mousemove", QString::number(rect.center().x()), QString::number(rect.center().y())});
    runXdotool({"windowfocus", window});
    QTest::qWait(150);
    runXdotool({"key", key});
    QTest::qWait(300);
}


// Presses the left button on `from`, moves in eight steps to `to` and releases there, with the
// event loop running meanwhile, as Qt's drag loop needs it. True when xdotool ran to its end.
inline bool dragWithPointer(const QPoint& from, const QPoint& to) {
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()),
                     "mousedown", "1"};
    for (int step = 1; step <= 8; ++step) {
        const QPoint p = from + (to - from) * step / 8;
        args << "sleep"
             << "0.05"
             << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    }
    args << "sleep"
         << "0.2"
         << "mouseup"
         << "1";
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    if (!xdotool.waitForStarted(15000))
        return false;
    return QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 15000) &&
           xdotool.exitCode() == 0;
}
