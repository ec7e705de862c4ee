/*
 * Runs the upload window against a live upload server inside the test process. Before each test
 * init() starts a fresh server fixture, which leaves the global IniOptions ready; the test then
 * opens the window with openWindow(), with or without a tray, and reaches its controls by object
 * name through child(). Settings that decide how the window starts have to be set before
 * showAtStart(). cleanup() takes the window down before the server. Several tests go the whole
 * way: a chosen folder is proved by an upload, a command by a sender on another thread, the QR
 * code by an outside reader.
 */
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
    // zbarimg is a separate process and reads a file, so the picture has to reach the disk first.
    const QString png = folder + "/qr.png";
    if (!image.save(png))
        return {};
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", png});
    // Also false when zbarimg could not be started; the empty text then fails the caller's
    // comparison with the link.
    if (!zbar.waitForFinished(10000))
        return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class TestTundrelMain : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;
    std::unique_ptr<UploadServerFixture> m_server;
    std::unique_ptr<TfrmTundrelMain> m_window;

    void openWindow(bool tray) { m_window = std::make_unique<TfrmTundrelMain>(tray); }
    // Finds a control by its object name and type. A wrong name ends the whole run, so callers use
    // the result without a null check.
    template <typename T> T* child(const char* name) {
        T* found = m_window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        // Done once, before the first window or command sender exists, so that all of them see the
        // same temporary runtime directory.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void init() { m_server = std::make_unique<UploadServerFixture>(); }
    // The window goes first, while the server and settings it was opened on still exist. Resetting
    // a pointer that a test has already emptied does nothing.
    void cleanup() {
        m_window.reset();
        m_server.reset();
    }

    void showsWhatToTypeIntoThePhone() {
        openWindow(true);
        QCOMPARE(m_window->windowTitle(), IniOptions->SysAppName);
        QVERIFY(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
        const QString ip = child<QLineEdit>("txtEdtIp")->text();
        QCOMPARE(ip, IniOptions->SysIp);
        QVERIFY(!QHostAddress(ip).isNull());
        QCOMPARE(child<QLineEdit>("txtEdtPort")->text(), QString::number(m_server->port));
        QCOMPARE(child<QLineEdit>("btnEdtSavePath")->text(), m_server->uploadDir);
        QCOMPARE(child<QLineEdit>("txtEdtRestURL")->text(),
                 QString("http://%1:%2/API/TSmUpload/Upload").arg(ip).arg(m_server->port));
        QVERIFY(!child<QLineEdit>("txtEdtRestURL")->isEnabled());
        // isHidden() and not !isVisible(): the window itself has not been shown yet, so every
        // child would count as not visible. isHidden() tells whether the label itself was hidden.
        QVERIFY(child<QLabel>("lblServerState")->isHidden());
    }

    void urlFormat() {
        QCOMPARE(TfrmTundrelMain::restUrl("192.168.0.5", 8688),
                 "http://192.168.0.5:8688/API/TSmUpload/Upload");
    }

    void aPortThatIsNotServedShowsNoAddress() {
        // This test needs settings with an unusable port, so it drops the fixture and sets up the
        // program folder, options and data module by hand. 70000 lies above 65535, the highest TCP
        // port.
        m_server.reset();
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
            m_window->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
            m_window->grab().save(shot + "/tundrel-port-error.png");
        }
        // Taken down in the reverse order of creation. The data module writes the settings as it
        // ends, so the options and the overridden folder must still be there at that moment.
        m_window.reset();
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
        // Puts the cursor behind the last digit without selecting, so that the typed digits are
        // appended and replace nothing.
        port->end(false);
        // Only 1 and 2 get through: a field showing 8688 would then read 868812. The setting and
        // the address must still hold the port that is served.
        QTest::keyClicks(port, "1a-b2");
        QCOMPARE(port->text(), QString::number(m_server->port) + "12");
        QCOMPARE(IniOptions->SysPort, m_server->port);
        QCOMPARE(child<QLineEdit>("txtEdtRestURL")->text(), url);
    }

    void startMinimizedBoxIsWrittenAtOnce() {
        openWindow(true);
        QCheckBox* box = child<QCheckBox>("chkStartMini");
        QVERIFY(!box->isChecked());
        // Clicked twice, so that both switching on and switching off are seen to reach the
        // options, with no other step in between.
        box->click();
        QCOMPARE(IniOptions->SysStartMini, true);
        box->click();
        QCOMPARE(IniOptions->SysStartMini, false);
    }

    void chosenFolderReceivesTheNextUpload() {
        openWindow(true);
        ScriptedMessageService messages;
        const QString other = m_server->programFolder.filePath(QStringLiteral("新目录"));
        // One scripted answer serves the first click on the button; the second click further down
        // finds none left, which counts as Cancel.
        messages.fileAnswers << other;
        child<QPushButton>("btnSavePath")->click();
        QCOMPARE(messages.count(MessageService::Kind::Folder), 1);
        QCOMPARE(messages.records.last().caption, QStringLiteral("请选择上传文件存放目录"));
        QCOMPARE(child<QLineEdit>("btnEdtSavePath")->text(), other);
        const QJsonObject body{{"fileName", "a.jpg"}, {"file", "AAEC"}};
        // The same server, not restarted, must already store into the new folder.
        QCOMPARE(m_server->post("Upload", body).status, 200);
        QVERIFY(QFileInfo::exists(
            QDir(other).filePath(QDate::currentDate().toString("yyyy_MM_dd") + "/a.jpg")));
        // Cancel keeps the folder.
        child<QPushButton>("btnSavePath")->click();
        QCOMPARE(IniOptions->SysUploadDir(), other);
    }

    void closingHidesToTheTrayAndTheServerGoesOn() {
        openWindow(true);
        m_window->showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // close() returns false when the window refuses the close event; here it hides instead and
        // does not count as quitting.
        QVERIFY(!m_window->close()); // refused
        QVERIFY(m_window->isHidden());
        QVERIFY(!m_window->isQuitting());
        QCOMPARE(m_server->get("EchoString/alive").status, 200);
        m_window->trayMainDblClick();
        QVERIFY(m_window->isVisible() && !m_window->isMinimized());
    }

    // Without a tray nothing but closing could end the server.
    void closingWithoutATrayEndsTheProgram() {
        openWindow(false);
        m_window->showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        bool ended = false;
        // The zero timer fires only once the event loop below is running. A quit asked for before
        // exec() would have no effect, and exec() would then wait for ever.
        QTimer::singleShot(0, m_window.get(), [&] {
            ended = m_window->close();
            if (!ended)
                QCoreApplication::quit(); // do not hang when the close is refused
        });
        QApplication::exec(); // returns once the close has ended it
        QVERIFY(ended);
        QVERIFY(m_window->isQuitting());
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
        // The process id in the name keeps this guard apart from a running program and from other
        // test runs at the same time.
        SingleInstance guard(QStringLiteral("RestSvr second start %1").arg(QCoreApplication::applicationPid()));
        QVERIFY(guard.claim());
        openWindow(tray);
        m_window->attachSingleInstance(guard);
        m_window->showAtStart();
        const bool visible = m_window->isVisible();
        const bool minimized = m_window->isMinimized();
        // Emitted by hand in place of a real second process. The state noted just before must be
        // unchanged afterwards, whether the window is hidden, minimized or on show.
        emit guard.activationRequested();
        QCOMPARE(m_window->isVisible(), visible);
        QCOMPARE(m_window->isMinimized(), minimized);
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
        m_window->showAtStart();
        // In Qt a minimized window still counts as visible, so without a tray isVisible() is true
        // and only isMinimized() tells the difference.
        QCOMPARE(m_window->isVisible(), !tray);
        if (!tray)
            QVERIFY(m_window->isMinimized());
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
        // A text that is no command is still delivered, but neither shows the window nor ends it.
        QTest::newRow("a path") << "/home/a.jpg" << false << false;
    }
    // Through the real command channel, from another thread as the notebook would send them.
    void commands() {
        QFETCH(QString, command);
        QFETCH(bool, shown);
        QFETCH(bool, quits);
        // Starts hidden in the tray, so that a visible window at the end can only come from the
        // command.
        IniOptions->SysStartMini = true;
        openWindow(true);
        m_window->showAtStart();
        QVERIFY(m_window->isHidden());
        const QString name = CommandChannel::serverName("TfrmTundrelMain");
        // -1 stands for no result yet. Atomic, because the sender thread writes it and the test
        // thread reads it.
        std::atomic<int> result{-1};
        QThread* sender =
            QThread::create([&] { result = int(CommandSender::send(name, command)); });
        sender->start();
        // Keeps the event loop turning while it waits, so that the window on this thread can take
        // the command. A blocking wait would keep it from being received.
        QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 5000);
        delete sender;
        QCOMPARE(result.load(), int(CommandSender::Result::Delivered));
        QCOMPARE(m_window->isVisible(), shown);
        QCOMPARE(m_window->isQuitting(), quits);
    }

    void qrCodeCarriesTheDownloadLink() {
        if (QStandardPaths::findExecutable("zbarimg").isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        openWindow(true);
        QLabel* code = child<QLabel>("barcodeUrl");
        QCOMPARE(code->size(), QSize(207, 202));
        QVERIFY(TfrmTundrelMain::kAppDownloadUrl.endsWith("/QuorvanAssistant.apk"));
        // First the label's own picture, then below the same code cut from a grab of the whole
        // window, where scaling or a covered edge would make it unreadable.
        QCOMPARE(decodeQr(code->pixmap().toImage(), m_server->programFolder.path()),
                 TfrmTundrelMain::kAppDownloadUrl);
        // As it is on the screen, inside the whole window.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QImage screen = m_window->grab().toImage();
        QCOMPARE(decodeQr(screen, m_server->programFolder.path()),
                 TfrmTundrelMain::kAppDownloadUrl);
        const QString shot = qEnvironmentVariable("KX_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            screen.save(shot + "/tundrel-main.png");
    }
};

// The tests open widgets, so this main function creates a full QApplication.
QTEST_MAIN(TestTundrelMain)
#include "test_tundrel_main.moc"
