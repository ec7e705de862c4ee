// The picture editor's clipboard against another X client (xclip): a copied selection is
// offered as image/png with exactly its pixels, and a PNG that xclip offers pastes as a
// floating layer.

#include "QuestionItemFixture.h"

#include "PictureStore.h"
#include "uFraImageItem.h"
#include "uInput_EditItemImages.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

namespace {

QImage ramp(int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    return picture;
}

// Waits for xclip to end while this process keeps serving its own clipboard; killed when it
// has not ended within 30 s.
void waitServingClipboard(QProcess& xclip) {
    QDeadlineTimer bound(30000);
    while (xclip.state() != QProcess::NotRunning && !bound.hasExpired())
        QTest::qWait(20);
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished(5000);
    }
}

// Runs xclip to its end while this process keeps serving its own clipboard.
QByteArray xclipOut(const QStringList& arguments, bool* ok) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), arguments);
    waitServingClipboard(xclip);
    *ok = xclip.exitStatus() == QProcess::NormalExit && xclip.exitCode() == 0;
    return xclip.readAllStandardOutput();
}

} // namespace

class TestImageClipboardX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY2(!QStandardPaths::findExecutable("xclip").isEmpty(), "xclip is not installed");
    }

    void aCopiedSelectionIsAPngForOtherClients() {
        TIniOptions options;
        IniOptions = &options;
        TfraImageItem item;
        item.resize(300, 200);
        item.LoadImage(ramp(160, 120));
        item.show();
        QVERIFY(QTest::qWaitForWindowExposed(&item));
        item.SelRegion();
        QWidget* port = item.imgItem->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(11, 21));
        QTest::mouseMove(port, QPoint(40, 50));
        QTest::mouseMove(port, QPoint(91, 81));
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(91, 81));
        QCOMPARE(item.imgItem->selectionBounds(), QRect(11, 21, 80, 60));
        item.ObjCopy();
        QVERIFY(!item.imgItem->hasSelection());

        bool ok = false;
        const QByteArray targets =
            xclipOut({"-selection", "clipboard", "-t", "TARGETS", "-o"}, &ok);
        QVERIFY(ok);
        QVERIFY2(targets.contains("image/png"), targets.constData());
        const QByteArray png = xclipOut({"-selection", "clipboard", "-t", "image/png", "-o"}, &ok);
        QVERIFY(ok);
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage read = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(read, ramp(160, 120).copy(11, 21, 80, 60));
        IniOptions = nullptr;
    }

    void aPngFromAnotherClientPastesAsAFloatingLayer() {
        QuestionItemFixture f;
        const PartPicture page = PartPicture::fromImage(ramp(200, 150), QStringLiteral("Q1"));
        const QString key = PictureStore::of(f.item->rveQuestion->document())->add(page.bytes);
        QTextCursor(f.item->rveQuestion->document()).insertImage(PictureFormat::make(key, page));
        TfrmInput_EditItemImages window;
        window.LoadImages4QuestionItem(f.item);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("offered.png"));
        QImage offered(40, 30, QImage::Format_RGB32);
        offered.fill(qRgb(0, 120, 255));
        offered.setPixel(3, 4, qRgb(255, 0, 0));
        QVERIFY(offered.save(file));
        // In the foreground, so it ends (and is ended) as this test's own process.
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file});
        QVERIFY(xclip.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::clipboard()->mimeData()->formats().contains("image/png"), 30000);

        window.toolActionExecute(23);
        TfraImageItem* item = window.CurImageItem();
        QCOMPARE(item->imgItem->layerCount(), 2);
        QCOMPARE(item->imgItem->layer(1).image.convertToFormat(QImage::Format_RGB32), offered);
        QCOMPARE(item->imgItem->mouseMode(), imaging::MouseMode::MoveLayers);

        // Taking the clipboard back ends xclip.
        QApplication::clipboard()->setText(QStringLiteral("done"));
        waitServingClipboard(xclip);
    }
};

QTEST_MAIN(TestImageClipboardX11)
#include "test_image_clipboard_x11.moc"
