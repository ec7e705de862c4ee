/*
 * Checks where the sockets go with and without $XDG_RUNTIME_DIR, and that a fallback folder which
 * is not private is refused. init() runs before each test and each data row: it points TMPDIR at a
 * shared folder and clears away what the row before left in it. The refusal test builds one bad
 * folder per row, captures the log while the path is asked for, and then follows the empty path
 * through CommandChannel, InstanceClaim, CommandReceiver and CommandSender.
 */
#include "CommandChannel.h"
#include "InstanceClaim.h"
#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Without $XDG_RUNTIME_DIR the sockets go into a folder of the user's own inside a temporary
// folder that every user can write to (the test's stand-in for /tmp).
class TestRuntimeFolder : public QObject {
    Q_OBJECT
    QTemporaryDir m_shared;

    // The effective user id is part of the name, so user 1000 gets "kx-1000" in the shared folder.
    QString ownFolder() const { return m_shared.filePath(QStringLiteral("kx-%1").arg(geteuid())); }
    // lstat does not follow links, so a link reports itself and not its target. A path that cannot
    // be examined gives 0, which matches no file type.
    static mode_t modeOf(const QString& path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
    }

    // What was logged while a folder was refused: "category: text" per message.
    static inline QStringList logged;
    // Qt takes a plain function pointer as message handler, hence a static function that collects
    // into a static list.
    static void record(QtMsgType, const QMessageLogContext& context, const QString& text) {
        logged << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
    }

private slots:
    void init() {
        QVERIFY(m_shared.isValid());
        // Writable by everybody with the sticky bit, the usual mode of /tmp.
        QVERIFY(::chmod(QFile::encodeName(m_shared.path()).constData(), 01777) == 0);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(m_shared.path()));
        QDir(ownFolder()).removeRecursively();
        // The recursive removal deals with a folder; a plain file or a link left by a refusal row
        // needs this second call.
        QFile::remove(ownFolder());
    }
    void cleanupTestCase() { qunsetenv("TMPDIR"); }

    void theRuntimeFolderIsUsedWhenSet() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(RuntimeFolder::path(), runtime.path());
        // Looking up the path must not create the fallback folder as a side effect.
        QVERIFY(!QFileInfo::exists(ownFolder()));
    }

    void aPrivateFolderIsMadeWithoutIt() {
        QCOMPARE(RuntimeFolder::path(), ownFolder());
        // The mask 07777 drops the file type bits and keeps the permissions with setuid, setgid
        // and sticky, so none of those three may be set either.
        QCOMPARE(modeOf(ownFolder()) & 07777, mode_t(0700));
        QVERIFY(S_ISDIR(modeOf(ownFolder())));
        // Made once, used again.
        QCOMPARE(RuntimeFolder::path(), ownFolder());
        QVERIFY(CommandChannel::serverName("TfrmX").startsWith(ownFolder() + '/'));
        QVERIFY(InstanceClaim::socketPath("I am x!").startsWith(ownFolder() + '/'));
    }

    void aFolderThatIsNotPrivateIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::newRow("open to the group") << "folder" << 0750;
        QTest::newRow("open to everybody") << "folder" << 0777;
        // 0701 lets others neither list nor write, yet the single execute bit is enough to be
        // refused.
        QTest::newRow("enterable by others") << "folder" << 0701;
        QTest::newRow("another owner") << "stranger's folder" << 0700;
        QTest::newRow("a link to a private folder") << "link" << 0700;
        QTest::newRow("a file") << "file" << 0600;
    }
    void aFolderThatIsNotPrivateIsRefused() {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        const QByteArray own = QFile::encodeName(ownFolder());
        QTemporaryDir elsewhere;
        if (kind == "link") {
            // The link's target gets the private mode, so the link itself is what remains to be
            // refused.
            QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), mode_t(mode)) == 0);
            QVERIFY(::symlink(QFile::encodeName(elsewhere.path()).constData(), own.constData()) == 0);
        } else if (kind == "file") {
            QFile file(ownFolder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(::mkdir(own.constData(), 0700) == 0);
            if (kind == "stranger's folder") {
                // Only root may give a folder away; for other users this row is skipped.
                if (geteuid() != 0)
                    QSKIP("needs root to give the folder to another user");
                QVERIFY(::chown(own.constData(), 65534, 65534) == 0);
            }
        }
        // chmod sets the exact bits, which mkdir and open would pass through the umask. It follows
        // links, so the link row has set its target's mode already.
        if (kind != "link")
            QVERIFY(::chmod(own.constData(), mode_t(mode)) == 0);
        logged.clear();
        // The handler is swapped just for this one call and restored before the checks, so other
        // messages are not counted and a failing check cannot leave it installed.
        const QtMessageHandler previous = qInstallMessageHandler(record);
        const QString path = RuntimeFolder::path();
        qInstallMessageHandler(previous);
        QCOMPARE(path, QString());
        // The reason is logged once, in the category that can be switched on and off.
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().startsWith(QStringLiteral("kx.runtime: ") + ownFolder() + ' '),
                 qPrintable(logged.first()));
        // What was there is left as it was, and nothing is named in it.
        if (kind == "link")
            QVERIFY(S_ISLNK(modeOf(ownFolder())));
        else
            QCOMPARE(modeOf(ownFolder()) & 07777, mode_t(mode));
        QCOMPARE(CommandChannel::serverName("TfrmX"), QString());
        QCOMPARE(InstanceClaim::socketPath("I am x!"), QString());
        InstanceClaim claim("I am x!");
        // With no folder there is no socket path, and each user of it has to report failure
        // instead of falling back to another place.
        QCOMPARE(claim.claim(), InstanceClaim::Result::Failed);
        CommandReceiver receiver("TfrmX");
        QVERIFY(!receiver.listen());
        QCOMPARE(CommandSender::send(CommandChannel::serverName("TfrmX"), "Close"),
                 CommandSender::Result::NoReceiver);
        if (kind == "link")
            QVERIFY(QDir(elsewhere.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "test_runtime_folder.moc"
