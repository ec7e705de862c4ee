// The main window's hot keys on a real (virtual) X display: held from creation to destruction,
// off while the hot-key dialog is open, and after it a key that another program took meanwhile
// is named in the alert instead of "截取快捷键恢复！"; F2 and F4 reach the capture and the
// restore action.
#include "../support/FakeCompanionFolder.h"
#include "../support/OtherXClient.h"
#include "AlertWindow.h"
#include "CaptureController.h"
#include "PartEditor.h"
#include "PictureStore.h"
#include "ProgramFolder.h"
#include "TileControl.h"
#include "uCapture.h"
#include "uCustomHotKey.h"
#include "uDmMain.h"
#include "uFraModuleQuestionInput.h"
#include "uFraQuestionItem.h"
#include "uIniOptions.h"
#include "uVarnokMain.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <X11/keysym.h>

#ifndef KX_FAKE_COMPANION
#error "KX_FAKE_COMPANION must name the fake companion program"
#endif

namespace {

// Stands in for the input module: a target with no questions that drops whatever picture it is
// handed.
struct NoItems : CaptureInputTarget {
    int itemCount() const override { return 0; }
    void CaptureBMP(const QImage&, int) override {}
};

// The pictures of a part document, in document order.
QList<QImage> picturesOf(QTextDocument* doc) {
    QList<QImage> pictures;
    // An image sits in the text as a character with an image format, so walking the fragments
    // block by block finds it and skips plain text.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
                pictures << pictureAt(doc, format.toImageFormat()).image();
    return pictures;
}

// Blocks until xdotool exits, and is false when it cannot be started or returns a nonzero code.
// The events it sent are handled only once this process runs its event loop again, so callers wait
// for the effect.
bool xdotool(const QStringList& arguments) {
    return QProcess::execute("xdotool", arguments) == 0;
}

// Hidden alerts are left out, so a closed alert that still exists does not count.
QStringList alertTexts() {
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<AlertWindow*>(widget); alert && alert->isVisible())
            texts << alert->text();
    return texts;
}

// Called between steps so that a later check cannot be satisfied by an alert left from an earlier
// one.
void closeAlerts() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<AlertWindow*>(widget))
            widget->close();
}

} // namespace

// Each test builds its own main window as a local, so the window is gone before cleanup() takes
// the options and the folder away.
class TestVarnokMainHotKeysX11 : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeCompanionFolder> m_folder;
    // Owns the options; the global IniOptions only borrows the pointer for the length of one test.
    std::unique_ptr<TIniOptions> m_options;

private slots:
    void init() {
        m_folder = std::make_unique<FakeCompanionFolder>(KX_FAKE_COMPANION);
        QVERIFY(m_folder->isValid());
        m_options = std::make_unique<TIniOptions>();
        QVERIFY(m_options->LoadFromFile(ProgramFolder::file("conf_sv5.ini")));
        IniOptions = m_options.get();
    }
    void cleanup() {
        closeAlerts();
        // The global is cleared before the object behind it is freed, so it never dangles.
        IniOptions = nullptr;
        m_options.reset();
        m_folder.reset();
    }

    void theKeysAreHeldFromCreationToDestruction() {
        {
            TfrmVarnokMain window;
            QVERIFY(alertTexts().isEmpty()); // every key was had
            OtherClient other;
            // X gives a key grab to one client at a time, so a refused grab shows that the window
            // holds the key.
            for (xcb_keysym_t key : {XK_F2, XK_F3, XK_F4, XK_F5, XK_F6, XK_F7})
                QVERIFY(!other.grab(key));
        }
        OtherClient other;
        // Retried, because the server may handle the release from the window's connection later
        // than the first attempt.
        QTRY_VERIFY(other.grab(XK_F2));
        QVERIFY(other.grab(XK_F4));
    }

    void aKeyTakenWhileTheDialogWasOpenIsNamed() {
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OtherClient other;
        bool sawDialog = false;
        // Queued before the click because click() returns only after the modal dialog has closed;
        // the lambda runs inside the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfrmCustomHotKey*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTRY_VERIFY(QApplication::activeModalWidget());
                dialog = qobject_cast<TfrmCustomHotKey*>(QApplication::activeModalWidget());
            }
            QVERIFY(dialog);
            sawDialog = true;
            QVERIFY(!window.tileCtrlMain->isVisible());
            QVERIFY(alertTexts().contains("截取快捷键失效！"));
            // The keys are off while the dialog is open: another program can take one.
            QVERIFY(other.grab(XK_F6));
            // Closing the dialog makes the window take its keys again. The other client lives to
            // the end of the test, so F6 is still refused then.
            dialog->btnCancel->click();
        });
        window.tileItemHotKey->click();
        // Without this, a lambda that never reached the dialog would go unnoticed.
        QVERIFY(sawDialog);
        QVERIFY(window.tileCtrlMain->isVisible());
        const QStringList texts = alertTexts();
        QVERIFY2(texts.contains("以下截取快捷键没有生效：\n截取到同类题 F6（已被其他程序占用）"),
                 qPrintable(texts.join(" | ")));
        QVERIFY(!texts.contains("截取快捷键恢复！"));
    }

    void f2AndADragPutExactlyThatRectangleIntoANewQuestion() {
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        IniOptions->CaptureMinimize = false; // no window manager here to take the window away
        const QColor colour(40, 90, 200);
        QWidget coloured(nullptr, Qt::FramelessWindowHint);
        coloured.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        coloured.setPalette(palette);
        // Covers x 120 to 519 and y 160 to 459, so the drag below from (200, 200) to (329, 289)
        // stays inside the single colour.
        coloured.setGeometry(120, 160, 400, 300);
        coloured.show();
        QVERIFY(QTest::qWaitForWindowExposed(&coloured));
        coloured.raise();
        QTest::qWait(300);

        // F3 with no question open: the alert, and nothing changes.
        QVERIFY(xdotool({"key", "F3"}));
        QTRY_VERIFY(alertTexts().contains("请先创建或抓取题目！"));
        QCOMPARE(fraModuleQuestionInput->itemCount(), 0);
        QVERIFY(!window.tileCtrlMain->activeDetailTile());
        closeAlerts();
        // The input module's capture buttons run the same capture with the same guards.
        QVERIFY(fraModuleQuestionInput->actC_Annex->isEnabled());
        fraModuleQuestionInput->actC_Annex->trigger();
        // Compared at once and as a whole list: the alert is up when trigger() returns, and it is
        // the only one.
        QCOMPARE(alertTexts(), QStringList({"请先创建或抓取题目！"}));
        QCOMPARE(fraModuleQuestionInput->itemCount(), 0);
        closeAlerts();

        // Connected before F2 is pressed, so the drag and the click on OK happen as soon as the
        // capture window is shown.
        connect(window.captureController(), &CaptureController::captureWindowShown, this,
                [](TfrmCapture* form) {
                    QVERIFY(QTest::qWaitForWindowExposed(form));
                    QVERIFY(xdotool({"mousemove", "200", "200", "mousedown", "1", "mousemove",
                                     "300", "260", "mousemove", "329", "289", "mouseup", "1"}));
                    // Both end pixels belong to the selection: 329 - 200 + 1 = 130 wide and 289 -
                    // 200 + 1 = 90 high. The height is checked later on the stored picture.
                    QVERIFY(QTest::qWaitFor(
                        [form] { return form->img1->selection().width() == 130; }, 5000));
                    QTRY_VERIFY(form->pnlTool->isVisible());
                    // Read only once the tool panel is visible, and in screen coordinates, as
                    // xdotool needs them.
                    const QPoint ok = form->btnOK->mapToGlobal(form->btnOK->rect().center());
                    QVERIFY(xdotool({"mousemove", QString::number(ok.x()), QString::number(ok.y()),
                                     "click", "1"}));
                });
        QVERIFY(xdotool({"key", "F2"}));
        QTRY_COMPARE_WITH_TIMEOUT(fraModuleQuestionInput->itemCount(), 1, 15000);
        QCOMPARE(window.tileCtrlMain->activeDetailTile(), window.tileItemQuestionInput);
        const QList<QImage> pictures =
            picturesOf(fraModuleQuestionInput->CurItem()->rveQuestion->document());
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures[0].size(), QSize(130, 90));
        // Every pixel is compared, so a frame line, a dimmed overlay or a shifted edge in the
        // picture would fail.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 130; ++x)
                QCOMPARE(pictures[0].pixelColor(x, y), colour);
        QCOMPARE(CaptureState, 0);
    }

    void f2CapturesAndF4Restores() {
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Declared after the window and so destroyed before it; the window is given a null target
        // before that happens.
        NoItems input;
        window.setCaptureInput(&input);
        QVERIFY(window.tileItemCaptureQuestion->isEnabled());
        int shown = 0;
        connect(window.captureController(), &CaptureController::captureWindowShown, this,
                [&shown](TfrmCapture* form) {
                    ++shown;
                    // Dismisses the capture without a picture; only the number of windows shown
                    // matters here.
                    form->reject();
                });
        IniOptions->CaptureMinimize = false;
        QCOMPARE(QProcess::execute("xdotool", {"key", "F2"}), 0);
        QTRY_COMPARE(shown, 1);
        // A minimized window gets no ordinary key input, so F4 can reach it only as a hot key.
        window.showMinimized();
        QCOMPARE(QProcess::execute("xdotool", {"key", "F4"}), 0);
        QTRY_VERIFY(!window.isMinimized());
        // Without an input module nothing can take a picture: the capture tile is off again.
        window.setCaptureInput(nullptr);
        QVERIFY(!window.tileItemCaptureQuestion->isEnabled());
        QCOMPARE(QProcess::execute("xdotool", {"key", "F2"}), 0);
        // Something that must not happen cannot be waited for, so a wrong capture gets 300 ms to
        // appear before the count is checked.
        QTest::qWait(300);
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(TestVarnokMainHotKeysX11)
#include "test_varnok_main_hot_keys_x11.moc"
