#pragma once

// Every file below a folder with a checksum of its content (links as their target), so a test
// can show that an operation wrote nothing but what it should.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

using FolderSnapshot = QMap<QString, QByteArray>;

inline FolderSnapshot snapshotFolder(const QString& folder) {
    FolderSnapshot result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray sum;
        if (info.isSymLink()) {
            sum = "link:" + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            sum = "dir";
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            sum = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        result.insert(root.relativeFilePath(path), sum);
    }
    return result;
}
