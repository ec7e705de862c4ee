#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// A folder that is not ours switches local commands off; only the log says why.
Q_LOGGING_CATEGORY(lcRuntimeFolder, "kx.runtime")

QString RuntimeFolder::path() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).absolutePath();
    const QString own = QDir(QDir::tempPath()).absoluteFilePath(
        QStringLiteral("kx-%1").arg(geteuid()));
    // mkdir either creates the folder with our modes or fails because something is there; in the
    // second case what is there decides, never what we meant to create.
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!isPrivate(own)) {
        qCWarning(lcRuntimeFolder).noquote()
            << own << "is not a private folder of this user; local commands are switched off";
        return {};
    }
    return own;
}

bool RuntimeFolder::isPrivate(const QString& folder) {
    struct stat status {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}
