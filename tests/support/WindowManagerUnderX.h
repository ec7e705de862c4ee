#pragma once

// A real window manager (openbox) on the test's X display, for the tests about what only a
// window manager does: iconifying, maximizing, raising and closing through the title bar.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

class WindowManagerUnderX {
public:
    ~WindowManagerUnderX() { stop(); }

    // True once openbox manages the display: a window of our own mapped after its start has
    // been taken into its client list. (A window mapped while it is still starting up can stay
    // unmanaged for good, so the tests' windows come only after this.)
    bool start() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(20000))
            return false;
        QDeadlineTimer bound(60000);
        while (!bound.hasExpired() && m_process.state() == QProcess::Running) {
            if (probeIsManaged(QDeadlineTimer(3000)))
                return true;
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
    // Maps a small window and waits, until `bound`, for the window manager to list it.
    static bool probeIsManaged(QDeadlineTimer bound) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, probe);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        const QString id = QStringLiteral("0x%1").arg(probe, 0, 16);
        bool managed = false;
        while (!managed && !bound.hasExpired()) {
            managed = property(QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST"))
                          .contains(id);
            if (!managed)
                QTest::qWait(100);
        }
        const xcb_void_cookie_t destroyed = xcb_destroy_window_checked(connection, probe);
        std::free(xcb_request_check(connection, destroyed));
        xcb_disconnect(connection);
        return managed;
    }

    QProcess m_process;
};
