#pragma once

#include <QString>

// Chinese numerals, as question numbers are written ("十二、") and as Word's chineseCounting lists
// show them.

// Any number whose integer part fits a signed 32-bit integer, with sign ("负") and decimals
// ("点"); an empty text for anything else (too large, not a number).
QString NumberToChinese(double x);
// A whole number from 0 to 9999; an empty text outside that range.
QString FourDigitsToChinese(int n);
// "点" followed by the names of `digits` (ASCII digits), without trailing zeros; an empty text
// when nothing is left after the point.
QString DecimalDigitsToChinese(const QString& digits);
