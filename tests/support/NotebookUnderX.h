#pragma once

// The built notebook as a process on the test's X display, and closing its window as a user
// does.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Starts `program` on the X display with `programFolder` as its program folder and its own
// runtime folder, with the store key and date format it would have on a user's desktop; true
// once it runs.
inline bool startNotebook(QProcess& process, const QString& program, const QString& programFolder,
                          const QString& runtimeFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KX_APP_DIR", programFolder);
    env.insert("XDG_RUNTIME_DIR", runtimeFolder);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("KX_SHORT_DATE_FORMAT");
    env.remove("KOLVEX_STORE_KEY");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    return process.waitForStarted(10000);
}

// What a window manager sends when the user closes a window: WM_DELETE_WINDOW through
// WM_PROTOCOLS, so the program runs its own close handling (xdotool's windowclose destroys the
// window instead).

#include <xcb/xcb.h>

#include <QtGlobal>

#include <cstdlib>
#include <cstring>

inline bool sendDeleteWindow(quint32 window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char* name) {
        const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    };
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    xcb_disconnect(connection);
    return true;
}
