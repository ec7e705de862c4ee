// The built notebook program started as a real process, against a program folder and a runtime
// folder of the test's own.
#include "../common/ProbeProcess.h"
#include "../support/BuiltPrograms.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestKolvexStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    QTemporaryDir m_runtime;
    const QByteArray m_settings = "[System]\r\nTileTitle=测试班\r\n";

    QString settingsFile() const { return m_appDir.filePath("conf_sv5.ini"); }
    QByteArray settingsBytes() const {
        QFile f(settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeSettings() {
        QFile f(settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(m_settings);
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KX_APP_DIR", m_appDir.path());
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.remove("KX_SHORT_DATE_FORMAT");
        return env;
    }
    // Runs the notebook to its end; its exit code, or -1 when it did not end in time. A notebook
    // that comes up runs until it is closed: once it holds its claim it is ended as the session
    // would end it.
    int runKolvex(const QProcessEnvironment& env, bool comesUp = false) {
        QProcess kolvex;
        kolvex.setProcessEnvironment(env);
        kolvex.setProcessChannelMode(QProcess::ForwardedChannels);
        kolvex.start(KX_KOLVEX, {});
        if (comesUp && kolvex.waitForStarted(20000)) {
            QDeadlineTimer up(20000);
            while (!(sockets().size() == 1 && catchesTermination(kolvex.processId())) &&
                   !up.hasExpired() && kolvex.state() == QProcess::Running)
                QTest::qWait(50);
            kolvex.terminate();
        }
        if (!kolvex.waitForFinished(20000)) {
            kolvex.kill();
            kolvex.waitForFinished();
            return -1;
        }
        return kolvex.exitStatus() == QProcess::NormalExit ? kolvex.exitCode() : -2;
    }
    // Whether the notebook handles SIGTERM yet (before that, the signal would kill it outright;
    // a child that has not yet become the notebook carries the test's own handlers).
    static bool catchesTermination(qint64 pid) {
        if (QFileInfo(QString("/proc/%1/exe").arg(pid)).canonicalFilePath() !=
            QFileInfo(KX_KOLVEX).canonicalFilePath())
            return false;
        QFile status(QString("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1));
        return false;
    }
    // The notebooks running against this test's program folder.
    QList<pid_t> runningNotebooks() const {
        QList<pid_t> found;
        const QByteArray marker = "KX_APP_DIR=" + m_appDir.path().toLocal8Bit();
        for (const qint64 pid : processesRunning(KX_KOLVEX)) {
            QFile variables(QString("/proc/%1/environ").arg(pid));
            if (variables.open(QIODevice::ReadOnly) &&
                variables.readAll().split('\0').contains(marker))
                found << pid_t(pid);
        }
        return found;
    }
    QStringList sockets() const {
        return QDir(m_runtime.path()).entryList({"*.sock"}, QDir::System | QDir::Files);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_appDir.isValid());
        QVERIFY(m_runtime.isValid());
        // A complete program folder: the shipped store and field labels beside the settings.
        QVERIFY(copyFromBuiltProgramFolder({"Varnok_SV5.db", "fields.txt"}, QDir(m_appDir.path())));
    }
    // A notebook a failed case left running is ended before the next case starts one.
    void cleanup() {
        for (const pid_t pid : runningNotebooks())
            ::kill(pid, SIGKILL);
    }

    void secondStartEndsAtOnceAndLeavesTheSettingsAlone() {
        writeSettings();
        const QDateTime written = QFileInfo(settingsFile()).lastModified();
        ProbeProcess running(m_runtime.path());
        running.start("I am the Varnok_SV5!");
        QCOMPARE(running.nextLine(), QByteArray("first"));

        QCOMPARE(runKolvex(environment()), 0);
        QCOMPARE(running.nextLine(), QByteArray("activated 1"));
        QCOMPARE(settingsBytes(), m_settings);
        QCOMPARE(QFileInfo(settingsFile()).lastModified(), written);
        QCOMPARE(running.stop(), 0);
    }

    void startAfterAKilledNotebookRunsAndWritesTheSettings() {
        writeSettings();
        ProbeProcess killed(m_runtime.path());
        killed.start("I am the Varnok_SV5!");
        QCOMPARE(killed.nextLine(), QByteArray("first"));
        killed.killHard();
        QCOMPARE(sockets().size(), 1);

        QCOMPARE(runKolvex(environment(), true), 0);
        const QString written = QString::fromUtf8(settingsBytes());
        QVERIFY2(written.contains("TileTitle=测试班"), qPrintable(written));
        QVERIFY(written.contains("[PublicBank]"));
        QVERIFY(sockets().isEmpty()); // its claim went away with it
    }

    void otherShortDateFormatRestartsOnceAndTheCopyRuns() {
        QFile::remove(settingsFile());
        QProcessEnvironment env = environment();
        env.insert("KX_SHORT_DATE_FORMAT", "yyyy/M/d");
        QCOMPARE(runKolvex(env), 0);
        // The copy it started runs on as the first instance (a copy that restarted again would
        // never get to its window) and, ended, writes the settings and takes its claim along.
        QTRY_VERIFY_WITH_TIMEOUT(sockets().size() == 1, 20000);
        const QList<pid_t> copies = runningNotebooks();
        QCOMPARE(copies.size(), 1);
        ::kill(copies.first(), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(settingsBytes().contains("[PublicBank]"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sockets().isEmpty(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestKolvexStartup)
#include "test_kolvex_startup.moc"
