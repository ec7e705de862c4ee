#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Dates as the program writes and reads them, and the desktop's short-date format.
//
// The program keeps dates as "yyyy-MM-dd" texts and expects the desktop's short-date format to be
// the same. Linux has no system-wide short-date setting (the locale belongs to each process), so
// the desktop's format is the program's own; KX_SHORT_DATE_FORMAT stands in for another one.

// "yyyy-MM-dd".
QString programDateFormat();

// Every date text the program writes or parses goes through these two, whatever the locale.
QString dateToText(const QDate& date);
// An invalid date for a text that is not a "yyyy-MM-dd" date.
QDate textToDate(const QString& text);
// A stored date with the time of day that may follow it after a blank or a "T" ("hh:mm",
// "hh:mm:ss" or "hh:mm:ss.zzz"); midnight when none follows or it does not read as a time.
// Invalid when the text does not start with a "yyyy-MM-dd" date.
QDateTime textToDateTime(const QString& text);

// The desktop's short-date format.
QString GetSysShortDateFormat();
// There is no system-wide format to set on Linux: nothing changes, and the result is false.
bool SetSysShortDateFormat(const QString& format);

// What the main routine does about the format: run on, or set it and start a new copy. The
// copy started that way carries a marker and always runs on, so the program restarts itself at
// most once even when the format cannot be set.
enum class DateFormatCheck { RunOn, Restart };
DateFormatCheck checkShortDateFormat();
// Starts `program` detached, without arguments, marked as the restarted copy.
bool startRestartedCopy(const QString& program);
// The name of the environment marker of the restarted copy.
QString restartMarkerName();
