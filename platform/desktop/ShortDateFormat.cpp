/*
 * Converts dates with one fixed format and decides whether the program must restart because the
 * desktop's format differs. The decision passes between processes through the environment:
 * startRestartedCopy() sets a marker that checkShortDateFormat() finds in the copy.
 */
#include "ShortDateFormat.h"

#include <QFileInfo>
#include <QProcess>

namespace {

const char* const injectedFormat = "KX_SHORT_DATE_FORMAT";
const char* const restartMarker = "KX_RESTARTED_FOR_DATE_FORMAT";

} // namespace

QString programDateFormat() {
    return QStringLiteral("yyyy-MM-dd");
}

QString dateToText(const QDate& date) {
    return date.toString(programDateFormat());
}

QDate textToDate(const QString& text) {
    return QDate::fromString(text.trimmed(), programDateFormat());
}

QDateTime textToDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    const QDate date = textToDate(trimmed.left(10));
    if (!date.isValid())
        return {};
    // Position 10 is skipped whatever it holds: "2024-03-05T14:30" gives the date from the first
    // 10 characters and "14:30" from position 11.
    QTime time = QTime::fromString(trimmed.mid(11).trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        time = QTime(0, 0);
    return QDateTime(date, time);
}

QString GetSysShortDateFormat() {
    if (qEnvironmentVariableIsSet(injectedFormat))
        return qEnvironmentVariable(injectedFormat);
    return programDateFormat();
}

bool SetSysShortDateFormat(const QString&) {
    return false;
}

DateFormatCheck checkShortDateFormat() {
    if (GetSysShortDateFormat() == programDateFormat())
        return DateFormatCheck::RunOn;
    // With an injected "dd/MM/yyyy" the first process gets Restart; its copy still sees that
    // format but also the marker, and runs on.
    if (qEnvironmentVariableIsSet(restartMarker))
        return DateFormatCheck::RunOn; // already restarted once: never again
    return DateFormatCheck::Restart;
}

bool startRestartedCopy(const QString& program) {
    // Starts from the full current environment, because the one set on the process replaces what
    // it would inherit.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(restartMarker), QStringLiteral("1"));
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    return process.startDetached();
}

QString restartMarkerName() {
    return QString::fromLatin1(restartMarker);
}
