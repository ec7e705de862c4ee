#pragma once

// A private session bus (dbus-daemon) and on it a fake file manager that records every
// org.freedesktop.FileManager1 call into a file before it answers. Both are ended by their
// process ids when the fixture goes.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FakeFileManager {
public:
    // Starts the bus and the service; false (with `problem` set) when either did not come up.
    bool start(const QString& fakeProgram) {
        bus.setProgram(QStringLiteral("dbus-daemon"));
        bus.setArguments({"--session", "--nofork", "--print-address=1"});
        bus.start();
        if (!bus.waitForStarted(10000))
            return fail("dbus-daemon did not start");
        address = readLine(bus).trimmed();
        if (address.isEmpty())
            return fail("dbus-daemon gave no address");
        recordFile = dir.filePath(QStringLiteral("calls.txt"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        service.setProcessEnvironment(env);
        service.setProgram(fakeProgram);
        service.setArguments({recordFile});
        service.start();
        if (!service.waitForStarted(10000))
            return fail("the fake file manager did not start");
        if (readLine(service).trimmed() != QStringLiteral("ready"))
            return fail("the fake file manager did not register");
        return true;
    }

    // Ends the service only; the bus stays.
    void stopService() { stop(service); }

    // The recorded calls, one "ShowItems <uri>" or "ShowFolders <uri>" a line.
    QStringList calls() const {
        QFile file(recordFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    ~FakeFileManager() {
        stop(service);
        stop(bus);
    }

    QString address;
    QString problem;

private:
    static QString readLine(QProcess& process) {
        QDeadlineTimer deadline(20000);
        while (!process.canReadLine() && !deadline.hasExpired() &&
               process.state() == QProcess::Running)
            process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        return QString::fromUtf8(process.readLine());
    }
    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool fail(const QString& why) {
        problem = why;
        return false;
    }

    QTemporaryDir dir;
    QString recordFile;
    QProcess bus;
    QProcess service;
};
