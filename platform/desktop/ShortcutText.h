#pragma once

#include <QKeyCombination>
#include <QString>

// Hot keys are kept in the settings as short texts: zero or more of "Shift+", "Ctrl+", "Alt+" (in
// this order when written), then one key name: "F1" to "F12", a letter or digit, or one of
// "BkSp", "Tab", "Esc", "Enter", "Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right",
// "Down", "Ins", "Del". Other keys cannot be hot keys.

// The key of a shortcut text; a combination without a key (key() == 0) when the text is empty or
// not a valid shortcut. Names and prefixes are read without regard to case.
QKeyCombination textToShortCut(const QString& text);
// The text of a key; empty when the key is not one a hot key can use.
QString shortCutToText(QKeyCombination shortcut);
// True when `key` (without modifiers) is one of the keys a hot key can use.
bool isHotKeyKey(Qt::Key key);

// The hot-key modifier flags of the desktop layer: Alt 1, Ctrl 2, Shift 4, combined with or.
enum HotKeyModifier { HotKeyAlt = 1, HotKeyControl = 2, HotKeyShift = 4 };
int ShiftToHotKeyModifiers(Qt::KeyboardModifiers shift);
