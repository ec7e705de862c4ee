#pragma once

// A real window manager (openbox) on the test's X display, for the tests about what only a
// window manager does: iconifying, maximizing, raising and closing through the title bar.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

class WindowManagerUnderX {
public:
    ~WindowManagerUnderX() { stop(); }

    // True once openbox manages the display (it has announced itself on the root window).
    bool start() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(20000))
            return false;
        QDeadlineTimer bound(30000);
        while (!bound.hasExpired() && m_process.state() == QProcess::Running) {
            if (property(QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"))
                    .contains(QStringLiteral("window id")))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The text xprop prints for one property of a window ("-root" or a window id); empty when
    // it has none. xprop waits for the server's answer before it ends.
    static QString property(const QString& window, const QString& name) {
        QProcess xprop;
        const QStringList where = window == QStringLiteral("-root")
                                      ? QStringList{window}
                                      : QStringList{QStringLiteral("-id"), window};
        xprop.start(QStringLiteral("xprop"), where + QStringList{name});
        if (!xprop.waitForFinished(20000))
            return {};
        const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
        return text.contains(QStringLiteral("not found")) ? QString() : text;
    }

    // The states the window manager keeps for a window (_NET_WM_STATE), e.g.
    // "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_HIDDEN".
    static QStringList netStates(const QString& window) {
        const QString text = property(window, QStringLiteral("_NET_WM_STATE"));
        QStringList states;
        static const QRegularExpression atom(QStringLiteral("_NET_WM_STATE_[A-Z_]+"));
        for (auto match = atom.globalMatch(text); match.hasNext();)
            states << match.next().captured(0);
        return states;
    }

    static bool isMaximized(const QString& window) {
        const QStringList states = netStates(window);
        return states.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) &&
               states.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }

    static bool isHidden(const QString& window) {
        return netStates(window).contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
    }

private:
    QProcess m_process;
};
