/*
 * Forwards the shared routines to the record id, message and shell services, so their callers need
 * none of those headers.
 */
#include "uWinPublic.h"

#include "MessageService.h"
#include "RecordId.h"
#include "Shell.h"

QString NewId() {
    return RecordId::next();
}

QString newIdAt(const QDateTime& when) {
    return RecordId::at(when);
}

QString GetRandomCode(int count) {
    return RecordId::randomCode(count);
}

void ShowError(const QString& text) {
    MessageService::instance().showError(text);
}

void ShowWarning(const QString& text) {
    MessageService::instance().showWarning(text);
}

void ShowInfo(const QString& text) {
    MessageService::instance().showInformation(text);
}

int AskYesNo(const QString& text) {
    // Both codes are nonzero (6 and 7), so callers must compare with IDYES instead of testing for
    // true.
    return MessageService::instance().askYesNo(text) ? IDYES : IDNO;
}

QString AddPathDelim(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

void ShellOpen(const QString& fileName) {
    Shell::open(fileName);
}

bool RegisterOcx(const QString&) {
    return false;
}
