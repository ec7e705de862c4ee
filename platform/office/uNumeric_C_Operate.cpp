/*
 * Writes numbers as Chinese numerals. NumberToChinese() works on the shortest decimal text of the
 * value, cuts the integer part into groups of four digits, names each with FourDigitsToChinese()
 * and joins them with 万 and 亿; the decimals are read out digit by digit. An empty text stands for
 * a value that cannot be written.
 */
#include "uNumeric_C_Operate.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

const QString kDigitNames = QStringLiteral("零一二三四五六七八九");
const QString kPlaceNames = QStringLiteral(" 十百千"); // place 0, the ones, has no name
const QString kZero = QStringLiteral("零");

QString digitName(int d) {
    return kDigitNames.at(d);
}

// The digits of `x`'s magnitude in the shortest form that reads back as the same number, never
// with an exponent; empty for what is not a finite number.
QString shortestFixed(double x) {
    if (!std::isfinite(x))
        return {};
    // Fixed notation can be long: the largest double has 309 digits, and the smallest needs 326
    // characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                      std::chars_format::fixed);
    if (result.ec != std::errc())
        return {};
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

} // namespace

QString FourDigitsToChinese(int n) {
    if (n < 0 || n > 9999)
        return {};
    if (n == 0)
        return kZero;
    QString text;
    // Digits are taken from the ones upwards, and a run of zeros gives one 零, provided a non-zero
    // digit stands below it. 1005 builds 五, 零五, 一千零五; the zeros of 1500 add nothing, giving 一千五百.
    bool nonZeroBelow = false;
    bool zeroPut = false;
    for (int place = 0; n > 0; ++place, n /= 10) {
        const int d = n % 10;
        if (d != 0) {
            QString part = digitName(d);
            if (place > 0)
                part += kPlaceNames.at(place);
            text.prepend(part);
            nonZeroBelow = true;
            zeroPut = false;
        } else if (nonZeroBelow && !zeroPut) {
            text.prepend(kZero);
            zeroPut = true;
        }
    }
    // 12 reads 十二, but 110 keeps its 一十, as 一百 stands before it.
    if (text.startsWith(QStringLiteral("一十")))
        text.remove(0, 1);
    return text;
}

QString DecimalDigitsToChinese(const QString& digits) {
    QString text = QStringLiteral("点");
    for (const QChar c : digits)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            text += digitName(c.unicode() - '0');
    while (text.endsWith(kZero))
        text.chop(1);
    if (text.endsWith(QStringLiteral("点")))
        text.chop(1);
    return text;
}

QString NumberToChinese(double x) {
    const QString magnitude = shortestFixed(x);
    if (magnitude.isEmpty())
        return {};
    const qsizetype point = magnitude.indexOf(QLatin1Char('.'));
    const QString integer = point < 0 ? magnitude : magnitude.left(point);
    bool ok = false;
    const qlonglong whole = integer.toLongLong(&ok);
    // The limit keeps g2 at 21 or less, so three groups are enough.
    if (!ok || whole > std::numeric_limits<qint32>::max())
        return {};

    const QString decimals = point < 0 ? QString() : DecimalDigitsToChinese(magnitude.mid(point + 1));
    const int g0 = int(whole % 10000);
    const int g1 = int(whole / 10000 % 10000);
    const int g2 = int(whole / 100000000);
    // 零 bridges a gap when the lower group has no thousands: 10005 gives 一万零五, while 12000 gives
    // 一万二千.
    const auto joinerFor = [](const QString& lower) {
        return !lower.contains(QStringLiteral("千")) && lower != kZero ? kZero : QString();
    };

    const QString n0 = FourDigitsToChinese(g0);
    QString result = n0;
    if (integer.size() > 4) {
        if (result == kZero)
            result.clear();
        result = FourDigitsToChinese(g1) + QStringLiteral("万") + joinerFor(n0) + result;
    }
    if (integer.size() > 8) {
        // An empty middle group has left 零万 behind: 100000005 is 零万零五 here, then 零五, and ends as
        // 一亿零五.
        result.remove(QStringLiteral("零万"));
        result = FourDigitsToChinese(g2) + QStringLiteral("亿") + joinerFor(FourDigitsToChinese(g1)) +
                 result;
    }
    const QString sign = x < 0 ? QStringLiteral("负") : QString();
    return sign + result + decimals;
}
