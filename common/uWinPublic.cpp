#include "uWinPublic.h"

#include "MessageService.h"
#include "Shell.h"

#include <QRegularExpression>
#include <QUuid>

QString NewId() {
    return NewIdAt(QDateTime::currentDateTime());
}

QString NewIdAt(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyyMMddhhmmsszzz")) + GetRandomCode(13);
}

QString GetRandomCode(int count) {
    if (count <= 0)
        return {};
    static const QRegularExpression separators(QStringLiteral("[-|{|}]"));
    QString digits = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    digits.remove(separators);
    return digits.right(count);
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
