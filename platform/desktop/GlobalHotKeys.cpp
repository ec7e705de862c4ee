/*
 * Turns a key and modifier flags into X keycodes and a modifier mask, grabs them on the root
 * window and reports a matching press by its id. Registration rejects a duplicate, then asks the
 * server for each grab and keeps the entry in m_keys only if none was refused. Presses arrive
 * through the native event filter or through dispatchKeyPress, and both end in the same lookup.
 * Without an X11 connection m_x11 stays null and m_keys stays empty.
 */
#include "GlobalHotKeys.h"

#include "ShortcutText.h"

#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// The X keysym of a key a hot key can use; 0 for any other key.
xcb_keysym_t keysymOf(Qt::Key key) {
    // Both ranges are contiguous, so an offset is enough: Key_C is Key_A + 2 and gives XK_a + 2,
    // which is XK_c. The lower-case keysym is the one an unshifted letter key carries.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Escape:
        return XK_Escape;
    // Both Qt keys give one keysym, so registering them under two ids with the same modifiers ends
    // in Duplicate.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return XK_Return;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_PageUp:
        return XK_Prior;
    case Qt::Key_PageDown:
        return XK_Next;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Insert:
        return XK_Insert;
    case Qt::Key_Delete:
        return XK_Delete;
    default:
        return 0;
    }
}

quint16 xModifiers(int hotKeyModifiers) {
    quint16 mask = 0;
    if (hotKeyModifiers & HotKeyShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (hotKeyModifiers & HotKeyControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (hotKeyModifiers & HotKeyAlt)
        mask |= XCB_MOD_MASK_1;
    return mask;
}

// The lock modifiers are left out so that they do not count when a press is compared: Control with
// Num Lock on Mod2 arrives as 0x14, and 0x14 & 0x0d leaves 0x04, plain Control.
constexpr quint16 kRelevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

} // namespace

struct GlobalHotKeys::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
    quint16 numLock = XCB_MOD_MASK_2;

    // Only the symbol table is freed here; the connection is Qt's own and stays open.
    ~X11() {
        if (symbols)
            xcb_key_symbols_free(symbols);
    }

    // The modifier bit that Num Lock sets on this server (Mod2 almost everywhere).
    void findNumLock() {
        xcb_keycode_t* numLockCodes = xcb_key_symbols_get_keycode(symbols, XK_Num_Lock);
        if (!numLockCodes)
            return;
        const auto cookie = xcb_get_modifier_mapping(connection);
        xcb_get_modifier_mapping_reply_t* reply =
            xcb_get_modifier_mapping_reply(connection, cookie, nullptr);
        if (reply) {
            const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            // The map has eight rows of perModifier keycodes, one row for each modifier bit. Num
            // Lock found in row 4 gives 1 << 4 = 0x10, which is Mod2. If it is in no row, the
            // default stays.
            for (int modifier = 0; modifier < 8; ++modifier)
                for (int i = 0; i < perModifier; ++i)
                    for (const xcb_keycode_t* code = numLockCodes; *code; ++code)
                        if (map[modifier * perModifier + i] == *code)
                            numLock = quint16(1u << modifier);
            std::free(reply);
        }
        std::free(numLockCodes);
    }

    // X matches a grab's modifiers exactly, so each lock state needs a grab of its own. With Num
    // Lock on Mod2, Control (0x04) becomes 0x04, 0x06, 0x14 and 0x16.
    QList<quint16> variants(quint16 modifiers) const {
        return {modifiers, quint16(modifiers | XCB_MOD_MASK_LOCK), quint16(modifiers | numLock),
                quint16(modifiers | XCB_MOD_MASK_LOCK | numLock)};
    }
};

GlobalHotKeys::GlobalHotKeys(QObject* parent) : QObject(parent) {
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native || !native->connection())
        return;
    m_x11 = std::make_unique<X11>();
    m_x11->connection = native->connection();
    m_x11->root = xcb_setup_roots_iterator(xcb_get_setup(m_x11->connection)).data->root;
    m_x11->symbols = xcb_key_symbols_alloc(m_x11->connection);
    // Needs the connection and the symbol table, so it comes after both are set.
    m_x11->findNumLock();
    qGuiApp->installNativeEventFilter(this);
}

GlobalHotKeys::~GlobalHotKeys() {
    // Must run while m_x11 still exists, because ungrabbing uses its connection and root.
    unregisterAll();
    if (m_x11 && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool GlobalHotKeys::isAvailable() {
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native && native->connection();
}

GlobalHotKeys::Result GlobalHotKeys::registerHotKey(int id, Qt::Key key, int modifiers) {
    // Dropping the old grab first keeps the id from colliding with itself in the duplicate check.
    // It also means that an id whose new key is refused is left with no key.
    unregisterHotKey(id);
    if (!m_x11)
        return Result::Unavailable;
    const xcb_keysym_t keysym = keysymOf(key);
    // The list ends with a zero keycode and belongs to the caller, hence the free below. An
    // unsupported key skips the lookup and ends as NoKey, as does a key the keyboard lacks.
    xcb_keycode_t* codes = keysym ? xcb_key_symbols_get_keycode(m_x11->symbols, keysym) : nullptr;
    Grab grab;
    grab.modifiers = xModifiers(modifiers);
    for (const xcb_keycode_t* code = codes; code && *code; ++code)
        if (!grab.keycodes.contains(*code))
            grab.keycodes.append(*code);
    std::free(codes);
    if (grab.keycodes.isEmpty())
        return Result::NoKey;
    for (const Grab& other : std::as_const(m_keys))
        if (other.modifiers == grab.modifiers && other.keycodes == grab.keycodes)
            return Result::Duplicate;

    // Every variant is grabbed with a checked request: the server refuses a key another client
    // holds with an access error, which is the only way to learn that it is taken.
    QList<xcb_void_cookie_t> cookies;
    // All requests go out before any answer is awaited; two keycodes make eight grabs. The
    // owner-events argument of 1 lets presses meant for our own windows reach them normally, which
    // is why dispatchKeyPress exists.
    for (quint8 keycode : grab.keycodes)
        for (quint16 variant : m_x11->variants(grab.modifiers))
            cookies.append(xcb_grab_key_checked(m_x11->connection, 1, m_x11->root, variant, keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    // Goes on after the first error so that every cookie is checked and every error freed.
    for (const xcb_void_cookie_t& cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(m_x11->connection, cookie)) {
            taken = true;
            std::free(error);
        }
    if (taken) {
        // Ungrabbing a variant that belongs to the other client does nothing to its grab.
        ungrab(grab);
        return Result::Taken;
    }
    m_keys.insert(id, grab);
    return Result::Registered;
}

void GlobalHotKeys::ungrab(const Grab& grab) {
    // Walks the same keycodes and variants as the registration, so no grab of this entry is left
    // over.
    for (quint8 keycode : grab.keycodes)
        for (quint16 variant : m_x11->variants(grab.modifiers))
            xcb_ungrab_key(m_x11->connection, keycode, m_x11->root, variant);
    // The ungrab requests are only buffered until now; without the flush the keys could stay held
    // until later traffic.
    xcb_flush(m_x11->connection);
}

void GlobalHotKeys::unregisterHotKey(int id) {
    const auto found = m_keys.constFind(id);
    if (found == m_keys.constEnd())
        return;
    ungrab(*found);
    m_keys.erase(found);
}

void GlobalHotKeys::unregisterAll() {
    // keys() returns a separate list, so erasing entries does not disturb the loop.
    for (int id : m_keys.keys())
        unregisterHotKey(id);
}

bool GlobalHotKeys::matches(const Grab& grab, quint32 keycode, quint32 state) const {
    return grab.keycodes.contains(quint8(keycode)) &&
           (state & kRelevantModifiers) == grab.modifiers;
}

bool GlobalHotKeys::dispatchKeyPress(quint32 nativeScanCode, quint32 nativeModifiers) {
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        if (matches(it.value(), nativeScanCode, nativeModifiers)) {
            emit activated(it.key());
            return true;
        }
    return false;
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!m_x11 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // A press caught by a root grab names the root as its event window. Presses delivered to our
    // own windows are left to Qt here and come back through dispatchKeyPress.
    if (press->event != m_x11->root)
        return false;
    // Returning true stops Qt from handling the press any further.
    return dispatchKeyPress(press->detail, press->state);
}
