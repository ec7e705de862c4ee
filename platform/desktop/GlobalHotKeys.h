#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>

#include <memory>

// System-wide hot keys of an X11 session: each key is grabbed on the root window (also with the
// Caps Lock and Num Lock variants, so the key still works while they are on) and a press is
// reported as the id it was registered under. A key that another program holds already cannot be
// grabbed and is reported so. Outside an X11 session (Wayland, offscreen) no key can be
// registered.
class GlobalHotKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Result {
        Registered,
        NoKey,       // empty, or not a key a hot key can use
        Taken,       // another program holds the key
        Duplicate,   // the key is registered here already, under another id
        Unavailable, // no X11 session
    };

    explicit GlobalHotKeys(QObject* parent = nullptr);
    ~GlobalHotKeys() override; // lets every key go

    static bool isAvailable();

    // `modifiers` are the hot-key modifier flags (ShiftToHotKeyModifiers). An id registered
    // already is unregistered first.
    Result registerHotKey(int id, Qt::Key key, int modifiers);
    void unregisterHotKey(int id);
    void unregisterAll();
    bool isRegistered(int id) const { return m_keys.contains(id); }

    // While a window of ours holds the keyboard, the grabs do not fire and the keys come to that
    // window as ordinary presses; it hands them here. True when the press was one of the hot keys
    // (and `activated` was emitted).
    bool dispatchKeyPress(quint32 nativeScanCode, quint32 nativeModifiers);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated(int id);

private:
    struct Grab {
        QList<quint8> keycodes;
        quint16 modifiers = 0; // X modifier mask
    };
    struct X11;

    bool matches(const Grab& grab, quint32 keycode, quint32 state) const;
    void ungrab(const Grab& grab);

    std::unique_ptr<X11> m_x11;
    QHash<int, Grab> m_keys;
};
