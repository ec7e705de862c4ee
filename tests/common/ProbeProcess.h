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
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~ProbeProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start(const QString& name, qint64 startAt = 0) {
        QStringList args{name};
        if (startAt)
            args << QString::number(startAt);
        m_process.start(KX_PROBE, args);
    }

    // The next line it prints ("first", "second", "activated <n>"), empty after the timeout.
    QByteArray nextLine(int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < timeoutMs) {
            if (!m_process.waitForReadyRead(50) && m_process.state() == QProcess::NotRunning &&
                !m_process.canReadLine())
                break;
        }
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }

    // Ends it the polite way (its standard input closes) and gives its exit code.
    int stop() {
        m_process.closeWriteChannel();
        return waitForExit();
    }
    int waitForExit(int timeoutMs = 10000) {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }
    void killHard() {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};
