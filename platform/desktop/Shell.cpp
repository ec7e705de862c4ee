/*
 * Decides by content whether a path is started as a process or handed to the desktop. open() asks
 * isProgramFile() first and returns the result of the route it picks, so a program that fails to
 * start is not then opened as a document. showInFileManager() falls back on openDocument().
 */
#include "Shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace {

// "C:/x" and "/x" are paths; "https://x" and "mailto:x" are addresses.
bool hasScheme(const QString& text) {
    // The "+" demands two characters or more before the colon, which keeps the drive letter of
    // "C:/x" from counting as a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

} // namespace

bool Shell::isProgramFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The literal is split because "\x7fE" would read the E as another hexadecimal digit.
    return head == QByteArray("\x7f"
                              "ELF",
                              4) ||
           head.startsWith("#!");
}

bool Shell::startProgram(const QString& program, const QStringList& arguments) {
    const QFileInfo info(program);
    // Made absolute first, so a relative name refers to the caller's folder and is not searched
    // for in PATH.
    return QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath());
}

bool Shell::openDocument(const QString& pathOrUrl) {
    if (pathOrUrl.isEmpty())
        return false;
    const QUrl url = hasScheme(pathOrUrl)
                         ? QUrl(pathOrUrl)
                         : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool Shell::showInFileManager(const QString& file) {
    const QFileInfo info(file);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)}
             << QString();
        constexpr int timeoutMs = 3000;
        // An error reply or 3 seconds without an answer leads to the folder fallback below.
        if (bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return openDocument(info.absolutePath());
}

bool Shell::open(const QString& fileName) {
    if (isProgramFile(fileName))
        return startProgram(fileName);
    return openDocument(fileName);
}
