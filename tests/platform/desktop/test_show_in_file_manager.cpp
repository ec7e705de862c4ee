/*
 * Checks that showing a file asks the desktop's file manager over D-Bus, and that its folder is
 * opened when no such service answers. A fake manager on a bus of its own records the calls, while
 * a UrlCatcher takes the "file" URLs that would otherwise open a real window. The slots depend on
 * their order: the second stops the service for good and counts on the first one's call.
 */
#include "../../support/FakeFileManager.h"
#include "../../support/UrlCatcher.h"

#include "Shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestShowInFileManager : public QObject {
    Q_OBJECT
    FakeFileManager manager;

private slots:
    void initTestCase() {
        QVERIFY2(manager.start(KX_FAKE_FILE_MANAGER), qPrintable(manager.problem));
        // Before the first use of the session bus in this process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", manager.address.toUtf8());
    }

    void theFileManagerIsAskedToShowTheFile() {
        QTemporaryDir dir;
        const QString archive = dir.filePath("备份 目录/V5错题备份20150605213108.zip");
        QVERIFY(QDir(dir.path()).mkdir("备份 目录"));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");

        QVERIFY(Shell::showInFileManager(archive));
        QDesktopServices::unsetUrlHandler("file");
        // One call, with the file's URI in its encoded form, and no folder opened besides.
        const QStringList calls = manager.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(),
                 "ShowItems " + QUrl::fromLocalFile(archive).toString(QUrl::FullyEncoded));
        // The UTF-8 bytes of the two characters, E5 A4 87 and E4 BB BD, then the blank as %20.
        QVERIFY(calls.first().contains("%E5%A4%87%E4%BB%BD%20"));
        QVERIFY(catcher.urls.isEmpty());
    }

    void withoutTheServiceTheFolderIsOpened() {
        manager.stopService();
        QTemporaryDir dir;
        const QString archive = dir.filePath("a.zip");
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QVERIFY(Shell::showInFileManager(archive));
        QDesktopServices::unsetUrlHandler("file");
        // The folder is opened, not the archive, which was never created here.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
        // Still the one call recorded by the test before; the stopped service got no second.
        QCOMPARE(manager.calls().size(), 1);
    }
};

QTEST_MAIN(TestShowInFileManager)
#include "test_show_in_file_manager.moc"
