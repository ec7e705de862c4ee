/*
 * Checks that one claimant at a time owns a name through a local socket and that later claimants
 * reach it as activation requests. initTestCase points $XDG_RUNTIME_DIR at a temporary folder
 * before the other slots run, since the socket paths are built below it. Owner and later claimants
 * share one process here, so the event loop has to be spun before requests are counted.
 */
#include "InstanceClaim.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestInstanceClaim : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void socketIsPerUserAndPerName() {
        const QString notebook = InstanceClaim::socketPath("I am the Varnok_SV5!");
        QVERIFY(notebook.startsWith(m_runtime.path() + "/"));
        // For user id 1000 the path has to contain "-1000.sock".
        QVERIFY(notebook.contains(QString("-%1.sock").arg(getuid())));
        QVERIFY(notebook != InstanceClaim::socketPath("I am the RestSvr_Quorvan!"));
        // Names that differ only in characters a file name cannot keep stay apart.
        QVERIFY(InstanceClaim::socketPath("a!") != InstanceClaim::socketPath("a?"));
        QCOMPARE(InstanceClaim::socketPath("a!"), InstanceClaim::socketPath("a!"));
    }

    void fallsBackToTheTemporaryFolder() {
        qputenv("XDG_RUNTIME_DIR", QByteArray("/nonexistent/runtime"));
        const QString path = InstanceClaim::socketPath("x");
        // Put back before the check: a failing QVERIFY returns at once and would leave the later
        // tests without their folder.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        QVERIFY(path.startsWith(QDir::tempPath() + "/"));
    }

    void ownerGetsOneRequestPerLaterClaim() {
        InstanceClaim owner("claim test");
        QCOMPARE(owner.claim(), InstanceClaim::Result::Owner);
        QVERIFY(owner.isOwner());
        QCOMPARE(owner.claim(), InstanceClaim::Result::Owner); // claiming again changes nothing
        QSignalSpy requests(&owner, &InstanceClaim::activationRequested);
        for (int i = 0; i < 3; ++i) {
            InstanceClaim later("claim test");
            QCOMPARE(later.claim(), InstanceClaim::Result::OtherOwner);
            QVERIFY(!later.isOwner());
        }
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 3, 10000);
        // Three have arrived; the extra wait gives a surplus fourth the time to show up.
        QTest::qWait(100);
        QCOMPARE(requests.count(), 3);
    }

    void otherTextOnTheSocketIsNoRequest() {
        InstanceClaim owner("noise test");
        QCOMPARE(owner.claim(), InstanceClaim::Result::Owner);
        QSignalSpy requests(&owner, &InstanceClaim::activationRequested);
        QLocalSocket noise;
        noise.connectToServer(InstanceClaim::socketPath("noise test"));
        QVERIFY(noise.waitForConnected(10000));
        // One finished line that is no request, then 500 bytes without a line end.
        noise.write("hello\n" + QByteArray(500, 'x'));
        noise.waitForBytesWritten(10000);
        QTest::qWait(200);
        QCOMPARE(requests.count(), 0);
    }

    void releaseRemovesTheSocket() {
        const QString path = InstanceClaim::socketPath("release test");
        {
            InstanceClaim owner("release test");
            QCOMPARE(owner.claim(), InstanceClaim::Result::Owner);
            QVERIFY(QFileInfo::exists(path));
            // Released while the object still lives, so the name is freed by this call and not by
            // the destructor.
            owner.release();
            QVERIFY(!QFileInfo::exists(path));
            InstanceClaim next("release test");
            QCOMPARE(next.claim(), InstanceClaim::Result::Owner);
        }
        // next left the scope without a release() call, and its socket has to be gone all the
        // same.
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestInstanceClaim)
#include "test_instance_claim.moc"
