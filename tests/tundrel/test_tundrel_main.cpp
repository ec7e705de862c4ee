#include "CommandChannel.h"
#include "MessageService.h"
#include "UploadServerFixture.h"
#include "uSingleInstance.h"
#include "uTundrelMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

// What zbarimg reads out of a picture; empty when it finds no code.
QString decodeQr(const QImage& image, const QString& folder) {
    const QString png = folder + "/qr.png";
    if (!image.save(png))
        return {};
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", png});
    if (!zbar.waitForFinished(10000))
        return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class TestTundrelMain : public QObject {
    Q_OBJECT
    QTemporaryDir runtime_;
    std::unique_ptr<UploadServerFixture> server_;
    std::unique_ptr<TfrmTundrelMain> window_;

    void openWindow(bool tray) { window_ = std::make_unique<TfrmTundrelMain>(tray); }
    template <typename T> T* child(const char* name) {
        T* found = window_->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    }
    void init() { server_ = std::make_unique<UploadServerFixture>(); }
    void cleanup() {
        window_.reset();
        server_.reset();
    }

    void showsWhatToTypeIntoThePhone() {
        openWindow(true);
        QCOMPARE(window_->windowTitle(), IniOptions->SysAppName);
        QVERIFY(window_->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        const QString ip = child<QLineEdit>("txtEdtIp")->text();
        QCOMPARE(ip, IniOptions->SysIp);
        QVERIFY(!QHostAddress(ip).isNull());
        QCOMPARE(child<QLineEdit>("txtEdtPort")->text(), QString::number(server_->port));
        QCOMPARE(child<QLineEdit>("btnEdtSavePath")->text(), server_->uploadDir);
        QCOMPARE(child<QLineEdit>("txtEdtRestURL")->text(),
                 QString("http://%1:%2/API/TSmUpload/Upload").arg(ip).arg(server_->port));
        QVERIFY(!child<QLineEdit>("txtEdtRestURL")->isEnabled());
        QVERIFY(child<QLabel>("lblServerState")->isHidden());
    }

    void urlFormat() {
        QCOMPARE(TfrmTundrelMain::restUrl("192.168.0.5", 8688),
                 "http://192.168.0.5:8688/API/TSmUpload/Upload");
    }

    void aPortThatIsNotServedShowsNoAddress() {
        server_.reset();
        QTemporaryDir folder;
        ProgramFolder::overridePath(folder.path());
        writeUploadConf(folder.path(), "[Sys]\nPort=70000\n");
        IniOptions = new TIniOptions;
        dmUpload = new TdmUpload("127.0.0.1");
        openWindow(true);
        QCOMPARE(child<QLineEdit>("txtEdtRestURL")->text(), QString());
        QVERIFY(!child<QLabel>("lblServerState")->isHidden());
        QVERIFY(child<QLabel>("lblServerState")->text().contains("70000"));
        const QString shot = qEnvironmentVariable("KX_SCREENSHOT_DIR");
        if (!shot.isEmpty()) {
            window_->show();
            QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
            window_->grab().save(shot + "/tundrel-port-error.png");
        }
        window_.reset();
        delete dmUpload;
        dmUpload = nullptr;
        delete IniOptions;
        IniOptions = nullptr;
        ProgramFolder::overridePath({});
    }

    void portFieldTakesDigitsButChangesNothing() {
        openWindow(true);
        QLineEdit* port = child<QLineEdit>("txtEdtPort");
        const QString url = child<QLineEdit>("txtEdtRestURL")->text();
        port->setFocus();
        port->end(false);
        QTest::keyClicks(port, "1a-b2");
        QCOMPARE(port->text(), QString::number(server_->port) + "12");
        QCOMPARE(IniOptions->SysPort, server_->port);
        QCOMPARE(child<QLineEdit>("txtEdtRestURL")->text(), url);
    }

    void startMinimizedBoxIsWrittenAtOnce() {
        openWindow(true);
        QCheckBox* box = child<QCheckBox>("chkStartMini");
        QVERIFY(!box->isChecked());
        box->click();
        QCOMPARE(IniOptions->SysStartMini, true);
        box->click();
        QCOMPARE(IniOptions->SysStartMini, false);
    }

    void chosenFolderReceivesTheNextUpload() {
        openWindow(true);
        ScriptedMessageService messages;
        const QString other = server_->programFolder.filePath(QStringLiteral("新目录"));
        messages.fileAnswers << other;
        child<QPushButton>("btnSavePath")->click();
        QCOMPARE(messages.count(MessageService::Kind::Folder), 1);
        QCOMPARE(messages.records.last().caption, QStringLiteral("请选择上传文件存放目录"));
        QCOMPARE(child<QLineEdit>("btnEdtSavePath")->text(), other);
        const QJsonObject body{{"fileName", "a.jpg"}, {"file", "AAEC"}};
        QCOMPARE(server_->post("Upload", body).status, 200);
        QVERIFY(QFileInfo::exists(
            QDir(other).filePath(QDate::currentDate().toString("yyyy_MM_dd") + "/a.jpg")));
        // Cancel keeps the folder.
        child<QPushButton>("btnSavePath")->click();
        QCOMPARE(IniOptions->SysUploadDir(), other);
    }

    void closingHidesToTheTrayAndTheServerGoesOn() {
        openWindow(true);
        window_->showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(!window_->close()); // refused
        QVERIFY(window_->isHidden());
        QVERIFY(!window_->isQuitting());
        QCOMPARE(server_->get("EchoString/alive").status, 200);
        window_->trayMainDblClick();
        QVERIFY(window_->isVisible() && !window_->isMinimized());
    }

    // Without a tray nothing but closing could end the server.
    void closingWithoutATrayEndsTheProgram() {
        openWindow(false);
        window_->showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        bool ended = false;
        QTimer::singleShot(0, window_.get(), [&] {
            ended = window_->close();
            if (!ended)
                QCoreApplication::quit(); // do not hang when the close is refused
        });
        QApplication::exec(); // returns once the close has ended it
        QVERIFY(ended);
        QVERIFY(window_->isQuitting());
    }

    // A later start of the program shows nothing; a window on show only comes forward.
    void secondStartShowsNothing_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("startMini");
        QTest::newRow("in the tray") << true << true;
        QTest::newRow("minimized without a tray") << false << true;
        QTest::newRow("on show") << true << false;
    }
    void secondStartShowsNothing() {
        QFETCH(bool, tray);
        QFETCH(bool, startMini);
        IniOptions->SysStartMini = startMini;
        SingleInstance guard(QStringLiteral("RestSvr second start %1").arg(QCoreApplication::applicationPid()));
        QVERIFY(guard.claim());
        openWindow(tray);
        window_->attachSingleInstance(guard);
        window_->showAtStart();
        const bool visible = window_->isVisible();
        const bool minimized = window_->isMinimized();
        emit guard.activationRequested();
        QCOMPARE(window_->isVisible(), visible);
        QCOMPARE(window_->isMinimized(), minimized);
    }

    void startMinimized_data() {
        QTest::addColumn<bool>("tray");
        QTest::newRow("into the tray") << true;
        QTest::newRow("minimized without a tray") << false;
    }
    void startMinimized() {
        QFETCH(bool, tray);
        IniOptions->SysStartMini = true;
        openWindow(tray);
        window_->showAtStart();
        QCOMPARE(window_->isVisible(), !tray);
        if (!tray)
            QVERIFY(window_->isMinimized());
    }

    void commands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("quits");
        QTest::newRow("show") << "show" << true << false;
        QTest::newRow("Show") << "Show" << true << false;
        QTest::newRow("SHOW") << "SHOW" << true << false;
        QTest::newRow("close") << "close" << false << true;
        QTest::newRow("Close") << "Close" << false << true;
        QTest::newRow("CLOSE") << "CLOSE" << false << true;
        QTest::newRow("a path") << "/home/a.jpg" << false << false;
    }
    // Through the real command channel, from another thread as the notebook would send them.
    void commands() {
        QFETCH(QString, command);
        QFETCH(bool, shown);
        QFETCH(bool, quits);
        IniOptions->SysStartMini = true;
        openWindow(true);
        window_->showAtStart();
        QVERIFY(window_->isHidden());
        const QString name = CommandChannel::serverName("TfrmTundrelMain");
        std::atomic<int> result{-1};
        QThread* sender =
            QThread::create([&] { result = int(CommandSender::send(name, command)); });
        sender->start();
        QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 5000);
        delete sender;
        QCOMPARE(result.load(), int(CommandSender::Result::Delivered));
        QCOMPARE(window_->isVisible(), shown);
        QCOMPARE(window_->isQuitting(), quits);
    }

    void qrCodeCarriesTheDownloadLink() {
        if (QStandardPaths::findExecutable("zbarimg").isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        openWindow(true);
        QLabel* code = child<QLabel>("barcodeUrl");
        QCOMPARE(code->size(), QSize(207, 202));
        QVERIFY(TfrmTundrelMain::AppDownloadUrl.endsWith("/QuorvanAssistant.apk"));
        QCOMPARE(decodeQr(code->pixmap().toImage(), server_->programFolder.path()),
                 TfrmTundrelMain::AppDownloadUrl);
        // As it is on the screen, inside the whole window.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        const QImage screen = window_->grab().toImage();
        QCOMPARE(decodeQr(screen, server_->programFolder.path()), TfrmTundrelMain::AppDownloadUrl);
        const QString shot = qEnvironmentVariable("KX_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            screen.save(shot + "/tundrel-main.png");
    }
};

QTEST_MAIN(TestTundrelMain)
#include "test_tundrel_main.moc"
