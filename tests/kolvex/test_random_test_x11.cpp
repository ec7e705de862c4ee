// A random test as a new user makes one, on a real (virtual) X display: the built notebook is
// started on a store whose public bank holds questions with pictures, "随机测验" is clicked, the
// level is ticked with "=" and 1, the amount set to 5 and "确定" pressed. "打印预览" shows five
// numbered questions on A4 sheets with rulers; "存为Word文档" and "存成文档" write their files
// (each then handed to the desktop's opener, here a stand-in that only notes it); Esc closes the
// preview and the tiles come back.
//
// Where to click is taken from twins of the notebook's windows laid out in this process at the
// same sizes (never shown on the screen).
#include "../support/ScreenUnderX.h"
#include "../support/BuiltPrograms.h"
#include "../support/DataModuleFixture.h"
#include "../support/NotebookUnderX.h"
#include "../support/TwinWindows.h"
#include "../support/XdoTool.h"
#include "PageDocumentFixture.h"

#include "UDevExpressToChinese.h"
#include "TileControl.h"
#include "WrappingToolBar.h"
#include "uFraModuleExportLocal.h"
#include "uPrintPreview.h"
#include "uRandomTestOptions.h"
#include "uVarnokMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

using namespace pagefixture;

namespace {

bool waitForFile(const QString& path, int ms = 20000) {
    QDeadlineTimer bound(ms);
    while (!QFileInfo(path).size() && !bound.hasExpired())
        QTest::qWait(200);
    return QFileInfo(path).size() > 0;
}

} // namespace

class TestRandomTestX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    QTemporaryDir m_runtime;
    QTemporaryDir m_out;
    QProcess m_kolvex;
    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
    QSet<qint64> m_levelOne;

    QImage screenshot(const QString& name) { return screenshotOfDisplay(m_shots, name); }

    // Seven questions of level 1 and two of level 2 in the random test's default category, each
    // with a picture wider than the page allows.
    void fillPublicBank() {
        DataModuleFixture reader(false);
        qunsetenv("KOLVEX_STORE_KEY"); // the notebook's own key
        reader.storePath = m_appDir.filePath("Varnok_SV5.db");
        reader.connectOnly();
        QVERIFY2(reader.dm->conMain->isOpen(), qPrintable(reader.dm->lastConnectError()));
        for (int i = 0; i < 9; ++i) {
            Question q = fivePartQuestion(QStringLiteral("X%1").arg(i), i);
            q.packId = PackB;
            q.lvl = i < 7 ? 1 : 2;
            q.question = part(QStringLiteral("随机题%1").arg(i), {png(800 + 20 * i, 240)});
            const qint64 rowid = insert(q);
            if (q.lvl == 1)
                m_levelOne << rowid;
        }
    }

    // A stand-in for xdg-open that notes what it was asked to open.
    void installOpener() {
        QDir bin(m_out.filePath("bin"));
        QVERIFY(bin.mkpath("."));
        QFile script(bin.filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\necho \"$@\" >> " + m_out.filePath("opened.txt") + "\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (bin.path() + ":" + qEnvironmentVariable("PATH")).toUtf8());
    }

    void saveThrough(const QString& preview, const QPoint& button, const QString& path) {
        click(preview, button);
        const QString dialog = waitForWindow(m_kolvex.processId(), "保存文档");
        QVERIFY(!dialog.isEmpty());
        QTest::qWait(800);
        runXdotool({"windowfocus", dialog});
        runXdotool({"type", "--delay", "20", path});
        keyTo(dialog, "Return");
        QVERIFY2(waitForFile(path), qPrintable(path));
    }

private slots:
    void initTestCase() {
        ReplaceResourceStrings();
        QVERIFY(m_appDir.isValid() && m_runtime.isValid() && m_out.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(prepareNotebookFolder(QDir(m_appDir.path())));
        fillPublicBank();
        installOpener();
    }

    void randomTestIsPreviewedSavedAndClosed() {
        QVERIFY(::startNotebook(m_kolvex, KX_KOLVEX, m_appDir.path(), m_runtime.path()));
        const QString window = waitForWindow(m_kolvex.processId(), {}, 30000);
        QVERIFY(!window.isEmpty());
        QTest::qWait(1500);
        const QRect main = geometry(window);

        QPoint tile;
        {
            MainWindowTwin twin(main.size(), 100);
            QVERIFY(twin.window.tileItemRadomTest->isEnabled());
            tile = twin.centre(twin.window.tileItemRadomTest);
        }
        click(window, tile);
        const QString options = waitForWindow(m_kolvex.processId(), "随机测试条件设置");
        QVERIFY(!options.isEmpty());
        QTest::qWait(800);
        QPoint level, amount, ok;
        {
            TwinDataModule store;
            TfrmRandomTestOptions twin;
            layOutTwin(twin, geometry(options).size());
            level = centreIn(twin.chkLevel, &twin);
            amount = centreIn(twin.spinEdtAmount, &twin);
            ok = centreIn(twin.btnOK, &twin);
        }
        click(options, level);       // ticks "层    级" and takes the focus
        keyTo(options, "Tab");       // to the comparison
        keyTo(options, "Down");      // ">" to "="; the level stays 1
        click(options, amount);
        keyTo(options, "ctrl+a");
        runXdotool({"type", "--delay", "60", "5"});
        QTest::qWait(300);
        screenshot("random-test-x11-options.png");
        click(options, ok);

        const QString preview = waitForWindow(m_kolvex.processId(), "^打印预览$");
        QVERIFY(!preview.isEmpty());
        QTest::qWait(1500);
        const QImage shown = screenshot("random-test-x11-preview.png");
        QVERIFY(!shown.isNull());
        QPoint saveDocx, saveRtf;
        {
            TfrmPrintPreview twin;
            layOutTwin(twin, geometry(preview).size());
            TfraModuleExportLocal* module = twin.exportModule();
            saveDocx = centreIn(buttonOf(module->barModuleBase, module->actSaveDocX), &twin);
            saveRtf = centreIn(buttonOf(module->barModuleBase, module->actMySave), &twin);
        }
        const QString docx = m_out.filePath("test.docx");
        const QString rtf = m_out.filePath("test.rtf");
        saveThrough(preview, saveDocx, docx);
        saveThrough(preview, saveRtf, rtf);
        keyTo(preview, "Escape");
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "^打印预览$").isEmpty(), 15000);
        QTest::qWait(800);
        screenshot("random-test-x11-tiles-back.png");

        QVERIFY(closeNotebook(m_kolvex, window));
        QCOMPARE(m_kolvex.exitCode(), 0);

        // Both saved files were handed to the opener, as documents.
        QFile opened(m_out.filePath("opened.txt"));
        QVERIFY(opened.open(QIODevice::ReadOnly));
        const QString calls = QString::fromUtf8(opened.readAll());
        QVERIFY2(calls.contains("test.docx") && calls.contains("test.rtf"), qPrintable(calls));

        // Five numbered questions of level 1, each with its picture.
        QProcess unzip;
        unzip.start("unzip", {"-p", docx, "word/document.xml"});
        QVERIFY(unzip.waitForFinished(30000));
        const QString document = QString::fromUtf8(unzip.readAllStandardOutput());
        const QRegularExpression heading(QStringLiteral("(\\d)\\.（编号：(\\d+)）"));
        QList<int> numbers;
        for (auto it = heading.globalMatch(document); it.hasNext();) {
            const auto m = it.next();
            numbers << m.captured(1).toInt();
            QVERIFY2(m_levelOne.contains(m.captured(2).toLongLong()), qPrintable(m.captured(0)));
        }
        QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(document.count(QStringLiteral("<w:drawing>")), 5);
        QFile rtfFile(rtf);
        QVERIFY(rtfFile.open(QIODevice::ReadOnly));
        const QByteArray rtfText = rtfFile.readAll();
        QVERIFY(rtfText.startsWith("{\\rtf1"));
        QCOMPARE(rtfText.count("{\\pict\\pngblip"), 5);
    }

    void cleanupTestCase() { killIfRunning(m_kolvex); }
};

QTEST_MAIN(TestRandomTestX11)
#include "test_random_test_x11.moc"
