/*
 * Drives a picture view the way a user and a caller would, and checks what it holds afterwards.
 * Tests of undo, layers and flattening call the view directly without showing it; tests of mouse,
 * wheel and typing first show it at a size where viewport coordinates equal picture coordinates,
 * then send events to its viewport. Results are read back from the view's objects, layers,
 * selection, zoom and pixels, or from its signals. The last tests leave the view aside and send
 * objects through the clipboard's byte format, whole and damaged.
 */
#include "VectorObjectClipboard.h"
#include "VectorView.h"

#include <QDataStream>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace imaging;

namespace {

// Chinese comes through the input method: one committed string.
void typeText(QWidget* widget, const QString& text) {
    // sendEvent delivers at once and does not take the event over, so it may live on the stack.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

QImage filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(w, h, format);
    picture.fill(colour);
    return picture;
}

// The view shown at 100 % over a picture, big enough that nothing scrolls.
struct ShownView {
    // The 40 spare pixels keep the scroll position at zero, so a point in the viewport is the same
    // point in the picture. They also leave room to drag past the picture's edge, as the clipping
    // test does.
    VectorView view;
    explicit ShownView(const QImage& picture) {
        view.resize(picture.width() + 40, picture.height() + 40);
        view.setImage(picture);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // Presses, moves in two steps and releases, with points in viewport coordinates. The stop
    // halfway gives the view a move while the button is down before the end point is reached.
    void drag(QPoint from, QPoint to) {
        QWidget* port = view.viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        QTest::mouseMove(port, (from + to) / 2);
        QTest::mouseMove(port, to);
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    }
};

// A line is described by its two points; the box stays at its default. The pen is 3 wide, so a
// flattened line covers whole pixels of pure red.
VectorObject redLine(QPointF a, QPointF b) {
    VectorObject line;
    line.kind = VectorKind::Line;
    line.points = {a, b};
    line.penColor = Qt::red;
    line.penWidth = 3;
    return line;
}

int countColour(const QImage& picture, QRgb colour) {
    int n = 0;
    // Formats with a colour table or alpha are brought to one form first, and the mask drops the
    // alpha byte. The match is exact, so blended edge pixels do not count.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            n += (rgb.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

} // namespace

class TestVectorView : public QObject {
    Q_OBJECT
private slots:
    void sixStepsFiveUndoable() {
        VectorView view;
        view.setImage(filled(4, 4, qRgb(0, 0, 0)));
        // Each step saves the picture before changing it, so the saved reds are 0, 10, 20, 30, 40
        // and 50 while the view ends at 60. With five steps kept, the 0 falls out and undoing
        // stops at 10.
        for (int step = 1; step <= 6; ++step) {
            view.saveUndo();
            view.setImage(filled(4, 4, qRgb(step * 10, 0, 0)));
        }
        int undone = 0;
        // The loop ends when undo() returns false, so the count is the number of steps that were
        // really kept.
        while (view.undo())
            ++undone;
        QCOMPARE(undone, 5);
        // The oldest kept step is the picture before the second change.
        QCOMPARE(qRed(view.image().pixel(0, 0)), 10);
        int redone = 0;
        while (view.redo())
            ++redone;
        QCOMPARE(redone, 5);
        QCOMPARE(qRed(view.image().pixel(0, 0)), 60);
    }

    void aNewStepClearsRedo() {
        VectorView view;
        view.setImage(filled(4, 4, qRgb(1, 0, 0)));
        view.saveUndo();
        // Saving comes before the change, so the step holds the state without the line; undoing it
        // takes the object away again.
        view.addObject(redLine({0, 0}, {3, 3}));
        QVERIFY(view.undo());
        QCOMPARE(view.objects().size(), 0);
        QCOMPARE(view.redoCount(), 1);
        // Saving a new step is enough to empty the redo list; no change has to follow it.
        view.saveUndo();
        QCOMPARE(view.redoCount(), 0);
        QVERIFY(!view.redo());
    }

    void flatteningKeepsColourOnATwoColourPicture() {
        VectorView view;
        // fill(1) sets the pixel index, not a colour; the table set afterwards makes index 1
        // white.
        QImage mono(40, 20, QImage::Format_Mono);
        mono.fill(1);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        view.setImage(mono);
        view.addObject(redLine({2, 10}, {38, 10}));
        view.setSelection([] { QPainterPath p; p.addRect(0, 0, 5, 5); return p; }());
        view.flatten();
        QVERIFY(view.objects().isEmpty());
        QVERIFY(!view.hasSelection());
        QCOMPARE(view.layerCount(), 1);
        // The line is 36 long and 3 wide, so more than 36 pure red pixels means more than a single
        // row of it survived. A result kept in two colours would have none.
        QVERIFY(countColour(view.image(), qRgb(255, 0, 0)) > 36);
        QCOMPARE(view.image().pixel(20, 2) & 0xffffff, qRgb(255, 255, 255) & 0xffffff);
    }

    void flatteningMergesLayersAndBakesAdjustments() {
        VectorView view;
        view.setImage(filled(10, 10, qRgb(100, 100, 100)));
        // The layer covers pixels 8 and 9 on both axes, so pixel (9, 9) checked below belongs to
        // it.
        view.addLayer(filled(2, 2, qRgb(0, 0, 255)), QPoint(8, 8)); // half outside
        view.setBrightness(50);
        view.setContrast(100);
        // The adjustments show but are no pixels yet.
        QCOMPARE(qRed(view.image().pixel(0, 0)), 100);
        // Flattening has to reset the adjustments as well, or they would be applied again to
        // pixels that already contain them.
        view.flatten();
        QCOMPARE(view.layerCount(), 1);
        QCOMPARE(view.image().size(), QSize(10, 10));
        QCOMPARE(qRed(view.image().pixel(0, 0)), 172); // 128 + (150 - 128) * 2
        QCOMPARE(view.image().pixel(9, 9) & 0xffffff, qRgb(0, 0, 255) & 0xffffff);
        QCOMPARE(view.brightness(), 0);
    }

    void mergingLayersKeepsObjectsEditable() {
        VectorView view;
        view.setImage(filled(10, 10, qRgb(0, 0, 0)));
        view.addLayer(filled(2, 2, qRgb(255, 255, 255)), QPoint(1, 1));
        view.addObject(redLine({0, 0}, {9, 9}));
        // Unlike flatten(), this joins the layers and leaves the objects alone. The red line runs
        // across (1, 1), so a white pixel there shows that it was not drawn into the picture.
        view.mergeLayers();
        QCOMPARE(view.layerCount(), 1);
        QCOMPARE(view.objects().size(), 1);
        QCOMPARE(view.image().pixel(1, 1) & 0xffffff, 0xffffffu);
    }

    void theMousePutsALineAndTellsBeforeAndAfter() {
        ShownView shown(filled(100, 60, qRgb(255, 255, 255)));
        VectorView& view = shown.view;
        view.setObjectMode(ObjectMode::PutLine);
        // -1 cannot be an object count, so a signal that never came is told apart from one that
        // came while the list was empty.
        int objectsWhenAboutToAdd = -1;
        connect(&view, &VectorView::objectAboutToBeAdded, &view,
                [&] { objectsWhenAboutToAdd = int(view.objects().size()); });
        QSignalSpy added(&view, &VectorView::objectAdded);
        shown.drag(QPoint(10, 10), QPoint(80, 40));
        QCOMPARE(objectsWhenAboutToAdd, 0);
        QCOMPARE(added.size(), 1);
        QCOMPARE(view.objects().size(), 1);
        const VectorObject& line = view.objects().first();
        QCOMPARE(line.kind, VectorKind::Line);
        QCOMPARE(line.points.first().toPoint(), QPoint(10, 10));
        QCOMPARE(line.points.last().toPoint(), QPoint(80, 40));
    }

    void aClickPutsNoObject() {
        ShownView shown(filled(100, 60, qRgb(255, 255, 255)));
        shown.view.setObjectMode(ObjectMode::PutBox);
        // Press and release fall on the same point, so there is no extent to make a box from.
        QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(shown.view.objects().isEmpty());
    }

    void aTextBoxIsTypedInPlace() {
        ShownView shown(filled(200, 100, qRgb(255, 255, 255)));
        VectorView& view = shown.view;
        view.newObjectStyle.hasPen = false;
        view.newObjectStyle.hasBrush = true;
        view.setObjectMode(ObjectMode::PutText);
        shown.drag(QPoint(20, 20), QPoint(150, 60));
        QVERIFY(view.textEditor());
        // Focus may arrive only after further events are handled, so this waits for it instead of
        // checking once.
        QTRY_VERIFY(view.textEditor()->hasFocus());
        typeText(view.textEditor(), QStringLiteral("解1"));
        // Return ends the editing: the editor is gone afterwards and its text is in the object.
        QTest::keyClick(view.textEditor(), Qt::Key_Return);
        QVERIFY(!view.textEditor());
        QCOMPARE(view.objects().first().text, QStringLiteral("解1"));
    }

    void objectsAreSelectedMovedAndResized() {
        ShownView shown(filled(200, 100, qRgb(255, 255, 255)));
        VectorView& view = shown.view;
        VectorObject box;
        box.kind = VectorKind::Box;
        box.box = QRectF(20, 20, 40, 30);
        view.addObject(box);
        view.setObjectMode(ObjectMode::Select);
        shown.drag(QPoint(30, 30), QPoint(50, 40)); // picks and moves by (20, 10)
        QCOMPARE(view.selectedObjects(), QList<int>{0});
        QCOMPARE(view.objects().first().box.toRect(), QRect(40, 30, 40, 30));
        // After the move the box runs from (40, 30) to (80, 60), so this press hits its lower
        // right corner. The object must still be selected from the first drag for the corner to
        // act as a handle; pulling it by (20, 10) turns 40 x 30 into 60 x 40.
        shown.drag(QPoint(80, 60), QPoint(100, 70)); // the corner handle
        QCOMPARE(view.objects().first().box.toRect(), QRect(40, 30, 60, 40));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(180, 90));
        QVERIFY(view.selectedObjects().isEmpty());
    }

    void rectangleSelectionIsClippedToThePicture() {
        ShownView shown(filled(100, 60, qRgb(255, 255, 255)));
        shown.view.setMouseMode(MouseMode::SelectRect);
        // The drag ends 30 pixels beyond the picture on both axes; from (10, 20) only 90 x 40
        // pixels remain inside 100 x 60.
        shown.drag(QPoint(10, 20), QPoint(130, 90));
        QCOMPARE(shown.view.selectionBounds(), QRect(10, 20, 90, 40));
    }

    void movingALayerByTheMouse() {
        ShownView shown(filled(100, 60, qRgb(255, 255, 255)));
        const int layer = shown.view.addLayer(filled(10, 10, qRgb(0, 0, 0)), QPoint(5, 5));
        shown.view.setMouseMode(MouseMode::MoveLayers);
        // The press lands 3 pixels inside the layer, and the layer moves by the distance dragged,
        // (30, 10), rather than jumping its corner to the mouse.
        shown.drag(QPoint(8, 8), QPoint(38, 18));
        QCOMPARE(shown.view.layer(layer).position, QPoint(35, 15));
    }

    void theWheelTellsTheNewZoomWithinBounds() {
        ShownView shown(filled(100, 60, qRgb(255, 255, 255)));
        QSignalSpy stepped(&shown.view, &VectorView::zoomStepped);
        // Records the zoom at the moment of the signal. It is still 100 there while the argument
        // says 125, so a listener can see both the old and the new value.
        double seenWhenTold = -1;
        connect(&shown.view, &VectorView::zoomStepped, &shown.view,
                [&] { seenWhenTold = shown.view.zoom(); });
        QWheelEvent up(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, 120), Qt::NoButton, {},
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown.view.viewport(), &up);
        QCOMPARE(stepped.size(), 1);
        QCOMPARE(stepped.first().first().toDouble(), 125.0);
        QCOMPARE(seenWhenTold, 100.0);
        QCOMPARE(shown.view.zoom(), 125.0);
        shown.view.setZoom(10000);
        QCOMPARE(shown.view.zoom(), VectorView::kMaxZoom);
        shown.view.setZoom(0);
        QCOMPARE(shown.view.zoom(), VectorView::kMinZoom);
    }

    void objectClipboardRoundTrip() {
        VectorObject text;
        text.kind = VectorKind::Text;
        text.box = QRectF(30, 30, 200, 35);
        text.text = QStringLiteral("解：设 x＝2");
        text.hasPen = false;
        text.hasBrush = true;
        const QList<VectorObject> objects{redLine({1, 2}, {3, 4}), text};
        const auto back = VectorObjectClipboard::decode(VectorObjectClipboard::encode(objects));
        QVERIFY(back);
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0).points, objects.at(0).points);
        QCOMPARE(back->at(0).penColor, QColor(Qt::red));
        QCOMPARE(back->at(1).text, text.text);
        QCOMPARE(back->at(1).box, text.box);
        QCOMPARE(back->at(1).hasBrush, true);
    }

    void damagedObjectDataIsRefused_data() {
        QTest::addColumn<QByteArray>("data");
        // The damaged rows are made from this valid encoding, so each differs from acceptable data
        // in one respect.
        const QByteArray good = VectorObjectClipboard::encode({redLine({1, 2}, {3, 4})});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << good.left(good.size() - 3);
        QTest::newRow("trailing bytes") << good + QByteArray("x");
        QTest::newRow("wrong magic") << QByteArray("XXXX") + good.mid(4);
        // Writes the header and then the object count, the first object's kind and its point
        // count, with nothing behind them. A count such as 1 << 30 therefore has no data to back
        // it and must not be trusted for reserving memory.
        auto forged = [](qint32 objects, qint32 kind, qint32 points) {
            QByteArray data;
            QDataStream out(&data, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << quint32(0x4b585630) << quint16(1) << objects << kind << points;
            return data;
        };
        QTest::newRow("too many objects") << forged(1 << 30, 0, 2);
        QTest::newRow("negative count") << forged(-1, 0, 2);
        QTest::newRow("unknown kind") << forged(1, 9, 2);
        QTest::newRow("too many points") << forged(1, 2, 1 << 28);
        // One object of kind 0 with a single point whose x is not a number, which reads as a
        // well-formed double and has to be refused by its value.
        QByteArray nan;
        {
            QDataStream out(&nan, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << quint32(0x4b585630) << quint16(1) << qint32(1) << qint32(0) << qint32(1)
                << std::nan("") << 1.0;
        }
        QTest::newRow("not a number") << nan;
    }
    void damagedObjectDataIsRefused() {
        QFETCH(QByteArray, data);
        QVERIFY(!VectorObjectClipboard::decode(data));
    }
};

// The view is a widget, so this main creates a QApplication.
QTEST_MAIN(TestVectorView)
#include "test_vector_view.moc"
