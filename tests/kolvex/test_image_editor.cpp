// The picture editor window on a question item of a fixture store, offscreen; message boxes
// scripted, the host's three callbacks recorded.

#include "../support/ModalDialogStep.h"
#include "QuestionItemFixture.h"

#include "PictureStore.h"
#include "uDmMain.h"
#include "uFraImageItem.h"
#include "uInput_EditItemImages.h"
#include "uMyWarning.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImageWriter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// The writer encodes into an in-memory buffer over the returned array. Tests use these bytes for
// pictures that do not start as PNG, so a re-encoding on save can be told from untouched data.
QByteArray jpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.write(image);
    return bytes;
}

// Appends a picture with exactly these bytes, name, tag and placement.
void appendPicture(QTextDocument* doc, const PartPicture& picture) {
    // The store takes the bytes first because the key it returns is what the image format in the
    // text refers to.
    const QString key = PictureStore::of(doc)->add(picture.bytes);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(PictureFormat::make(key, picture));
}

// Like appendPicture(), this goes to the end of the part, so the order of calls in a test is the
// order of items in the document.
void appendText(QTextDocument* doc, const QString& text) {
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

// Placement is Baseline here; a test that checks whether placement survives has to choose another
// one itself. Calling it again with the same arguments gives a picture to compare bytes with.
PartPicture pngPicture(const QString& name, int w = 80, int h = 60) {
    return PartPicture::fromImage(fixture::patternImage(w, h), name, PictureVAlign::Baseline);
}

// These are positions in the part's full item list, not a running count of pictures. They can
// therefore be passed to PartItems::picture() and compared with a tab's ItemNo.
QList<int> pictureIndexes(const QTextDocument* doc) {
    QList<int> indexes;
    for (const PartItem& item : PartItems::list(*doc))
        if (item.kind == PartItemKind::Picture)
            indexes << item.index;
    return indexes;
}

// What a key press is on an X11 keyboard: the key code of where the key sits.
void pressPlaced(QWidget* target, int key, quint32 scanCode, Qt::KeyboardModifiers mods,
                 const QString& text) {
    // QTest::keyClick() takes no scan code, so the event is built by hand; native virtual key and
    // native modifiers stay 0. sendEvent() delivers it synchronously, which lets the caller check
    // the effect on its next line.
    QKeyEvent press(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
    QApplication::sendEvent(target, &press);
}

} // namespace

// Each case builds its own Editor, so no pictures, options or recorded calls carry over. The usual
// order is to fill the parts, call load(), act on the window, and then read the parts' documents
// back, because they show what was really saved.
class TestImageEditor : public QObject {
    Q_OBJECT

    struct Editor : QuestionItemFixture {
        // As a member of the derived struct, the window is built after the fixture base and
        // destroyed before it, so the fixture's question item outlives it.
        TfrmInput_EditItemImages window;
        // One entry per call of the whiten-all callback, holding the question index the window
        // passed.
        QList<int> whitenedHosts;
        // One entry per call of the resize-all callback: the zoom in percent, then the current
        // question index.
        QList<QPair<int, int>> resizedHosts;
        // The host's list of questions. Its positions are the indexes the window asks for, and the
        // fixture's own item is number 0.
        QList<TfraQuestionItem*> open;

        Editor() {
            open << item;
            // An index outside the list yields null, which is how the window meets the first and
            // the last question when it steps.
            window.OnGetQuestionItem = [this](int i) {
                return i >= 0 && i < open.size() ? open.at(i) : nullptr;
            };
            // Both callbacks only record. They change no other question, so whatever a test finds
            // altered in a part was done by the window itself.
            window.OnPiaoBaiAllImages = [this](int cur) { whitenedHosts << cur; };
            window.OnResizeAllImages = [this](int z, int cur) { resizedHosts << qMakePair(z, cur); };
            // Cases about dropped edits or the question on closing turn this off again after
            // construction.
            IniOptions->EditImageAutoSave = true;
        }
        // Call this once the parts hold their pictures, since the tabs are built from what the
        // item contains at that moment. It waits for an active window because Qt gives keyboard
        // focus only to widgets of the active one.
        void load() {
            window.LoadImages4QuestionItem(item);
            window.show();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
        // Gives null when the index has no tab or the page is not a TfraImageItem.
        TfraImageItem* pictureAt(QTabWidget* pc, int i) {
            return qobject_cast<TfraImageItem*>(pc->widget(i));
        }
    };

private slots:
    void opensOnTheFirstPartWithPictures() {
        Editor e;
        appendPicture(e.item->rveAnswer->document(), pngPicture("A1"));
        appendPicture(e.item->rveImprove->document(), pngPicture("I1"));
        e.load();
        QCOMPARE(e.window.pcQuestionItem->currentIndex(), 1);
        QCOMPARE(e.window.pcQuestionItem->tabText(1), QStringLiteral("答案"));
        // Tabs of empty parts are hidden rather than removed, so the filled ones keep their fixed
        // places: the answer at 1 and the improve part at 4.
        const QList<bool> visible{false, true, false, false, true};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(e.window.pcQuestionItem->isTabVisible(i), visible.at(i));
        QCOMPARE(e.window.CurImageItem()->PicName, QStringLiteral("A1"));
    }

    void captionsCountPerPartAndUnnamedPicturesGetAnId() {
        Editor e;
        QTextDocument* question = e.item->rveQuestion->document();
        appendPicture(question, pngPicture("Q1"));
        // Text between two pictures makes an item position differ from a picture number, while the
        // captions must still run 1, 2, 3.
        appendText(question, QStringLiteral("如图"));
        appendPicture(question, pngPicture(QString()));
        appendPicture(question, pngPicture("Q3"));
        appendPicture(e.item->rveAnswer->document(), pngPicture("A1"));
        e.load();
        QCOMPARE(e.window.pcImgQuestion->count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(e.window.pcImgQuestion->tabText(i), QStringLiteral("图片%1").arg(i + 1));
        QCOMPARE(e.window.pcImgAnswer->tabText(0), QStringLiteral("图片1"));
        QCOMPARE(e.window.pcImgQuestion->tabPosition(), QTabWidget::West);
        // The unnamed one was named in the question at once, without any save.
        const QString given = e.pictureAt(e.window.pcImgQuestion, 1)->PicName;
        QCOMPARE(given.size(), 30);
        QCOMPARE(PartItems::picture(*question, pictureIndexes(question).at(1))->name, given);
        QCOMPARE(e.pictureAt(e.window.pcImgQuestion, 2)->ItemNo, pictureIndexes(question).at(2));
    }

    void savingWritesPngInPlaceKeepingNameTagAndPlacement() {
        Editor e;
        QTextDocument* question = e.item->rveQuestion->document();
        appendText(question, QStringLiteral("甲"));
        PartPicture photo;
        photo.name = QStringLiteral("20260101120000000ABCDEF0123456");
        photo.tag = QStringLiteral("原图");
        // Differs from the Baseline that pngPicture() uses, so a placement reset to that value on
        // saving would show.
        photo.vAlign = PictureVAlign::AbsMiddle;
        photo.bytes = jpegBytes(fixture::patternImage(120, 90));
        appendPicture(question, photo);
        appendText(question, QStringLiteral("乙"));
        appendPicture(question, pngPicture("Q2"));
        // Taken before the window touches the document; equal indexes after saving show that each
        // picture was replaced where it stood.
        const QList<int> before = pictureIndexes(question);
        e.load();
        e.window.toolActionExecute(1); // whiten the current (first) picture
        const QImage whitened = e.window.CurImageItem()->imgItem->image();
        e.window.actSave->trigger();
        QCOMPARE(pictureIndexes(question), before);
        // Every picture appears in the plain text as one object replacement character. With those
        // removed, only the two texts around the first picture may be left, in their old order.
        QCOMPARE(question->toPlainText().remove(QChar::ObjectReplacementCharacter),
                 QStringLiteral("甲乙"));
        const auto stored = PartItems::picture(*question, before.at(0));
        // The picture went in as JPEG, so being PNG now proves it was written anew.
        QVERIFY(stored->isPng());
        QCOMPARE(stored->name, photo.name);
        QCOMPARE(stored->tag, photo.tag);
        QCOMPARE(stored->vAlign, PictureVAlign::AbsMiddle);
        // QImage equality takes the pixel format into account, and a decoded PNG need not have the
        // format of the picture in the editor. Both sides are brought to RGB32 so that only pixels
        // are compared.
        QCOMPARE(stored->image().convertToFormat(QImage::Format_RGB32),
                 whitened.convertToFormat(QImage::Format_RGB32));
        // The write-back is no editing step of the part.
        QVERIFY(!question->isUndoAvailable());
    }

    void aClosedTabKeepsItsPicture() {
        Editor e;
        QTextDocument* question = e.item->rveQuestion->document();
        PartPicture photo = pngPicture("Q1");
        // With JPEG bytes in the store, even a save of unchanged pixels as PNG would alter them,
        // so equal bytes below mean the picture was not written at all.
        photo.bytes = jpegBytes(fixture::patternImage(50, 40));
        appendPicture(question, photo);
        appendPicture(question, pngPicture("Q2"));
        e.load();
        for (TfraImageItem* item : {e.pictureAt(e.window.pcImgQuestion, 0),
                                    e.pictureAt(e.window.pcImgQuestion, 1)})
            item->PiaoBai();
        // Emitting the signal stands for a click on the tab's close button. Both pictures are
        // already changed by then, so the closed one has an edit that saving must leave out, while
        // the other one must still be written.
        emit e.window.pcImgQuestion->tabCloseRequested(0);
        QCOMPARE(e.window.pcImgQuestion->count(), 1);
        e.window.actSave->trigger();
        const QList<int> indexes = pictureIndexes(question);
        QCOMPARE(PartItems::picture(*question, indexes.at(0))->bytes, photo.bytes);
        QVERIFY(PartItems::picture(*question, indexes.at(1))->bytes != pngPicture("Q2").bytes);
    }

    // The digit shortcuts go by where the key sits, not by the character it gives. Each row names
    // the focused widget, the key event and the single effect expected from it.
    void keysByFocus_data() {
        QTest::addColumn<QString>("focus"); // picture, fontBox, textTool, textEditor
        QTest::addColumn<int>("key");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expect"); // whitenAll, mask, eraser, crop, line, text, whitenCur, undo, typed, nothing
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("picture 1") << "picture" << int(Qt::Key_1) << 10u << 0 << "1" << "whitenAll";
        // With Shift the key arrives as an exclamation mark but keeps scan code 10, so it must act
        // like a plain 1.
        QTest::newRow("picture Shift+1") << "picture" << int(Qt::Key_Exclam) << 10u << shift << "!" << "whitenAll";
        QTest::newRow("picture 2") << "picture" << int(Qt::Key_2) << 11u << 0 << "2" << "mask";
        QTest::newRow("picture 3") << "picture" << int(Qt::Key_3) << 12u << 0 << "3" << "eraser";
        QTest::newRow("picture 4") << "picture" << int(Qt::Key_4) << 13u << 0 << "4" << "crop";
        QTest::newRow("picture 5") << "picture" << int(Qt::Key_5) << 14u << 0 << "5" << "line";
        QTest::newRow("picture 6") << "picture" << int(Qt::Key_6) << 15u << 0 << "6" << "text";
        QTest::newRow("picture grave") << "picture" << int(Qt::Key_QuoteLeft) << 49u << 0 << "`" << "whitenCur";
        // The same Key_1 from the keypad has another scan code, 87, and must do nothing.
        QTest::newRow("picture keypad 1") << "picture" << int(Qt::Key_1) << 87u << int(Qt::KeypadModifier) << "1" << "nothing";
        QTest::newRow("picture Ctrl+Z") << "picture" << int(Qt::Key_Z) << 52u << ctrl << "" << "undo";
        QTest::newRow("font box 1") << "fontBox" << int(Qt::Key_1) << 10u << 0 << "1" << "typed";
        // A digit belongs to the font box, but Ctrl+Z there still undoes the picture's last step
        // and leaves the box at 7.
        QTest::newRow("font box Ctrl+Z") << "fontBox" << int(Qt::Key_Z) << 52u << ctrl << "" << "undo";
        // Focus stays on the picture, yet with the text tool chosen a digit no longer works as a
        // shortcut.
        QTest::newRow("text tool 1") << "textTool" << int(Qt::Key_1) << 10u << 0 << "1" << "nothing";
        QTest::newRow("text editor 1") << "textEditor" << int(Qt::Key_1) << 10u << 0 << "1" << "typed";
    }
    // Sends one key and then checks the possible effects separately, so a row also fails when the
    // key does something besides the expected thing.
    void keysByFocus() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(uint, scanCode);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, expect);
        Editor e;
        appendPicture(e.item->rveQuestion->document(), pngPicture("Q1", 200, 150));
        e.load();
        TfraImageItem* item = e.window.CurImageItem();
        // One undoable step to see Ctrl+Z.
        item->ChangeBrightness(40);
        item->ImgMergeAll();
        // The state after the brightness step: an undo must move away from it, and a typed or
        // ignored key must leave it as it is.
        const QImage bright = item->imgItem->image();
        QWidget* target = item->imgItem;
        if (focus == "fontBox") {
            target = e.window.spinFontSize;
            e.window.spinFontSize->setValue(7);
        } else if (focus == "textTool") {
            item->Draw_Text();
        } else if (focus == "textEditor") {
            // The inline editor exists only after a double click on a selected text object, so an
            // empty text is added and selected first.
            item->ObjTextAdd(12, QString());
            item->imgItem->selectObject(0);
            QTest::mouseDClick(item->imgItem->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
            QVERIFY(item->imgItem->textEditor());
            target = item->imgItem->textEditor();
        }
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // The whole value is selected so that a typed 1 replaces the 7; otherwise the box would
        // not read exactly "1".
        if (focus == "fontBox")
            e.window.spinFontSize->selectAll();
        // Read after the setup above, because choosing the text tool or adding a text can itself
        // change the state.
        const TOTState stateBefore = item->State;
        pressPlaced(target, key, scanCode, Qt::KeyboardModifiers(modifiers), text);
        const QImage now = item->imgItem->image();
        if (expect == "whitenAll") {
            QCOMPARE(e.whitenedHosts, QList<int>{0});
            // Read from the question's document and not from the editor; the one-bit format there
            // shows that the whitened picture has already been stored.
            QCOMPARE(PartItems::picture(*e.item->rveQuestion->document(), 0)->image().format(),
                     QImage::Format_Mono); // whitened and saved at once
        } else {
            QVERIFY(e.whitenedHosts.isEmpty());
        }
        // Only the tool keys appear here. For any other expectation the lookup fails and the state
        // must be the one from before the key press.
        const QMap<QString, TOTState> states{{"mask", otDraw_Rectangle}, {"eraser", otEraser},
                                             {"crop", otSel_Crop},       {"line", otDraw_Line},
                                             {"text", otText}};
        if (states.contains(expect))
            QCOMPARE(item->State, states.value(expect));
        else
            QCOMPARE(item->State, stateBefore);
        if (expect == "whitenCur")
            QCOMPARE(now.format(), QImage::Format_Mono);
        if (expect == "undo")
            QVERIFY(now != bright);
        else if (expect == "nothing" || expect == "typed")
            QCOMPARE(now, bright);
        if (focus == "fontBox")
            QCOMPARE(e.window.spinFontSize->text(), expect == "typed" ? QString("1") : QString("7"));
        if (focus == "textEditor")
            QCOMPARE(item->imgItem->textEditor()->text(), QString("1"));
    }

    void steppingWithoutAutoSaveDropsEditsAndStopsAtTheEnds() {
        Editor e;
        IniOptions->EditImageAutoSave = false;
        const PartPicture first = pngPicture("Q1");
        appendPicture(e.item->rveQuestion->document(), first);
        TfraQuestionItem* second = e.newItem();
        appendPicture(second->rveAnswer->document(), pngPicture("S1", 30, 30));
        // Appended after the fixture's item, so the second question has index 1 and is also the
        // last.
        e.open << second;
        e.load();
        e.window.toolActionExecute(1);
        e.window.actNext->trigger();
        QCOMPARE(e.window.CurQuestionItemIndex, 1);
        QCOMPARE(e.window.CurQuestionItem, second);
        QCOMPARE(e.window.CurImageItem()->PicName, QStringLiteral("S1"));
        // The second question has pictures in its answer only, so the first question's tabs must
        // be gone.
        QCOMPARE(e.window.pcImgQuestion->count(), 0);
        QCOMPARE(PartItems::picture(*e.item->rveQuestion->document(), 0)->bytes, first.bytes);
        QCOMPARE(e.messages.count(MessageService::Kind::Question), 0);
        // The host has no question 2, so the window reports the end and stays on index 1 with its
        // picture still shown.
        e.window.actNext->trigger();
        QCOMPARE(e.messages.lastText(MessageService::Kind::Information), QStringLiteral("已是最后一题！"));
        QCOMPARE(e.window.CurQuestionItemIndex, 1);
        QCOMPARE(e.window.CurImageItem()->PicName, QStringLiteral("S1"));
        // The first step returns to question 0; the second finds nothing before it and only brings
        // up the message.
        e.window.actPrior->trigger();
        e.window.actPrior->trigger();
        QCOMPARE(e.messages.lastText(MessageService::Kind::Information), QStringLiteral("已是第一题！"));
        QCOMPARE(e.window.CurQuestionItem, e.item);
    }

    void closingAsksWithoutAutoSave() {
        Editor e;
        IniOptions->EditImageAutoSave = false;
        const PartPicture first = pngPicture("Q1");
        appendPicture(e.item->rveQuestion->document(), first);
        e.load();
        e.window.toolActionExecute(1);
        // The answer is queued before close(), which asks its question while it runs.
        e.messages.yesNoAnswers << true;
        e.window.close();
        QCOMPARE(e.messages.count(MessageService::Kind::Question), 1);
        QCOMPARE(e.messages.lastText(MessageService::Kind::Question), QStringLiteral("是否保存更改结果？"));
        QVERIFY(PartItems::picture(*e.item->rveQuestion->document(), 0)->bytes != first.bytes);
        QVERIFY(!e.window.isVisible());
    }

    void resizingTheCurrentPictureKeepsWhatWasShown() {
        Editor e;
        appendPicture(e.item->rveQuestion->document(), pngPicture("Q1", 80, 60));
        appendPicture(e.item->rveQuestion->document(), pngPicture("Q2", 10, 3));
        e.load();
        TfraImageItem* item = e.window.CurImageItem();
        // 80x60 at 150 % is shown as 120x90. The resize makes that the real size and returns the
        // zoom to 100, so the picture looks the same on screen.
        item->zoom(150);
        QCOMPARE(e.window.edtZoom->value(), 150.0);
        e.window.toolActionExecute(24);
        QCOMPARE(item->imgItem->imageSize(), QSize(120, 90));
        QCOMPARE(item->imgItem->zoom(), 100.0);
        QCOMPARE(e.window.edtZoom->value(), 100.0);
        // The smallest zoom on a thin picture still leaves a picture.
        e.window.pcImgQuestion->setCurrentIndex(1);
        TfraImageItem* thin = e.window.CurImageItem();
        // The zoom is held at its lower limit of 5 %. For the 10x3 picture that gives 0.5x0.15
        // pixels, so each side has to be raised to 1.
        thin->zoom(0.1);
        QCOMPARE(thin->imgItem->zoom(), 5.0);
        e.window.toolActionExecute(24);
        QCOMPARE(thin->imgItem->imageSize(), QSize(1, 1));
        QCOMPARE(e.messages.count(MessageService::Kind::Error), 0);
    }

    void resizingEveryQuestionAsksFirst_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("noticeFile");
        QTest::addColumn<QString>("answer"); // ok, okNoMore, cancel
        QTest::addColumn<bool>("resized");
        QTest::addColumn<bool>("showAfter");
        // At 100 % there is nothing to resize, so the notice is skipped as well.
        QTest::newRow("zoom 100: nothing, no notice") << 100 << true << "" << false << true;
        QTest::newRow("ok") << 200 << true << "ok" << true << true;
        QTest::newRow("no more notices") << 200 << true << "okNoMore" << true << false;
        QTest::newRow("cancel") << 200 << true << "cancel" << false << true;
        // Without its text file the notice cannot be shown; an error message appears instead and
        // nothing is resized.
        QTest::newRow("notice file missing") << 200 << false << "" << false << true;
    }
    void resizingEveryQuestionAsksFirst() {
        QFETCH(int, zoom);
        QFETCH(bool, noticeFile);
        QFETCH(QString, answer);
        QFETCH(bool, resized);
        QFETCH(bool, showAfter);
        Editor e;
        if (noticeFile) {
            QDir(AppPath).mkpath(QStringLiteral("custom"));
            QVERIFY(QFile::copy(QStringLiteral(KX_SOURCE_DIR "/resources/app/custom/ResizeAllImagesInfo.txt"),
                                AppPath + QStringLiteral("custom/ResizeAllImagesInfo.txt")));
        }
        IniOptions->InfoShowResizeAllImages = true;
        appendPicture(e.item->rveQuestion->document(), pngPicture("Q1", 40, 30));
        // Lies in a part that is not the current one, so its size shows whether the resize went
        // beyond the visible picture.
        appendPicture(e.item->rveAnswer->document(), pngPicture("A1", 20, 10));
        e.load();
        e.window.CurImageItem()->zoom(zoom);
        bool noticeShown = false;
        QString shownText;
        // Set up before the action is triggered, because the modal notice blocks trigger() until
        // one of its buttons is clicked.
        actOnModalDialog<TfrmMyWarning>(&e.window, [&](TfrmMyWarning* notice) {
            noticeShown = true;
            shownText = notice->mmoInfo->toPlainText();
            QVERIFY(!notice->chkNextTime->isChecked());
            notice->chkNextTime->setChecked(answer == "okNoMore");
            (answer == "cancel" ? notice->btnCancel : notice->btnOk)->click();
        });
        e.window.actTool_Resize_AllQuestion_All->trigger();
        // An empty answer marks the rows in which no notice may come up.
        QCOMPARE(noticeShown, !answer.isEmpty());
        if (noticeShown)
            QVERIFY(shownText.contains(QStringLiteral("缩放比例")));
        QCOMPARE(e.resizedHosts.size(), resized ? 1 : 0);
        const QSize answerPicture =
            PartItems::picture(*e.item->rveAnswer->document(), 0)->image().size();
        // 20x10 at 200 % becomes 40x20; without a resize it must keep its first size.
        QCOMPARE(answerPicture, resized ? QSize(40, 20) : QSize(20, 10));
        QCOMPARE(IniOptions->InfoShowResizeAllImages, showAfter);
        QCOMPARE(e.messages.count(MessageService::Kind::Error), noticeFile ? 0 : 1);
        // Switched off, the next one goes without a notice.
        if (answer == "okNoMore") {
            // A zoom other than 100 is needed, since at 100 the action does nothing. No dialog
            // step is prepared this time, because the action must reach the host without a notice.
            e.window.CurImageItem()->zoom(50);
            e.window.actTool_Resize_AllQuestion_All->trigger();
            QCOMPARE(e.resizedHosts.size(), 2);
            QCOMPARE(e.resizedHosts.last(), qMakePair(50, 0));
        }
    }

    void theToolPanelFollowsTheLeftHandSetting() {
        Editor e;
        appendPicture(e.item->rveQuestion->document(), pngPicture("Q1"));
        e.load();
        // The layout settles in the event loop, so positions are polled rather than read once.
        QTRY_VERIFY(e.window.loTools->x() > e.window.pcQuestionItem->x());
        e.window.chkLeftHand->setChecked(true);
        QVERIFY(IniOptions->SystemLeftHand);
        QTRY_VERIFY(e.window.loTools->x() < e.window.pcQuestionItem->x());
        // A new size lays the window out again, and the panel must not jump back to the right.
        e.window.resize(e.window.width() - 50, e.window.height());
        QTRY_VERIFY(e.window.loTools->x() < e.window.pcQuestionItem->x());
        // Opened again, the window starts left-handed.
        TfrmInput_EditItemImages again;
        // Already true before a question is loaded: the new window takes the setting from the
        // shared IniOptions.
        QVERIFY(again.chkLeftHand->isChecked());
        again.LoadImages4QuestionItem(e.item);
        again.show();
        QTRY_VERIFY(again.loTools->x() < again.pcQuestionItem->x());
        e.messages.yesNoAnswers << false;
    }

    void slidersWithTheEraserLeaveNoDisc() {
        Editor e;
        QImage black(60, 40, QImage::Format_RGB32);
        black.fill(Qt::black);
        appendPicture(e.item->rveQuestion->document(), PartPicture::fromImage(black, "Q1"));
        e.load();
        e.window.toolActionExecute(10);
        TfraImageItem* item = e.window.CurImageItem();
        QVERIFY(item->eraserActive());
        // Two moves over the picture bring up the eraser's disc under the pointer before the
        // slider recalculates the image.
        QTest::mouseMove(item->imgItem->viewport(), QPoint(21, 21));
        QTest::mouseMove(item->imgItem->viewport(), QPoint(20, 20));
        e.window.trckBrightness->setValue(10);
        e.window.actSave->trigger();
        const QImage saved = PartItems::picture(*e.item->rveQuestion->document(), 0)->image();
        // Brightness 10 on black gives 10 in each pixel, so any other red value would be a trace
        // of the disc left in the saved picture.
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x)
                QCOMPARE(qRed(saved.pixel(x, y)), 10);
    }

    // Only the saving of the screenshot is checked. Whether the Chinese text is drawn properly has
    // to be judged by eye from the file whose path is printed.
    void theWindowShowsItsChinese() {
        Editor e;
        appendPicture(e.item->rveQuestion->document(), pngPicture("Q1", 300, 200));
        appendPicture(e.item->rveQuestion->document(), pngPicture("Q2", 300, 200));
        e.load();
        e.window.toolActionExecute(13);
        TfraImageItem* item = e.window.CurImageItem();
        item->ObjTextAdd(19, QStringLiteral("解：如图所示"));
        // The name is fixed, so each run replaces the screenshot of the one before.
        const QString path = QDir::temp().filePath(QStringLiteral("kx-image-editor.png"));
        QVERIFY(e.window.grab().save(path));
        qInfo() << "screenshot" << path;
    }
};

QTEST_MAIN(TestImageEditor)
#include "test_image_editor.moc"
