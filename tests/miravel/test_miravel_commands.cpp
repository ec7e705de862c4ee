/*
 * Checks what the viewer window does with command text: open a picture, refuse the text, or close.
 * Each case gets a new picture folder, scripted messages and a listening window; sendToViewer then
 * sends from another thread while this one runs the event loop in which the window answers.
 * Refused commands are reported as Delivered too, so the cases judge by the window's state and by
 * file checksums. The socket folder must be set before the first window listens.
 */
#include "MessageService.h"
#include "PictureFixture.h"
#include "PictureView.h"
#include "SendCommand.h"
#include "uMiravel_Quorvan_Main.h"

#include <QtTest>

// Commands reach the viewer through its real receiver, from a sender on another thread, as
// they do from the notebook and the upload server.
class TestMiravelCommands : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    // Kept so that cleanupTestCase can put the variable back.
    QByteArray previousRuntime;
    std::unique_ptr<PictureFixture> fixture;
    std::unique_ptr<ScriptedMessageService> messages;
    std::unique_ptr<TfrmMiravel_Quorvan_Main> window;

private slots:
    void initTestCase() {
        // A socket folder of this test's own, so parallel runs never meet.
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void cleanupTestCase() { qputenv("XDG_RUNTIME_DIR", previousRuntime); }

    // The window comes last because it works with the fixture's options and the scripted messages.
    // It is shown in normal size on purpose: a maximized window later on can then only be the work
    // of a command.
    void init() {
        fixture = std::make_unique<PictureFixture>();
        fixture->fillStandardFolder();
        messages = std::make_unique<ScriptedMessageService>();
        window = std::make_unique<TfrmMiravel_Quorvan_Main>();
        QVERIFY(window->listenForCommands());
        window->showNormal();
        window->resize(640, 480);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Reverse order of init: the window goes while the options and messages it uses still exist.
    void cleanup() {
        window.reset();
        messages.reset();
        fixture.reset();
    }

    void pathCommandShowsPictureAndMaximizes() {
        const QString a = fixture->path("a.png");
        QCOMPARE(sendToViewer(a), CommandSender::Result::Delivered);
        // Answered after handling: the picture is already in the view.
        QCOMPARE(window->currentFile(), a);
        QCOMPARE(window->lastCommand(), a);
        QVERIFY(!window->pictureView()->isEmpty());
        QVERIFY(window->isMaximized());
        QVERIFY(window->isVisible());
    }

    // Characters outside Latin-1 in both folder and file name show that the text survives the trip
    // through the socket.
    void chineseFolderArrivesUnchanged() {
        const QString picture =
            fixture->write("学生照片/第一题.png", PictureFixture::quadrants(8, 8));
        QCOMPARE(sendToViewer(picture), CommandSender::Result::Delivered);
        QCOMPARE(window->currentFile(), picture);
        QCOMPARE(fixture->options.QuestionCurImageDir, fixture->path("学生照片"));
    }

    // QtTest calls this before init, when no fixture exists yet, so "<dir>" stands for the folder
    // and is replaced in the test itself.
    void refusedCommandsChangeNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("relative path") << "a.png";
        QTest::newRow("dot relative path") << "./b.png";
        QTest::newRow("folder") << "<dir>";
        QTest::newRow("missing file") << "<dir>/nothing.png";
        QTest::newRow("close lower case") << "close";
        QTest::newRow("close upper case") << "CLOSE";
        QTest::newRow("empty") << "";
    }
    void refusedCommandsChangeNothing() {
        QFETCH(QString, command);
        command.replace("<dir>", fixture->dir.path());
        const QString a = fixture->path("a.png");
        window->OpenImageFile(a);
        // Relative names would resolve against the viewer's working folder.
        const QString previous = QDir::currentPath();
        // With the fixture folder as working folder, "a.png" and "./b.png" name existing files, so
        // they can only be refused for being relative.
        QDir::setCurrent(fixture->dir.path());
        const auto before = fixture->checksums();
        const CommandSender::Result result = sendToViewer(command);
        // Restored before the first check, because a failing QCOMPARE leaves the function at once.
        QDir::setCurrent(previous);
        QCOMPARE(result, CommandSender::Result::Delivered);
        // The text is recorded even when it is refused.
        QCOMPARE(window->lastCommand(), command);
        QCOMPARE(window->currentFile(), a);
        QVERIFY(!window->pictureView()->isEmpty());
        QVERIFY(window->isVisible());
        // A refused command still maximizes the window, which init had shown in normal size.
        QVERIFY(window->isMaximized());
        QCOMPARE(fixture->checksums(), before);
        QVERIFY(messages->records.isEmpty());
    }

    void closeCommandClosesWindow() {
        // The word counts only in this exact spelling; the rows "close" and "CLOSE" above leave
        // the window open.
        QCOMPARE(sendToViewer("Close"), CommandSender::Result::Delivered);
        QVERIFY(!window->isVisible());
    }

    void commandFromMinimizedWindowMaximizes() {
        // The command has to undo the minimized state as well as maximize, hence the two separate
        // checks below.
        window->showMinimized();
        QCOMPARE(sendToViewer(fixture->path("b.png")), CommandSender::Result::Delivered);
        QVERIFY(!window->isMinimized());
        QVERIFY(window->isMaximized());
        QCOMPARE(window->currentFile(), fixture->path("b.png"));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Closing the viewer by command must not end the test program.
    app.setQuitOnLastWindowClosed(false);
    TestMiravelCommands test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_miravel_commands.moc"
