#include "../support/WindowManagerUnderX.h"
#include "PictureFixture.h"
#include "ProgramFolder.h"
#include "SendCommand.h"
#include "uSendText.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtTest>

// The built viewer as a process, ended when the case ends however it ends.
struct RunningViewer {
    QProcess process;

    // True once it runs and answers commands.
    bool start(const QString& serverName) {
        process.setProgram(QStringLiteral(KX_APP_DIR "/Miravel"));
        process.start();
        return process.waitForStarted(15000) &&
               QTest::qWaitFor([&] { return CommandSender::isPresent(serverName, 200); }, 20000);
    }
    ~RunningViewer() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// The real viewer program on a real X server: started with no arguments, it waits for
// commands, shows the picture it is sent and ends on "Close".
class TestMiravelProgram : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    QString serverName;

    struct Spot {
        int count = 0;
        qint64 sumX = 0, sumY = 0;
        QPoint centre() const { return count ? QPoint(sumX / count, sumY / count) : QPoint(); }
    };

    // Where on the screen the pure red and pure green pixels are.
    static std::pair<Spot, Spot> findColours(const QImage& screen) {
        Spot red, green;
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2) {
                const QRgb p = screen.pixel(x, y);
                Spot* spot = p == qRgb(255, 0, 0) ? &red : p == qRgb(0, 255, 0) ? &green : nullptr;
                if (spot) {
                    ++spot->count;
                    spot->sumX += x;
                    spot->sumY += y;
                }
            }
        return {red, green};
    }

    static QImage grabScreen() {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // The viewer's top-level window, as xdotool finds it by the process id; empty until mapped.
    static QString viewerWindow(qint64 pid) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(pid),
                       QStringLiteral("--name"), QStringLiteral(".")});
        if (!xdotool.waitForFinished(20000))
            return {};
        return QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n').value(0).trimmed();
    }

    static bool runXdotool(const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        serverName = CommandChannel::serverName(TfrmMiravel_Quorvan_Main::windowClass(),
                                                TfrmMiravel_Quorvan_Main::caption());
    }

    void showsSentPictureAndEndsOnClose() {
        PictureFixture fixture;
        const QString picture = fixture.write("题目.png", PictureFixture::quadrants(1200, 900));
        fixture.write("other.png", PictureFixture::quadrants(300, 300));

        RunningViewer viewer;
        QVERIFY(viewer.start(serverName));

        QCOMPARE(sendToViewer(picture), CommandSender::Result::Delivered);
        // The answer comes once the picture is loaded; its paint follows on the viewer's time.
        QImage screen;
        Spot red, green;
        QElapsedTimer waited;
        waited.start();
        do {
            QTest::qWait(100);
            screen = grabScreen();
            std::tie(red, green) = findColours(screen);
        } while ((red.count < 2000 || green.count < 2000) && waited.elapsed() < 10000);
        const QString saved = qEnvironmentVariable("MIRAVEL_SCREENSHOT");
        if (!saved.isEmpty())
            screen.save(saved);
        // The picture is on the screen, upright: red top left, green top right.
        QVERIFY2(red.count >= 2000 && green.count >= 2000,
                 qPrintable(QStringLiteral("%1 red, %2 green").arg(red.count).arg(green.count)));
        QVERIFY(red.centre().x() < green.centre().x());
        QVERIFY(qAbs(red.centre().y() - green.centre().y()) < 20);

        // The notebook's own sender reaches the running viewer too: a mirrored picture shows
        // green on the left.
        ProgramFolder::overridePath(QStringLiteral(KX_APP_DIR));
        const QString mirrored = fixture.write(
            "mirrored.png", PictureFixture::quadrants(1200, 900).mirrored(true, false));
        SendText(mirrored);
        QElapsedTimer turned;
        turned.start();
        do {
            QTest::qWait(100);
            std::tie(red, green) = findColours(grabScreen());
        } while (!(green.count >= 2000 && green.centre().x() < red.centre().x()) &&
                 turned.elapsed() < 10000);
        QVERIFY(green.centre().x() < red.centre().x());

        SendText(QStringLiteral("close"));
        QVERIFY(!viewer.process.waitForFinished(300));
        SendText(QStringLiteral("Close"));
        QVERIFY(viewer.process.waitForFinished(10000));
        ProgramFolder::overridePath({});
        QCOMPARE(viewer.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.process.exitCode(), 0);
    }

    // Under a real window manager a command maximizes the viewer, also when the user had
    // minimized it or made it smaller.
    void commandMaximizesUnderAWindowManager() {
        WindowManagerUnderX windowManager;
        QVERIFY(windowManager.start());
        PictureFixture fixture;
        const QString picture = fixture.write("a.png", PictureFixture::quadrants(400, 300));

        RunningViewer viewer;
        QVERIFY(viewer.start(serverName));
        QCOMPARE(sendToViewer(picture), CommandSender::Result::Delivered);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = viewerWindow(viewer.process.processId())).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(WindowManagerUnderX::isMaximized(window), 20000);

        // Minimized by the user: the next command brings it back maximized.
        QVERIFY(runXdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window}));
        QTRY_VERIFY_WITH_TIMEOUT(WindowManagerUnderX::isHidden(window), 20000);
        QCOMPARE(sendToViewer(picture), CommandSender::Result::Delivered);
        QTRY_VERIFY_WITH_TIMEOUT(!WindowManagerUnderX::isHidden(window), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(WindowManagerUnderX::isMaximized(window), 20000);

        // Restored to a smaller size by the user (the window manager's own toggle).
        QVERIFY(QProcess::execute(QStringLiteral("wmctrl"),
                                  {QStringLiteral("-i"), QStringLiteral("-r"), window,
                                   QStringLiteral("-b"),
                                   QStringLiteral("remove,maximized_vert,maximized_horz")}) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!WindowManagerUnderX::isMaximized(window), 20000);
        QCOMPARE(sendToViewer(picture), CommandSender::Result::Delivered);
        QTRY_VERIFY_WITH_TIMEOUT(WindowManagerUnderX::isMaximized(window), 20000);

        // Closing through the window manager ends the viewer as a close of its window does.
        QVERIFY(QProcess::execute(QStringLiteral("wmctrl"),
                                  {QStringLiteral("-i"), QStringLiteral("-c"), window}) == 0);
        QVERIFY(viewer.process.waitForFinished(20000) || viewer.process.state() == QProcess::NotRunning);
        QCOMPARE(viewer.process.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_MAIN(TestMiravelProgram)
#include "test_miravel_program.moc"
