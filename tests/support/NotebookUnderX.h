#pragma once

// The built notebook as a process on the test's X display, and closing its window as a user
// does.

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// The environment the notebook has on a user's desktop: `programFolder` as its program folder,
// its own runtime folder, the store key and date format of a plain installation.
inline QProcessEnvironment notebookEnvironment(const QString& programFolder,
                                               const QString& runtimeFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KX_APP_DIR", programFolder);
    env.insert("XDG_RUNTIME_DIR", runtimeFolder);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("KX_SHORT_DATE_FORMAT");
    env.remove("KOLVEX_STORE_KEY");
    return env;
}

// Starts `program` on the X display with `env`; true once it runs.
inline bool startNotebook(QProcess& process, const QString& program,
                          const QProcessEnvironment& env) {
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    return process.waitForStarted(10000);
}

// Starts `program` on the X display with `programFolder` as its program folder and its own
// runtime folder, with the store key and date format it would have on a user's desktop; true
// once it runs.
inline bool startNotebook(QProcess& process, const QString& program, const QString& programFolder,
                          const QString& runtimeFolder) {
    return startNotebook(process, program, notebookEnvironment(programFolder, runtimeFolder));
}

// Waits until the server has processed the request and tells whether it succeeded. A client
// that disconnects right after writing a request may see it dropped; every helper here waits.
inline bool requestDone(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool ok = !error;
    std::free(error);
    return ok;
}

// Gives each character of `text` outside the display's keymap a keycode of its own, for good.
// xdotool types such characters by remapping a spare keycode for a moment; a program that reads
// the keymap late (a loaded machine) then sees the old map and loses the character. With the
// characters mapped beforehand, xdotool finds them and never remaps. False when the display has
// too few free keycodes.
inline bool mapCharactersForTyping(const QString& text) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, xcb_keycode_t(first), uint8_t(count)),
        nullptr);
    if (!reply) {
        xcb_disconnect(connection);
        return false;
    }
    const int perCode = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    QList<xcb_keycode_t> free;
    for (int i = 0; i < count; ++i) {
        bool empty = true;
        for (int j = 0; j < perCode; ++j)
            empty = empty && syms[i * perCode + j] == 0;
        if (empty && first + i > 8)
            free << xcb_keycode_t(first + i);
    }
    std::free(reply);
    QList<char32_t> wanted;
    for (char32_t c : text.toUcs4())
        if (c > 0x7e && !wanted.contains(c))
            wanted << c;
    bool ok = wanted.size() <= free.size();
    for (int i = 0; ok && i < wanted.size(); ++i) {
        const xcb_keysym_t sym = 0x01000000 + wanted[i];
        const xcb_keysym_t pair[2] = {sym, sym};
        ok = requestDone(connection,
                         xcb_change_keyboard_mapping_checked(connection, 1, free[i], 2, pair));
    }
    xcb_disconnect(connection);
    return ok;
}

// What a window manager sends when the user closes a window: WM_DELETE_WINDOW through
// WM_PROTOCOLS, so the program runs its own close handling (xdotool's windowclose destroys the
// window instead).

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
    const bool ok = requestDone(
        connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char*>(&event)));
    xcb_disconnect(connection);
    return ok;
}

// True once `process` has ended, within `ms`. The event loop of an earlier wait may have seen
// the end already; waitForFinished then says false although the process is gone.
inline bool waitForEnd(QProcess& process, int ms = 30000) {
    return process.waitForFinished(ms) || process.state() == QProcess::NotRunning;
}

// Closes `window` as the user does, with one close request, and waits up to `ms` for `process`
// to end; true once it has ended.
inline bool closeNotebook(QProcess& process, const QString& window, int ms = 30000) {
    return sendDeleteWindow(window.toUInt()) && waitForEnd(process, ms);
}

// Kills `process` when it still runs, so that a failed check leaves nothing running.
inline void killIfRunning(QProcess& process, int ms = 30000) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(ms);
}
