#pragma once

#include <QDateTime>
#include <QString>

// Routines that nearly every module calls: record ids, the four message boxes, paths and the
// shell's "open".
// The query routines (RefreshQuery, SetFieldLabels) are the notebook's: kolvex/QueryRoutines.h.

constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A record id: the local time "yyyyMMddhhmmsszzz" followed by 13 hexadecimal digits of a new GUID,
// 30 characters in all. Ids sort by creation time; two of the same millisecond still differ.
QString NewId();
QString newIdAt(const QDateTime& when);

// The rightmost `count` of the 32 upper-case hexadecimal digits of a new GUID (all 32 when count
// is larger, empty when it is not positive).
QString GetRandomCode(int count);

void ShowError(const QString& text);   // caption "错误"
void ShowWarning(const QString& text); // caption "提示"
void ShowInfo(const QString& text);    // caption "提示"
int AskYesNo(const QString& text);     // caption "提示"; IDYES or IDNO

// The path with a "/" appended unless it already ends with one ("" gives "/").
QString AddPathDelim(const QString& path);

// Starts a program file, opens a document, folder or web address in its default application.
// Failures are silent.
void ShellOpen(const QString& fileName);

// Registering an ActiveX library has no counterpart on Linux: always false.
bool RegisterOcx(const QString& fileName);
