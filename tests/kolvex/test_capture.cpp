// The capture window on a picture given by the test: dragging selects, the tool panel follows the
// cursor, the keys and buttons close the window as the user expects, and the result is exactly
// the selected pixels.
#include "MessageService.h"
#include "uCapture.h"

#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A picture in which every pixel has its own colour, so a shifted copy cannot pass.
QPixmap numberedPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // Red and green hold the low 8 bits of x and y, blue holds the next 4 bits of each. Pixel
    // (300, 260) becomes red 44, green 4, blue (1 << 4) | 1 = 17. Colours stay unique up to 4096 ×
    // 4096.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8)));
    return QPixmap::fromImage(image);
}

// Points are in the view's own coordinates. Both end points belong to the selection, so a drag
// from 20 to 59 covers 40 pixels.
void drag(QWidget* view, QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

} // namespace

class TestCapture : public QObject {
    Q_OBJECT

    QPixmap m_picture;

    // A capture window of 640 × 480 on `m_picture`.
    std::unique_ptr<TfrmCapture> open() {
        // open() shows the window without blocking, so a test can act on it and read result()
        // afterwards. A null return means it never appeared; callers must check it, since QVERIFY
        // cannot be used in a function that returns a value.
        auto form = std::make_unique<TfrmCapture>();
        form->setGeometry(0, 0, 640, 480);
        form->Init(m_picture);
        form->open();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

private slots:
    // Made once and shared: the tests cut their expected pixels out of this same picture.
    void initTestCase() { m_picture = numberedPicture({640, 480}); }

    // For a panel of 220 × 25 in a view 480 high, x is the cursor's x minus 220, or 18 if that
    // would be negative: 500 gives 280, 220 gives 0, 100 gives 18. y is the cursor's y, capped at
    // 480 - 25 = 455.
    void panelPlacement_data() {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("ordinary") << QPoint(500, 300) << QPoint(280, 300);
        QTest::newRow("near the left edge") << QPoint(100, 300) << QPoint(18, 300);
        QTest::newRow("at the panel's width") << QPoint(220, 300) << QPoint(0, 300);
        QTest::newRow("near the bottom") << QPoint(500, 470) << QPoint(280, 455);
        QTest::newRow("exactly fits") << QPoint(500, 455) << QPoint(280, 455);
        QTest::newRow("bottom left corner") << QPoint(5, 479) << QPoint(18, 455);
    }
    void panelPlacement() {
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, topLeft);
        QCOMPARE(captureToolPanelPos(cursor, QSize(220, 25), 480), topLeft);
    }

    void aDragSelectsAndCompletesWithExactlyThosePixels() {
        auto form = open();
        QVERIFY(form);
        QVERIFY(!form->pnlTool->isVisible());
        QCOMPARE(form->pnlTool->size(), QSize(220, 25));
        drag(form->img1, {400, 120}, {250, 60}); // dragged up and left
        QVERIFY(form->pnlTool->isVisible());
        // The panel is placed from the point of release, (250, 60): 250 - 220 = 30, and y stays
        // 60.
        QCOMPARE(form->pnlTool->pos(), QPoint(30, 60));
        QCOMPARE(form->btnSaveAs->text(), QString("另存为"));
        QCOMPARE(form->btnCancel->text(), QString("取消"));
        QCOMPARE(form->btnOK->text(), QString("完成"));
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        QCOMPARE(form->result(), int(QDialog::Accepted));
        const QImage image = form->selectedImage();
        // The corners are put in order whatever the drag direction, and both ends count: 400 - 250
        // + 1 = 151 and 120 - 60 + 1 = 61.
        QCOMPARE(image.size(), QSize(151, 61));
        // Images of different formats never compare equal, so the expected cut is converted to the
        // result's format first.
        QCOMPARE(image, m_picture.toImage().copy(250, 60, 151, 61).convertToFormat(image.format()));
    }

    void theSelectionIsTakenAtFullResolution() {
        // A screen with a device pixel ratio of 2: the view shows 640 × 480, the picture holds
        // twice as many pixels each way.
        QPixmap doubled = numberedPicture({1280, 960});
        doubled.setDevicePixelRatio(2.0);
        TfrmCapture form;
        form.setGeometry(0, 0, 640, 480);
        form.Init(doubled);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        drag(form.img1, {10, 20}, {109, 69});
        const QImage image = form.selectedImage();
        // The drag covers 100 × 50 view units; at ratio 2 that is 200 × 100 picture pixels,
        // starting at (20, 40).
        QCOMPARE(image.size(), QSize(200, 100));
        QImage expected = doubled.toImage().copy(20, 40, 200, 100).convertToFormat(image.format());
        // copy() carries the ratio of 2 over, and QCOMPARE on images checks the ratio too. The
        // selected image is expected to be plain pixels with ratio 1.
        expected.setDevicePixelRatio(1.0);
        QCOMPARE(image, expected);
    }

    void closingWithoutAPicture_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("Esc on a button") << "esc on button";
        QTest::newRow("right button") << "right";
        QTest::newRow("取消") << "cancel";
    }
    void closingWithoutAPicture() {
        QFETCH(QString, how);
        auto form = open();
        QVERIFY(form);
        // Pixels are selected before each way out, so the window has to reject even though a
        // picture could be taken.
        drag(form->img1, {10, 10}, {200, 200});
        if (how == "esc")
            QTest::keyClick(form->img1, Qt::Key_Escape);
        else if (how == "esc on button")
            QTest::keyClick(form->btnOK, Qt::Key_Escape);
        else if (how == "right")
            QTest::mouseClick(form->img1, Qt::RightButton, {}, {50, 50});
        else
            QTest::mouseClick(form->btnCancel, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
    }

    void otherKeysAreHandedOnAndChangeNothing() {
        auto form = open();
        QVERIFY(form);
        QSignalSpy aside(form.get(), &TfrmCapture::keyPressedAside);
        drag(form->img1, {10, 10}, {200, 200});
        // keyClick sends a press and a release; two keys giving a count of 2 shows that releases
        // are not handed on.
        QTest::keyClick(form->img1, Qt::Key_F2);
        QTest::keyClick(form->img1, Qt::Key_Return);
        QCOMPARE(aside.count(), 2);
        // A hot key still held from starting the capture repeats; the repeats are not presses.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(form->img1, &repeat);
        QCOMPARE(aside.count(), 2);
        QVERIFY(form->isVisible()); // Enter does not complete the capture
    }

    void aClickWithoutADragIsNoSelection() {
        auto form = open();
        QVERIFY(form);
        // Press and release at one point, with no move between: the panel stays hidden and
        // selectedImage() returns a null image.
        QTest::mouseClick(form->img1, Qt::LeftButton, {}, {100, 100});
        QVERIFY(!form->pnlTool->isVisible());
        QVERIFY(form->selectedImage().isNull());
    }

    void initStartsAfresh() {
        auto form = open();
        QVERIFY(form);
        drag(form->img1, {10, 10}, {200, 200});
        // The same picture is set again, so it is the call itself, not a changed picture, that
        // must drop the selection and hide the panel.
        form->Init(m_picture);
        QVERIFY(!form->pnlTool->isVisible());
        QVERIFY(form->selectedImage().isNull());
    }

    void saveAsWithoutASelectionDoesNothing() {
        ScriptedMessageService messages;
        auto form = open();
        QVERIFY(form);
        // The panel holding this button is hidden while nothing is selected, so the slot is
        // invoked directly instead of clicking with the mouse.
        QMetaObject::invokeMethod(form->btnSaveAs, "click");
        QVERIFY(form->isVisible());
        QVERIFY(messages.records.isEmpty());
    }

    // `name` is the file dialog's answer, `written` the file expected on disk. The extension
    // decides the format; a name without one gets ".png" appended.
    void saveAsWritesThePictureAndClosesWithoutOne_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "cut.png"
                             << "cut.png" << QByteArray("png");
        QTest::newRow("bmp by its extension") << "cut.bmp"
                                              << "cut.bmp" << QByteArray("bmp");
        QTest::newRow("no extension: the first type") << "cut"
                                                      << "cut.png" << QByteArray("png");
    }
    void saveAsWritesThePictureAndClosesWithoutOne() {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        ScriptedMessageService messages;
        messages.fileAnswers << dir.filePath(name);
        auto form = open();
        QVERIFY(form);
        drag(form->img1, {20, 30}, {59, 49});
        QMetaObject::invokeMethod(form->btnSaveAs, "click");
        QCOMPARE(messages.count(MessageService::Kind::SaveFile), 1);
        // Saving ends the capture as Rejected: the picture went to a file, so the caller must not
        // receive it as a completed capture.
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(!form->isVisible());
        QImageReader reader(dir.filePath(written));
        // format() is empty when the file cannot be read as an image, so this also fails if
        // nothing was written under the expected name.
        QCOMPARE(reader.format(), format);
        const QImage saved = reader.read();
        QCOMPARE(saved.size(), QSize(40, 20));
        // The loaded file may come back in another pixel format than the source, so both sides are
        // brought to RGB32 before comparing.
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
                 m_picture.toImage().copy(20, 30, 40, 20).convertToFormat(QImage::Format_RGB32));
    }

    void aCancelledSaveDialogWritesNothingAndCloses() {
        QTemporaryDir dir;
        ScriptedMessageService messages; // no answer: the dialog is cancelled
        auto form = open();
        QVERIFY(form);
        drag(form->img1, {20, 30}, {60, 50});
        QMetaObject::invokeMethod(form->btnSaveAs, "click");
        // Cancelling the file dialog ends the whole capture, just as a save does; it does not lead
        // back to the selection.
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(!form->isVisible());
    }

    void aFailedWriteIsShownAndTheWindowStays() {
        QTemporaryDir dir;
        ScriptedMessageService messages;
        // The folder does not exist, so the write must fail. The message has to name the file, and
        // window and panel stay so that the user can try another place.
        messages.fileAnswers << dir.filePath("no such folder/cut.png");
        auto form = open();
        QVERIFY(form);
        drag(form->img1, {20, 30}, {60, 50});
        QMetaObject::invokeMethod(form->btnSaveAs, "click");
        QCOMPARE(messages.count(MessageService::Kind::Error), 1);
        QVERIFY(messages.lastText(MessageService::Kind::Error).contains("cut.png"));
        QVERIFY(form->isVisible());
        QVERIFY(form->pnlTool->isVisible());
    }

    void theWheelDoesNothing() {
        auto form = open();
        QVERIFY(form);
        drag(form->img1, {20, 30}, {60, 50});
        const QRect before = form->img1->selection();
        // One wheel notch (120) upward at (30, 30), a point inside the selection; neither the
        // rectangle nor the cross cursor may change.
        QWheelEvent wheel(QPointF(30, 30), form->img1->mapToGlobal(QPointF(30, 30)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->img1, &wheel);
        QCOMPARE(form->img1->selection(), before);
        QCOMPARE(form->img1->cursor().shape(), Qt::CrossCursor);
    }
};

QTEST_MAIN(TestCapture)
#include "test_capture.moc"
