/*
 * Joins a 17-character time stamp to the last 13 digits of a random GUID.
 */
#include "RecordId.h"

#include <QRegularExpression>
#include <QUuid>

namespace RecordId {

QString next() {
    return at(QDateTime::currentDateTime());
}

QString at(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyyMMddhhmmsszzz")) + randomCode(13);
}

QString randomCode(int count) {
    if (count <= 0)
        return {};
    static const QRegularExpression separators(QStringLiteral("[-|{|}]"));
    QString digits = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // Braces and hyphens go, taking the text from 38 characters to 32.
    digits.remove(separators);
    return digits.right(count);
}

} // namespace RecordId
