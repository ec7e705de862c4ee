// The built notebook on a real (virtual) X display: it starts into the tile screen, and closing
// its window the way a window manager does runs the destroy steps before the settings are written.
#include "ShortDateFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

// What a window manager sends when the user closes a window.
bool sendDeleteWindow(quint32 window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char* name) {
        const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    };
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    xcb_disconnect(connection);
    return true;
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestKolvexX11 : public QObject {
    Q_OBJECT

    QTemporaryDir appDir_;
    QTemporaryDir runtime_;
    QProcess kolvex_;

    QString settings() const {
        QFile file(appDir_.filePath("conf_sv5.ini"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(appDir_.isValid());
        QVERIFY(runtime_.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        for (const char* file : {"Varnok_SV5.db", "fields.txt"})
            QVERIFY(QFile::copy(QStringLiteral(KX_APP_DIR "/") + file, appDir_.filePath(file)));
        QFile ini(appDir_.filePath("conf_sv5.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // A window state that is none of the three and a last-backup date edited by hand.
        ini.write("[System]\r\nWindowState=13\r\n[Backup]\r\nLastDate=31.12.2024\r\n");
    }

    void startsIntoTheTileScreenAndWritesTheSettingsAtClose() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KX_APP_DIR", appDir_.path());
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("KX_SHORT_DATE_FORMAT");
        env.remove("KOLVEX_STORE_KEY");
        kolvex_.setProcessEnvironment(env);
        kolvex_.setProcessChannelMode(QProcess::ForwardedChannels);
        kolvex_.start(KX_KOLVEX, {});
        QVERIFY(kolvex_.waitForStarted(10000));

        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = run("xdotool", {"search", "--onlyvisible", "--pid",
                                                            QString::number(kolvex_.processId())}))
                                      .isEmpty(),
                                 20000);
        window = window.section('\n', 0, 0);
        QCOMPARE(run("xdotool", {"getwindowname", window}),
                 QString("Quorvan错题本  问题与建议请联系您的学校老师"));
        QTest::qWait(1500); // let it paint

        const QString out = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(out);
        const QString shot = out + "/kolvex-x11.png";
        QFile::remove(shot);
        QCOMPARE(QProcess::execute("import", {"-window", "root", shot}), 0);
        QImage image(shot);
        QVERIFY(!image.isNull());
        // The tile screen's dark background fills much of the window, and the tiles and their
        // texts bring many more colours.
        QSet<QRgb> colours;
        int background = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb pixel = image.pixel(x, y);
                colours.insert(pixel);
                background += pixel == qRgb(0x1b, 0x2a, 0x3f);
            }
        QVERIFY2(background > image.width() * image.height() / 4 / 5,
                 qPrintable(QString::number(background)));
        QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));

        QVERIFY(sendDeleteWindow(window.toUInt()));
        QVERIFY(kolvex_.waitForFinished(20000));
        QCOMPARE(kolvex_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kolvex_.exitCode(), 0);
        const QString written = settings();
        QVERIFY2(written.contains("WindowState=10"), qPrintable(written));
        QVERIFY(written.contains("LastDate=" + DateToText(QDate::currentDate())));
    }

    void cleanupTestCase() {
        if (kolvex_.state() != QProcess::NotRunning) {
            kolvex_.kill();
            kolvex_.waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestKolvexX11)
#include "test_kolvex_x11.moc"
