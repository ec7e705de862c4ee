// A new user's backup and restore on a real (virtual) X display: the built notebook, started
// from a program folder of its own whose settings name a backup folder that does not exist yet,
// writes a backup from "备份数据" with "确定" and asks the file manager (a fake one on a private
// session bus) to show it. A question is added to the store; "恢复数据" with that archive
// answers "数据还原成功！", the question is gone, and the safety archive written before the
// restore still holds it. The sqlcipher shell then opens the restored store with the key and
// finds it intact.
//
// Where to click is taken from a twin of the notebook's windows laid out in this process at the
// same sizes (never shown on the screen), so no position is guessed.
#include "../support/ScreenUnderX.h"
#include "../support/BuiltPrograms.h"
#include "../support/DataModuleFixture.h"
#include "../support/FakeFileManager.h"
#include "../support/NotebookUnderX.h"
#include "../support/TwinWindows.h"
#include "../support/XdoTool.h"

#include "UDevExpressToChinese.h"
#include "TileControl.h"
#include "ShortDateFormat.h"
#include "ZipArchive.h"
#include "uBackupOptions.h"
#include "uVarnokMain.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using dataset::Connection;
using dataset::Query;
using dataset::storeKey;

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif
#ifndef KX_FAKE_FILE_MANAGER
#error "KX_FAKE_FILE_MANAGER must name the fake file manager"
#endif

namespace {

// The store's question ids, read with the notebook's own key.
QStringList questionIds(const QString& storeFile) {
    Connection con;
    con.setDatabase(storeFile);
    con.setKey(storeKey());
    Query query(&con);
    query.open("select Id from tb_Question order by Id");
    return query.texts("Id");
}

} // namespace

class TestBackupRestoreX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    QTemporaryDir m_runtime;
    QProcess m_kolvex;
    FakeFileManager m_fileManager;
    QString m_backups;
    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

    struct Places {
        QPoint backupTile, restoreTile, okButton;
    } m_at;

    QImage screenshot(const QString& name) { return screenshotOfDisplay(m_shots, name); }
    // A window of the notebook once it is drawn and the display is still.
    QString drawnWindow(const QString& name) {
        return waitForDrawnWindow(m_kolvex.processId(), name, m_shots,
                                  QStringLiteral("backup-restore-x11-window.png"));
    }

    void measureTwin(const QSize& mainSize, const QSize& dialogSize) {
        MainWindowTwin twin(mainSize);
        twin.window.RunAutoBackup = [] {};
        m_at.backupTile = twin.centre(twin.window.tileItemBackup);
        m_at.restoreTile = twin.centre(twin.window.tileItemRestore);
        TfrmBackupOptions dialog(&twin.window);
        layOutTwin(dialog, dialogSize);
        m_at.okButton = centreIn(dialog.btnOK, &dialog);
        dialog.reject();
    }

    QStringList archives() const {
        return QDir(m_backups).entryList({"V5错题备份*.zip"}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase() {
        ReplaceResourceStrings();
        QVERIFY(m_appDir.isValid());
        QVERIFY(m_runtime.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        // A folder two levels below one that does not exist yet.
        m_backups = m_appDir.filePath("backups/new/nested/");
        QVERIFY(prepareNotebookFolder(
            QDir(m_appDir.path()),
            normalWindowSettings() + "[Backup]\r\nDestDir=" + m_backups.toUtf8() +
                "\r\nLastDate=" + dateToText(QDate::currentDate()).toUtf8() + "\r\n"));
        QVERIFY2(m_fileManager.start(KX_FAKE_FILE_MANAGER), qPrintable(m_fileManager.problem));
        // The notebook gets the private bus as its session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_fileManager.address.toUtf8());
        // Every character of the archive's path, typed into the file dialog later.
        QVERIFY(mapCharactersForTyping(m_backups + "V5错题备份0123456789.zip"));
    }

    void backupThenRestore() {
        qunsetenv("KOLVEX_STORE_KEY");
        QVERIFY(::startNotebook(m_kolvex, KX_KOLVEX, m_appDir.path(), m_runtime.path()));
        const QString window = drawnWindow({});
        QVERIFY(!window.isEmpty());
        const QRect main = geometry(window);
        measureTwin(main.size(), QSize(420, 240));
        qunsetenv("KOLVEX_STORE_KEY"); // the twin's fixture set its own

        // "备份数据", then "确定" in the options.
        click(window, m_at.backupTile);
        const QString options = drawnWindow("^数据备份选项$");
        QVERIFY(!options.isEmpty());
        const QRect optionsRect = geometry(options);
        if (optionsRect.size() != QSize(420, 240))
            measureTwin(main.size(), optionsRect.size());
        qunsetenv("KOLVEX_STORE_KEY");
        screenshot("backup-x11-options.png");
        click(options, m_at.okButton);
        QTRY_COMPARE_WITH_TIMEOUT(archives().size(), 1, 30000);
        const QString archive = m_backups + archives().first();
        // The file manager was asked to show exactly that archive.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_fileManager.calls(),
            QStringList{"ShowItems " + QUrl::fromLocalFile(archive).toString(QUrl::FullyEncoded)},
            15000);
        screenshot("backup-x11-done.png");

        // A question arrives after the backup (from a second connection, as the data service
        // or another window would write it).
        const QString store = m_appDir.filePath("Varnok_SV5.db");
        const QStringList before = questionIds(store);
        {
            Connection con;
            con.setDatabase(store);
            con.setKey(storeKey());
            con.exec("insert into tb_Question (Id, packId, description) values (?, ?, ?)",
                     {"after-backup", "2015060517004210127C96FDDC9964", "备份之后的题目"});
        }
        QCOMPARE(questionIds(store), before + QStringList{"after-backup"});
        QTest::qWait(1100); // the safety archive gets a name of its own second

        // "恢复数据": the archive is typed into the file dialog.
        click(window, m_at.restoreTile);
        const QString open = drawnWindow("^打开$");
        QVERIFY(!open.isEmpty());
        screenshot("restore-x11-dialog.png");
        keyTo(open, "ctrl+a");
        runXdotool({"type", "--delay", "30", archive});
        QTest::qWait(300);
        keyTo(open, "Return");
        // The dialog's completer may show a list for the typed path; its Return only takes the
        // completion, and a second one opens the file.
        QDeadlineTimer shut(5000);
        while (!findWindow(m_kolvex.processId(), "^打开$").isEmpty() && !shut.hasExpired())
            QTest::qWait(200);
        if (!findWindow(m_kolvex.processId(), "^打开$").isEmpty())
            keyTo(open, "Return");
        const QString notice = drawnWindow("^提示$");
        QVERIFY(!notice.isEmpty());
        const QImage restored = screenshot("restore-x11-done.png");
        QVERIFY(!restored.isNull());
        keyTo(notice, "Return");
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "^提示$").isEmpty(), 10000);
        // No error was shown, and the store is the one of the archive.
        QVERIFY(findWindow(m_kolvex.processId(), "^错误$").isEmpty());
        QCOMPARE(questionIds(store), before);

        // The safety archive, written before the store was replaced, holds the question.
        QCOMPARE(archives().size(), 2);
        QTemporaryDir out;
        ZipArchive::extractEntry(m_backups + archives().last(), "Varnok_SV5.db",
                                 out.filePath("safety.db"), qint64(1) << 32);
        QVERIFY(questionIds(out.filePath("safety.db")).contains("after-backup"));

        QVERIFY(closeNotebook(m_kolvex, window));
        QCOMPARE(m_kolvex.exitCode(), 0);

        // The sqlcipher shell opens the restored store with the key; it is intact.
        QProcess shell;
        shell.start("sqlcipher", {store});
        QVERIFY(shell.waitForStarted(10000));
        shell.write("PRAGMA key = '" + storeKey().toUtf8() +
                    "';\nPRAGMA integrity_check;\nselect count(*) from tb_Question;\n.quit\n");
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(30000));
        const QStringList lines =
            QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // (Newer shells answer the key pragma with an "ok" of its own.)
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join('|')));
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"ok", QString::number(before.size())}));
    }

    void cleanupTestCase() { killIfRunning(m_kolvex); }
};

QTEST_MAIN(TestBackupRestoreX11)
#include "test_backup_restore_x11.moc"
