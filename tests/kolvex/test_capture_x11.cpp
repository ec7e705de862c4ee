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
    int ItemCount() const override { return 0; }
    void CaptureBMP(const QImage& picture, int tag) override { captured.append({picture, tag}); }
};

bool xdotool(const QStringList& arguments) {
    return QProcess::execute("xdotool", arguments) == 0;
}

const QColor kColour(30, 140, 70);

} // namespace

class TestCaptureX11 : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    TIniOptions options_;
    std::unique_ptr<QMainWindow> main_;
    std::unique_ptr<QWidget> coloured_;
    std::unique_ptr<CaptureController> controller_;
    FakeInput input_;
    QStringList alerts_;
    Qt::WindowStates myWindowState_;
    QList<QAction*> actions_;
    std::function<void(TfrmCapture*)> inCaptureWindow_;

private slots:
    void initTestCase() {
        QVERIFY(options_.LoadFromFile(dir_.filePath("conf_sv5.ini")));
        IniOptions = &options_;
        // No window manager runs here to take a minimized window away; the main window stands
        // apart from the coloured one instead.
        options_.CaptureMinimize = false;
        coloured_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        coloured_->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kColour);
        coloured_->setPalette(palette);
        coloured_->setGeometry(100, 100, 400, 300);
        coloured_->show();
        QVERIFY(QTest::qWaitForWindowExposed(coloured_.get()));
        main_ = std::make_unique<QMainWindow>();
        main_->setGeometry(800, 600, 300, 200);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        myWindowState_ = main_->windowState();
        controller_ = std::make_unique<CaptureController>(main_.get(), &myWindowState_);
        controller_->setInputTarget(&input_);
        controller_->showAlert = [this](const QString& text, bool) { alerts_ << text; };
        for (int tag = 0; tag <= 5; ++tag) {
            auto* action = new QAction(main_.get());
            action->setData(tag);
            actions_ << action;
        }
        controller_->bindActions(actions_, new QAction(main_.get()));
        connect(controller_.get(), &CaptureController::captureWindowShown, this,
                [this](TfrmCapture* form) { inCaptureWindow_(form); });
        QTest::qWait(300); // let both windows paint before the screen is taken
    }

    void cleanupTestCase() {
        controller_.reset();
        main_.reset();
        coloured_.reset();
    }

    void init() {
        alerts_.clear();
        input_.captured.clear();
        controller_->MyHotKeysUnregister();
    }

    void f2AndADragGiveExactlyThatRectangle() {
        QCOMPARE(controller_->MyHotKeysRegister(), QStringList());
        bool shot = false;
        inCaptureWindow_ = [&shot](TfrmCapture* form) {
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
        QTRY_COMPARE_WITH_TIMEOUT(input_.captured.size(), 1, 15000);
        QVERIFY(shot);
        QCOMPARE(input_.captured[0].second, 0);
        const QImage picture = input_.captured[0].first;
        QCOMPARE(picture.size(), QSize(200, 100));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QCOMPARE(picture.pixelColor(x, y), kColour);
        QCOMPARE(CaptureState, 0);
        QVERIFY(alerts_.isEmpty());
    }

    void f2InTheCaptureWindowIsRefusedAndEscCancels() {
        QCOMPARE(controller_->MyHotKeysRegister(), QStringList());
        bool shown = false;
        inCaptureWindow_ = [this, &shown](TfrmCapture* form) {
            shown = true;
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QTest::qWait(100);
            // The window holds the keyboard: F2 arrives there and is handed to the hot keys.
            QVERIFY(xdotool({"key", "F2"}));
            QVERIFY(QTest::qWaitFor([this] { return !alerts_.isEmpty(); }, 5000));
            QVERIFY(form->isVisible());
            QVERIFY(xdotool({"key", "Escape"}));
        };
        QVERIFY(xdotool({"key", "F2"}));
        QTRY_VERIFY_WITH_TIMEOUT(shown && CaptureState == 0, 15000);
        QCOMPARE(alerts_, QStringList({"当前正处于截屏状态，请取消或完成采集动作才能继续！"}));
        QVERIFY(input_.captured.isEmpty());
    }

    void aKeyAnotherProgramHoldsIsNamed() {
        OtherClient other;
        QVERIFY(other.ok());
        QVERIFY(other.grab(XK_F6));
        const QStringList problems = controller_->MyHotKeysRegister();
        QCOMPARE(problems, QStringList({"截取到同类题 F6（已被其他程序占用）"}));
        controller_->SwitchHotKeys(0);
        controller_->SwitchHotKeys(1);
        QCOMPARE(alerts_,
                 QStringList({"截取快捷键失效！",
                              "以下截取快捷键没有生效：\r截取到同类题 F6（已被其他程序占用）"}));
    }

    void theSwitchClaimsSuccessOnlyWhenEveryKeyWorks() {
        // The server lets the other program's keys go once it has seen that program leave.
        QTRY_VERIFY(controller_->MyHotKeysRegister().isEmpty());
        controller_->MyHotKeysUnregister();
        controller_->SwitchHotKeys(1);
        QCOMPARE(alerts_, QStringList({"截取快捷键恢复！"}));
        // The keys are off while the switch says so.
        controller_->SwitchHotKeys(0);
        OtherClient other;
        QVERIFY(other.grab(XK_F2));
    }
};

QTEST_MAIN(TestCaptureX11)
#include "test_capture_x11.moc"
