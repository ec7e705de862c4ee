/*
 * Drives the viewer window inside the test process: opening, stepping, zooming, rotating, printing
 * and the thumbnail strip. Each case gets a new folder of pictures, scripted messages and a shown
 * window; it then triggers the window's actions by object name and looks at the view, the strip,
 * the options and the files on disk. Modal dialogs block the line that triggers them, so their
 * steps are registered beforehand through whenModalOpens. File checksums taken before and after
 * run through many cases, because the viewer writes to the user's own pictures and must change no
 * other file.
 */
#include "../support/ModalDialogStep.h"
#include "AutoHidePanel.h"
#include "MessageService.h"
#include "PictureFile.h"
#include "PictureFixture.h"
#include "PictureView.h"
#include "ThumbnailModel.h"
#include "ThumbnailStrip.h"
#include "uMiravel_Quorvan_Main.h"
#include "uRotateOptions.h"

#include <QAction>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

namespace {

// The format is decided from the content, not the suffix, so PNG data saved under a .jpg name
// would be noticed. A file that cannot be read gives a null image.
QImage readBack(const QString& path, QByteArray* format = nullptr) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (format)
        *format = reader.format();
    return reader.read();
}

} // namespace

// QtTest runs init and cleanup around every case and every data row, so no case sees files or
// window state left by another.
class TestMiravelViewer : public QObject {
    Q_OBJECT

    std::unique_ptr<PictureFixture> fixture;
    // Takes the place of real message boxes and file dialogs: answers are queued in fileAnswers
    // before an action, and what was shown is counted afterwards.
    std::unique_ptr<ScriptedMessageService> messages;
    std::unique_ptr<TfrmMiravel_Quorvan_Main> window;
    // Owns the watchers of whenModalOpens, so none outlives its test.
    std::unique_ptr<QObject> watchers;

    // Runs `step` on the next modal dialog of type T once it is up.
    template <typename T> void whenModalOpens(std::function<void(T*)> step) {
        actOnModalDialog<T>(watchers.get(), std::move(step));
    }

    // Looks the action up by its object name. A missing one ends the program with that name in the
    // message, instead of a crash on a null pointer in the caller.
    QAction* action(const char* name) const {
        auto* found = window->findChild<QAction*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no action %s", name);
        return found;
    }
    ThumbnailModel* thumbnails() const { return window->thumbnailStrip()->thumbnails(); }
    // Names in row order, so comparing the list checks the sorting as well as the content.
    QStringList listedNames() const {
        QStringList names;
        for (int row = 0; row < thumbnails()->rowCount(); ++row)
            names << QFileInfo(thumbnails()->pathAt(row)).fileName();
        return names;
    }
    // Follows the strip's selection, which can differ from currentFile: a broken picture can be
    // selected while the current file stays the earlier one.
    QString selectedName() const {
        return QFileInfo(thumbnails()->pathAt(window->thumbnailStrip()->selectedRow())).fileName();
    }

private slots:
    // The order matters: the fixture installs the options and the scripted messages must be in
    // place before the window is built. Waiting for exposure makes sizes and zoom real before a
    // case measures them.
    void init() {
        fixture = std::make_unique<PictureFixture>();
        fixture->fillStandardFolder();
        messages = std::make_unique<ScriptedMessageService>();
        watchers = std::make_unique<QObject>();
        window = std::make_unique<TfrmMiravel_Quorvan_Main>();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The watchers go first, so that none can act on a dialog of a window being torn down. The
    // fixture goes last, since it restores the global options and removes the folder.
    void cleanup() {
        watchers.reset();
        window.reset();
        messages.reset();
        fixture.reset();
    }

    void windowCarriesItsNamesAndHints() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvan错题本看图工具"));
        // init only resizes and shows the window, so the maximized state is the window's own
        // doing.
        QCOMPARE(window->windowState() & Qt::WindowMaximized, Qt::WindowMaximized);
        // The order is part of the test: the position in this list is the number expected in each
        // action's data, from 0 for actOpen to 6 for actRotateCustom.
        const QList<std::pair<const char*, QString>> hints{{"actOpen", "打开"},
                                                           {"actPrint", "打印"},
                                                           {"actPrior", "上一张"},
                                                           {"actNext", "下一张"},
                                                           {"actRotate1", "逆旋转90"},
                                                           {"actRotate2", "顺旋转90"},
                                                           {"actRotateCustom", "自由旋转"}};
        int tag = 0;
        for (const auto& [name, hint] : hints) {
            QCOMPARE(action(name)->toolTip(), hint);
            // The hint is found in the tool tip alone; the action carries no text.
            QVERIFY(action(name)->text().isEmpty());
            QCOMPARE(action(name)->data().toInt(), tag++);
        }
    }

    void openShowsPictureFittedAndListsFolder() {
        const QString a = fixture->path("a.png");
        window->OpenImageFile(a);
        QCOMPARE(window->currentFile(), a);
        QCOMPARE(fixture->options.QuestionCurImageFile, a);
        QCOMPARE(fixture->options.QuestionCurImageDir, fixture->dir.path());
        PictureView* view = window->pictureView();
        QCOMPARE(view->picture().size(), QSize(40, 20));
        // Fitted: the whole picture in the view, touching it on one side (small ones grow).
        const QSize room = view->viewport()->size();
        // The zoom is the smaller of the two ratios of view to picture. In a view of 800 × 600,
        // for example, 40 × 20 gets min(20, 30) = 20 and shows as 800 × 400, touching the sides.
        // The margin of 1 below absorbs the rounding to whole pixels.
        const QSize shown = (QSizeF(40, 20) * view->zoom()).toSize();
        QVERIFY(shown.width() <= room.width() + 1 && shown.height() <= room.height() + 1);
        QVERIFY(qAbs(shown.width() - room.width()) <= 1 ||
                qAbs(shown.height() - room.height()) <= 1);
        QCOMPARE(window->findChild<QSlider*>("zoomBarMain")->value(), view->zoomPercent());

        // The hidden file, the text file and the picture in the subfolder are left out. The broken
        // picture is listed, so a file need not be readable to get a row.
        QCOMPARE(listedNames(), QStringList({"a.png", "b.png", "c.jpg", "d.bmp", "e_broken.png"}));
        QCOMPARE(selectedName(), QStringLiteral("a.png"));
    }

    void thumbnailsAreMadeInTheBackground() {
        window->OpenImageFile(fixture->path("b.png"));
        QSignalSpy made(thumbnails(), &ThumbnailModel::allThumbnailsMade);
        // The broken picture counts as loaded too, although its thumbnail stays null; otherwise
        // this count could never reach the number of rows.
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails()->loadedCount(), thumbnails()->rowCount(), 10000);
        for (int row = 0; row < thumbnails()->rowCount(); ++row) {
            const QModelIndex index = thumbnails()->index(row);
            const QImage thumbnail = index.data(Qt::DecorationRole).value<QImage>();
            if (thumbnails()->pathAt(row).endsWith("e_broken.png")) {
                QVERIFY(thumbnail.isNull());
                continue;
            }
            QVERIFY2(!thumbnail.isNull(), qPrintable(thumbnails()->pathAt(row)));
            const QImage full = readBack(thumbnails()->pathAt(row));
            // Reduced to the cell, never enlarged, and the same picture.
            QVERIFY(thumbnail.width() <= full.width() && thumbnail.height() <= full.height());
            // sameQuadrants refuses different sizes, so the full picture is first reduced to the
            // size of the thumbnail.
            QVERIFY(sameQuadrants(thumbnail, full.scaled(thumbnail.size())));
        }
    }

    void pathOfOtherFolderOrSpellingKeepsLastSelected() {
        // A path spelt differently from the listing loads, but no thumbnail matches it exactly.
        const QString roundabout = fixture->dir.path() + "/sub/../b.png";
        window->OpenImageFile(roundabout);
        QCOMPARE(window->currentFile(), roundabout);
        // With no match the last row is selected, and that selection does not load its picture:
        // the current file is still the path that was opened.
        QCOMPARE(selectedName(), QStringLiteral("e_broken.png"));
    }

    // Walks past both ends of the folder, with the broken picture as the last stop, and checks
    // that stepping alone writes no file.
    void priorAndNextFollowFolderOrder() {
        const auto before = fixture->checksums();
        window->OpenImageFile(fixture->path("a.png"));
        QStringList seen{QFileInfo(window->currentFile()).fileName()};
        // Five steps for four further pictures: the fifth has nowhere to go.
        for (int i = 0; i < 5; ++i) {
            action("actNext")->trigger();
            seen << selectedName() + (window->pictureView()->isEmpty() ? "(empty)" : "");
        }
        // The broken picture empties the view and leaves the current file where it was; next on
        // the last thumbnail stays there.
        QCOMPARE(seen, QStringList({"a.png", "b.png", "c.jpg", "d.bmp", "e_broken.png(empty)",
                                    "e_broken.png(empty)"}));
        QCOMPARE(QFileInfo(window->currentFile()).fileName(), QStringLiteral("d.bmp"));
        // Steps from the selected row, not from the current file: one before e_broken.png is
        // d.bmp, whereas one before the current d.bmp would be c.jpg.
        action("actPrior")->trigger();
        QCOMPARE(window->currentFile(), fixture->path("d.bmp"));
        // Three steps lead from d.bmp to a.png; the other two must stay on the first row.
        for (int i = 0; i < 5; ++i)
            action("actPrior")->trigger();
        QCOMPARE(window->currentFile(), fixture->path("a.png"));
        QCOMPARE(selectedName(), QStringLiteral("a.png"));
        QVERIFY(!window->pictureView()->isEmpty());
        QCOMPARE(fixture->checksums(), before);
    }

    void priorAndNextKeepPresentZoom() {
        window->OpenImageFile(fixture->path("a.png"));
        // Far from the fitted zoom, which enlarges pictures this small, so a new fit on b.png
        // would show at once.
        window->pictureView()->setZoom(0.5);
        action("actNext")->trigger();
        QCOMPARE(window->currentFile(), fixture->path("b.png"));
        QCOMPARE(window->pictureView()->zoom(), 0.5);
    }

    void spaceStepsToNextPicture() {
        window->OpenImageFile(fixture->path("a.png"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The key goes to the window itself, with no click on the picture or the strip beforehand.
        QTest::keyClick(window.get(), Qt::Key_Space);
        QCOMPARE(window->currentFile(), fixture->path("b.png"));
    }

    void spaceInTheMinimizedWindowDoesNothing() {
        window->OpenImageFile(fixture->path("a.png"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->showMinimized();
        // The window system may carry out the change later, so the key is sent only once the
        // window reports itself minimized.
        QTRY_VERIFY(window->isMinimized());
        QTest::keyClick(window.get(), Qt::Key_Space);
        QCOMPARE(window->currentFile(), fixture->path("a.png"));
        QVERIFY(!window->pictureView()->isEmpty());
    }

    // The same path again is a new look at the folder: the picture and the strip are read afresh.
    void repeatedPathCommandReloadsAndRefills() {
        const QString a = fixture->path("a.png");
        // MyMessage takes the command text directly, with no socket and no second thread.
        window->MyMessage(a);
        QCOMPARE(window->pictureView()->picture().size(), QSize(40, 20));
        // The same name now holds a picture of another size, so the size in the view tells a fresh
        // read from a kept one. The added aa.png does the same for the strip.
        fixture->write("a.png", PictureFixture::quadrants(16, 48));
        fixture->write("aa.png", PictureFixture::quadrants(8, 8));
        window->MyMessage(a);
        QCOMPARE(window->pictureView()->picture().size(), QSize(16, 48));
        QCOMPARE(listedNames(),
                 QStringList({"a.png", "aa.png", "b.png", "c.jpg", "d.bmp", "e_broken.png"}));
        QCOMPARE(selectedName(), QStringLiteral("a.png"));
    }

    // A file that cannot be shown still brings its folder in; the view says so in Chinese, and
    // nothing is ever written over the file.
    void unreadableFileFillsTheStripAndSaysSo_data() {
        // The second column is the row selected afterwards: the file itself when it is listed,
        // otherwise the last one.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selected");
        QTest::newRow("broken picture") << "e_broken.png" << "e_broken.png";
        QTest::newRow("not a picture") << "notes.txt" << "e_broken.png"; // not listed: the last
    }
    void unreadableFileFillsTheStripAndSaysSo() {
        QFETCH(QString, name);
        window->OpenImageFile(fixture->path("b.png"));
        const auto before = fixture->checksums();
        fixture->write("sub/z.png", PictureFixture::quadrants(10, 10));
        const QString path = fixture->path(name);
        // Moves the strip to the subfolder first, so the listing checked below can only come from
        // opening the unreadable file.
        window->OpenImageFile(fixture->path("sub/z.png"));
        window->OpenImageFile(path);
        QVERIFY(window->pictureView()->isEmpty());
        QCOMPARE(window->pictureView()->message(),
                 QStringLiteral("无法显示“%1”：它不是图片，或图片已损坏。").arg(name));
        // The options remember the path that failed.
        QCOMPARE(fixture->options.QuestionCurImageFile, path);
        QCOMPARE(fixture->options.QuestionCurImageDir, fixture->dir.path());
        QCOMPARE(listedNames(), QStringList({"a.png", "b.png", "c.jpg", "d.bmp", "e_broken.png"}));
        QTEST(selectedName(), "selected");
        // Both rotations are tried on the empty view; the checksums show that neither touched a
        // file.
        for (const char* command : {"actRotate1", "actRotate2"})
            action(command)->trigger();
        auto after = fixture->checksums();
        // Written after the first checksums were taken, so it has to be left out of the
        // comparison.
        after.remove("sub/z.png");
        QCOMPARE(after, before);
        // The next picture clears the message.
        window->OpenImageFile(fixture->path("a.png"));
        QVERIFY(window->pictureView()->message().isEmpty());
    }

    void unreadableFileMessageOnTheScreen() {
        window->OpenImageFile(fixture->path("e_broken.png"));
        // The folder can be chosen through the environment. Only the saving is checked here; the
        // content of the grab is not compared.
        const QString out = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
        QVERIFY(window->grab().save(out + "/viewer-unreadable.png"));
    }

    void rotationRemakesTheThumbnail() {
        const QString a = fixture->path("a.png");
        window->OpenImageFile(a);
        // The index is kept across the rotation, while the lambda asks the model for the image
        // each time and so sees the new thumbnail as soon as it is there.
        const QModelIndex row = thumbnails()->index(thumbnails()->rowOfPath(a));
        const auto thumbnail = [&] { return row.data(Qt::DecorationRole).value<QImage>(); };
        QTRY_VERIFY_WITH_TIMEOUT(!thumbnail().isNull(), 10000);
        // The starting shape, 40 × 20, is wider than high. A quarter turn reverses that, which
        // tells the new thumbnail from the old one without comparing pixels.
        QVERIFY(thumbnail().width() > thumbnail().height());
        action("actRotate1")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!thumbnail().isNull() && thumbnail().width() < thumbnail().height(),
                                 10000);
    }

    void wheelZoomsInStepsOfEightPercent() {
        window->OpenImageFile(fixture->path("a.png"));
        PictureView* view = window->pictureView();
        auto* bar = window->findChild<QSlider*>("zoomBarMain");
        const double fitted = view->zoom();
        // Sends the wheel event straight to the viewport, as its mouse position is in viewport
        // coordinates. One step of a common wheel is DefaultDeltasPerStep, 120.
        auto turnWheel = [view](int delta) {
            const QPointF centre = QRectF(view->viewport()->rect()).center();
            QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(view->viewport(), &wheel);
        };
        // Toward the user (a negative delta) enlarges.
        turnWheel(-QWheelEvent::DefaultDeltasPerStep);
        QVERIFY(qAbs(view->zoom() - fitted * 1.08) < 1e-9);
        QCOMPARE(bar->value(), qRound(view->zoom() * 100));
        // Away from the user: 8 % less a step, two steps at once.
        turnWheel(2 * QWheelEvent::DefaultDeltasPerStep);
        // Steps multiply and do not add up: 1.08 × 0.92 × 0.92 leaves about 0.914 of the fitted
        // zoom, where subtracting 16 % at once would give 0.907.
        const double out = fitted * 1.08 * 0.92 * 0.92;
        QVERIFY2(qAbs(view->zoom() - out) < 1e-9, qPrintable(QString::number(view->zoom() / fitted)));
        QCOMPARE(bar->value(), qRound(view->zoom() * 100));
        // The bar only shows the zoom: dragging it changes nothing.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
        QVERIFY(qAbs(view->zoom() - out) < 1e-9);
        QCOMPARE(bar->value(), qRound(view->zoom() * 100));
    }

    void toolbarStaysCentred_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        // The numbers fit a centred bar 537 wide: (1001 - 537) / 2 = 232, and (400 - 537) / 2 =
        // -68.5, which becomes -68. Rounding down would give -69.
        QTest::newRow("wide") << 1001 << 232;
        // Truncated toward zero: a window narrower than the bar pushes it past the left edge.
        QTest::newRow("narrow") << 400 << -68;
    }
    void toolbarStaysCentred() {
        QFETCH(int, width);
        QFETCH(int, left);
        // The window opens maximized, and a size given to a maximized window would not show.
        window->showNormal();
        window->resize(width, 500);
        // The new width reaches the tool panel with the layout, possibly after resize returns, so
        // it is waited for before the position is read.
        QTRY_COMPARE(window->findChild<QWidget*>("pnlToolC")->width(), width);
        QCOMPARE(window->findChild<QWidget*>("pnlToolMain")->x(), left);
    }

    void thumbnailPanelSlidesOutUnderTheMouse() {
        AutoHidePanel* panel = window->thumbnailPanel();
        // Starts from the folded state, whatever state the window opened the panel in.
        panel->slideIn();
        QVERIFY(!panel->isOut());
        // A made-up enter event stands for the mouse, so the case does not depend on where the
        // real pointer is.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(panel, &enter);
        QVERIFY(panel->isOut());
        QCOMPARE(panel->panel()->width(), 205);
        // It lies over the picture, beside the tab.
        QCOMPARE(panel->panel()->x(), panel->geometry().right() + 1);
        panel->panel()->findChild<QToolButton*>("autoHideButton")->click();
        QVERIFY(!panel->isOut());
    }

    void thumbnailPanelFoldsWhenTheMouseLeavesTheTab() {
        AutoHidePanel* panel = window->thumbnailPanel();
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(panel, &enter);
        QVERIFY(panel->isOut());
        // Back to the picture, never over the panel.
        PictureView* view = window->pictureView();
        // The real pointer is moved as well, so that the leave event and the pointer's position
        // tell the same story.
        QCursor::setPos(view->mapToGlobal(view->rect().bottomRight() - QPoint(5, 5)));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(panel, &leave);
        // Folding may take a moment after the event, hence the wait instead of a direct check.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isOut(), 5000);
    }

    // Triggers the action twice, first with no file opened and then with the current file deleted,
    // and expects no dialog either time.
    void freeRotationNeedsAnExistingCurrentFile() {
        int dialogs = 0;
        // One watcher covers both tries. It closes a dialog that does appear, so a failure ends in
        // a count above 0 and not in a test that hangs.
        whenModalOpens<TfrmRotateOptions>([&](TfrmRotateOptions* dialog) {
            ++dialogs;
            dialog->reject();
        });
        action("actRotateCustom")->trigger();
        window->OpenImageFile(fixture->path("a.png"));
        // Deleted only after opening, so the view still holds the picture and the missing file
        // alone must stop the rotation.
        QVERIFY(QFile::remove(fixture->path("a.png")));
        action("actRotateCustom")->trigger();
        // Gives a dialog that opens late the chance to be counted.
        QTest::qWait(100);
        QCOMPARE(dialogs, 0);
        QVERIFY(!QFile::exists(fixture->path("a.png")));
    }

    void rotationRewritesFileOnceInItsFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<bool>("counterClockwise");
        QTest::newRow("png counter-clockwise") << "a.png"
                                               << "actRotate1" << true;
        QTest::newRow("png clockwise") << "a.png"
                                       << "actRotate2" << false;
        QTest::newRow("jpeg counter-clockwise") << "c.jpg"
                                                << "actRotate1" << true;
        QTest::newRow("bmp clockwise") << "d.bmp"
                                       << "actRotate2" << false;
    }
    void rotationRewritesFileOnceInItsFormat() {
        QFETCH(QString, name);
        QFETCH(QString, actionName);
        QFETCH(bool, counterClockwise);
        const QString file = fixture->path(name);
        QByteArray formatBefore;
        // Read from the file and not taken from the fixture: a JPEG already differs from the
        // picture it was made from, and the rotation starts from what is on disk.
        const QImage original = readBack(file, &formatBefore);
        const auto before = fixture->checksums();
        window->OpenImageFile(file);
        action(actionName.toLatin1())->trigger();

        QByteArray formatAfter;
        const QImage written = readBack(file, &formatAfter);
        QVERIFY(!formatBefore.isEmpty());
        QCOMPARE(formatAfter, formatBefore);
        // Positive angles of QTransform turn clockwise on the screen, where y grows downward, so
        // counter-clockwise is -90.
        const QImage expected =
            original.transformed(QTransform().rotate(counterClockwise ? -90 : 90));
        // Checked first because a picture that was not turned, or was turned twice, can already be
        // told by its size.
        QCOMPARE(written.size(), expected.size());
        // JPEG loses detail when it is written again, so only the quadrant colours can match. PNG
        // and BMP must match in every pixel.
        if (QFileInfo(file).suffix() == "jpg")
            QVERIFY(sameQuadrants(written, expected));
        else
            QCOMPARE(largestDifference(written, expected), 0);
        QVERIFY(sameQuadrants(window->pictureView()->picture(), expected));
        // Only the rotated file changed, and no temporary file was left beside it.
        auto after = fixture->checksums();
        // The first check proves that the file was written at all; without it, a rotation that did
        // nothing would pass the comparison of the others.
        QVERIFY(after.value(name) != before.value(name));
        after.remove(name);
        auto others = before;
        others.remove(name);
        QCOMPARE(after, others);
        QVERIFY(messages->records.isEmpty());
    }

    // The second turn must start from the result of the first. Had it started again from the
    // original, the file would be 20 × 40 instead of 40 × 20 and the difference -1.
    void rotatingTwiceAddsUp() {
        const QString file = fixture->path("a.png");
        const QImage original = readBack(file);
        window->OpenImageFile(file);
        action("actRotate1")->trigger();
        action("actRotate1")->trigger();
        QCOMPARE(largestDifference(readBack(file), original.transformed(QTransform().rotate(180))),
                 0);
    }

    void nothingWrittenWhileViewIsEmpty_data() {
        // Three ways to an empty view while a.png stays the current file, the state in which a
        // careless write would destroy a.png.
        QTest::addColumn<QString>("how");
        QTest::newRow("broken picture opened") << "broken";
        QTest::newRow("open dialog cancelled") << "cancel";
        QTest::newRow("next picture gone") << "gone";
    }
    void nothingWrittenWhileViewIsEmpty() {
        QFETCH(QString, how);
        window->OpenImageFile(fixture->path("a.png"));
        if (how == "broken") {
            window->OpenImageFile(fixture->path("e_broken.png"));
        } else if (how == "cancel") {
            // An empty answer is what a cancelled file dialog returns.
            messages->fileAnswers.enqueue(QString());
            action("actOpen")->trigger();
            QCOMPARE(messages->count(MessageService::Kind::OpenFile), 1);
            // The dialog is given the folder of the picture opened before.
            QCOMPARE(messages->lastText(MessageService::Kind::OpenFile), fixture->dir.path());
        } else {
            // The strip was filled earlier and still lists b.png, so the next step runs into a
            // file that is gone.
            QVERIFY(QFile::remove(fixture->path("b.png")));
            action("actNext")->trigger();
        }
        QVERIFY(window->pictureView()->isEmpty());
        // The empty view and the current file disagree on purpose here; rotating must go by the
        // view.
        QCOMPARE(window->currentFile(), fixture->path("a.png"));
        const auto before = fixture->checksums();
        action("actRotate1")->trigger();
        action("actRotate2")->trigger();
        // A thumbnail the user picks afterwards writes nothing back either.
        window->thumbnailStrip()->setCurrentIndex(thumbnails()->index(3));
        QCOMPARE(window->currentFile(), fixture->path(thumbnails()->pathAt(3).section('/', -1)));
        QCOMPARE(fixture->checksums(), before);
    }

    void thumbnailChoiceWritesOnlyChangedPicture() {
        const auto before = fixture->checksums();
        window->OpenImageFile(fixture->path("c.jpg"));
        // The user picks a.png, then b.png: neither jpeg nor png is re-encoded.
        window->thumbnailStrip()->setCurrentIndex(thumbnails()->index(0));
        QCOMPARE(window->currentFile(), fixture->path("a.png"));
        window->thumbnailStrip()->setCurrentIndex(thumbnails()->index(1));
        QCOMPARE(window->currentFile(), fixture->path("b.png"));
        QCOMPARE(fixture->checksums(), before);
    }

    void failedWriteIsReportedAndFileKept() {
        // GIF pictures can be read but not written: the user is told, the file stays.
        if (QImageWriter::supportedImageFormats().contains("gif"))
            QSKIP("this Qt writes GIF");
        // One red pixel.
        fixture->writeBytes("g.gif",
                            QByteArray::fromHex("47494638396101000100800000ff000000000021f90400"
                                                "000000002c00000000010001000002024401003b"));
        // Taken after g.gif was added, so the last check covers the GIF itself and would also show
        // a temporary file left by the failed write.
        const auto before = fixture->checksums();
        window->OpenImageFile(fixture->path("g.gif"));
        QVERIFY(!window->pictureView()->isEmpty());
        action("actRotate1")->trigger();
        // Exactly one report, and it names the file, so the user knows which picture was not
        // saved.
        QCOMPARE(messages->count(MessageService::Kind::Error), 1);
        QVERIFY(messages->lastText(MessageService::Kind::Error).contains("g.gif"));
        QCOMPARE(fixture->checksums(), before);
    }

    // The dialog belongs to the file it was opened for. While it is open, a command brings in
    // b.png; OK must then turn a.png and leave b.png and the view alone.
    void freeRotationTurnsTheDialogsFile() {
        const QString a = fixture->path("a.png");
        const QString b = fixture->path("b.png");
        const QByteArray bBefore = fixture->checksums().value("b.png");
        window->OpenImageFile(a);
        // Checked after the action, because the checks inside the step would count for nothing if
        // the dialog had never opened.
        bool dialogSeen = false;
        whenModalOpens<TfrmRotateOptions>([&](TfrmRotateOptions* dialog) {
            dialogSeen = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("旋转选项"));
            QCOMPARE(dialog->fileName(), a);
            auto* degree = dialog->findChild<QDoubleSpinBox*>("spinEdtDegree");
            QCOMPARE(degree->value(), 3.0);
            // Half a quarter turn, so that two previews add up to a picture that is easy to
            // predict.
            degree->setValue(45);
            auto* preview = dialog->findChild<PictureView*>("imgPreview");
            auto* previewButton = dialog->findChild<QPushButton*>("btnPreview");
            previewButton->click();
            previewButton->click();
            // Two previews of 45 show a quarter turn (in the middle of the grown black canvas).
            const QImage shown = preview->picture();
            const QImage quarter =
                PictureFixture::quadrants(40, 20).transformed(QTransform().rotate(-90));
            const QPoint middle(shown.width() / 2, shown.height() / 2);
            const QList<QColor> expected = quadrantColours(quarter);
            // The quarter turn of 40 × 20 is 20 × 40, whose quadrant middles lie 5 and 10 pixels
            // from its centre. The order is that of quadrantColours.
            const QList<QPoint> offsets{{-5, -10}, {5, -10}, {-5, 10}, {5, 10}};
            for (int i = 0; i < offsets.size(); ++i) {
                const QColor seen = shown.pixelColor(middle + offsets[i]);
                // Wider than the usual tolerance, since two turns by 45 degrees each blend
                // neighbouring pixels.
                QVERIFY2(std::abs(seen.red() - expected[i].red()) < 60 &&
                             std::abs(seen.green() - expected[i].green()) < 60 &&
                             std::abs(seen.blue() - expected[i].blue()) < 60,
                         qPrintable(seen.name() + " " + expected[i].name()));
            }
            // The preview canvas grows with each turn, and what the picture does not cover is
            // black.
            QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::black));
            // A picture arrives by command while the dialog is open.
            window->MyMessage(b);
            dialog->findChild<QPushButton*>("btnOK")->click();
        });
        action("actRotateCustom")->trigger();
        QVERIFY(dialogSeen);
        QCOMPARE(window->currentFile(), b);
        // The file that became current while the dialog was open keeps its bytes.
        QCOMPARE(fixture->checksums().value("b.png"), bBefore);
        // a.png turned by 45 only: the canvas grew to hold it and the corners are black.
        const QImage turned = readBack(a);
        // The bounding box of 40 × 20 turned by 45°: (40 + 20) / √2 = 42.4 each way.
        QCOMPARE(turned.size(), QSize(43, 43));
        QCOMPARE(turned.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(turned.pixelColor(42, 42), QColor(Qt::black));
        // Counter-clockwise: the red top-left quadrant ends up low on the left.
        const QColor leftMiddle = turned.pixelColor(12, 24);
        QVERIFY2(leftMiddle.red() > 200 && leftMiddle.green() < 60, qPrintable(leftMiddle.name()));
        // The view still shows b.png, 30 × 60; the turned a.png was written without being brought
        // into it.
        QCOMPARE(window->pictureView()->picture().size(), QSize(30, 60));
    }

    void freeRotationCancelledWritesNothing() {
        const auto before = fixture->checksums();
        window->OpenImageFile(fixture->path("a.png"));
        whenModalOpens<TfrmRotateOptions>([](TfrmRotateOptions* dialog) {
            dialog->findChild<QPushButton*>("btnCancel")->click();
        });
        action("actRotateCustom")->trigger();
        QCOMPARE(fixture->checksums(), before);
    }

    void freeRotationClockwiseOnCurrentFile() {
        const QString a = fixture->path("a.png");
        const QImage original = readBack(a);
        window->OpenImageFile(a);
        whenModalOpens<TfrmRotateOptions>([](TfrmRotateOptions* dialog) {
            dialog->findChild<QDoubleSpinBox*>("spinEdtDegree")->setValue(90);
            // The second radio button means clockwise. It is found by its place among the dialog's
            // children, so adding or reordering radio buttons would upset this line.
            dialog->findChildren<QRadioButton*>().at(1)->click();
            // RotateDegree counts counter-clockwise as positive, the opposite of QTransform, so
            // this -90 corresponds to rotate(90) below.
            QCOMPARE(dialog->RotateDegree(), -90);
            dialog->findChild<QPushButton*>("btnOK")->click();
        });
        action("actRotateCustom")->trigger();
        const QImage expected = original.transformed(QTransform().rotate(90));
        // PNG adds no loss of its own, so a tolerance of 2 leaves room only for rounding in the
        // turn itself.
        QVERIFY(sameQuadrants(readBack(a), expected, 2));
        QVERIFY(sameQuadrants(window->pictureView()->picture(), expected, 2));
    }

    // Halves go to the nearest even number: 2.5 becomes 2 and 3.5 becomes 4. Clockwise then turns
    // the sign, so 2.5 gives -2 and not -3.
    void rotateDegreeRounding_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<int>("expected");
        QTest::newRow("2.5 to even") << 2.5 << false << 2;
        QTest::newRow("3.5 to even") << 3.5 << false << 4;
        QTest::newRow("0.01 to nothing") << 0.01 << false << 0;
        QTest::newRow("359") << 359.0 << false << 359;
        QTest::newRow("clockwise 90") << 90.0 << true << -90;
        QTest::newRow("clockwise 2.5") << 2.5 << true << -2;
    }
    void rotateDegreeRounding() {
        QFETCH(double, value);
        QFETCH(bool, clockwise);
        QFETCH(int, expected);
        // Called on the class, so the rounding is tested without opening a dialog.
        QCOMPARE(TfrmRotateOptions::roundedDegree(value, clockwise), expected);
    }

    void printsPictureToPdf() {
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath("empty.pdf"));
        // With nothing in the view printTo must refuse before it starts on the printer, as
        // starting would already create the file.
        QVERIFY(!window->printTo(printer));
        QVERIFY(!QFile::exists(out.filePath("empty.pdf")));

        window->OpenImageFile(fixture->path("a.png"));
        // The same printer is used again, which also shows that the refused call left it usable.
        printer.setOutputFileName(out.filePath("a.pdf"));
        QVERIFY(window->printTo(printer));
        QFile pdf(out.filePath("a.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.contains("/Subtype /Image"));
        // The picture goes into the PDF with its own 40 pixels of width, not scaled up to the
        // resolution of the printer.
        QVERIFY(bytes.contains("/Width 40"));
    }

    void printPreviewOnlyWithPicture() {
        int previews = 0;
        QString jobName;
        // Closes the preview at once, so the action that opened it can return; the name is read
        // first, while the dialog and its printer exist.
        auto countPreview = [&](QPrintPreviewDialog* dialog) {
            ++previews;
            jobName = dialog->printer()->docName();
            dialog->reject();
        };
        whenModalOpens<QPrintPreviewDialog>(countPreview);
        action("actPrint")->trigger();
        // Time for a preview that should not come; the same watcher then catches the one that
        // should.
        QTest::qWait(100);
        QCOMPARE(previews, 0);
        window->OpenImageFile(fixture->path("a.png"));
        action("actPrint")->trigger();
        QCOMPARE(previews, 1);
        // The print job is named after the folder of the picture, not after the file.
        QCOMPARE(jobName, fixture->dir.path());
    }

    void previewPrintsThePicturePreviewed() {
        QTemporaryDir out;
        const QString pdfFile = out.filePath("preview.pdf");
        window->OpenImageFile(fixture->path("a.png"));
        // The action below blocks while the preview is open, so the arriving picture and the
        // printing both have to happen inside this step.
        whenModalOpens<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
            // Another picture arrives while the preview is open; printing from the preview
            // still prints the one it shows.
            window->MyMessage(fixture->path("b.png"));
            // Sends the output to a file, so the test needs no real printer and can inspect what
            // was printed.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdfFile);
            // Asks for the pages by hand, through the same signal the dialog uses to have them
            // painted.
            emit dialog->paintRequested(dialog->printer());
            dialog->reject();
        });
        action("actPrint")->trigger();
        // Proves that the second picture did arrive; otherwise the widths below would say nothing.
        QCOMPARE(window->currentFile(), fixture->path("b.png"));
        QFile pdf(pdfFile);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // The widths tell the pictures apart: a.png is 40 pixels wide and b.png 30.
        QVERIFY(bytes.contains("/Width 40"));
        QVERIFY(!bytes.contains("/Width 30"));
    }

    void screenshotShowsPictureAndThumbnails() {
        const QImage photo = PictureFixture::quadrants(800, 600);
        for (int i = 0; i < 6; ++i)
            fixture->write(QStringLiteral("照片%1.jpg").arg(i), photo, "JPG");
        window->OpenImageFile(fixture->path("照片2.jpg"));
        window->thumbnailPanel()->slideOut();
        // The grab should show finished thumbnails, so it waits until each row has been dealt
        // with.
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails()->loadedCount(), thumbnails()->rowCount(), 10000);
        QTest::qWait(50);
        const QImage shot = window->grab().toImage();
        const QString saved = qEnvironmentVariable("MIRAVEL_SCREENSHOT");
        if (!saved.isEmpty())
            shot.save(saved);
        // The picture's quadrants show in the view, right of the thumbnail panel.
        const QRect view(window->pictureView()->mapTo(window.get(), QPoint()),
                         window->pictureView()->size());
        // An eighth of the view right of and below its centre: close enough to lie on the fitted
        // picture, far enough to be inside the white quadrant, and away from the panel on the
        // left.
        const QPoint bottomRight = view.center() + QPoint(view.width() / 8, view.height() / 8);
        const QColor seen = shot.pixelColor(bottomRight);
        // Not quite 255, to allow for JPEG and scaling. Red, green and blue each lack two
        // channels, so no other quadrant can pass.
        QVERIFY2(seen.red() > 235 && seen.green() > 235 && seen.blue() > 235,
                 qPrintable(seen.name()));
    }
};

QTEST_MAIN(TestMiravelViewer)
#include "test_miravel_viewer.moc"
