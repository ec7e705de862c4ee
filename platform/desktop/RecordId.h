#pragma once

#include <QDateTime>
#include <QString>

// Record ids: the local time "yyyyMMddhhmmsszzz" followed by 13 hexadecimal digits of a new GUID,
// 30 characters in all. Ids sort by creation time; two of the same millisecond still differ.
namespace RecordId {

QString next();
QString at(const QDateTime& when);
// The rightmost `count` of the 32 upper-case hexadecimal digits of a new GUID (all 32 when
// count is larger, empty when it is not positive).
QString randomCode(int count);

} // namespace RecordId
