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

    explicit StrangerListener(const QString& squatter) : squatter_(squatter) {}
    ~StrangerListener() { stop(); }
    StrangerListener(const StrangerListener&) = delete;
    StrangerListener& operator=(const StrangerListener&) = delete;

    // Starts listening on `paths` (a path ending in "/" is a folder made first); true once every
    // socket is in place.
    bool start(const QStringList& paths) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("setpriv", QStringList{"--reuid=" + QString::number(Uid),
                                              "--regid=" + QString::number(Uid),
                                              "--clear-groups", squatter_} +
                                      paths);
        if (!process_.waitForStarted(10000))
            return false;
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000))
                return false;
        }
        return process_.readLine().trimmed() == "listening";
    }

    // Ends it and gives every byte that reached it (also those still in its sockets); -1 when it
    // did not end by itself and its count is unknown.
    qint64 stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(15000)) {
                process_.kill();
                process_.waitForFinished(5000);
                return -1;
            }
        }
        if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0)
            return -1;
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("received "))
                received_ += line.mid(9).toLongLong();
        }
        return received_;
    }

private:
    QString squatter_;
    QProcess process_;
    qint64 received_ = 0;
};
