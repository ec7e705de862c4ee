#include "CommandChannel.h"
#include "RunningProgram.h"
#include "UploadServerFixture.h"
#include "uSendText.h"
#include "uSingleInstance.h"
#include "uTundrelMain.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <csignal>

#ifndef KX_TUNDREL
#error "KX_TUNDREL must name the built Tundrel program"
#endif

// The real Tundrel program, copied into program folders of its own.
class TestTundrelProcess : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;
    std::unique_ptr<QTemporaryDir> m_folder;

    QString conf() const { return m_folder->filePath("conf_upload.ini"); }
    // Port 0 keeps the copy off the network: it shows the port as unusable and serves nothing.
    void installTundrel() {
        QVERIFY(QFile::copy(KX_TUNDREL, m_folder->filePath("Tundrel")));
        writeUploadConf(m_folder->path(),
                        "[Sys]\nPort=0\nStartMini=1\nUploadDir=" + m_folder->filePath("up") + "\n");
    }
    QList<pid_t> runningCopies() const { return processesRunning(m_folder->filePath("Tundrel")); }

private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        ProgramFolder::overridePath(m_folder->path());
        qputenv("KX_APP_DIR", m_folder->path().toLocal8Bit());
    }
    void cleanup() {
        for (const pid_t pid : runningCopies())
            ::kill(pid, SIGKILL);
        ProgramFolder::overridePath({});
    }

    // This process plays the running server, hidden in its tray; a real second start (as the
    // notebook makes at each of its starts) reaches it, shows nothing and ends before it creates
    // its data module (which would write its settings).
    void secondStartShowsNothing() {
        installTundrel();
        QFile::remove(conf());
        SingleInstance first(QStringLiteral("I am the RestSvr_Quorvan!"));
        QVERIFY(first.claim());
        UploadServerFixture server("StartMini=1\n");
        TfrmTundrelMain window(true);
        window.attachSingleInstance(first);
        window.showAtStart();
        QVERIFY(window.isHidden());
        QSignalSpy reached(&first, &SingleInstance::activationRequested);

        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KX_APP_DIR", m_folder->path());
        second.setProcessEnvironment(environment);
        second.start(m_folder->filePath("Tundrel"), {});
        QVERIFY(second.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(reached.count(), 1, 5000);
        QVERIFY(window.isHidden());
        QVERIFY(!QFileInfo::exists(conf()));
    }

    // The notebook's road: "show" starts the server, "close" ends it, which writes its settings.
    void showStartsTheServerAndCloseEndsIt() {
        installTundrel();
        const QString receiver = CommandChannel::serverName("TfrmTundrelMain");
        QVERIFY(!CommandSender::isPresent(receiver));
        SendText2Svr("show");
        QVERIFY(CommandSender::isPresent(receiver));
        QCOMPARE(runningCopies().size(), 1);
        SendText2Svr("CLOSE");
        QTRY_VERIFY_WITH_TIMEOUT(runningCopies().isEmpty(), 10000);
        QVERIFY(!CommandSender::isPresent(receiver));
        QFile settings(conf());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(settings.readAll());
        QVERIFY2(text.contains("AppName=") && text.contains("StartMini=1"), qPrintable(text));
        // Once it has ended, a close command starts nothing again.
        SendText2Svr("close");
        QTest::qWait(500);
        QVERIFY(runningCopies().isEmpty());
    }
};

QTEST_MAIN(TestTundrelProcess)
#include "test_tundrel_process.moc"
