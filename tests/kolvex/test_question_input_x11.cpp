// A new user's first question, on a real (virtual) X display: the built notebook is started from a
// program folder of its own, "新建空题" is clicked, a question with a bold word and an answer are
// typed, "保存全部" asks for a pack in the save-location dialog, and the question is saved. After a
// restart the input page is empty, and the question is read back from the store.
//
// Where to click is taken from a twin of the notebook's windows laid out in this process at the
// same sizes (never shown on the screen), so no position is guessed.
#include "../support/BuiltPrograms.h"
#include "../support/DataModuleFixture.h"
#include "../support/NotebookUnderX.h"
#include "../support/ScreenUnderX.h"
#include "../support/TwinWindows.h"
#include "../support/XdoTool.h"

#include "UDevExpressToChinese.h"
#include "PartEditor.h"
#include "TileControl.h"
#include "TreeList.h"
#include "WrappingToolBar.h"
#include "uFraModuleQuestionInput.h"
#include "uFraQuestionItem.h"
#include "uSaveOptions.h"
#include "uVarnokMain.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

// What the user types, in three pieces around the bold word, and the answer.
const char* const QuestionStart = "求函数 f(x)=x+1 的";
const char* const BoldWord = "最小值";
const char* const QuestionEnd = "。";
const char* const Question = "求函数 f(x)=x+1 的最小值。";
const char* const Answer = "答案：1";

class TestQuestionInputX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    QTemporaryDir m_runtime;
    QProcess m_kolvex;
    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

    // Where the user clicks, relative to the windows they belong to.
    struct Places {
        QPoint newQuestionTile, questionEditor, boldButton, answerPage, answerEditor, saveAll;
        QRect firstTab;
        QPoint firstPack, okButton;
        QString packTitle;
    } m_at;

    void startNotebook() {
        QVERIFY(::startNotebook(m_kolvex, KX_KOLVEX, m_appDir.path(), m_runtime.path()));
    }
    // The window named `name` (the main window when empty) once it is drawn, shot as `shot`
    // (into `shown` when given).
    QString drawnWindow(const QString& name, const QString& shot, QImage* shown = nullptr) {
        return waitForDrawnWindow(m_kolvex.processId(), name, m_shots, shot, 60000, shown);
    }
    QImage screenshot(const QString& name) { return screenshotOfDisplay(m_shots, name); }
    // The display once `window` is drawn and nothing moves any more (after a click: once the
    // display is no longer `before`).
    QImage settledShot(const QString& name, const QString& window, const QImage& before = {}) {
        return settledScreenshot(m_shots, name, geometry(window), before, 60000);
    }

    // The twin: the same windows laid out here at the notebook's sizes, off the screen.
    void measureTwin(const QSize& mainSize, const QSize& dialogSize) {
        MainWindowTwin twin(mainSize);
        TfrmVarnokMain& window = twin.window;
        m_at.newQuestionTile = twin.centre(window.tileItemNewQuestion);
        window.tileItemNewQuestion->click();
        QTest::qWait(400); // until the new question's page is laid out
        TfraModuleQuestionInput* input = fraModuleQuestionInput;
        TfraQuestionItem* item = input->CurItem();
        QVERIFY(item);
        m_at.questionEditor = twin.centre(item->rveQuestion->viewport());
        m_at.boldButton = twin.centre(buttonOf(input->loCtrlTool, input->rvActFontBold1));
        QTabBar* parts = item->pcQuestionItem->tabBar();
        m_at.answerPage = parts->mapTo(&window, parts->tabRect(1).center());
        item->pcQuestionItem->setCurrentIndex(1);
        QTest::qWait(20);
        m_at.answerEditor = twin.centre(item->rveAnswer->viewport());
        m_at.saveAll = twin.centre(buttonOf(input->barModuleBase, input->actInput_SaveAll));
        QTabBar* tabs = input->pcItems->tabBar();
        m_at.firstTab =
            QRect(tabs->mapTo(&window, tabs->tabRect(0).topLeft()), tabs->tabRect(0).size());

        const PackDialogPlaces pack = measurePackDialog(dialogSize);
        QVERIFY(!pack.firstPackTitle.isEmpty());
        m_at.packTitle = pack.firstPackTitle;
        m_at.firstPack = pack.firstPack;
        m_at.okButton = pack.ok;
    }

private slots:
    void initTestCase() {
        // The twin lays out in the program's own font.
        ReplaceResourceStrings();
        QVERIFY(m_appDir.isValid());
        QVERIFY(m_runtime.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(prepareNotebookFolder(QDir(m_appDir.path())));
        QVERIFY(mapCharactersForTyping(QString(Question) + Answer));
    }

    void firstQuestionIsSavedIntoAPack() {
        startNotebook();
        QString window = drawnWindow({}, "question-input-x11-started.png");
        QVERIFY(!window.isEmpty());
        const QRect main = geometry(window);
        QVERIFY2(main.width() > 600, qPrintable(runXdotool({"getwindowgeometry", window})));

        // The dialog's size is its own; measure it from a twin of the same class first.
        measureTwin(main.size(), QSize(460, 560));

        click(window, m_at.newQuestionTile);
        click(window, m_at.questionEditor);
        runXdotool({"type", "--delay", "60", QuestionStart});
        click(window, m_at.boldButton);
        runXdotool({"type", "--delay", "60", BoldWord});
        click(window, m_at.boldButton);
        runXdotool({"type", "--delay", "60", QuestionEnd});
        settledShot("question-input-x11-question.png", window);
        click(window, m_at.answerPage);
        click(window, m_at.answerEditor);
        runXdotool({"type", "--delay", "60", Answer});
        settledShot("question-input-x11-typed.png", window);

        click(window, m_at.saveAll);
        QImage shown;
        const QString dialog =
            drawnWindow("指定题目存放位置", "question-input-x11-pack-dialog.png", &shown);
        QVERIFY(!dialog.isEmpty());
        QVERIFY(!shown.isNull());
        const QRect dialogRect = geometry(dialog);
        if (dialogRect.size() != QSize(460, 560))
            measureTwin(main.size(), dialogRect.size());
        click(dialog, m_at.firstPack);
        settledShot("question-input-x11-pack.png", dialog);
        click(dialog, m_at.okButton);

        QImage saved;
        const QString notice = drawnWindow("^提示$", "question-input-x11-saved.png", &saved);
        QVERIFY(!notice.isEmpty());
        QVERIFY(!saved.isNull());
        // The tab "题目1" carries its caption while the question is open.
        const int withTab = colours(saved, m_at.firstTab.translated(main.topLeft()));
        keyTo(notice, "Return");
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "^提示$").isEmpty(), 60000);

        // Closing with an open question asks first; Yes ends the program.
        QVERIFY(sendDeleteWindow(window.toUInt()));
        const QString ask = drawnWindow("^提示$", "question-input-x11-close.png", &shown);
        QVERIFY(!ask.isEmpty());
        QVERIFY(!shown.isNull());
        keyTo(ask, "Return"); // the default answer is Yes
        QVERIFY(waitForEnd(m_kolvex, 60000));
        QCOMPARE(m_kolvex.exitCode(), 0);

        // Restart: "查看录题结果" shows an empty input page.
        startNotebook();
        window = drawnWindow({}, "question-input-x11-restart.png");
        QVERIFY(!window.isEmpty());
        QRect tile;
        {
            MainWindowTwin twin(main.size(), 50);
            const QWidget* input = twin.window.tileItemQuestionInput;
            tile = QRect(input->mapTo(&twin.window, QPoint()), input->size());
        }
        const QImage tiles = screenshot("question-input-x11-restart-tiles.png");
        click(window, tile.center());
        const QImage empty = settledShot("question-input-x11-restarted.png", window, tiles);
        QVERIFY(!empty.isNull());
        const int withoutTab = colours(empty, m_at.firstTab.translated(main.topLeft()));
        QVERIFY2(withTab > 4 * qMax(1, withoutTab),
                 qPrintable(QString("%1 %2").arg(withTab).arg(withoutTab)));
        QVERIFY(closeNotebook(m_kolvex, window)); // no open question: no question asked
        QCOMPARE(m_kolvex.state(), QProcess::NotRunning);
        QCOMPARE(m_kolvex.exitCode(), 0);

        // The question is in the store, in the chosen pack, with its bold word and its answer.
        DataModuleFixture reader(false);
        qunsetenv("KOLVEX_STORE_KEY"); // the notebook's own key, as the notebook ran with it
        reader.storePath = m_appDir.filePath("Varnok_SV5.db");
        reader.connectOnly();
        QVERIFY2(reader.dm->conMain->isOpen(), qPrintable(reader.dm->lastConnectError()));
        const auto row = OpenSQL("select q.question, q.answer, p.Title from tb_Question q"
                                 " join tb_Pack p on p.Id = q.packId");
        QCOMPARE(row->recordCount(), 1);
        QCOMPARE(row->value(0, 2).toString(), m_at.packTitle);
        PartEditor question, answer;
        QVERIFY(question.loadPart(row->value(0, 0).toByteArray()));
        QVERIFY(answer.loadPart(row->value(0, 1).toByteArray()));
        QCOMPARE(question.toPlainText(), QString(Question));
        QCOMPARE(answer.toPlainText(), QString(Answer));
        QString bold;
        for (QTextBlock block = question.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                    bold += it.fragment().text();
        QCOMPARE(bold, QString(BoldWord));
    }

    void cleanupTestCase() { killIfRunning(m_kolvex); }
};

QTEST_MAIN(TestQuestionInputX11)
#include "test_question_input_x11.moc"
