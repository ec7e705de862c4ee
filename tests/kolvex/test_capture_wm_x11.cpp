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

// Stands in for the receiver of captures. It drops each picture, because these tests read the
// frozen picture from the capture window itself.
struct NoInput : CaptureInputTarget {
    int itemCount() const override { return 0; }
    void CaptureBMP(const QImage&, int) override {}
};

// The two constants work as a pair. The main window is placed at (100, 100) with size 400 x 300,
// so (300, 250) is its centre and a frame added by the window manager does not move it off the
// coloured area.
const QColor kMainColour(200, 30, 40);
const QPoint kInsideMain(300, 250);

} // namespace

// Drives one main window through a capture with and without minimizing, then restores it. The
// slots share that window and run in declared order: the minimizing test leaves it minimized, and
// the last test starts from there.
class TestCaptureWmX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TIniOptions m_options;
    WindowManagerUnderX m_windowManager;
    std::unique_ptr<QMainWindow> m_main;
    std::unique_ptr<CaptureController> m_controller;
    NoInput m_input;
    // The controller gets this member's address, so it must outlive the controller.
    Qt::WindowStates m_myWindowState;
    QAction* m_capture = nullptr;
    QAction* m_restore = nullptr;
    QColor m_seen;         // the frozen picture's colour where the main window stands
    bool m_exposed = true; // whether the main window was on the screen when the picture was taken

    // Clears the colour first, so a capture that never shows its window leaves an invalid colour
    // rather than the previous result. The callers check right after the trigger, so the handler
    // connected in initTestCase must have run by then.
    void captureOnce() {
        m_seen = QColor();
        m_capture->trigger();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_options.LoadFromFile(m_dir.filePath("conf_sv5.ini")));
        IniOptions = &m_options;
        // The manager must run before the main window is shown, since minimizing a window is its
        // work.
        QVERIFY(m_windowManager.start());

        m_main = std::make_unique<QMainWindow>();
        m_main->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kMainColour);
        m_main->setPalette(palette);
        m_main->setGeometry(100, 100, 400, 300);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), 60000));
        QTest::qWait(200);
        m_myWindowState = m_main->windowState();
        m_controller = std::make_unique<CaptureController>(m_main.get(), &m_myWindowState);
        m_controller->setInputTarget(&m_input);
        m_controller->showAlert = [](const QString& text, bool) { qWarning() << text; };
        m_capture = new QAction(m_main.get());
        m_capture->setData(0);
        m_restore = new QAction(m_main.get());
        m_controller->bindActions({m_capture}, m_restore);
        // Runs while the capture window is up: it samples the frozen picture and the main window's
        // exposure at that moment, then rejects the form so that the capture ends without a
        // selection.
        connect(m_controller.get(), &CaptureController::captureWindowShown, this,
                [this](TfrmCapture* form) {
                    m_seen = form->img1->picture().toImage().pixelColor(kInsideMain);
                    m_exposed = m_main->windowHandle()->isExposed();
                    form->reject();
                });
    }

    void cleanupTestCase() {
        // The controller goes first because it was given the main window's pointer; the manager
        // stops only after its client is gone.
        m_controller.reset();
        m_main.reset();
        m_windowManager.stop();
    }

    void withoutMinimizingTheMainWindowIsInThePicture() {
        m_options.CaptureMinimize = false;
        captureOnce();
        QCOMPARE(m_seen, kMainColour);
        QVERIFY(m_exposed);
    }

    void aMinimizedMainWindowIsGoneBeforeThePictureIsTaken() {
        m_options.CaptureMinimize = true;
        captureOnce();
        // An invalid colour also differs from kMainColour, so without this check the comparison
        // below would pass with no picture taken.
        QVERIFY(m_seen.isValid());
        QVERIFY(!m_exposed);
        QVERIFY(m_seen != kMainColour);
        QVERIFY(m_main->isMinimized());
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
        // Writes the id as lower-case hex without padding, the form the pattern below extracts, so
        // the strings can be compared directly.
        const auto id = [](QWidget* w) { return QStringLiteral("0x%1").arg(w->winId(), 0, 16); };
        // Bottom to top, as the window manager stacks its clients.
        QStringList stacking;
        // Exposure does not mean the manager has updated its list yet, so the property is read
        // again until both windows are in it.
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
        // A later entry lies higher: with the form at index 1 and the alert at index 2, the check
        // holds.
        QVERIFY2(stacking.indexOf(id(alert)) > stacking.indexOf(id(&form)),
                 qPrintable(stacking.join(' ')));
        alert->close();
        form.reject();
    }

    void theRestoreKeyBringsItBack() {
        // Relies on the earlier minimizing test; run alone, this slot fails here.
        QVERIFY(m_main->isMinimized());
        m_restore->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(m_main->windowHandle()->isExposed(), 60000);
        QVERIFY(!m_main->isMinimized());
    }
};

QTEST_MAIN(TestCaptureWmX11)
#include "test_capture_wm_x11.moc"
