/*
 * Starts real probe processes, and in some tests SingleInstance objects inside this one, and
 * checks which of them gets to own a name. A probe reports in lines that are read in order:
 * "first" or "second" as its verdict, then "activated 1" once the owner hears of a later start.
 * Claims appear as socket files in a temporary runtime folder, which initTestCase() puts into
 * XDG_RUNTIME_DIR for the objects made here and which most probes get through their constructor.
 * Names carry the process id, so that claims of other runs can't decide a result.
 */
#include "../support/StrangerListener.h"
#include "ProbeProcess.h"
#include "uSingleInstance.h"

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <QScopeGuard>

#include <memory>

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;
    int m_nameCounter = 0;

    // A name no other test (or a running notebook) uses.
    QString uniqueName() {
        // The process id keeps two runs apart, the counter the calls within one run: in process
        // 4711 the first two names end in "4711-1!" and "4711-2!".
        return QString("I am the test %1-%2!")
            .arg(QCoreApplication::applicationPid())
            .arg(++m_nameCounter);
    }
    QStringList socketFiles() const {
        // QDir::System is what brings sockets into the list on Unix; with QDir::Files alone the
        // list would stay empty even while a claim exists.
        return QDir(m_runtime.path()).entryList({"*.sock"}, QDir::System | QDir::Files);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void secondStartEndsAtOnceAndTheFirstIsToldOnce() {
        const QString name = uniqueName();
        ProbeProcess first(m_runtime.path());
        first.start(name);
        QCOMPARE(first.nextLine(), QByteArray("first"));

        ProbeProcess second(m_runtime.path());
        second.start(name);
        QCOMPARE(second.nextLine(), QByteArray("second"));
        QCOMPARE(second.waitForExit(), 0);

        QCOMPARE(first.nextLine(), QByteArray("activated 1"));
        QCOMPARE(first.nextLine(500), QByteArray()); // one request, one activation
        QCOMPARE(first.stop(), 0);
        QVERIFY(socketFiles().isEmpty()); // the owner removes its claim when it ends
    }

    void simultaneousStartsLeaveExactlyOneOwner() {
        for (int round = 0; round < 50; ++round) {
            const QString name = uniqueName();
            // Both probes are given the same moment, 150 ms ahead, so that the one launched
            // earlier does not win just by its head start. The race is run 50 times because a
            // single round could come out right by luck.
            const qint64 at = QDateTime::currentMSecsSinceEpoch() + 150;
            auto a = std::make_unique<ProbeProcess>(m_runtime.path());
            auto b = std::make_unique<ProbeProcess>(m_runtime.path());
            a->start(name, at);
            b->start(name, at);
            const QByteArray verdictA = a->nextLine();
            const QByteArray verdictB = b->nextLine();
            const QByteArrayList verdicts{verdictA, verdictB};
            // Both counts are needed: two owners give 2 and 0, no owner gives 0 and 2, and a probe
            // that reported nothing leaves one of them at 0.
            QVERIFY2(verdicts.count("first") == 1 && verdicts.count("second") == 1,
                     qPrintable(QString("round %1: %2 / %3").arg(round).arg(verdictA, verdictB)));
            // Either probe may win, so the roles follow from the verdict. The check above has made
            // sure that if a is not the first, b is.
            ProbeProcess& owner = verdictA == "first" ? *a : *b;
            ProbeProcess& other = verdictA == "first" ? *b : *a;
            QCOMPARE(other.waitForExit(), 0);
            QCOMPARE(owner.nextLine(), QByteArray("activated 1"));
            QCOMPARE(owner.stop(), 0);
        }
    }

    void staleClaimOfAKilledOwnerIsTakenOver() {
        const QString name = uniqueName();
        ProbeProcess killed(m_runtime.path());
        killed.start(name);
        QCOMPARE(killed.nextLine(), QByteArray("first"));
        killed.killHard();
        QCOMPARE(socketFiles().size(), 1); // left behind: nobody removed it

        // The socket file is still there but nobody listens behind it, so the file alone must not
        // count as a living owner.
        ProbeProcess next(m_runtime.path());
        next.start(name);
        QCOMPARE(next.nextLine(), QByteArray("first"));
        // A third start shows that the new owner really listens: it has to turn this one away and
        // receive its request.
        ProbeProcess third(m_runtime.path());
        third.start(name);
        QCOMPARE(third.nextLine(), QByteArray("second"));
        QCOMPARE(third.waitForExit(), 0);
        QCOMPARE(next.nextLine(), QByteArray("activated 1"));
        QCOMPARE(next.stop(), 0);
    }

    void notebookAndUploadServerRunSideBySide() {
        // Both names end in the same suffix and both sockets lie in one folder, so only the part
        // before the suffix keeps the two guards apart.
        const QString suffix = QString(" %1").arg(QCoreApplication::applicationPid());
        const QStringList names{"I am the Varnok_SV5!" + suffix,
                                "I am the RestSvr_Quorvan!" + suffix};
        ProbeProcess notebook(m_runtime.path());
        ProbeProcess server(m_runtime.path());
        notebook.start(names[0]);
        server.start(names[1]);
        QCOMPARE(notebook.nextLine(), QByteArray("first"));
        QCOMPARE(server.nextLine(), QByteArray("first"));

        ProbeProcess secondNotebook(m_runtime.path());
        secondNotebook.start(names[0]);
        QCOMPARE(secondNotebook.nextLine(), QByteArray("second"));
        QCOMPARE(notebook.nextLine(), QByteArray("activated 1"));
        QCOMPARE(server.nextLine(300), QByteArray()); // the other guard is not disturbed
        QCOMPARE(notebook.stop(), 0);
        QCOMPARE(server.stop(), 0);
    }

    void requestBeforeTheMainWindowIsKeptUntilItIsShown() {
        const QString name = uniqueName();
        SingleInstance running(name);
        QVERIFY(running.claim());
        QSignalSpy requests(&running, &SingleInstance::activationRequested);
        {
            // Two objects in one process compete just as two processes do. This one is gone before
            // the wait below, so its request has to outlive it.
            SingleInstance later(name);
            QVERIFY(!later.claim());
        }
        // wait() counts only a signal that arrives while it runs, so the request must come through
        // the event loop and not from within claim().
        QVERIFY(requests.wait(15000));
        QVERIFY(running.hasPendingActivation()); // no window yet: nothing to raise, no crash

        QWidget window;
        running.setMainWindow(&window);
        QVERIFY(running.hasPendingActivation()); // registered but not shown yet
        window.show();
        QTRY_VERIFY(!running.hasPendingActivation());
        QVERIFY(window.isVisible());
        QTRY_VERIFY(window.isActiveWindow());
    }

    void requestRestoresAMinimizedWindow() {
        const QString name = uniqueName();
        SingleInstance running(name);
        QVERIFY(running.claim());
        QWidget window;
        // The window is registered before the request comes, so here the request is carried out at
        // once instead of being kept.
        running.setMainWindow(&window);
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        QSignalSpy requests(&running, &SingleInstance::activationRequested);
        SingleInstance later(name);
        QVERIFY(!later.claim());
        QVERIFY(requests.wait(15000));
        // These checks do not retry: the window has to be restored by the time wait() returns.
        QVERIFY(!running.hasPendingActivation());
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

    // Another local user listens first where the claim could be looked for. The start never takes
    // that stranger for its own first instance (it would end at once with exit code 0), and the
    // stranger hears nothing from it.
    void aStrangersSocketNeverEndsAStart_data() {
        // True makes the shared folder the XDG_RUNTIME_DIR; false removes that variable and makes
        // the shared folder the TMPDIR instead.
        QTest::addColumn<bool>("sharedRuntimeFolder");
        QTest::addColumn<QString>("where"); // the stranger's paths, "<base>" for the socket name
        QTest::newRow("old name in the temporary folder") << false << "<shared>/<base>";
        // Two paths in one string, split at the space further down. For user id 0 they are
        // "<shared>/kx-0/" and "<shared>/kx-0/<base>".
        QTest::newRow("the user's folder made first")
            << false << QString("<shared>/kx-%1/ <shared>/kx-%1/<base>").arg(geteuid());
        QTest::newRow("a runtime folder open to all") << true << "<shared>/<base>";
    }
    void aStrangersSocketNeverEndsAStart() {
        QFETCH(bool, sharedRuntimeFolder);
        QFETCH(QString, where);
        if (!StrangerListener::canRun())
            QSKIP("needs root to act as another user");
        QTemporaryDir shared;
        QVERIFY(StrangerListener::makeShared(shared.path()));
        const QString name = uniqueName();
        qputenv("XDG_RUNTIME_DIR", shared.path().toLocal8Bit());
        // Only the file name is kept, since the folder part differs from row to row and comes from
        // the "where" column.
        const QString base = QFileInfo(InstanceClaim::socketPath(name)).fileName();
        // Runs on every way out, also when a failed check returns early, so that later tests find
        // their claims in m_runtime again.
        auto restore = qScopeGuard([this] {
            qunsetenv("TMPDIR");
            qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        });
        if (!sharedRuntimeFolder) {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", shared.path().toLocal8Bit());
        }
        where.replace("<shared>", shared.path()).replace("<base>", base);
        StrangerListener stranger(KX_SOCKET_SQUATTER);
        // The stranger has to be listening before the probe starts, or the probe would meet an
        // empty place and the test would show nothing.
        QVERIFY(stranger.start(where.split(' ')));

        ProbeProcess start(sharedRuntimeFolder ? shared.path() : QString());
        start.start(name);
        QCOMPARE(start.nextLine(), QByteArray("first"));
        // The verdict alone is not enough: the process must also still be running after it.
        QCOMPARE(start.process().state(), QProcess::Running);
        QCOMPARE(start.stop(), 0);
        QCOMPARE(stranger.stop(), 0);
    }

    void releasedClaimCanBeTakenByANewCopy() {
        const QString name = uniqueName();
        SingleInstance old(name);
        QVERIFY(old.claim());
        // The old object stays alive until the test ends, so it is release() and not the
        // destructor that gives the name up.
        old.release();
        SingleInstance copy(name);
        QVERIFY(copy.claim());
        // Shows that the copy truly holds the name, and that claim() does not simply succeed for
        // everyone after a release.
        SingleInstance another(name);
        QVERIFY(!another.claim());
    }
};

// The window tests need the QApplication that this macro creates in a program built with Qt
// Widgets.
QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
