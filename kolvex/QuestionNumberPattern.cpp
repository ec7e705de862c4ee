/*
 * Builds the patterns that find a question number at the start of a text and strips the delimiter
 * from a match, so "12.解" gives "12".
 */
#include "QuestionNumberPattern.h"

namespace QuestionNumberPattern {

QRegularExpression batch(bool chinese) {
    return QRegularExpression(chinese ? QStringLiteral("^[一二三四五六七八九零十]{1,3}[.|、|．]")
                                      : QStringLiteral("^\\d{1,3}[.|、|．]"));
}

QRegularExpression single() {
    return QRegularExpression(
        QStringLiteral("^[一二三四五六七八九零十]{1,2}[.|、]|^\\d{1,3}[.|、|．]"));
}

// A text such as "1234." yields nothing, since the delimiter must follow within three digits.
QString numberOf(const QString& text, const QRegularExpression& pattern) {
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || match.capturedStart() != 0)
        return {};
    static const QRegularExpression delimiters(QStringLiteral("[.|、|．]"));
    return match.captured().remove(delimiters);
}

} // namespace QuestionNumberPattern
