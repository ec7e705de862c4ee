#pragma once

// Another local user (uid 65534) who listens first under the names the programs use: the test's
// socket_squatter program, run in a process of its own under that uid. Only root can start it;
// tests skip without root.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

class StrangerListener {
public:
    static constexpr uid_t Uid = 65534;

    static bool canRun() { return geteuid() == 0; }

    // A folder shared by every user, as the system's temporary folder is (sticky, writable by
    // all), for the stranger to put its names into.
    static bool makeShared(const QString& folder) {
        return ::chmod(QFile::encodeName(folder).constData(), 01777) == 0;
    }

    explicit StrangerListener(const QString& squatter) : m_squatter(squatter) {}
    ~StrangerListener() { stop(); }
    StrangerListener(const StrangerListener&) = delete;
    StrangerListener& operator=(const StrangerListener&) = delete;

    // Starts listening on `paths` (a path ending in "/" is a folder made first); true once every
    // socket is in place.
    bool start(const QStringList& paths) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("setpriv", QStringList{"--reuid=" + QString::number(Uid),
                                               "--regid=" + QString::number(Uid), "--clear-groups",
                                               m_squatter} +
                                       paths);
        if (!m_process.waitForStarted(10000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        return m_process.readLine().trimmed() == "listening";
    }

    // Ends it and gives every byte that reached it (also those still in its sockets); -1 when it
    // did not end by itself and its count is unknown.
    qint64 stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(15000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
                return -1;
            }
        }
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            return -1;
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("received "))
                m_received += line.mid(9).toLongLong();
        }
        return m_received;
    }

private:
    QString m_squatter;
    QProcess m_process;
    qint64 m_received = 0;
};
