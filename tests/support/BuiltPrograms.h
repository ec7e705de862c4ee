#pragma once

// For tests that run the built programs as real processes: a program folder of the test's own
// filled from the built one, and the processes that run a given program file (found through
// /proc, so that a test ends exactly the ones it started).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#ifndef KX_APP_DIR
#error "KX_APP_DIR must name the built program folder"
#endif

// Copies `files` from the built program folder into `folder`; false when one could not be copied.
inline bool copyFromBuiltProgramFolder(const QStringList& files, const QDir& folder) {
    for (const QString& file : files)
        if (!QFile::copy(QStringLiteral(KX_APP_DIR "/") + file, folder.filePath(file)))
            return false;
    return true;
}

// The ids of the processes running the program file `program` (compared as canonical paths).
inline QList<qint64> processesRunning(const QString& program) {
    const QString wanted = QFileInfo(program).canonicalFilePath();
    QList<qint64> found;
    if (wanted.isEmpty())
        return found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() == wanted)
            found << pid;
    }
    return found;
}
