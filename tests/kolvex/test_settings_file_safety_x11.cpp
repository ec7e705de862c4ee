// A settings file that exists but cannot be read survives a whole run of the real programs: it
// is moved aside unchanged before anything is written, the user is told at start, and the
// programs write a fresh file at exit. The upload server writes its settings on SIGTERM too.
#include "../support/BuiltPrograms.h"
#include "../support/NotebookUnderX.h"
#include "../support/XdoTool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The files next to `name` in `folder` that it was moved aside to.
QStringList setAside(const QDir& folder, const QString& name) {
    return folder.entryList({name + QStringLiteral(".unreadable-*")},
                            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
}

// Makes `path` a settings file the program cannot read: a file without read permission, or,
// for root whom permissions do not stop, a folder in its place. What the test must find again
// afterwards is returned (the file's bytes, or the bytes of the file inside the folder).
QByteArray makeUnreadable(const QString& path) {
    const QByteArray bytes = "[System]\r\nCaption=我的错题本\r\n; kept by hand\r\n";
    if (::geteuid() != 0) {
        writeBytes(path, bytes);
        QFile::setPermissions(path, QFileDevice::Permissions());
        return bytes;
    }
    QDir().mkpath(path);
    writeBytes(path + QStringLiteral("/inside.txt"), bytes);
    return bytes;
}

QByteArray contentOf(const QString& path) {
    if (QFileInfo(path).isDir())
        return bytesOf(path + QStringLiteral("/inside.txt"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return bytesOf(path);
}

// The program's message box with caption `caption`, answered with Enter once it is up.
bool answerMessageBox(qint64 pid, const QString& caption) {
    QString box;
    QDeadlineTimer bound(60000);
    while ((box = findWindow(pid, QStringLiteral("^%1$").arg(caption))).isEmpty() &&
           !bound.hasExpired())
        QTest::qWait(200);
    if (box.isEmpty())
        return false;
    keyTo(box, QStringLiteral("Return"));
    return true;
}

} // namespace

class TestSettingsFileSafetyX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;

private slots:
    void notebookKeepsAnUnreadableSettingsFile_data() {
        QTest::addColumn<bool>("oversized");
        QTest::newRow("no read access") << false;
        QTest::newRow("over 4 MiB") << true;
    }
    void notebookKeepsAnUnreadableSettingsFile() {
        QFETCH(bool, oversized);
        QTemporaryDir appDir;
        const QDir folder(appDir.path());
        QVERIFY(copyFromBuiltProgramFolder({"Varnok_SV5.db", "fields.txt"}, folder));
        const QString ini = folder.filePath(QStringLiteral("conf_sv5.ini"));
        QByteArray original;
        if (oversized) {
            original = "[System]\r\nCaption=大文件\r\n; " + QByteArray(5 * 1024 * 1024, 'x') + "\r\n";
            QVERIFY(writeBytes(ini, original));
        } else {
            original = makeUnreadable(ini);
        }

        QProcess kolvex;
        QVERIFY(startNotebook(kolvex, KX_KOLVEX, appDir.path(), m_runtime.path()));
        auto cleanup = qScopeGuard([&] { killIfRunning(kolvex, 10000); });
        QVERIFY(answerMessageBox(kolvex.processId(), QStringLiteral("提示")));
        // Moved aside before anything was written, under a name that says why.
        QStringList aside = setAside(folder, QStringLiteral("conf_sv5.ini"));
        QCOMPARE(aside.size(), 1);
        QString window;
        QVERIFY(QTest::qWaitFor(
            [&] { return !(window = findWindow(kolvex.processId())).isEmpty(); }, 60000));
        QVERIFY(closeNotebook(kolvex, window, 60000));
        QCOMPARE(kolvex.exitCode(), 0);

        QCOMPARE(contentOf(folder.filePath(aside.first())), original);
        // A fresh settings file took its place at exit.
        const QString written = QString::fromUtf8(bytesOf(ini));
        QVERIFY2(written.contains(QStringLiteral("[System]")), qPrintable(written.left(200)));
        QVERIFY(!written.contains(QStringLiteral("kept by hand")));
    }

    void uploadServerKeepsAnUnreadableSettingsFile() {
        QTemporaryDir appDir;
        const QDir folder(appDir.path());
        QVERIFY(copyFromBuiltProgramFolder({"Tundrel"}, folder));
        const QString ini = folder.filePath(QStringLiteral("conf_upload.ini"));
        const QByteArray original = makeUnreadable(ini);

        QProcess tundrel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX_APP_DIR"), appDir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        tundrel.setProcessEnvironment(env);
        tundrel.start(folder.filePath(QStringLiteral("Tundrel")), {});
        QVERIFY(tundrel.waitForStarted(20000));
        auto cleanup = qScopeGuard([&] { killIfRunning(tundrel, 10000); });
        QVERIFY(answerMessageBox(tundrel.processId(), QStringLiteral("提示")));
        const QStringList aside = setAside(folder, QStringLiteral("conf_upload.ini"));
        QCOMPARE(aside.size(), 1);

        // The end of a session (SIGTERM) still runs the shut-down that writes the settings.
        ::kill(pid_t(tundrel.processId()), SIGTERM);
        QVERIFY(waitForEnd(tundrel, 60000));
        QCOMPARE(tundrel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(contentOf(folder.filePath(aside.first())), original);
        QVERIFY(QString::fromUtf8(bytesOf(ini)).contains(QStringLiteral("[Sys]")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileSafetyX11)
#include "test_settings_file_safety_x11.moc"
