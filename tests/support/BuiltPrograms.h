#pragma once

// For tests that run the built programs as real processes: a program folder of the test's own
// filled from the built one, and the processes that run a given program file (found through
// /proc, so that a test ends exactly the ones it started).

#include <QByteArray>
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

// The settings of a notebook whose window was last shown in its normal state (not maximized).
inline QByteArray normalWindowSettings() {
    return QByteArrayLiteral("[System]\r\nWindowState=10\r\n");
}

// A notebook program folder as a user's first start finds it: the built store and fields.txt,
// and `settings` as conf_sv5.ini. False when a file could not be copied or written.
inline bool prepareNotebookFolder(const QDir& folder,
                                  const QByteArray& settings = normalWindowSettings()) {
    if (!copyFromBuiltProgramFolder({QStringLiteral("Varnok_SV5.db"), QStringLiteral("fields.txt")},
                                    folder))
        return false;
    QFile ini(folder.filePath(QStringLiteral("conf_sv5.ini")));
    return ini.open(QIODevice::WriteOnly) && ini.write(settings) == settings.size();
}

// The id of the process that started `pid` (0 when it cannot be read).
inline qint64 parentProcessOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may itself hold blanks and brackets.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// The ids of the processes running the program file `program` (compared as canonical paths).
// A child that one of them has forked and that has not yet become another program still shows
// the same program file for a moment; it is not counted.
inline QList<qint64> processesRunning(const QString& program) {
    const QString wanted = QFileInfo(program).canonicalFilePath();
    QList<qint64> running;
    if (wanted.isEmpty())
        return running;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() == wanted)
            running << pid;
    }
    QList<qint64> found;
    for (const qint64 pid : running)
        if (!running.contains(parentProcessOf(pid)))
            found << pid;
    return found;
}
