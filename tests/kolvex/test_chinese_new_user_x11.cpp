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

#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

QPoint centreIn(const QWidget* widget, const QWidget* top) {
    return widget->mapTo(top, widget->rect().center());
}

// The visible windows of `pid` named `name` exactly (any name when empty). The names are
// compared here: xdotool's own name search takes its pattern in the locale of the test, which
// need not read the Chinese names the notebook gives its windows on an English desktop.
QStringList windowsNamed(qint64 pid, const QString& name) {
    QStringList found;
    for (const QString& w :
         runXdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n')) {
        if (!w.isEmpty() && (name.isEmpty() || runXdotool({"getwindowname", w}) == name))
            found << w;
    }
    return found;
}

QString waitForWindow(qint64 pid, const QString& name) {
    QStringList windows;
    QDeadlineTimer bound(60000);
    while ((windows = windowsNamed(pid, name)).isEmpty() && !bound.hasExpired())
        QTest::qWait(200);
    return windows.value(0);
}

bool waitForNoWindow(qint64 pid, const QString& name) {
    QDeadlineTimer bound(30000);
    while (!windowsNamed(pid, name).isEmpty() && !bound.hasExpired())
        QTest::qWait(200);
    return windowsNamed(pid, name).isEmpty();
}

// The rectangle of the display, once it shows many more colours than it did before (a menu or
// a calendar opened there); a null image when it never did.
QImage waitForDrawing(const QString& folder, const QString& name, const QRect& rect, int before) {
    QDeadlineTimer bound(30000);
    QImage shot;
    do {
        QTest::qWait(300);
        shot = screenshotOfDisplay(folder, name);
    } while (!shot.isNull() && colours(shot, rect) < before + 20 && !bound.hasExpired());
    return colours(shot, rect) >= before + 20 ? shot : QImage();
}

} // namespace

class TestChineseNewUserX11 : public QObject {
    Q_OBJECT

    QString shots_ = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

    struct Places {
        QPoint restoreTile, randomTestTile, newQuestionTile;
        QPoint dateArrow;    // in the random test's options
        QRect dateBelow;     // where its calendar drops down
        QPoint description;  // the new question's description, in the main window
    } at_;

    void measureTwin(const QSize& mainSize, const QSize& optionsSize) {
        DataModuleFixture fixture;
        fixture.dm->DataModuleCreate();
        TfrmVarnokMain window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(mainSize);
        window.show();
        QTest::qWait(200);
        at_.restoreTile = centreIn(window.tileItemRestore, &window);
        at_.randomTestTile = centreIn(window.tileItemRadomTest, &window);
        at_.newQuestionTile = centreIn(window.tileItemNewQuestion, &window);
        {
            TfrmRandomTestOptions options(&window);
            options.setAttribute(Qt::WA_DontShowOnScreen);
            options.resize(optionsSize);
            options.show();
            QTest::qWait(50);
            DateEdit* date = options.dateEdtStart;
            at_.dateArrow = date->mapTo(&options, QPoint(date->width() - 6, date->height() / 2));
            const QPoint below = date->mapTo(&options, QPoint(0, date->height()));
            at_.dateBelow = QRect(below + QPoint(0, 10), QSize(date->width(), 120));
        }
        window.tileItemNewQuestion->click();
        QTest::qWait(400);
        TfraQuestionItem* item = fraModuleQuestionInput->CurItem();
        QVERIFY(item);
        at_.description = centreIn(item->mmoDescription->viewport(), &window);
        window.FormDestroy();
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
        QVERIFY(copyFromBuiltProgramFolder({"Varnok_SV5.db", "fields.txt"}, QDir(appDir.path())));
        QFile ini(appDir.filePath("conf_sv5.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[System]\r\nWindowState=10\r\n");
        ini.close();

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
        const auto stop = qScopeGuard([&kolvex] {
            if (kolvex.state() != QProcess::NotRunning) {
                kolvex.kill();
                kolvex.waitForFinished(30000);
            }
        });
        const qint64 pid = kolvex.processId();
        const QString window = waitForWindow(pid, {});
        QVERIFY(!window.isEmpty());
        QTest::qWait(1500); // let it paint
        QCOMPARE(runXdotool({"getwindowname", window}),
                 QString("Quorvan错题本  问题与建议请联系您的学校老师"));
        const QRect main = geometry(window);
        screenshotOfDisplay(shots_, "new-user-" + tag + "-tiles.png");

        // "恢复数据": Qt's own file dialog, in Chinese.
        measureTwin(main.size(), QSize(400, 400));
        qunsetenv("KOLVEX_STORE_KEY"); // the twin's fixture set its own
        click(window, at_.restoreTile);
        const QString open = waitForWindow(pid, "打开");
        QVERIFY(!open.isEmpty());
        QTest::qWait(800);
        QVERIFY(!screenshotOfDisplay(shots_, "new-user-" + tag + "-restore.png").isNull());
        keyTo(open, "Escape");
        QVERIFY(waitForNoWindow(pid, "打开"));

        // "随机测验": the start date's calendar.
        click(window, at_.randomTestTile);
        const QString options = waitForWindow(pid, "随机测试条件设置");
        QVERIFY(!options.isEmpty());
        QTest::qWait(800);
        const QRect optionsRect = geometry(options);
        measureTwin(main.size(), optionsRect.size());
        qunsetenv("KOLVEX_STORE_KEY");
        const QRect below = at_.dateBelow.translated(optionsRect.topLeft());
        const int closed = colours(screenshotOfDisplay(shots_, "new-user-" + tag + "-options.png"),
                                   below);
        click(options, at_.dateArrow);
        QVERIFY2(!waitForDrawing(shots_, "new-user-" + tag + "-calendar.png", below, closed).isNull(),
                 "the calendar did not drop down");
        keyTo(options, "Escape"); // the calendar
        keyTo(options, "Escape"); // the options
        QVERIFY(waitForNoWindow(pid, "随机测试条件设置"));

        // A new question: the description's context menu.
        click(window, at_.newQuestionTile);
        QTest::qWait(800);
        const QRect menuArea(main.topLeft() + at_.description + QPoint(5, 5), QSize(100, 150));
        const int plain =
            colours(screenshotOfDisplay(shots_, "new-user-" + tag + "-question.png"), menuArea);
        runXdotool({"mousemove", "--window", window, QString::number(at_.description.x()),
                    QString::number(at_.description.y())});
        QTest::qWait(150);
        runXdotool({"click", "3"});
        QVERIFY2(!waitForDrawing(shots_, "new-user-" + tag + "-menu.png", menuArea, plain).isNull(),
                 "no context menu");
        keyTo(window, "Escape");

        // The open question makes the notebook ask before it ends; "是" ends it.
        QVERIFY(sendDeleteWindow(window.toUInt()));
        const QString ask = waitForWindow(pid, "提示");
        QVERIFY(!ask.isEmpty());
        keyTo(ask, "Return");
        QVERIFY(kolvex.waitForFinished(30000) || kolvex.state() == QProcess::NotRunning);
    }

    void aGridOfTheNotebookWithNoRecordSaysSo() {
        DataModuleFixture fixture(true, "delete from tb_XueSheng; delete from tb_Ban;");
        fixture.dm->DataModuleCreate();
        TfrmBanJi_Mgr dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(300);
        QCOMPARE(dialog.tbViewBan->recordCount(), 0);
        QWidget* viewport = dialog.tbViewBan->viewport();
        const QImage shot = screenshotOfDisplay(shots_, "new-user-empty-grid.png");
        QVERIFY(!shot.isNull());
        const QRect area(viewport->mapToGlobal(QPoint(0, viewport->height() / 3)),
                         QSize(viewport->width(), viewport->height() / 3));
        // The empty grid's text is there (a blank viewport has one or two colours).
        QVERIFY2(colours(shot, area) > 10, qPrintable(QString::number(colours(shot, area))));
        QCOMPARE(GridView::emptyText(), QString("<没有任何记录>"));
    }
};

QTEST_MAIN(TestChineseNewUserX11)
#include "test_chinese_new_user_x11.moc"
