#pragma once

#include <QString>
#include <QStringList>

// The comma-text form in which the settings file keeps pick lists ("小1,小2,\"初 1\"").
// Writing quotes an item that is empty or holds a blank, a control character, a comma or a
// double quote (inner quotes doubled); reading also splits at an unquoted blank, so lists that
// users edited by hand in the file still come apart the way they always did.
namespace CommaText {

QStringList split(const QString& text);
QString join(const QStringList& items);

// One item in its written form, quoted when it needs to be.
QString quoteItem(const QString& item);

} // namespace CommaText
