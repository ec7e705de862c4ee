#pragma once

// The processes that run a given program file, so that a test can end what it started (by id)
// and check that a program has ended.

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <sys/types.h>

inline QList<pid_t> processesRunning(const QString& program) {
    QList<pid_t> pids;
    const QDir proc("/proc");
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && QFileInfo(proc.filePath(entry + "/exe")).symLinkTarget() == program)
            pids << pid;
    }
    return pids;
}
