/*
 * Answers version queries from the KX_PRODUCT_VERSION macro, without which the build stops.
 */
#include "uCLS_Version.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifndef KX_PRODUCT_VERSION
#error "KX_PRODUCT_VERSION must carry the project version"
#endif

QString TVersion::ProductVersion() {
    return QStringLiteral(KX_PRODUCT_VERSION);
}

QString TVersion::GetFileVersion(const QString& FileName) {
    if (FileName.isEmpty())
        return {};
    const QFileInfo file(FileName);
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // Canonical paths resolve symbolic links, so a link to the running program also gets the
    // version.
    if (!file.exists() || file.canonicalFilePath() != self.canonicalFilePath())
        return {};
    return ProductVersion();
}
