/*
 * Converts a document to docx by running LibreOffice without a window and waiting for it within a
 * time limit. convert() calls run(), which starts the process with a temporary profile and spins a
 * local event loop until it ends or the timer fires, and then looks for the output file. Failures
 * return false with a message in *error, so that pointer must be valid.
 */
#include "DocConverter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <unistd.h>

// The program is looked up once, so an installation made later is seen only by a new object.
DocConverter::DocConverter() : m_program(QStandardPaths::findExecutable(QStringLiteral("soffice"))) {}

bool DocConverter::available() const {
    return !m_program.isEmpty() && QFileInfo(m_program).isExecutable();
}

QString DocConverter::missingMessage() {
    return QStringLiteral("打开该文档需要LibreOffice，但本机未安装。\r"
                          "请安装软件包 libreoffice-writer-nogui（例如：sudo apt-get install "
                          "libreoffice-writer-nogui）后再试。");
}

bool DocConverter::convert(const QString& source, const QString& outDir, QString* converted,
                           QString* error) {
    const QFileInfo input(source);
    if (!run(QStringLiteral("docx"), {input.absoluteFilePath()}, outDir, error))
        return false;
    // The expected name drops only the last suffix: "a.b.doc" becomes "a.b.docx".
    const QString copy = QDir(outDir).filePath(input.completeBaseName() + QStringLiteral(".docx"));
    // A normal exit alone does not prove success, so the file itself is checked.
    if (!QFileInfo::exists(copy)) {
        *error = QStringLiteral("LibreOffice无法转换该文档，文件可能已损坏或受密码保护。");
        return false;
    }
    *converted = copy;
    return true;
}

bool DocConverter::run(const QString& filter, const QStringList& sources, const QString& outDir,
                       QString* error) {
    if (!available()) {
        *error = missingMessage();
        return false;
    }
    // A profile of its own keeps this run apart from a LibreOffice the user has open. It is
    // removed when the method returns.
    QTemporaryDir profile;
    if (!profile.isValid()) {
        *error = QStringLiteral("无法创建转换所需的临时文件夹。");
        return false;
    }
    QStringList arguments = {
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
        QStringLiteral("--convert-to"),
        filter,
        QStringLiteral("--outdir"),
        QDir(outDir).absolutePath(),
    };
    // Absolute, so a name starting with "-" is never an option.
    for (const QString& source : sources)
        arguments << QFileInfo(source).absoluteFilePath();

    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With empty input the converter cannot sit waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that a hung converter is killed with the office process it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A crash also emits finished, so only a failed start has to end the loop here.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("无法启动LibreOffice（%1）。").arg(m_program);
        return false;
    }
    const qint64 pid = process.processId();
    limit.start(m_timeoutMs);
    // If the process has already ended, its finished signal is past and the loop would wait for
    // the timer. User input is held back meanwhile, while timers and repaints go on.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (process.state() != QProcess::NotRunning || timedOut) {
        // The negative number addresses the whole process group, whose id equals the pid because
        // of setpgid(0, 0) in the child.
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        // Waits up to ten seconds so that the process is gone before its QProcess and profile
        // folder are destroyed.
        process.waitForFinished(10000);
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL); // whatever the group still holds
        *error = QStringLiteral("LibreOffice转换文档超时（%1秒），已终止转换。").arg(m_timeoutMs / 1000);
        return false;
    }
    // Reached only when the process ended in time; a crash and a nonzero exit code are reported
    // alike.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("LibreOffice无法转换该文档，文件可能已损坏或受密码保护。");
        return false;
    }
    return true;
}
