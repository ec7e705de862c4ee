/*
 * Runs an upload from the HTTP request to the pixels on the screen. The test draws a two-coloured
 * JPEG, wraps it as Base64 in a JSON body and lets curl post it to the fixture's server. It then
 * checks the reply, the stored bytes, the number of viewer processes and finally a grab of the
 * screen. The order matters: the hand-off and the viewer's copy must be in place before the post.
 */
#include "RunningProgram.h"
#include "UploadServerFixture.h"
#include "uSendText.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

#ifndef KX_MIRAVEL
#error "KX_MIRAVEL must name the built Miravel program"
#endif

// The phone-to-screen road on a real X server: curl posts a JPEG to the upload server, which
// stores it and hands it to the viewer, which it starts from the program folder.
class TestUploadToViewer : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

    // Red fills the left half and green the right, so a later look at the screen can tell both
    // presence and orientation.
    static QByteArray redGreenJpeg() {
        QImage image(1200, 800, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, 600, 800, QColor(255, 0, 0));
        painter.fillRect(600, 0, 600, 800, QColor(0, 255, 0));
        // Painting has to end before the image is saved, as the painter is still active on it
        // until then.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 95);
        return bytes;
    }
    // Centre of the pixels near a pure colour, and how many there are.
    static std::pair<QPoint, int> spot(const QImage& screen, QRgb colour) {
        // 64-bit sums, because a 3840x2160 screen gives about two million samples and, at a mean x
        // near 1920, a sum of about four billion.
        qint64 x = 0, y = 0;
        int count = 0;
        for (int j = 0; j < screen.height(); j += 2) {
            for (int i = 0; i < screen.width(); i += 2) {
                const QRgb p = screen.pixel(i, j);
                // The margin of 40 per channel absorbs the small colour shifts of JPEG
                // compression.
                if (qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40 &&
                    qAbs(qBlue(p) - qBlue(colour)) < 40) {
                    x += i;
                    y += j;
                    ++count;
                }
            }
        }
        // Without a match the count is 0 and the point null, which also avoids dividing by zero.
        return {count ? QPoint(int(x / count), int(y / count)) : QPoint(), count};
    }
private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        // Set before any test starts a process, since child processes inherit the environment as
        // it is at their start.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void postedPictureAppearsInTheViewer() {
        if (QStandardPaths::findExecutable("curl").isEmpty())
            QSKIP("curl is not installed");
        UploadServerFixture server;
        TsmUpload::setViewerHandOff([](const QString& path) { SendText(path); });
        const QString viewer = server.programFolder.filePath("Miravel");
        QVERIFY(QFile::copy(KX_MIRAVEL, viewer));
        // Runs on every way out, including a failed QVERIFY, which returns early. Being declared
        // after the server, it also runs before the fixture goes away. A viewer still alive 300 ms
        // after "Close" is killed.
        auto stopViewer = qScopeGuard([&] {
            SendText("Close");
            QTest::qWait(300);
            for (const pid_t pid : processesRunning(viewer))
                ::kill(pid, SIGKILL);
        });

        const QByteArray jpeg = redGreenJpeg();
        QFile body(server.programFolder.filePath("body.json"));
        QVERIFY(body.open(QIODevice::WriteOnly));
        body.write(QJsonDocument(QJsonObject{{"fileName", QStringLiteral("手机照片.jpg")},
                                             {"file", QString::fromLatin1(jpeg.toBase64())}})
                       .toJson(QJsonDocument::Compact));
        // Closing flushes the body to disk before curl reads it.
        body.close();
        QProcess curl;
        curl.start("curl", {"--silent", "--max-time", "30", "-H", "Content-Type: application/json",
                            "--data-binary", "@" + body.fileName(),
                            QString("http://127.0.0.1:%1/API/TSmUpload/Upload").arg(server.port)});
        // The wait is longer than curl's own limit of 30 seconds, so a stalled request ends with
        // curl's exit.
        QVERIFY(curl.waitForFinished(40000));
        QCOMPARE(curl.readAllStandardOutput(), QByteArray("{\"result\":[\"OK\"]}"));

        const QString stored = server.todayFolder() + QStringLiteral("/手机照片.jpg");
        QFile file(stored);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), jpeg);
        QCOMPARE(processesRunning(viewer).size(), 1);

        QTest::qWait(500); // the viewer has loaded the picture; let it paint
        const QImage screen =
            QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
                QImage::Format_RGB32);
        const QString saved = qEnvironmentVariable("KX_SCREENSHOT_DIR");
        // Saved ahead of the colour checks, so a failing run leaves its picture too.
        if (!saved.isEmpty())
            screen.save(saved + "/upload-in-viewer.png");
        const auto [red, reds] = spot(screen, qRgb(255, 0, 0));
        const auto [green, greens] = spot(screen, qRgb(0, 255, 0));
        // spot looks at every second pixel both ways, so 5000 samples stand for about 20000 screen
        // pixels.
        QVERIFY2(reds > 5000 && greens > 5000,
                 qPrintable(QString("%1 red, %2 green").arg(reds).arg(greens)));
        QVERIFY(red.x() < green.x());
    }
};

QTEST_MAIN(TestUploadToViewer)
#include "test_upload_to_viewer.moc"
