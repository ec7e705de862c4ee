// A new user on an English desktop (LANG=en_US.UTF-8, and again LANG=C) starts the built
// notebook on a real (virtual) X display and meets Chinese everywhere: the tile screen,
// "恢复数据"'s file dialog (Qt's own), the date editor's calendar in "随机测验" (Chinese months,
// "今天" and "清除"), and the context menu of a new question's description. One of the notebook's
// grids, with no record, says "<没有任何记录>". The screenshots are kept for a look.
//
// Where to click is taken from a twin of the notebook's windows laid out in this process at the
// same sizes (never shown on the screen), so no position is guessed.
#include "../support/BuiltPrograms.h"
#include "../support/DataModuleFixture.h"
#include "../support/NotebookUnderX.h"
#include "../support/ScreenUnderX.h"
#include "../support/TwinWindows.h"
#include "../support/XdoTool.h"

#include "DateEdit.h"
#include "GridView.h"
#include "TileControl.h"
#include "UDevExpressToChinese.h"
#include "uBanJi_Mgr.h"
#include "uFraModuleQuestionInput.h"
#include "uFraQuestionItem.h"
#include "uRandomTestOptions.h"
#include "uVarnokMain.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

// A menu or a calendar came up in `area`: many more colours there than before.
bool drawnOver(const QImage& before, const QImage& after, const QRect& area) {
    return !after.isNull() && colours(after, area) >= colours(before, area) + 20;
}

} // namespace

class TestChineseNewUserX11 : public QObject {
    Q_OBJECT

    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

    struct Places {
        QPoint restoreTile, randomTestTile, newQuestionTile;
        QPoint dateArrow;    // in the random test's options
        QRect dateBelow;     // where its calendar drops down
        QPoint description;  // the new question's description, in the main window
    } m_at;

    void measureTwin(const QSize& mainSize, const QSize& optionsSize) {
        MainWindowTwin twin(mainSize);
        TfrmVarnokMain& window = twin.window;
        m_at.restoreTile = twin.centre(window.tileItemRestore);
        m_at.randomTestTile = twin.centre(window.tileItemRadomTest);
        m_at.newQuestionTile = twin.centre(window.tileItemNewQuestion);
        {
            TfrmRandomTestOptions options(&window);
            layOutTwin(options, optionsSize);
            DateEdit* date = options.dateEdtStart;
            m_at.dateArrow = date->mapTo(&options, QPoint(date->width() - 6, date->height() / 2));
            const QPoint below = date->mapTo(&options, QPoint(0, date->height()));
            m_at.dateBelow = QRect(below + QPoint(0, 10), QSize(date->width(), 120));
        }
        window.tileItemNewQuestion->click();
        QTest::qWait(400);
        TfraQuestionItem* item = fraModuleQuestionInput->CurItem();
        QVERIFY(item);
        m_at.description = twin.centre(item->mmoDescription->viewport());
    }

private slots:
    void initTestCase() {
        // The twin lays out in the program's own font and texts.
        ReplaceResourceStrings();
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    }

    void newUserOnAnEnglishDesktop_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en_US") << "en_US.UTF-8";
        QTest::newRow("C") << "C";
    }
    void newUserOnAnEnglishDesktop() {
        QFETCH(QString, lang);
        const QString tag = QTest::currentDataTag();
        QTemporaryDir appDir;
        QTemporaryDir runtime;
        QVERIFY(appDir.isValid() && runtime.isValid());
        QVERIFY(prepareNotebookFolder(QDir(appDir.path())));

        // The desktop's language, and nothing that would make it Chinese.
        const QByteArray lastLang = qgetenv("LANG");
        qputenv("LANG", lang.toUtf8());
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qunsetenv("LANGUAGE");
        QProcess kolvex;
        const bool started = startNotebook(kolvex, KX_KOLVEX, appDir.path(), runtime.path());
        qputenv("LANG", lastLang);
        QVERIFY(started);
        // A failed check leaves no notebook running.
        const auto stop = qScopeGuard([&kolvex] { killIfRunning(kolvex); });
        const qint64 pid = kolvex.processId();
        const QString window = waitForWindowNamed(pid, {});
        QVERIFY(!window.isEmpty());
        QCOMPARE(runXdotool({"getwindowname", window}),
                 QString("Quorvan错题本  问题与建议请联系您的学校老师"));
        const QRect main = geometry(window);
        const QImage tiles = settledScreenshot(m_shots, "new-user-" + tag + "-tiles.png", main);
        QVERIFY(!tiles.isNull());

        // "恢复数据": Qt's own file dialog, in Chinese.
        measureTwin(main.size(), QSize(400, 400));
        qunsetenv("KOLVEX_STORE_KEY"); // the twin's fixture set its own
        click(window, m_at.restoreTile);
        const QString open = waitForWindowNamed(pid, "打开");
        QVERIFY(!open.isEmpty());
        QVERIFY(
            !settledScreenshot(m_shots, "new-user-" + tag + "-restore.png", geometry(open), tiles)
                 .isNull());
        keyTo(open, "Escape");
        QVERIFY(waitForNoWindowNamed(pid, "打开"));

        // "随机测验": the start date's calendar.
        click(window, m_at.randomTestTile);
        const QString options = waitForWindowNamed(pid, "随机测试条件设置");
        QVERIFY(!options.isEmpty());
        const QRect optionsRect = geometry(options);
        measureTwin(main.size(), optionsRect.size());
        qunsetenv("KOLVEX_STORE_KEY");
        const QRect below = m_at.dateBelow.translated(optionsRect.topLeft());
        const QImage closed =
            settledScreenshot(m_shots, "new-user-" + tag + "-options.png", optionsRect, tiles);
        QVERIFY(!closed.isNull());
        click(options, m_at.dateArrow);
        const QImage calendar =
            settledScreenshot(m_shots, "new-user-" + tag + "-calendar.png", below, closed);
        QVERIFY2(drawnOver(closed, calendar, below), "the calendar did not drop down");
        keyTo(options, "Escape"); // the calendar
        keyTo(options, "Escape"); // the options
        QVERIFY(waitForNoWindowNamed(pid, "随机测试条件设置"));

        // A new question: the description's context menu.
        click(window, m_at.newQuestionTile);
        const QImage question =
            settledScreenshot(m_shots, "new-user-" + tag + "-question.png", main, tiles);
        QVERIFY(!question.isNull());
        const QRect menuArea(main.topLeft() + m_at.description + QPoint(5, 5), QSize(100, 150));
        runXdotool({"mousemove", "--window", window, QString::number(m_at.description.x()),
                    QString::number(m_at.description.y())});
        runXdotool({"click", "3"});
        const QImage menu =
            settledScreenshot(m_shots, "new-user-" + tag + "-menu.png", menuArea, question);
        QVERIFY2(drawnOver(question, menu, menuArea), "no context menu");
        keyTo(window, "Escape");

        // The open question makes the notebook ask before it ends; "是" ends it.
        QVERIFY(sendDeleteWindow(window.toUInt()));
        const QString ask = waitForWindowNamed(pid, "提示");
        QVERIFY(!ask.isEmpty());
        keyTo(ask, "Return");
        QVERIFY(waitForEnd(kolvex));
    }

    void aGridOfTheNotebookWithNoRecordSaysSo() {
        DataModuleFixture fixture(true, "delete from tb_XueSheng; delete from tb_Ban;");
        fixture.dm->DataModuleCreate();
        TfrmBanJi_Mgr dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.tbViewBan->recordCount(), 0);
        QWidget* viewport = dialog.tbViewBan->viewport();
        const QRect area(viewport->mapToGlobal(QPoint(0, viewport->height() / 3)),
                         QSize(viewport->width(), viewport->height() / 3));
        // The empty grid's text comes up in the middle (a blank viewport has a colour or two).
        QDir().mkpath(m_shots);
        QImage shot;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         shot = grabDisplay(m_shots + "/new-user-empty-grid.png");
                         return colours(shot, area) > 10;
                     },
                     30000),
                 qPrintable(QString::number(colours(shot, area))));
        QCOMPARE(GridView::emptyText(), QString("<没有任何记录>"));
    }
};

QTEST_MAIN(TestChineseNewUserX11)
#include "test_chinese_new_user_x11.moc"
