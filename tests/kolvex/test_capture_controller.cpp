// The capture handler with a fake input module: the guards and their texts, what a refused
// capture leaves alone, the window state kept across captures, the picture handed on, the
// restore action and the hot-key switch.
#include "CaptureController.h"
#include "uCapture.h"
#include "uDmMain.h"
#include "uIniOptions.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the input module: `items` is the number of open items the guards see, and
// `captured` records each picture with the tag it was taken for, in order.
struct FakeInput : CaptureInputTarget {
    int items = 0;
    QList<QPair<QImage, int>> captured;
    int itemCount() const override { return items; }
    void CaptureBMP(const QImage& picture, int tag) override { captured.append({picture, tag}); }
};

// One message as passed to showAlert; `warning` tells a refusal or problem from a plain notice.
struct Alert {
    QString text;
    bool warning;
};

const QString kBusy = "当前正处于截屏状态，请取消或完成采集动作才能继续！";
// Compared character for character, including the "\r" between the two sentences.
const QString kTooMany =
    "请将现有题目处理完毕后再继续采集！\r一次性采集过多，容易导致系统不稳定...";
const QString kNoItem = "请先创建或抓取题目！";

} // namespace

class TestCaptureController : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all tests through the global IniOptions. init() resets CaptureMinimize alone, so a
    // test that changes another option has to put it back.
    TIniOptions m_options;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<CaptureController> m_controller;
    FakeInput m_input;
    QList<Alert> m_alerts;
    QList<QAction*> m_actions;
    QAction* m_restore = nullptr;
    // Owned by the test and handed to the controller by address. The controller stores the
    // window's state from before a capture here, so it must outlive the controller.
    Qt::WindowStates m_myWindowState;
    int m_inputPageOpened = 0;

    // What the test does in the capture window once it is shown.
    std::function<void(TfrmCapture*)> m_inCaptureWindow;

private slots:
    void initTestCase() {
        // The path lies in a fresh temporary folder, so no settings of the person running the test
        // are read.
        m_options.LoadFromFile(m_dir.filePath("conf_sv5.ini"));
        IniOptions = &m_options;
    }

    void init() {
        // CaptureState is a global, not part of the controller; a value left over from one test
        // would make the next capture look busy.
        CaptureState = 0;
        m_input = FakeInput();
        m_alerts.clear();
        m_inputPageOpened = 0;
        m_options.CaptureMinimize = true;
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(400, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_myWindowState = m_window->windowState();
        m_controller = std::make_unique<CaptureController>(m_window.get(), &m_myWindowState);
        m_controller->setInputTarget(&m_input);
        m_controller->showAlert = [this](const QString& text, bool warning) {
            m_alerts.append({text, warning});
        };
        m_controller->openInputPage = [this] { ++m_inputPageOpened; };
        m_actions.clear();
        // The tag travels as the action's data and equals its index in m_actions, so m_actions[2]
        // starts a capture with tag 2.
        for (int tag = 0; tag <= 5; ++tag) {
            auto* action = new QAction(m_window.get());
            action->setData(tag);
            m_actions << action;
        }
        m_restore = new QAction(m_window.get());
        m_controller->bindActions(m_actions, m_restore);
        // By default the test cancels the capture window at once.
        m_inCaptureWindow = [](TfrmCapture* form) { form->reject(); };
        // The lambda reads m_inCaptureWindow when the signal arrives, which lets a test swap the
        // hook after init() has connected it.
        connect(m_controller.get(), &CaptureController::captureWindowShown, this,
                [this](TfrmCapture* form) { m_inCaptureWindow(form); });
    }

    // The controller holds plain pointers to the window and its actions, so it goes first.
    void cleanup() {
        m_controller.reset();
        m_window.reset();
    }

    // The rows fix the order of the guards: a running capture is reported before the item count,
    // and 30 items are already too many. Without an item, tags 1, 2 and 5 are refused.
    void refusedCapturesChangeNothing_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("alert");
        QTest::newRow("capture running") << 0 << 0 << 1 << kBusy;
        QTest::newRow("running wins over the count") << 2 << 30 << 1 << kBusy;
        QTest::newRow("30 open items") << 0 << 30 << 0 << kTooMany;
        QTest::newRow("31 open items") << 1 << 31 << 0 << kTooMany;
        QTest::newRow("answer without an item") << 2 << 0 << 0 << kNoItem;
        QTest::newRow("current question without an item") << 1 << 0 << 0 << kNoItem;
        QTest::newRow("improvement without an item") << 5 << 0 << 0 << kNoItem;
    }
    void refusedCapturesChangeNothing() {
        QFETCH(int, tag);
        QFETCH(int, items);
        QFETCH(int, state);
        QFETCH(QString, alert);
        m_input.items = items;
        CaptureState = state;
        m_window->showMaximized();
        // Set to differ from the window's real, maximized state, so a refused capture that stored
        // the state anyway would show up below.
        m_myWindowState = Qt::WindowNoState;
        bool shown = false;
        m_inCaptureWindow = [&shown](TfrmCapture* form) {
            shown = true;
            form->reject();
        };
        // Started from the tile, which minimizes whatever the settings say.
        m_controller->captureMinimized(tag);
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts[0].text, alert);
        QVERIFY(m_alerts[0].warning);
        QVERIFY(!shown);
        // A refusal must leave a 1 in place, because it belongs to the capture that is still
        // running.
        QCOMPARE(CaptureState, state);
        QCOMPARE(m_inputPageOpened, 0);
        QVERIFY(m_window->windowState() & Qt::WindowMaximized);
        QVERIFY(!(m_window->windowState() & Qt::WindowMinimized));
        QCOMPARE(m_myWindowState, Qt::WindowStates(Qt::WindowNoState));
        QVERIFY(m_input.captured.isEmpty());
    }

    void aHotKeyForTheAnswerWithoutAnItemShowsTheAlert() {
        // The hot key goes through the same guard as the action: the answer needs an item, and
        // there is none.
        m_controller->MyHotKeyOperate(CaptureController::C_Answer_ID);
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts[0].text, kNoItem);
    }

    void twentyNineOpenItemsStillCapture() {
        // The highest count that still passes, one below the limit of 30.
        m_input.items = 29;
        bool shown = false;
        m_inCaptureWindow = [&shown](TfrmCapture* form) {
            shown = true;
            QCOMPARE(CaptureState, 1);
            form->reject();
        };
        m_actions[2]->trigger();
        QVERIFY(shown);
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(CaptureState, 0);
        // The input page is opened even though the capture was cancelled; only the picture is
        // withheld.
        QCOMPARE(m_inputPageOpened, 1);
        QVERIFY(m_input.captured.isEmpty()); // cancelled
    }

    void completedCaptureHandsThePictureOn() {
        m_inCaptureWindow = [](TfrmCapture* form) {
            // Replaces the screen's unknown content with plain green, so the pixels handed on can
            // be checked. Init() drops any selection, so it has to come before the drag.
            form->Init(QPixmap::fromImage([form] {
                QImage image(form->img1->size(), QImage::Format_RGB32);
                image.fill(Qt::green);
                return image;
            }()));
            QTest::mousePress(form->img1, Qt::LeftButton, {}, {10, 10});
            QTest::mouseMove(form->img1, {49, 29});
            QTest::mouseRelease(form->img1, Qt::LeftButton, {}, {49, 29});
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        };
        m_actions[0]->trigger(); // F2 with no item: the input module creates the first one
        QCOMPARE(m_input.captured.size(), 1);
        QCOMPARE(m_input.captured[0].second, 0);
        const QImage picture = m_input.captured[0].first;
        // From 10 to 49 is 40 pixels and from 10 to 29 is 20, both ends included.
        QCOMPARE(picture.size(), QSize(40, 20));
        QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(CaptureState, 0);
        QVERIFY(m_controller->captureWindow() == nullptr);
    }

    void aSecondCaptureWhileTheWindowIsOpenIsRefused() {
        m_inCaptureWindow = [this](TfrmCapture* form) {
            // Runs inside the first capture, while its window is open and CaptureState is 1. The
            // nested call has to return at once with the busy text, and the first capture must
            // still end normally.
            m_controller->MyHotKeyOperate(CaptureController::C_Question_ID);
            form->reject();
        };
        m_actions[0]->trigger();
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts[0].text, kBusy);
        QCOMPARE(CaptureState, 0);
    }

    void theStateIsBackToIdleAfterAnError() {
        m_inCaptureWindow = [](TfrmCapture* form) {
            QTest::mousePress(form->img1, Qt::LeftButton, {}, {10, 10});
            QTest::mouseMove(form->img1, {49, 29});
            QTest::mouseRelease(form->img1, Qt::LeftButton, {}, {49, 29});
            form->accept();
        };
        // Fails at the last step, when the finished picture is delivered. Zero items are no
        // obstacle here, because tag 0 may start without one.
        struct Throwing : CaptureInputTarget {
            int itemCount() const override { return 0; }
            void CaptureBMP(const QImage&, int) override { throw std::runtime_error("store"); }
        } throwing;
        m_controller->setInputTarget(&throwing);
        // The exception must reach the caller and the state still return to 0; a state stuck at 1
        // would have every later capture refused as busy.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_actions[0]->trigger());
        QCOMPARE(CaptureState, 0);
    }

    void minimizingFollowsTheSetting() {
        m_options.CaptureMinimize = false;
        m_actions[0]->trigger();
        QVERIFY(!(m_window->windowState() & Qt::WindowMinimized));
        QCOMPARE(m_inputPageOpened, 1);
        m_options.CaptureMinimize = true;
        m_actions[0]->trigger();
        // The window is still minimized after the capture has ended; bringing it back is left to
        // the restore action.
        QVERIFY(m_window->windowState() & Qt::WindowMinimized);
    }

    void theTileMinimizesAlways() {
        m_options.CaptureMinimize = false;
        // The setting is off, yet this entry point minimizes the window.
        m_controller->captureMinimized(0);
        QVERIFY(m_window->windowState() & Qt::WindowMinimized);
    }

    void theStateFromBeforeTheFirstOfSeveralCapturesIsRestored() {
        m_window->showMaximized();
        m_actions[0]->trigger(); // minimizes
        QVERIFY(m_window->windowState() & Qt::WindowMinimized);
        m_input.items = 1;
        // The window is already minimized here. Storing its state again would replace Maximized
        // with Minimized, and the restore below would have nothing useful to go back to.
        m_actions[2]->trigger(); // taken while minimized
        QCOMPARE(m_myWindowState, Qt::WindowStates(Qt::WindowMaximized));
        // Both captures have opened the input page too, so the count restarts to show that
        // restoring opens it once by itself.
        m_inputPageOpened = 0;
        m_controller->MyHotKeyOperate(CaptureController::Restore_Window);
        QCOMPARE(m_window->windowState(), Qt::WindowStates(Qt::WindowMaximized));
        QCOMPARE(m_inputPageOpened, 1);
    }

    void capturesAreRefusedWhileAnotherDialogIsOpen() {
        QDialog editor(m_window.get());
        editor.open();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The guard depends on the active modal widget, so the test waits until the dialog really
        // is the active one.
        QTRY_COMPARE(QApplication::activeModalWidget(), &editor);
        // Tag 1 needs an item; with one present, the open dialog is the sole reason left for a
        // refusal.
        m_input.items = 1;
        bool shown = false;
        m_inCaptureWindow = [&shown](TfrmCapture* form) {
            shown = true;
            form->reject();
        };
        m_actions[1]->trigger();
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts[0].text, QString("请先关闭当前打开的对话框，再截取屏幕！"));
        QVERIFY(!shown);
        // The Word import's window takes captures.
        m_controller->setCaptureDialog(&editor);
        m_actions[1]->trigger();
        QVERIFY(shown);
        QCOMPARE(m_alerts.size(), 1);
        editor.reject();
    }

    // Hot-key ids and action tags are separate numberings, and this table pins the mapping. A tag
    // of -1 stands for an id that must trigger no action.
    void hotKeyDispatchRunsTheActionOfTheId_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("tag");
        QTest::newRow("question") << int(CaptureController::C_Question_ID) << 0;
        QTest::newRow("current question") << int(CaptureController::Ctrl_Question_ID) << 1;
        QTest::newRow("answer") << int(CaptureController::C_Answer_ID) << 2;
        QTest::newRow("annex") << int(CaptureController::C_Annex_ID) << 3;
        QTest::newRow("similar") << int(CaptureController::C_Similar_ID) << 4;
        QTest::newRow("improve") << int(CaptureController::C_Improve_ID) << 5;
        QTest::newRow("unknown id") << 99 << -1;
    }
    void hotKeyDispatchRunsTheActionOfTheId() {
        QFETCH(int, id);
        QFETCH(int, tag);
        QList<int> fired;
        // The lambdas refer to the local `fired`. The actions are destroyed with the window in
        // cleanup(), so these connections do not carry over to the next row.
        for (QAction* action : m_actions)
            connect(action, &QAction::triggered, this,
                    [&fired, action] { fired << action->data().toInt(); });
        CaptureState = 1; // every capture is refused, so only the dispatch is seen
        m_controller->MyHotKeyOperate(id);
        QCOMPARE(fired, tag < 0 ? QList<int>() : QList<int>{tag});
    }

    void theSwitchNamesTheKeysThatDoNotWork() {
        // No X11 here: every key fails, and the switch says so instead of claiming success.
        m_controller->SwitchHotKeys(0);
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts[0].text, QString("截取快捷键失效！"));
        QVERIFY(!m_alerts[0].warning);
        m_options.HotKeyCapture_Annex = "";       // emptied on purpose: not a problem
        m_options.HotKeyCapture_Similar = "test"; // no key
        m_controller->SwitchHotKeys(1);
        QCOMPARE(m_alerts.size(), 2);
        QVERIFY(m_alerts[1].warning);
        QVERIFY2(m_alerts[1].text.startsWith("当前桌面不支持全局快捷键（需要 X11 会话）"),
                 qPrintable(m_alerts[1].text));
        // Key by key: each that failed, with its reason.
        const QStringList problems = m_controller->MyHotKeysRegister();
        // The emptied annex key is skipped and not counted among the six. "test" is reported as an
        // invalid key, not as unsupported by the desktop, so the key text is judged before the
        // session.
        QCOMPARE(problems.size(), 6);
        QCOMPARE(problems[0], QString("截取题目 F2（当前桌面不支持全局快捷键（需要 X11 会话））"));
        QVERIFY(problems.contains("截取到同类题 test（不是有效的快捷键）"));
        QVERIFY(!problems.join(' ').contains("截取到错误"));
        m_controller->SwitchHotKeys(2);
        QCOMPARE(m_alerts.size(), 2);
        // m_options outlives this test and init() does not reset the keys, so both are set to real
        // keys again.
        m_options.HotKeyCapture_Annex = "F5";
        m_options.HotKeyCapture_Similar = "F6";
    }
};

QTEST_MAIN(TestCaptureController)
#include "test_capture_controller.moc"
