/*
 * Works the folder out anew on each call, from the static override or else the executable's
 * location.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

QString& ProgramFolder::overridden() {
    static QString folder;
    return folder;
}

void ProgramFolder::overridePath(const QString& folder) {
    overridden() = folder;
}

QString ProgramFolder::path() {
    QString folder = overridden();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    folder = QDir::cleanPath(folder);
    // cleanPath() drops a trailing slash but keeps the root's, so "/" must not gain a second.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
