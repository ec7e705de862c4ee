#pragma once

#include <QByteArray>
#include <QString>

// The password text of the data service, and the pinyin initials of Chinese names.

// Base64 (standard alphabet, "=" padding) of the UTF-8 bytes, with CR LF after every 76
// characters of output (none at the end).
QString EncodePassword(const QString& input);
// The inverse; line breaks in the input are skipped.
QString DecodePassword(const QString& input);

// The upper-case initial of the reading of one GB2312 character, a space for the three radicals
// without a reading, or 0 when the pair is no character the tables know.
char GetPinYinInitial(uchar lead, uchar trail);

// The initials of a GBK text, other characters kept as they are: "张三A1" gives "ZSA1".
// Every byte 81 to FE starts a two-byte character, so characters outside GB2312 (the GBK
// extension) give no initial and never shift the rest out of step; a byte of its own at the very
// end is kept as it is.
QByteArray GetPinYinInitials(const QByteArray& gbk);

// The initials of a name as the student table keeps them: ASCII only.
QString pinYinInitialsOf(const QString& text);
