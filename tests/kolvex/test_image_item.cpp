// The picture item: its tools on a real view, offscreen, driven by the mouse where a user would.

#include "../support/ModalDialogStep.h"

#include "ColorRef.h"
#include "ImageLayers.h"
#include "ImageTransforms.h"
#include "LocalThreshold.h"
#include "MessageService.h"
#include "uFraImageItem.h"
#include "uIniOptions.h"
#include "uRotateOptions.h"
#include "VectorObjectClipboard.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using imaging::VectorView;

namespace {

// Chinese comes through the input method: one committed string.
void typeText(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// A grey ramp with a dark stroke: every threshold cuts it somewhere else.
QImage ramp(int w = 120, int h = 80) {
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / w, (x + y) % 256, 255 - y * 255 / h));
    QPainter p(&picture);
    p.fillRect(10, 30, 90, 4, QColor(30, 30, 30));
    return picture;
}

QImage plain(int w, int h, QRgb colour) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QImage rgb(const QImage& picture) { return picture.convertToFormat(QImage::Format_RGB32); }

// Pixels that differ between two pictures of one size.
QList<QPoint> differences(const QImage& a, const QImage& b) {
    QList<QPoint> points;
    const QImage x = rgb(a), y = rgb(b);
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            if ((x.pixel(c, r) & 0xffffff) != (y.pixel(c, r) & 0xffffff))
                points << QPoint(c, r);
    return points;
}

int countColour(const QImage& picture, QRgb colour) {
    int n = 0;
    const QImage x = rgb(picture);
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            n += (x.pixel(c, r) & 0xffffff) == (colour & 0xffffff);
    return n;
}

} // namespace

class TestImageItem : public QObject {
    Q_OBJECT

    TIniOptions m_options;
    std::unique_ptr<TfraImageItem> m_item;
    QList<double> m_zooms;

    VectorView* view() { return m_item->imgItem; }
    QWidget* port() { return m_item->imgItem->viewport(); }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(port(), Qt::LeftButton, {}, from);
        QTest::mouseMove(port(), (from + to) / 2);
        QTest::mouseMove(port(), to);
        QTest::mouseRelease(port(), Qt::LeftButton, {}, to);
    }
    void select(const QRect& area) {
        view()->setMouseMode(imaging::MouseMode::SelectRect);
        drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        QCOMPARE(view()->selectionBounds(), area); // where the drag went
    }

private slots:
    void initTestCase() {
        // A missing file gives every default.
        QVERIFY(m_options.LoadFromFile(QDir::temp().filePath("kx-no-such-settings.ini")));
    }
    void init() {
        IniOptions = &m_options;
        m_item = std::make_unique<TfraImageItem>();
        m_item->resize(400, 300);
        m_item->LoadImage(ramp());
        m_zooms.clear();
        m_item->OnZoom = [this](double z) { m_zooms << z; };
        m_item->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_item.get()));
    }
    void cleanup() {
        m_item.reset();
        IniOptions = nullptr;
    }

    void penColourSettingIsAWindowsColourValue() {
        QCOMPARE(colorFromColorRef(255), QColor(255, 0, 0));
        QCOMPARE(colorFromColorRef(0xff0000), QColor(0, 0, 255));
        QCOMPARE(colorRefFromColor(QColor(0, 128, 0)), 0x008000);
        QCOMPARE(colorRefFromColor(colorFromColorRef(0x123456)), 0x123456);
    }

    void manualThresholdAlwaysStartsFromItsSnapshot() {
        view()->setZoom(150);
        m_item->M_PiaoBai(68);
        const QImage first = view()->image();
        QCOMPARE(first, imaging::thresholdManual(ramp(), 68));
        m_item->M_PiaoBai(200);
        QVERIFY(!differences(first, view()->image()).isEmpty());
        m_item->M_PiaoBai(68);
        QVERIFY(differences(first, view()->image()).isEmpty());
        // The 100 % the threshold sets is told to the zoom display.
        QCOMPARE(view()->zoom(), 100.0);
        QVERIFY(!m_zooms.isEmpty());
        QCOMPARE(m_zooms.last(), 100.0);
        // One undo step for the adjustment: back to the picture before it.
        m_item->Undo();
        QVERIFY(differences(view()->image(), ramp()).isEmpty());
    }

    void regionThresholdStaysInItsRectangle() {
        m_item->SetM_PiaoBai_Sel_State();
        select(QRect(10, 10, 30, 20));
        m_item->M_PiaoBai(128);
        for (const QPoint& p : differences(view()->image(), ramp()))
            QVERIFY2(QRect(10, 10, 30, 20).contains(p), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        QVERIFY(!differences(view()->image(), ramp()).isEmpty());
        const QImage afterFirst = view()->image().copy(10, 10, 30, 20);
        // A second region in the same adjustment keeps the first one's result.
        view()->clearSelection();
        select(QRect(60, 40, 30, 20));
        m_item->M_PiaoBai(60);
        QVERIFY(differences(view()->image().copy(10, 10, 30, 20), afterFirst).isEmpty());
        for (const QPoint& p : differences(view()->image(), ramp()))
            QVERIFY(QRect(10, 10, 30, 20).contains(p) || QRect(60, 40, 30, 20).contains(p));
    }

    void rightClickKeepsTheThresholdAdjustment() {
        m_item->M_PiaoBai(100);
        QTest::mouseClick(port(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(m_item->State, otM_PiaoBai);
        m_item->M_PiaoBai(30);
        QCOMPARE(view()->image(), imaging::thresholdManual(ramp(), 30));
    }

    void eraserPaintsItsExactDiscAndOneStrokeIsOneStep() {
        m_item->LoadImage(plain(60, 40, qRgb(0, 0, 0)));
        m_item->Eraser(3);
        QVERIFY(m_item->eraserActive());
        const QImage before = view()->image();
        QTest::mouseMove(port(), QPoint(20, 20));
        QTest::mousePress(port(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(port(), Qt::LeftButton, {}, QPoint(20, 20));
        // The disc of 3 centred on the pointer: its left edge at x - 1, top edge at y - 1.
        QList<QPoint> expected;
        const QImage disc = imaging::eraserDisc(3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                if (qAlpha(disc.pixel(x, y)) == 255)
                    expected << QPoint(19 + x, 19 + y);
        QCOMPARE(differences(before, view()->image()), expected);
        QCOMPARE(expected.size(), 8); // the ellipse of 0, 0 to 4, 4 leaves out the top-left corner
        // A stroke: press, drag, release.
        drag(QPoint(5, 30), QPoint(45, 30));
        QVERIFY(countColour(view()->image(), qRgb(255, 255, 255)) > 30);
        m_item->Undo();
        QCOMPARE(differences(before, view()->image()), expected);
        m_item->Undo();
        QVERIFY(differences(before, view()->image()).isEmpty());
        // The eraser stays usable after undo.
        QVERIFY(m_item->eraserActive());
    }

    void noDiscIsLeftAfterATool_data() {
        QTest::addColumn<int>("tool");
        for (int tool = 0; tool < 6; ++tool)
            QTest::newRow(qPrintable(QString::number(tool))) << tool;
    }
    void noDiscIsLeftAfterATool() {
        QFETCH(int, tool);
        auto run = [tool](TfraImageItem& item) {
            switch (tool) {
            case 0: item.Draw_Line(); break;
            case 1: item.ChangeBrightness(10); break;
            case 2: item.Crop(); break;
            case 3: item.PiaoBai(); break;
            case 4: item.ClearAll(); break;
            case 5: item.ImgMergeAll(); break;
            }
            item.ImgMergeAll();
        };
        TfraImageItem reference;
        reference.LoadImage(ramp());
        run(reference);
        m_item->Eraser(5);
        QTest::mouseMove(port(), QPoint(31, 21));
        QTest::mouseMove(port(), QPoint(30, 20));
        QCOMPARE(view()->layer(1).position, QPoint(28, 18));
        run(*m_item);
        QCOMPARE(view()->layerCount(), 1);
        QVERIFY(!m_item->eraserActive());
        QVERIFY(differences(view()->image(), reference.imgItem->image()).isEmpty());
    }

    void eachDrawingIsOneUndoStepTakenBeforeIt() {
        m_item->LoadImage(ramp(300, 200));
        // Lines drawn on a whitened picture keep their colour when it is flattened.
        m_item->PiaoBai();
        m_item->PenColor = Qt::red;
        m_item->Draw_Line();
        for (int i = 0; i < 6; ++i)
            drag(QPoint(10, 10 + 20 * i), QPoint(200, 10 + 20 * i));
        QCOMPARE(view()->objects().size(), 6);
        // Six steps, five undoable, each Undo takes one line away.
        for (int expected = 5; expected >= 1; --expected) {
            m_item->Undo();
            QCOMPARE(view()->objects().size(), expected);
        }
        m_item->Undo();
        QCOMPARE(view()->objects().size(), 1);
        m_item->Redo();
        QCOMPARE(view()->objects().size(), 2);
        m_item->ImgMergeAll();
        QVERIFY(countColour(view()->image(), qRgb(255, 0, 0)) > 300);
    }

    void aTextBoxIsOneStepAndHoldsWhatWasTyped() {
        m_item->LoadImage(plain(300, 200, qRgb(200, 200, 200)));
        m_item->Draw_Text();
        drag(QPoint(20, 20), QPoint(160, 60));
        QVERIFY(view()->textEditor());
        typeText(view()->textEditor(), QStringLiteral("解"));
        QTest::keyClick(view()->textEditor(), Qt::Key_Return);
        QCOMPARE(view()->objects().size(), 1);
        QCOMPARE(view()->objects().first().text, QStringLiteral("解"));
        QCOMPARE(view()->objects().first().hasPen, false);
        QCOMPARE(view()->objects().first().font.bold(), true);
        // One box per command: the next drag moves instead of putting a second box.
        QCOMPARE(view()->objectMode(), imaging::ObjectMode::Select);
        m_item->Undo();
        QVERIFY(view()->objects().isEmpty());
    }

    void pastedTextLiesAtItsPlaceOverThePicture() {
        m_options.ConstFontSize = 19;
        m_item->ObjTextAdd(19, QStringLiteral("解：x＝2"));
        QCOMPARE(view()->objects().size(), 1);
        QCOMPARE(view()->objects().first().box, QRectF(30, 30, 200, 35));
        QCOMPARE(view()->objects().first().text, QStringLiteral("解：x＝2"));
        const QImage flat = view()->flattened();
        QCOMPARE(flat.size(), ramp().size());
        for (const QPoint& p : differences(flat, ramp()))
            QVERIFY(QRect(30, 30, 200, 35).contains(p));
        m_item->Undo();
        QVERIFY(view()->objects().isEmpty());
    }

    void regionToolsArmThenApply() {
        m_item->PiaoBai_Sel();
        QCOMPARE(m_item->State, otSel_PiaoBai);
        select(QRect(20, 20, 40, 30));
        m_item->PiaoBai_Sel();
        QVERIFY(!view()->hasSelection());
        QCOMPARE(m_item->State, otSel_PiaoBai);
        for (const QPoint& p : differences(view()->image(), ramp()))
            QVERIFY(QRect(20, 20, 40, 30).contains(p));
        QVERIFY(differences(view()->image().copy(20, 20, 40, 30),
                            imaging::whiten(ramp().copy(20, 20, 40, 30))).isEmpty());
        // A selection made for another tool: cropping does nothing.
        select(QRect(1, 1, 10, 10)); // (0, 0) would be the centre to QTest
        m_item->Crop();
        QCOMPARE(view()->imageSize(), ramp().size());
        QVERIFY(view()->hasSelection());
    }

    void enterCropsAndEscDropsTheSelection() {
        m_item->Crop();
        select(QRect(5, 6, 30, 20));
        QTest::keyClick(view(), Qt::Key_Escape);
        QVERIFY(!view()->hasSelection());
        select(QRect(5, 6, 30, 20));
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(view()->image(), ramp().copy(5, 6, 30, 20));
        m_item->Undo();
        QCOMPARE(view()->imageSize(), ramp().size());
    }

    void brightnessIsAbsoluteWithinOneAdjustmentAndBakedInAtTheMerge() {
        m_item->LoadImage(plain(10, 10, qRgb(100, 100, 100)));
        m_item->ChangeBrightness(40);
        m_item->ChangeBrightness(20);
        QCOMPARE(qRed(view()->image().pixel(0, 0)), 100);
        m_item->ImgMergeAll();
        QCOMPARE(qRed(view()->image().pixel(0, 0)), 120);
        m_item->Undo();
        QCOMPARE(qRed(view()->image().pixel(0, 0)), 100);
    }

    void theWheelReportsTheNewZoom() {
        QWheelEvent up(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, 120), Qt::NoButton, {},
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(port(), &up);
        QCOMPARE(m_zooms, QList<double>{125});
        m_item->zoom(2000);
        QCOMPARE(m_zooms.last(), VectorView::kMaxZoom);
    }

    void deletingAsksFirst() {
        ScriptedMessageService messages;
        m_item->ObjTextAdd(12, QStringLiteral("甲"));
        view()->selectObject(0);
        messages.yesNoAnswers << false << true;
        m_item->Obj_Del();
        QCOMPARE(view()->objects().size(), 1);
        m_item->Obj_Del();
        QVERIFY(view()->objects().isEmpty());
        QCOMPARE(messages.count(MessageService::Kind::Question), 2);
        QCOMPARE(messages.lastText(MessageService::Kind::Question), QStringLiteral("确定要删除当前所选吗？"));
    }

    void copiedObjectsPasteOffsetAndDamagedOnesAreIgnored() {
        m_item->ObjTextAdd(12, QStringLiteral("乙"));
        view()->selectObject(0);
        m_item->ObjCopy();
        m_item->ObjPaste();
        QCOMPARE(view()->objects().size(), 2);
        QCOMPARE(view()->objects().at(1).box.topLeft(), QPointF(80, 80));
        auto* forged = new QMimeData;
        forged->setData(imaging::VectorObjectClipboard::mimeType(), QByteArray(64, '\xff'));
        QApplication::clipboard()->setMimeData(forged);
        m_item->ObjPaste();
        QCOMPARE(view()->objects().size(), 2);
        QCOMPARE(view()->objectMode(), imaging::ObjectMode::Select);
    }

    void aPastedPictureFloatsUntilTheMerge() {
        m_item->PastePic(plain(20, 10, qRgb(0, 0, 255)));
        QCOMPARE(view()->layerCount(), 2);
        QCOMPARE(view()->mouseMode(), imaging::MouseMode::MoveLayers);
        drag(QPoint(5, 5), QPoint(45, 25));
        QCOMPARE(view()->layer(1).position, QPoint(40, 20));
        m_item->ImgMergeAll();
        QCOMPARE(view()->image().pixel(41, 21) & 0xffffff, 0x0000ffu);
        m_item->Undo();
        QCOMPARE(view()->layerCount(), 1);
        QCOMPARE(view()->image(), ramp());
    }
};

class TestRotateOptions : public QObject {
    Q_OBJECT
private slots:
    void angleRoundsHalvesToEven_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<int>("degree");
        QTest::newRow("0.4") << 0.4 << false << 0;
        QTest::newRow("0.5") << 0.5 << false << 0;
        QTest::newRow("1.5") << 1.5 << false << 2;
        QTest::newRow("2.5") << 2.5 << false << 2;
        QTest::newRow("3.5") << 3.5 << false << 4;
        QTest::newRow("clockwise 2") << 2.0 << true << -2;
        QTest::newRow("clockwise 2.51") << 2.51 << true << -3;
    }
    void angleRoundsHalvesToEven() {
        QFETCH(double, angle);
        QFETCH(bool, clockwise);
        QFETCH(int, degree);
        TfrmRotateOptions dialog;
        QCOMPARE(dialog.spinEdtDegree->value(), 2.0);
        QVERIFY(dialog.rbCounterClockwise->isChecked());
        dialog.spinEdtDegree->setValue(angle);
        (clockwise ? dialog.rbClockwise : dialog.rbCounterClockwise)->setChecked(true);
        QCOMPARE(dialog.RotateDegree(), degree);
    }

    void previewsAddUpButOkTurnsOnce() {
        TIniOptions options;
        QVERIFY(options.LoadFromFile(QDir::temp().filePath("kx-no-such-settings.ini")));
        IniOptions = &options;
        TfraImageItem item;
        const QImage picture = plain(200, 100, qRgb(255, 255, 255));
        item.LoadImage(picture);
        QSize shownAfterTwo;
        actOnModalDialog<TfrmRotateOptions>(&item, [&](TfrmRotateOptions* dialog) {
            dialog->rbClockwise->setChecked(true);
            dialog->btnPreview->click();
            dialog->btnPreview->click();
            shownAfterTwo = dialog->imgPreview->imageSize();
            dialog->btnOk->click();
        });
        item.Rotate();
        QCOMPARE(shownAfterTwo, imaging::rotateImage(imaging::rotateImage(picture, -2), -2).size());
        const QImage turned = item.imgItem->image();
        QCOMPARE(turned.size(), imaging::rotateImage(picture, -2).size());
        QVERIFY(turned.width() > 200 && turned.height() > 100);
        QCOMPARE(turned.pixel(0, 0) & 0xffffff, 0u); // black corners
        item.Undo();
        QCOMPARE(item.imgItem->imageSize(), picture.size());
        IniOptions = nullptr;
    }

    void cancelAndResetLeaveThePicture() {
        TfraImageItem item;
        item.LoadImage(plain(50, 40, qRgb(9, 9, 9)));
        actOnModalDialog<TfrmRotateOptions>(&item, [&](TfrmRotateOptions* dialog) {
            dialog->spinEdtDegree->setValue(30);
            dialog->btnPreview->click();
            dialog->btnReset->click();
            QCOMPARE(dialog->imgPreview->imageSize(), QSize(50, 40));
            QCOMPARE(dialog->spinEdtDegree->value(), 2.0);
            dialog->btnCancel->click();
        });
        item.Rotate();
        QCOMPARE(item.imgItem->imageSize(), QSize(50, 40));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = 0;
    {
        TestImageItem t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TestRotateOptions t;
        failed += QTest::qExec(&t, argc, argv);
    }
    return failed;
}

#include "test_image_item.moc"
