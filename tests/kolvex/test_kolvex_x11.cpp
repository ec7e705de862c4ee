// The built notebook on a real (virtual) X display: it starts into the tile screen, and closing
// its window the way a window manager does runs the destroy steps before the settings are written.
#include "../support/BuiltPrograms.h"
#include "../support/LoopbackPort.h"
#include "../support/NotebookUnderX.h"
#include "ShortDateFormat.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestKolvexX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    QTemporaryDir m_runtime;
    QProcess m_kolvex;

    QString uploadServer() const {
        return QFileInfo(m_appDir.filePath("Tundrel")).canonicalFilePath();
    }
    // How many upload servers run from the test's folder, once that is `wanted` or after a
    // while. The list of processes is read once a look: the server's short-lived children make
    // two looks in a row disagree now and then.
    qsizetype waitForUploadServers(qsizetype wanted) const {
        qsizetype seen = -1;
        if (QTest::qWaitFor(
                [&] { return (seen = processesRunning(uploadServer()).size()) == wanted; }, 60000))
            return wanted;
        return seen;
    }
    QString settings() const {
        QFile file(m_appDir.filePath("conf_sv5.ini"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_appDir.isValid());
        QVERIFY(m_runtime.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(copyFromBuiltProgramFolder({"Varnok_SV5.db", "fields.txt", "Tundrel"},
                                           QDir(m_appDir.path())));
        QFile ini(m_appDir.filePath("conf_sv5.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // A window state that is none of the three and a last-backup date edited by hand.
        ini.write("[System]\r\nWindowState=13\r\n[Backup]\r\nLastDate=31.12.2024\r\n");
        // The upload server it starts: in the tray, on a port of its own, uploads kept here.
        const int port = unusedLoopbackPort();
        QVERIFY(port > 0);
        QFile upload(m_appDir.filePath("conf_upload.ini"));
        QVERIFY(upload.open(QIODevice::WriteOnly));
        upload.write(QString("[Sys]\r\nPort=%1\r\nUploadDir=%2\r\nStartMini=1\r\n")
                         .arg(port)
                         .arg(m_appDir.filePath("upload"))
                         .toUtf8());
    }

    void startsIntoTheTileScreenAndWritesTheSettingsAtClose() {
        QVERIFY(startNotebook(m_kolvex, KX_KOLVEX, m_appDir.path(), m_runtime.path()));

        // Each look runs xdotool once and keeps what it found (a second run may not agree).
        QString window;
        QVERIFY(QTest::qWaitFor(
            [&] {
                window = run("xdotool", {"search", "--onlyvisible", "--pid",
                                         QString::number(m_kolvex.processId())})
                             .section('\n', 0, 0);
                return !window.isEmpty();
            },
            60000));
        QCOMPARE(run("xdotool", {"getwindowname", window}),
                 QString("Quorvan错题本  问题与建议请联系您的学校老师"));
        // It started the upload server from its program folder.
        QCOMPARE(waitForUploadServers(1), 1);

        // The tile screen's dark background fills much of the window, and the tiles and their
        // texts bring many more colours; the screen is taken again until it has been painted.
        const QString out = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(out);
        const QString shot = out + "/kolvex-x11.png";
        QImage image;
        QSet<QRgb> colours;
        int background = 0;
        auto painted = [&] {
            return background > image.width() * image.height() / 4 / 5 && colours.size() > 50;
        };
        QDeadlineTimer paintBound(30000);
        do {
            QTest::qWait(200);
            QFile::remove(shot);
            QCOMPARE(QProcess::execute("import", {"-window", "root", shot}), 0);
            image = QImage(shot);
            QVERIFY(!image.isNull());
            colours.clear();
            background = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2) {
                    const QRgb pixel = image.pixel(x, y);
                    colours.insert(pixel);
                    background += pixel == qRgb(0x1b, 0x2a, 0x3f);
                }
        } while (!painted() && !paintBound.hasExpired());
        QVERIFY2(background > image.width() * image.height() / 4 / 5,
                 qPrintable(QString::number(background)));
        QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));

        // One close request closes it.
        QVERIFY(closeNotebook(m_kolvex, window));
        QCOMPARE(m_kolvex.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_kolvex.exitCode(), 0);
        const QString written = settings();
        QVERIFY2(written.contains("WindowState=10"), qPrintable(written));
        QVERIFY(written.contains("LastDate=" + dateToText(QDate::currentDate())));
        // And told the upload server to end.
        QCOMPARE(waitForUploadServers(0), 0);
    }

    void cleanupTestCase() {
        killIfRunning(m_kolvex);
        for (const qint64 pid : processesRunning(uploadServer()))
            ::kill(pid_t(pid), SIGKILL);
    }
};

QTEST_GUILESS_MAIN(TestKolvexX11)
#include "test_kolvex_x11.moc"
