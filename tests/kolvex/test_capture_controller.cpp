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

struct FakeInput : CaptureInputTarget {
    int items = 0;
    QList<QPair<QImage, int>> captured;
    int ItemCount() const override { return items; }
    void CaptureBMP(const QImage& picture, int tag) override { captured.append({picture, tag}); }
};

struct Alert {
    QString text;
    bool warning;
};

const QString kBusy = "当前正处于截屏状态，请取消或完成采集动作才能继续！";
const QString kTooMany =
    "请将现有题目处理完毕后再继续采集！\r一次性采集过多，容易导致系统不稳定...";
const QString kNoItem = "请先创建或抓取题目！";

} // namespace

class TestCaptureController : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    TIniOptions options_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<CaptureController> controller_;
    FakeInput input_;
    QList<Alert> alerts_;
    QList<QAction*> actions_;
    QAction* restore_ = nullptr;
    Qt::WindowStates myWindowState_;
    int inputPageOpened_ = 0;

    // What the test does in the capture window once it is shown.
    std::function<void(TfrmCapture*)> inCaptureWindow_;

private slots:
    void initTestCase() {
        options_.LoadFromFile(dir_.filePath("conf_sv5.ini"));
        IniOptions = &options_;
    }

    void init() {
        CaptureState = 0;
        input_ = FakeInput();
        alerts_.clear();
        inputPageOpened_ = 0;
        options_.CaptureMinimize = true;
        window_ = std::make_unique<QMainWindow>();
        window_->resize(400, 300);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        myWindowState_ = window_->windowState();
        controller_ = std::make_unique<CaptureController>(window_.get(), &myWindowState_);
        controller_->setInputTarget(&input_);
        controller_->showAlert = [this](const QString& text, bool warning) {
            alerts_.append({text, warning});
        };
        controller_->openInputPage = [this] { ++inputPageOpened_; };
        actions_.clear();
        for (int tag = 0; tag <= 5; ++tag) {
            auto* action = new QAction(window_.get());
            action->setData(tag);
            actions_ << action;
        }
        restore_ = new QAction(window_.get());
        controller_->bindActions(actions_, restore_);
        // By default the test cancels the capture window at once.
        inCaptureWindow_ = [](TfrmCapture* form) { form->reject(); };
        connect(controller_.get(), &CaptureController::captureWindowShown, this,
                [this](TfrmCapture* form) { inCaptureWindow_(form); });
    }

    void cleanup() {
        controller_.reset();
        window_.reset();
    }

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
        input_.items = items;
        CaptureState = state;
        window_->showMaximized();
        myWindowState_ = Qt::WindowNoState;
        bool shown = false;
        inCaptureWindow_ = [&shown](TfrmCapture* form) {
            shown = true;
            form->reject();
        };
        // Started from the tile, which minimizes whatever the settings say.
        controller_->captureMinimized(tag);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_[0].text, alert);
        QVERIFY(alerts_[0].warning);
        QVERIFY(!shown);
        QCOMPARE(CaptureState, state);
        QCOMPARE(inputPageOpened_, 0);
        QVERIFY(window_->windowState() & Qt::WindowMaximized);
        QVERIFY(!(window_->windowState() & Qt::WindowMinimized));
        QCOMPARE(myWindowState_, Qt::WindowStates(Qt::WindowNoState));
        QVERIFY(input_.captured.isEmpty());
    }

    void aHotKeyForTheAnswerWithoutAnItemShowsTheAlert() {
        controller_->MyHotKeyOperate(CaptureController::C_Answer_ID);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_[0].text, kNoItem);
    }

    void twentyNineOpenItemsStillCapture() {
        input_.items = 29;
        bool shown = false;
        inCaptureWindow_ = [&shown](TfrmCapture* form) {
            shown = true;
            QCOMPARE(CaptureState, 1);
            form->reject();
        };
        actions_[2]->trigger();
        QVERIFY(shown);
        QVERIFY(alerts_.isEmpty());
        QCOMPARE(CaptureState, 0);
        QCOMPARE(inputPageOpened_, 1);
        QVERIFY(input_.captured.isEmpty()); // cancelled
    }

    void completedCaptureHandsThePictureOn() {
        inCaptureWindow_ = [](TfrmCapture* form) {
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
        actions_[0]->trigger(); // F2 with no item: the input module creates the first one
        QCOMPARE(input_.captured.size(), 1);
        QCOMPARE(input_.captured[0].second, 0);
        const QImage picture = input_.captured[0].first;
        QCOMPARE(picture.size(), QSize(40, 20));
        QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(CaptureState, 0);
        QVERIFY(controller_->captureWindow() == nullptr);
    }

    void aSecondCaptureWhileTheWindowIsOpenIsRefused() {
        inCaptureWindow_ = [this](TfrmCapture* form) {
            controller_->MyHotKeyOperate(CaptureController::C_Question_ID);
            form->reject();
        };
        actions_[0]->trigger();
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_[0].text, kBusy);
        QCOMPARE(CaptureState, 0);
    }

    void theStateIsBackToIdleAfterAnError() {
        inCaptureWindow_ = [](TfrmCapture* form) {
            QTest::mousePress(form->img1, Qt::LeftButton, {}, {10, 10});
            QTest::mouseMove(form->img1, {49, 29});
            QTest::mouseRelease(form->img1, Qt::LeftButton, {}, {49, 29});
            form->accept();
        };
        struct Throwing : CaptureInputTarget {
            int ItemCount() const override { return 0; }
            void CaptureBMP(const QImage&, int) override { throw std::runtime_error("store"); }
        } throwing;
        controller_->setInputTarget(&throwing);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, actions_[0]->trigger());
        QCOMPARE(CaptureState, 0);
    }

    void minimizingFollowsTheSetting() {
        options_.CaptureMinimize = false;
        actions_[0]->trigger();
        QVERIFY(!(window_->windowState() & Qt::WindowMinimized));
        QCOMPARE(inputPageOpened_, 1);
        options_.CaptureMinimize = true;
        actions_[0]->trigger();
        QVERIFY(window_->windowState() & Qt::WindowMinimized);
    }

    void theTileMinimizesAlways() {
        options_.CaptureMinimize = false;
        controller_->captureMinimized(0);
        QVERIFY(window_->windowState() & Qt::WindowMinimized);
    }

    void theStateFromBeforeTheFirstOfSeveralCapturesIsRestored() {
        window_->showMaximized();
        actions_[0]->trigger(); // minimizes
        QVERIFY(window_->windowState() & Qt::WindowMinimized);
        input_.items = 1;
        actions_[2]->trigger(); // taken while minimized
        QCOMPARE(myWindowState_, Qt::WindowStates(Qt::WindowMaximized));
        inputPageOpened_ = 0;
        controller_->MyHotKeyOperate(CaptureController::Restore_Window);
        QCOMPARE(window_->windowState(), Qt::WindowStates(Qt::WindowMaximized));
        QCOMPARE(inputPageOpened_, 1);
    }

    void capturesAreRefusedWhileAnotherDialogIsOpen() {
        QDialog editor(window_.get());
        editor.open();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTRY_COMPARE(QApplication::activeModalWidget(), &editor);
        input_.items = 1;
        bool shown = false;
        inCaptureWindow_ = [&shown](TfrmCapture* form) {
            shown = true;
            form->reject();
        };
        actions_[1]->trigger();
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_[0].text, QString("请先关闭当前打开的对话框，再截取屏幕！"));
        QVERIFY(!shown);
        // The Word import's window takes captures.
        controller_->setCaptureDialog(&editor);
        actions_[1]->trigger();
        QVERIFY(shown);
        QCOMPARE(alerts_.size(), 1);
        editor.reject();
    }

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
        for (QAction* action : actions_)
            connect(action, &QAction::triggered, this,
                    [&fired, action] { fired << action->data().toInt(); });
        CaptureState = 1; // every capture is refused, so only the dispatch is seen
        controller_->MyHotKeyOperate(id);
        QCOMPARE(fired, tag < 0 ? QList<int>() : QList<int>{tag});
    }

    void theSwitchNamesTheKeysThatDoNotWork() {
        // No X11 here: every key fails, and the switch says so instead of claiming success.
        controller_->SwitchHotKeys(0);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_[0].text, QString("截取快捷键失效！"));
        QVERIFY(!alerts_[0].warning);
        options_.HotKeyCapture_Annex = "";       // emptied on purpose: not a problem
        options_.HotKeyCapture_Similar = "test"; // no key
        controller_->SwitchHotKeys(1);
        QCOMPARE(alerts_.size(), 2);
        QVERIFY(alerts_[1].warning);
        QVERIFY2(alerts_[1].text.startsWith("当前桌面不支持全局快捷键（需要 X11 会话）"),
                 qPrintable(alerts_[1].text));
        // Key by key: each that failed, with its reason.
        const QStringList problems = controller_->MyHotKeysRegister();
        QCOMPARE(problems.size(), 6);
        QCOMPARE(problems[0], QString("截取题目 F2（当前桌面不支持全局快捷键（需要 X11 会话））"));
        QVERIFY(problems.contains("截取到同类题 test（不是有效的快捷键）"));
        QVERIFY(!problems.join(' ').contains("截取到错误"));
        controller_->SwitchHotKeys(2);
        QCOMPARE(alerts_.size(), 2);
        options_.HotKeyCapture_Annex = "F5";
        options_.HotKeyCapture_Similar = "F6";
    }
};

QTEST_MAIN(TestCaptureController)
#include "test_capture_controller.moc"
