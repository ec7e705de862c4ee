// While the store is closed, read-only, or the program folder cannot be written, the functions
// that would create work that has to be stored say so before the work begins: no empty question
// is opened that could never be saved. A folder without write access is reported at start.
//
// Permissions do not stop root, so when run as root the cases about access run in a child
// process that has become an unprivileged user.
#include "../support/DataModuleFixture.h"
#include "CaptureController.h"
#include "TileControl.h"
#include "uFraModuleQuestionInput.h"
#include "uVarnokMain.h"

#include <QApplication>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Kind = ScriptedMessageService::Kind;

constexpr uid_t kNobody = 65534;

bool asUnprivilegedUser() {
    return ::geteuid() != 0;
}

} // namespace

class TestStoreWriteAccess : public QObject {
    Q_OBJECT

    // What a user tries first on a store that cannot take work: a new question from its tile,
    // a capture from the capture tile, a picture opened as a question. None of them opens a
    // question; each says why.
    static void newWorkIsRefused(DataModuleFixture& f, const QString& reason) {
        TfrmVarnokMain window;
        QString alert;
        window.captureController()->showAlert = [&alert](const QString& text, bool) {
            alert = text;
        };
        f.messages.fileAnswers << f.dir.filePath("picture.png");
        const int errorsBefore = f.messages.count(Kind::Error);

        window.tileItemNewQuestion->setEnabled(true);
        window.tileItemNewQuestion->click();
        QCOMPARE(fraModuleQuestionInput->itemCount(), 0);
        QCOMPARE(f.messages.count(Kind::Error), errorsBefore + 1);
        QVERIFY2(f.messages.lastText(Kind::Error).contains(reason),
                 qPrintable(f.messages.lastText(Kind::Error)));

        fraModuleQuestionInput->actC_Open->trigger();
        QCOMPARE(fraModuleQuestionInput->itemCount(), 0);
        QCOMPARE(f.messages.count(Kind::Error), errorsBefore + 2);

        window.captureController()->captureMinimized(0);
        QVERIFY2(alert.contains(reason), qPrintable(alert));
        QCOMPARE(fraModuleQuestionInput->itemCount(), 0);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
    }

private slots:
    void damagedStoreTakesNoNewWork() {
        DataModuleFixture f;
        QFile store(f.storePath);
        QVERIFY(store.open(QIODevice::ReadWrite));
        store.write(QByteArray(4096, '\x5a'));
        store.close();
        f.dm->DataModuleCreate();
        QVERIFY(!f.dm->storeProblem().isEmpty());
        newWorkIsRefused(f, QStringLiteral("Varnok_SV5.db"));
    }

    void workingStoreTakesNewWork() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        QCOMPARE(f.dm->storeProblem(), QString());
        TfrmVarnokMain window;
        window.tileItemNewQuestion->setEnabled(true);
        window.tileItemNewQuestion->click();
        QCOMPARE(fraModuleQuestionInput->itemCount(), 1);
        QCOMPARE(f.messages.count(Kind::Error), 0);
        QCOMPARE(f.messages.count(Kind::Warning), 0);
    }

    void folderWithoutWriteAccessIsReportedAtStart() {
        if (!asUnprivilegedUser())
            QSKIP("runs in the unprivileged child");
        DataModuleFixture f;
        QVERIFY(QFile::setPermissions(f.storePath, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                       QFileDevice::ReadOther));
        QVERIFY(QFile::setPermissions(f.dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                        QFileDevice::ReadOther |
                                                        QFileDevice::ExeOther));
        auto restore = qScopeGuard([&f] {
            QFile::setPermissions(f.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
        });
        f.dm->DataModuleCreate();
        QCOMPARE(f.messages.count(Kind::Warning), 1);
        const QString warning = f.messages.lastText(Kind::Warning);
        QVERIFY2(warning.contains(ProgramFolder::path()), qPrintable(warning));
        QVERIFY(warning.contains(QStringLiteral("不能写入")));
        newWorkIsRefused(f, QStringLiteral("不能写入"));
    }

    void readOnlyStoreIsReportedAtStart() {
        if (!asUnprivilegedUser())
            QSKIP("runs in the unprivileged child");
        DataModuleFixture f;
        QVERIFY(QFile::setPermissions(f.storePath, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                       QFileDevice::ReadOther));
        f.dm->DataModuleCreate();
        QCOMPARE(f.messages.count(Kind::Warning), 1);
        QVERIFY2(f.messages.lastText(Kind::Warning).contains(f.storePath),
                 qPrintable(f.messages.lastText(Kind::Warning)));
        newWorkIsRefused(f, QStringLiteral("只能读取"));
    }
};

int runSuite(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TestStoreWriteAccess test;
    return QTest::qExec(&test, argc, argv);
}

int main(int argc, char* argv[]) {
    if (::geteuid() != 0)
        return runSuite(argc, argv);
    // Root: the suite runs first as an unprivileged user in a child, whose temporary folders
    // live in a folder of its own, then as root.
    char tmp[] = "/tmp/kx-store-access-XXXXXX";
    if (!::mkdtemp(tmp) || ::chown(tmp, kNobody, kNobody) != 0)
        return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(1);
        ::setenv("TMPDIR", tmp, 1);
        ::setenv("HOME", tmp, 1);
        ::_exit(runSuite(argc, argv));
    }
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    const int childResult = WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : 1;
    const int status = runSuite(argc, argv);
    QDir(QString::fromLocal8Bit(tmp)).removeRecursively();
    return status != 0 ? status : childResult;
}

#include "test_store_write_access.moc"
