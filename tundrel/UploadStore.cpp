/*
 * Cleans the name a client sent, builds the day's folder path and stores the bytes so that the
 * final name appears only once they are written. Failures to create or write come back as false
 * with a text in `error`. writeFile() creates no folder, so the target's folder has to exist
 * first, which makeFolder() sees to.
 */
#include "UploadStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

QString UploadStore::safeFileName(const QString& sent) {
    // A missing separator gives -1, so a plain name is kept from index 0; `a/b\c.jpg` is cut at
    // index 4 to `c.jpg`.
    QString name =
        sent.mid(qMax(sent.lastIndexOf(QLatin1Char('/')), sent.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Cut before the dot test, because `C:..` leaves `..`.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        name = name.mid(2);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    }
    return name;
}

QString UploadStore::dayFolder(const QString& uploadDir, const QDate& day) {
    return QDir(uploadDir).filePath(day.toString(QStringLiteral("yyyy_MM_dd")));
}

int UploadStore::nameLimit(const QString& folder) {
    constexpr int usual = 255;
    QFileInfo existing(folder);
    while (!existing.exists() && !existing.isRoot() && existing.absolutePath() != existing.absoluteFilePath())
        existing.setFile(existing.absolutePath());
    const long limit = ::pathconf(QFile::encodeName(existing.absoluteFilePath()).constData(), _PC_NAME_MAX);
    // pathconf() gives -1 for a failure as well as for no limit.
    return limit > 0 ? int(limit) : usual;
}

bool UploadStore::makeFolder(const QString& folder, QString* error) {
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return true;
    *error = QStringLiteral("无法创建上传目录：%1").arg(folder);
    return false;
}

bool UploadStore::writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo target(path);
    // The temporary file sits in the target's folder because rename() cannot cross file systems.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.upload-XXXXXX"));
    temporary.setAutoRemove(true);
    // The flush brings out late write errors before the rename, and fchmod() opens to other users
    // a file that QTemporaryFile creates for its owner alone.
    const bool written = temporary.open() && temporary.write(bytes) == bytes.size() &&
                         temporary.flush() && ::fchmod(temporary.handle(), 0644) == 0;
    // rename() replaces the target in one step and never follows a link placed at its name.
    if (!written || std::rename(QFile::encodeName(temporary.fileName()).constData(),
                                QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        *error = QStringLiteral("无法写入文件：%1").arg(target.absoluteFilePath());
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}
