#pragma once

#include <QColor>

// Colours in the settings file are stored as the Windows program stored them: 0x00BBGGRR, so
// 255 is red.
inline QColor colorFromColorRef(int value) {
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

inline int colorRefFromColor(const QColor& colour) {
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}
