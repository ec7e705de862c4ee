#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <signal.h>

// One running single_instance_probe, in a runtime folder of the test's own (so that its claims
// never meet those of other tests or of a real notebook); with none given it runs without
// $XDG_RUNTIME_DIR, in the test's temporary folder ($TMPDIR).
class ProbeProcess {
public:
    explicit ProbeProcess(const QString& runtimeFolder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (runtimeFolder.isEmpty())
            env.remove("XDG_RUNTIME_DIR");
        else
            env.insert("XDG_RUNTIME_DIR", runtimeFolder);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~ProbeProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    void start(const QString& name, qint64 startAt = 0) {
        QStringList args{name};
        if (startAt)
            args << QString::number(startAt);
        process_.start(KX_PROBE, args);
    }

    // The next line it prints ("first", "second", "activated <n>"), empty after the timeout.
    QByteArray nextLine(int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!process_.canReadLine() && timer.elapsed() < timeoutMs) {
            if (!process_.waitForReadyRead(50) && process_.state() == QProcess::NotRunning &&
                !process_.canReadLine())
                break;
        }
        return process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
    }

    // Ends it the polite way (its standard input closes) and gives its exit code.
    int stop() {
        process_.closeWriteChannel();
        return waitForExit();
    }
    int waitForExit(int timeoutMs = 10000) {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }
    void killHard() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(5000);
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};
