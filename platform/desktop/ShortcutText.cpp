/*
 * Translates between hot-key texts and Qt key combinations using two tables, one for prefixes and
 * one for named keys. Reading strips prefixes until none is left and looks up the remainder;
 * writing finds the key name first and then puts the prefixes before it. Key value 0 stands for
 * "no key" when reading, and an empty name does so when writing. isHotKeyKey() relies on the same
 * name lookup, so a key is allowed exactly when it can be written.
 */
#include "ShortcutText.h"

#include <algorithm>
#include <array>

namespace {

struct NamedKey {
    const char* name;
    Qt::Key key;
};

// The key names that are neither a function key, a letter nor a digit.
constexpr std::array<NamedKey, 15> kNamedKeys{{
    {"BkSp", Qt::Key_Backspace},
    {"Tab", Qt::Key_Tab},
    {"Esc", Qt::Key_Escape},
    {"Enter", Qt::Key_Return},
    {"Space", Qt::Key_Space},
    {"PgUp", Qt::Key_PageUp},
    {"PgDn", Qt::Key_PageDown},
    {"End", Qt::Key_End},
    {"Home", Qt::Key_Home},
    {"Left", Qt::Key_Left},
    {"Up", Qt::Key_Up},
    {"Right", Qt::Key_Right},
    {"Down", Qt::Key_Down},
    {"Ins", Qt::Key_Insert},
    {"Del", Qt::Key_Delete},
}};

struct Prefix {
    const char* text;
    Qt::KeyboardModifier modifier;
};

// In the order they are written.
constexpr std::array<Prefix, 3> kPrefixes{{
    {"Shift+", Qt::ShiftModifier},
    {"Ctrl+", Qt::ControlModifier},
    {"Alt+", Qt::AltModifier},
}};

// Expects a name that is not empty, which textToShortCut() checks. Returns key 0 for an unknown
// name.
Qt::Key keyFromName(const QString& name) {
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        // Qt's codes for letters and digits equal their upper-case ASCII codes, so the character
        // converts directly.
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            return Qt::Key(c.unicode());
        return Qt::Key(0);
    }
    // Single characters have returned above, so at(1) exists. "F0" and "F05" are turned away by
    // the zero test; "F12" gives 12 and so Key_F1 + 11, while "F13" falls through to the table and
    // finds nothing.
    if (name.size() <= 3 && name.at(0).toUpper() == u'F' && name.at(1) != u'0') {
        const QString digits = name.mid(1);
        const bool allDigits =
            std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        const int number = allDigits ? digits.toInt() : 0;
        if (number >= 1 && number <= 12)
            return Qt::Key(Qt::Key_F1 + number - 1);
    }
    for (const NamedKey& named : kNamedKeys)
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return named.key;
    return Qt::Key(0);
}

QString nameOfKey(Qt::Key key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Needed because the table lists Return alone; without it the keypad's key would have no name.
    if (key == Qt::Key_Enter) // the keypad's Enter is the same key for a hot key
        key = Qt::Key_Return;
    for (const NamedKey& named : kNamedKeys)
        if (named.key == key)
            return QLatin1String(named.name);
    return {};
}

} // namespace

QKeyCombination textToShortCut(const QString& text) {
    QString rest = text.trimmed();
    Qt::KeyboardModifiers modifiers;
    // Repeats until a whole pass takes nothing, so prefixes may come in any order: "alt+shift+s"
    // loses "alt+" in the first pass and "shift+" in the second.
    for (bool found = true; found;) {
        found = false;
        for (const Prefix& prefix : kPrefixes) {
            const QLatin1String p(prefix.text);
            // "Ctrl++" is not a key of ours, so a prefix is only taken with a name after it.
            if (rest.size() > p.size() && rest.startsWith(p, Qt::CaseInsensitive)) {
                modifiers |= prefix.modifier;
                rest = rest.mid(p.size());
                found = true;
            }
        }
    }
    const Qt::Key key = rest.isEmpty() ? Qt::Key(0) : keyFromName(rest);
    if (key == 0)
        return QKeyCombination::fromCombined(0);
    return QKeyCombination(modifiers, key);
}

QString shortCutToText(QKeyCombination shortcut) {
    const QString name = nameOfKey(shortcut.key());
    if (name.isEmpty())
        return {};
    QString text;
    // Table order fixes the output, so "alt+shift+s" is written back as "Shift+Alt+S". Modifiers
    // outside the table do not appear in the text.
    for (const Prefix& prefix : kPrefixes)
        if (shortcut.keyboardModifiers() & prefix.modifier)
            text += QLatin1String(prefix.text);
    return text + name;
}

bool isHotKeyKey(Qt::Key key) {
    return !nameOfKey(key).isEmpty();
}

int ShiftToHotKeyModifiers(Qt::KeyboardModifiers shift) {
    int flags = 0;
    if (shift & Qt::ShiftModifier)
        flags |= HotKeyShift;
    if (shift & Qt::ControlModifier)
        flags |= HotKeyControl;
    if (shift & Qt::AltModifier)
        flags |= HotKeyAlt;
    return flags;
}
