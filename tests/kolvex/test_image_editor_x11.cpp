// A new user edits the photos of a question on a real (virtual) X display: the built notebook is
// started from a program folder of its own, a new question gets a photographed page pasted into
// "原始题干" and two into "答案与评析", and is saved into a pack. Ctrl+E opens "编辑图片" on
// "题干"; key 1 whitens everything; a red line, a mask and a text "解" are drawn; "水平校准"
// turns the page 2° clockwise; "保存并退出图片编辑" and "保存全部" store it. After a restart the
// store holds the edited pictures as PNG in their places, with their tags and placements, named
// by the record ids the editor gave the pasted pictures.
//
// Where to click comes from twins of the notebook's windows laid out in this process at the
// sizes the notebook's windows have (never shown on the screen), so no position is guessed.
#include "../support/BuiltPrograms.h"
#include "../support/DataModuleFixture.h"
#include "../support/NotebookUnderX.h"
#include "../support/ScreenUnderX.h"
#include "../support/TwinWindows.h"
#include "../support/XdoTool.h"

#include "UDevExpressToChinese.h"
#include "PartEditor.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "PictureStore.h"
#include "TileControl.h"
#include "TreeList.h"
#include "WrappingToolBar.h"
#include "uFraImageItem.h"
#include "uFraModuleQuestionInput.h"
#include "uFraQuestionItem.h"
#include "uInput_EditItemImages.h"
#include "uRotateOptions.h"
#include "uRvePublic.h"
#include "uWinPublic.h"
#include "uSaveOptions.h"
#include "uVarnokMain.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

void dragIn(const QString& window, const QPoint& from, const QPoint& to) {
    const QPoint origin = geometry(window).topLeft();
    QVERIFY(dragWithPointer(origin + from, origin + to));
}

void key(const QString& name) {
    runXdotool({"key", name});
    QTest::qWait(400);
}

// A photographed page: grey paper darker to one side, lines of dark strokes.
QImage photo(int seed) {
    QImage page(360, 260, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const int v = 210 - x / 6 - y / 10 + (x * 31 + y * 17 + seed) % 9;
            page.setPixel(x, y, qRgb(v, v, v + 4));
        }
    QPainter painter(&page);
    painter.setPen(QPen(QColor(50, 50, 60), 3));
    for (int row = 0; row < 8; ++row)
        painter.drawLine(20, 30 + row * 28, 200 + (row * 37 + seed * 11) % 130, 30 + row * 28);
    return page;
}

struct StoredPicture {
    int part;
    QString name;
    QString tag;
    PictureVAlign vAlign;
    QByteArray bytes;
};

} // namespace

class TestImageEditorX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    QTemporaryDir m_runtime;
    QProcess m_kolvex;
    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

    struct MainPlaces {
        QPoint newQuestionTile, questionEditor, answerPage, answerEditor, saveAll;
        QPoint firstPack, okButton;
    } m_main;
    struct EditorPlaces {
        QPoint picture;  // top-left of the shown picture
        QPoint rotate, saveExit, leftHand, questionTab;
        QPoint clockwise, rotateOk;
    } m_editor;

    // A window of the notebook once it is drawn and the display is still.
    QString waitForWindow(const QString& name, int ms = 30000) {
        return waitForDrawnWindow(m_kolvex.processId(), name, m_shots,
                                  QStringLiteral("image-editor-x11-window.png"), ms);
    }
    QImage screenshot(const QString& name) { return screenshotOfDisplay(m_shots, name); }
    // The clipboard holds `picture` from this process, as from another program; the notebook
    // takes it while this process's event loop runs.
    void pasteInto(const QString& window, const QPoint& editor, const QImage& picture) {
        QApplication::clipboard()->setImage(picture);
        QTest::qWait(300);
        click(window, editor);
        key("ctrl+End");
        runXdotool({"key", "ctrl+v"});
        QTest::qWait(1500);
    }

    void measureMain(const QSize& size, const QSize& dialogSize) {
        MainWindowTwin twin(size);
        TfrmVarnokMain& window = twin.window;
        m_main.newQuestionTile = twin.centre(window.tileItemNewQuestion);
        window.tileItemNewQuestion->click();
        QTest::qWait(400);
        TfraModuleQuestionInput* input = fraModuleQuestionInput;
        TfraQuestionItem* item = input->CurItem();
        QVERIFY(item);
        m_main.questionEditor = twin.centre(item->rveQuestion->viewport());
        QTabBar* parts = item->pcQuestionItem->tabBar();
        m_main.answerPage = parts->mapTo(&window, parts->tabRect(1).center());
        item->pcQuestionItem->setCurrentIndex(1);
        QTest::qWait(20);
        m_main.answerEditor = twin.centre(item->rveAnswer->viewport());
        m_main.saveAll = twin.centre(buttonOf(input->barModuleBase, input->actInput_SaveAll));
        const PackDialogPlaces pack = measurePackDialog(dialogSize);
        QVERIFY(!pack.firstPackTitle.isEmpty());
        m_main.firstPack = pack.firstPack;
        m_main.okButton = pack.ok;
    }

    void measureEditor(const QSize& size, const QSize& rotateSize) {
        TwinDataModule store;
        PartStyle style;
        TfraQuestionItem item;
        item.InitQuestionItemLayout(&style);
        for (PartEditor* part : {item.rveQuestion, item.rveAnswer, item.rveAnswer})
            InsertPicture(part, photo(0), NewId());
        TfrmInput_EditItemImages window;
        window.LoadImages4QuestionItem(&item);
        layOutTwin(window, size, 200);
        TfraImageItem* picture = window.CurImageItem();
        QVERIFY(picture);
        m_editor.picture = picture->imgItem->viewport()->mapTo(&window, QPoint(0, 0));
        m_editor.rotate = centreIn(buttonOf(window.loTools, window.toolActions.at(28)), &window);
        m_editor.saveExit =
            centreIn(window.barImageEdit->widgetForAction(window.actSaveExit), &window);
        m_editor.leftHand = centreIn(window.chkLeftHand, &window);
        TfrmRotateOptions rotate;
        layOutTwin(rotate, rotateSize);
        m_editor.clockwise = centreIn(rotate.rbClockwise, &rotate);
        m_editor.rotateOk = centreIn(rotate.btnOk, &rotate);
        window.hide();
    }

    QList<StoredPicture> storedPictures() {
        DataModuleFixture reader(false);
        qunsetenv("KOLVEX_STORE_KEY"); // the notebook's own key
        reader.storePath = m_appDir.filePath("Varnok_SV5.db");
        reader.connectOnly();
        if (!reader.dm->conMain->isOpen())
            return {};
        const auto row = OpenSQL("select question, answer from tb_Question");
        if (row->recordCount() != 1)
            return {};
        QList<StoredPicture> pictures;
        for (int part = 0; part < 2; ++part) {
            PartEditor editor;
            if (!editor.loadPart(row->value(0, part).toByteArray()))
                return {};
            QTextDocument* doc = editor.document();
            for (const PartItem& item : PartItems::list(*doc))
                if (item.kind == PartItemKind::Picture) {
                    const auto p = PartItems::picture(*doc, item.index);
                    pictures << StoredPicture{part, p->name, p->tag, p->vAlign, p->bytes};
                }
        }
        return pictures;
    }

    void answerNotice() {
        const QString notice = waitForWindow("^提示$", 15000);
        if (!notice.isEmpty()) {
            keyTo(notice, "Return");
            QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "^提示$").isEmpty(), 10000);
        }
    }

private slots:
    void initTestCase() {
        ReplaceResourceStrings();
        QVERIFY(m_appDir.isValid());
        QVERIFY(m_runtime.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(prepareNotebookFolder(QDir(m_appDir.path())));
        QVERIFY(mapCharactersForTyping(QStringLiteral("解")));
    }

    void photosAreEditedAndStored() {
        QVERIFY(::startNotebook(m_kolvex, KX_KOLVEX, m_appDir.path(), m_runtime.path()));
        const QString window = waitForWindow({});
        QVERIFY(!window.isEmpty());
        const QRect mainRect = geometry(window);
        measureMain(mainRect.size(), QSize(460, 560));

        // A new question with a page in "原始题干" and two in "答案与评析".
        click(window, m_main.newQuestionTile);
        pasteInto(window, m_main.questionEditor, photo(1));
        click(window, m_main.answerPage);
        pasteInto(window, m_main.answerEditor, photo(2));
        key("Return");
        pasteInto(window, m_main.answerEditor, photo(3));
        screenshot("image-editor-x11-pasted.png");
        click(window, m_main.saveAll);
        const QString dialog = waitForWindow("指定题目存放位置", 15000);
        QVERIFY(!dialog.isEmpty());
        if (geometry(dialog).size() != QSize(460, 560))
            measureMain(mainRect.size(), geometry(dialog).size());
        click(dialog, m_main.firstPack);
        click(dialog, m_main.okButton);
        answerNotice();
        const QList<StoredPicture> before = storedPictures();
        QCOMPARE(before.size(), 3);
        QCOMPARE(before.at(0).part, 0);
        QCOMPARE(before.at(2).part, 1);

        // Ctrl+E: the editor opens on "题干".
        click(window, m_main.questionEditor);
        key("ctrl+e");
        const QString editor = waitForWindow("^编辑图片$");
        QVERIFY(!editor.isEmpty());
        measureEditor(geometry(editor).size(), QSize(620, 360));
        screenshot("image-editor-x11-opened.png");
        const QPoint page = m_editor.picture;
        click(editor, page + QPoint(300, 230)); // on the page, nothing armed
        key("1");
        screenshot("image-editor-x11-whitened.png");
        key("5");
        dragIn(editor, page + QPoint(20, 240), page + QPoint(330, 240));
        key("2");
        dragIn(editor, page + QPoint(20, 60), page + QPoint(150, 110));
        key("6");
        dragIn(editor, page + QPoint(180, 150), page + QPoint(340, 200));
        runXdotool({"type", "--delay", "80", QStringLiteral("解")});
        QTest::qWait(300);
        key("Return");
        screenshot("image-editor-x11-drawn.png");
        click(editor, m_editor.leftHand);
        QTest::qWait(500);
        screenshot("image-editor-x11-left-hand.png");
        click(editor, m_editor.leftHand);
        QTest::qWait(500);

        click(editor, m_editor.rotate);
        const QString rotate = waitForWindow("^旋转选项$", 15000);
        QVERIFY(!rotate.isEmpty());
        if (geometry(rotate).size() != QSize(620, 360))
            measureEditor(geometry(editor).size(), geometry(rotate).size());
        click(rotate, m_editor.clockwise);
        screenshot("image-editor-x11-rotate.png");
        click(rotate, m_editor.rotateOk);
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "^旋转选项$").isEmpty(), 10000);
        screenshot("image-editor-x11-rotated.png");
        click(editor, m_editor.saveExit);
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "^编辑图片$").isEmpty(), 15000);

        click(window, m_main.saveAll);
        answerNotice();
        QVERIFY(sendDeleteWindow(window.toUInt()));
        const QString ask = waitForWindow("^提示$", 30000);
        if (!ask.isEmpty())
            keyTo(ask, "Return"); // closing with an open question: Yes
        QVERIFY(waitForEnd(m_kolvex));
        QCOMPARE(m_kolvex.exitCode(), 0);

        // After a restart the store has the edited pictures, where and as they were named.
        QVERIFY(::startNotebook(m_kolvex, KX_KOLVEX, m_appDir.path(), m_runtime.path()));
        const QString again = waitForWindow({});
        QVERIFY(!again.isEmpty());
        QVERIFY(closeNotebook(m_kolvex, again));
        const QList<StoredPicture> after = storedPictures();
        QCOMPARE(after.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(after.at(i).part, before.at(i).part);
            // A pasted picture has no name until the editor gives it a record id.
            if (before.at(i).name.isEmpty())
                QCOMPARE(after.at(i).name.size(), 30);
            else
                QCOMPARE(after.at(i).name, before.at(i).name);
            QCOMPARE(after.at(i).tag, before.at(i).tag);
            QCOMPARE(after.at(i).vAlign, before.at(i).vAlign);
            QVERIFY(after.at(i).bytes.startsWith("\x89PNG"));
            QVERIFY(after.at(i).bytes != before.at(i).bytes);
        }
        const QImage edited = QImage::fromData(after.at(0).bytes).convertToFormat(QImage::Format_RGB32);
        // Turned 2°: the page grew to its bounding box, with black corners.
        QVERIFY2(edited.width() > 360 && edited.height() > 260,
                 qPrintable(QString("%1x%2").arg(edited.width()).arg(edited.height())));
        QCOMPARE(edited.pixel(0, 0) & 0xffffff, 0u);
        int red = 0, white = 0;
        for (int y = 0; y < edited.height(); ++y)
            for (int x = 0; x < edited.width(); ++x) {
                const QRgb p = edited.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
                white += (p & 0xffffff) == 0xffffff;
            }
        QVERIFY2(red > 300, qPrintable(QString::number(red)));
        QVERIFY(white > 1000);
        // The answer's pages were whitened: two colours, the size kept.
        for (int i = 1; i < 3; ++i) {
            const QImage answer = QImage::fromData(after.at(i).bytes).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(answer.size(), QSize(360, 260));
            QSet<QRgb> colours;
            for (int y = 0; y < answer.height(); ++y)
                for (int x = 0; x < answer.width(); ++x)
                    colours.insert(answer.pixel(x, y));
            QCOMPARE(colours.size(), 2);
        }
    }

    void cleanupTestCase() { killIfRunning(m_kolvex); }
};

QTEST_MAIN(TestImageEditorX11)
#include "test_image_editor_x11.moc"
