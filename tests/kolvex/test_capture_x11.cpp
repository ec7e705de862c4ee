// The capture on a real (virtual) X display: F2 sent with xdotool opens the capture window on a
// frozen picture of the screen, a drag with the real pointer over a window of a known colour and
// "完成" hand exactly that rectangle on; F2 inside the capture window is refused with its alert;
// a key another program holds is named instead of claiming success.
#include "../support/OtherXClient.h"
#include "CaptureController.h"
#include "uCapture.h"
#include "uDmMain.h"
#include "uIniOptions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/keysym.h>

namespace {

struct FakeInput : CaptureInputTarget {
    QList<QPair<QImage, int>> captured;
    int itemCount() const override { return 0; }
    void CaptureBMP(const QImage& picture, int tag) override { captured.append({picture, tag}); }
};

bool xdotool(const QStringList& arguments) {
    return QProcess::execute("xdotool", arguments) == 0;
}

const QColor kColour(30, 140, 70);

} // namespace

class TestCaptureX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TIniOptions m_options;
    std::unique_ptr<QMainWindow> m_main;
    std::unique_ptr<QWidget> m_coloured;
    std::unique_ptr<CaptureController> m_controller;
    FakeInput m_input;
    QStringList m_alerts;
    Qt::WindowStates m_myWindowState;
    QList<QAction*> m_actions;
    std::function<void(TfrmCapture*)> m_inCaptureWindow;

private slots:
    void initTestCase() {
        QVERIFY(m_options.LoadFromFile(m_dir.filePath("conf_sv5.ini")));
        IniOptions = &m_options;
        // No window manager runs here to take a minimized window away; the main window stands
        // apart from the coloured one instead.
        m_options.CaptureMinimize = false;
        m_coloured = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        m_coloured->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kColour);
        m_coloured->setPalette(palette);
        m_coloured->setGeometry(100, 100, 400, 300);
        m_coloured->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_coloured.get()));
        m_main = std::make_unique<QMainWindow>();
        m_main->setGeometry(800, 600, 300, 200);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_myWindowState = m_main->windowState();
        m_controller = std::make_unique<CaptureController>(m_main.get(), &m_myWindowState);
        m_controller->setInputTarget(&m_input);
        m_controller->showAlert = [this](const QString& text, bool) { m_alerts << text; };
        for (int tag = 0; tag <= 5; ++tag) {
            auto* action = new QAction(m_main.get());
            action->setData(tag);
            m_actions << action;
        }
        m_controller->bindActions(m_actions, new QAction(m_main.get()));
        connect(m_controller.get(), &CaptureController::captureWindowShown, this,
                [this](TfrmCapture* form) { m_inCaptureWindow(form); });
        QTest::qWait(300); // let both windows paint before the screen is taken
    }

    void cleanupTestCase() {
        m_controller.reset();
        m_main.reset();
        m_coloured.reset();
    }

    void init() {
        m_alerts.clear();
        m_input.captured.clear();
        m_controller->MyHotKeysUnregister();
    }

    void f2AndADragGiveExactlyThatRectangle() {
        QCOMPARE(m_controller->MyHotKeysRegister(), QStringList());
        bool shot = false;
        m_inCaptureWindow = [&shot](TfrmCapture* form) {
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QCOMPARE(form->geometry(), QGuiApplication::primaryScreen()->geometry());
            QVERIFY(xdotool({"mousemove", "150", "150", "mousedown", "1", "mousemove", "250", "200",
                             "mousemove", "349", "249", "mouseup", "1"}));
            QVERIFY(
                QTest::qWaitFor([form] { return form->img1->selection().width() == 200; }, 5000));
            QTRY_VERIFY(form->pnlTool->isVisible());
            QTest::qWait(200); // painted
            const QString out = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
            shot = QProcess::execute("import", {"-window", "root", out + "/capture-x11.png"}) == 0;
            const QPoint ok = form->btnOK->mapToGlobal(form->btnOK->rect().center());
            QVERIFY(xdotool(
                {"mousemove", QString::number(ok.x()), QString::number(ok.y()), "click", "1"}));
        };
        QVERIFY(xdotool({"key", "F2"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_input.captured.size(), 1, 15000);
        QVERIFY(shot);
        QCOMPARE(m_input.captured[0].second, 0);
        const QImage picture = m_input.captured[0].first;
        QCOMPARE(picture.size(), QSize(200, 100));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QCOMPARE(picture.pixelColor(x, y), kColour);
        QCOMPARE(CaptureState, 0);
        QVERIFY(m_alerts.isEmpty());
    }

    void f2InTheCaptureWindowIsRefusedAndEscCancels() {
        QCOMPARE(m_controller->MyHotKeysRegister(), QStringList());
        bool shown = false;
        m_inCaptureWindow = [this, &shown](TfrmCapture* form) {
            shown = true;
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QTest::qWait(100);
            // The window holds the keyboard: F2 arrives there and is handed to the hot keys.
            QVERIFY(xdotool({"key", "F2"}));
            QVERIFY(QTest::qWaitFor([this] { return !m_alerts.isEmpty(); }, 5000));
            QVERIFY(form->isVisible());
            QVERIFY(xdotool({"key", "Escape"}));
        };
        QVERIFY(xdotool({"key", "F2"}));
        QTRY_VERIFY_WITH_TIMEOUT(shown && CaptureState == 0, 15000);
        QCOMPARE(m_alerts, QStringList({"当前正处于截屏状态，请取消或完成采集动作才能继续！"}));
        QVERIFY(m_input.captured.isEmpty());
    }

    void aKeyAnotherProgramHoldsIsNamed() {
        OtherClient other;
        QVERIFY(other.ok());
        QVERIFY(other.grab(XK_F6));
        const QStringList problems = m_controller->MyHotKeysRegister();
        QCOMPARE(problems, QStringList({"截取到同类题 F6（已被其他程序占用）"}));
        m_controller->SwitchHotKeys(0);
        m_controller->SwitchHotKeys(1);
        QCOMPARE(m_alerts,
                 QStringList({"截取快捷键失效！",
                              "以下截取快捷键没有生效：\r截取到同类题 F6（已被其他程序占用）"}));
    }

    void theSwitchClaimsSuccessOnlyWhenEveryKeyWorks() {
        // The server lets the other program's keys go once it has seen that program leave.
        QTRY_VERIFY(m_controller->MyHotKeysRegister().isEmpty());
        m_controller->MyHotKeysUnregister();
        m_controller->SwitchHotKeys(1);
        QCOMPARE(m_alerts, QStringList({"截取快捷键恢复！"}));
        // The keys are off while the switch says so.
        m_controller->SwitchHotKeys(0);
        OtherClient other;
        QVERIFY(other.grab(XK_F2));
    }
};

QTEST_MAIN(TestCaptureX11)
#include "test_capture_x11.moc"
