// Under a real window manager, a capture that minimizes the
// main window waits until the window is gone from the screen: the frozen picture shows what lay
// beneath it. The restore key brings it back.
#include "../support/WindowManagerUnderX.h"
#include "AlertWindow.h"
#include "CaptureController.h"
#include "uCapture.h"
#include "uDmMain.h"
#include "uIniOptions.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {

struct NoInput : CaptureInputTarget {
    int ItemCount() const override { return 0; }
    void CaptureBMP(const QImage&, int) override {}
};

const QColor kMainColour(200, 30, 40);
const QPoint kInsideMain(300, 250);

} // namespace

class TestCaptureWmX11 : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    TIniOptions options_;
    WindowManagerUnderX windowManager_;
    std::unique_ptr<QMainWindow> main_;
    std::unique_ptr<CaptureController> controller_;
    NoInput input_;
    Qt::WindowStates myWindowState_;
    QAction* capture_ = nullptr;
    QAction* restore_ = nullptr;
    QColor seen_;         // the frozen picture's colour where the main window stands
    bool exposed_ = true; // whether the main window was on the screen when the picture was taken

    void captureOnce() {
        seen_ = QColor();
        capture_->trigger();
    }

private slots:
    void initTestCase() {
        QVERIFY(options_.LoadFromFile(dir_.filePath("conf_sv5.ini")));
        IniOptions = &options_;
        QVERIFY(windowManager_.start());

        main_ = std::make_unique<QMainWindow>();
        main_->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kMainColour);
        main_->setPalette(palette);
        main_->setGeometry(100, 100, 400, 300);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get(), 60000));
        QTest::qWait(200);
        myWindowState_ = main_->windowState();
        controller_ = std::make_unique<CaptureController>(main_.get(), &myWindowState_);
        controller_->setInputTarget(&input_);
        controller_->showAlert = [](const QString& text, bool) { qWarning() << text; };
        capture_ = new QAction(main_.get());
        capture_->setData(0);
        restore_ = new QAction(main_.get());
        controller_->bindActions({capture_}, restore_);
        connect(controller_.get(), &CaptureController::captureWindowShown, this,
                [this](TfrmCapture* form) {
                    seen_ = form->img1->picture().toImage().pixelColor(kInsideMain);
                    exposed_ = main_->windowHandle()->isExposed();
                    form->reject();
                });
    }

    void cleanupTestCase() {
        controller_.reset();
        main_.reset();
        windowManager_.stop();
    }

    void withoutMinimizingTheMainWindowIsInThePicture() {
        options_.CaptureMinimize = false;
        captureOnce();
        QCOMPARE(seen_, kMainColour);
        QVERIFY(exposed_);
    }

    void aMinimizedMainWindowIsGoneBeforeThePictureIsTaken() {
        options_.CaptureMinimize = true;
        captureOnce();
        QVERIFY(seen_.isValid());
        QVERIFY(!exposed_);
        QVERIFY(seen_ != kMainColour);
        QVERIFY(main_->isMinimized());
    }

    // F2 during a capture: the alert is seen above the full-screen capture window.
    void anAlertDuringACaptureIsAboveIt() {
        TfrmCapture form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 60000));
        QCOMPARE(QApplication::activeModalWidget(), &form);
        AlertWindow* alert = AlertWindow::popup(AlertWindow::Kind::Warning,
                                                QStringLiteral("当前正处于截屏状态"), 0);
        QVERIFY(QTest::qWaitForWindowExposed(alert, 60000));
        const auto id = [](QWidget* w) { return QStringLiteral("0x%1").arg(w->winId(), 0, 16); };
        // Bottom to top, as the window manager stacks its clients.
        QStringList stacking;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QString text = WindowManagerUnderX::property(
                    QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING"));
                stacking.clear();
                static const QRegularExpression window(QStringLiteral("0x[0-9a-f]+"));
                for (auto m = window.globalMatch(text); m.hasNext();)
                    stacking << m.next().captured(0);
                return stacking.contains(id(&form)) && stacking.contains(id(alert));
            },
            60000));
        QVERIFY2(stacking.indexOf(id(alert)) > stacking.indexOf(id(&form)),
                 qPrintable(stacking.join(' ')));
        alert->close();
        form.reject();
    }

    void theRestoreKeyBringsItBack() {
        QVERIFY(main_->isMinimized());
        restore_->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(main_->windowHandle()->isExposed(), 60000);
        QVERIFY(!main_->isMinimized());
    }
};

QTEST_MAIN(TestCaptureWmX11)
#include "test_capture_wm_x11.moc"
