#pragma once

// A program folder and a runtime folder (where the companions' sockets live) of the test's own,
// so that nothing running elsewhere is ever told anything. Into the program folder a stand-in
// companion program (the test's fake, see tests/common/fake_companion.cpp) is copied under a
// companion's program name. The fake logs its start and the commands it receives; every fake
// started from the folder ends with it.

#include "ProgramFolder.h"
#include "uSendText.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

struct FakeCompanionFolder {
    explicit FakeCompanionFolder(const QString& fakeProgram) : fake(fakeProgram) {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qputenv("KX_FAKE_COMPANION_LIFE_MS", "15000"); // a fake left over ends by itself
        ProgramFolder::overridePath(dir.path());
        qputenv("KX_FAKE_COMPANION_LOG", logPath().toLocal8Bit());
    }
    ~FakeCompanionFolder() {
        endStartedFakes();
        ProgramFolder::overridePath({});
    }
    FakeCompanionFolder(const FakeCompanionFolder&) = delete;
    FakeCompanionFolder& operator=(const FakeCompanionFolder&) = delete;

    bool isValid() const { return runtime.isValid() && dir.isValid(); }
    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }
    QString logPath() const { return dir.filePath(QStringLiteral("companion.log")); }
    QStringList logLines() const {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Puts the fake into the folder as `companion`; a silent one never answers.
    bool install(const Companion& companion, bool silent = false) {
        qputenv("KX_FAKE_COMPANION_CLASS", companion.windowClass.toUtf8());
        qputenv("KX_FAKE_COMPANION_CAPTION", companion.caption.toUtf8());
        if (silent)
            qputenv("KX_FAKE_COMPANION_SILENT", "1");
        else
            qunsetenv("KX_FAKE_COMPANION_SILENT");
        return QFile::copy(fake, dir.filePath(companion.program));
    }

    // Ends the fakes that logged their start and still run from this folder.
    void endStartedFakes() const {
        static const QRegularExpression started(QStringLiteral("^started (\\d+)"));
        for (const QString& line : logLines()) {
            const auto match = started.match(line);
            if (!match.hasMatch())
                continue;
            const pid_t pid = match.captured(1).toInt();
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly) &&
                cmdline.readAll().startsWith(dir.path().toLocal8Bit()))
                ::kill(pid, SIGKILL);
        }
    }

    QTemporaryDir runtime;
    QTemporaryDir dir;
    QString fake;
};
