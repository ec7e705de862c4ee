/*
 * Checks how commands reach a companion program, whether it is already running or must be started
 * first. Each test gets a fresh program folder, usually installs a fake companion there, sends
 * through SendText, SendText2Svr or sendToCompanion, and then reads the fake's log to see whether
 * it was started and what arrived. Several tests also bound the time a send may take.
 */
#include "../support/FakeCompanionFolder.h"
#include "CommandChannel.h"
#include "ProgramFolder.h"
#include "uSendText.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#ifndef KX_FAKE_COMPANION
#error "KX_FAKE_COMPANION must name the fake companion program"
#endif

// Runs the senders against a program folder of its own that holds a fake companion under the
// companion's program name.
class TestSendText : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeCompanionFolder> m_folder;

    QStringList logLines() const { return m_folder->logLines(); }
    // A failing QVERIFY leaves only this helper: the test is marked as failed, but its body runs
    // on.
    void installFake(const Companion& companion, bool silent = false) {
        QVERIFY(m_folder->install(companion, silent));
    }

private slots:
    // QtTest calls this before every test function and data row, so each begins with its own
    // folder and log.
    void init() {
        m_folder = std::make_unique<FakeCompanionFolder>(KX_FAKE_COMPANION);
        QVERIFY(m_folder->isValid());
    }
    // A fake that was started must not outlive its test.
    void cleanup() { m_folder.reset(); }

    void closeNeverStartsACompanion_data() {
        QTest::addColumn<bool>("toServer");
        QTest::addColumn<QString>("text");
        QTest::newRow("viewer Close") << false << "Close";
        QTest::newRow("viewer CLOSE") << false << "CLOSE";
        QTest::newRow("server close") << true << "close";
        QTest::newRow("server CLOSE") << true << "CLOSE";
        QTest::newRow("server Close") << true << "Close";
    }
    void closeNeverStartsACompanion() {
        QFETCH(bool, toServer);
        QFETCH(QString, text);
        // The fake has to be installed here, because without a program to start an empty log would
        // prove nothing.
        installFake(toServer ? uploadServerCompanion() : viewerCompanion());
        QElapsedTimer clock;
        clock.start();
        toServer ? SendText2Svr(text) : SendText(text);
        QVERIFY(clock.elapsed() < 2000);
        QTest::qWait(700); // time enough for a wrongly started fake to log
        QCOMPARE(logLines(), QStringList{});
    }

    void otherCommandsStartTheCompanionAndArrive_data() {
        QTest::addColumn<bool>("toServer");
        QTest::addColumn<QString>("text");
        // Non-ASCII characters and a space check that the path arrives unchanged and as one
        // command.
        QTest::newRow("viewer path") << false << QStringLiteral("/home/学生/错题 图片/a.jpg");
        QTest::newRow("server show") << true << "show";
    }
    void otherCommandsStartTheCompanionAndArrive() {
        QFETCH(bool, toServer);
        QFETCH(QString, text);
        installFake(toServer ? uploadServerCompanion() : viewerCompanion());
        toServer ? SendText2Svr(text) : SendText(text);
        const QStringList lines = logLines();
        // One line for the start and one for the command. The start line must report no arguments,
        // which shows that the text came over the channel and not on the command line.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("started ") && lines[0].endsWith(" args 0"),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], "command " + text);
    }

    void runningCompanionIsNotStartedAgain() {
        installFake(viewerCompanion());
        QVERIFY(sendToCompanion(viewerCompanion(), "/tmp/a.png"));
        // The fake ends after one command; a receiver in this process stands in for a running one.
        CommandReceiver running(viewerCompanion().windowClass, viewerCompanion().caption);
        // Listening is retried because the fake may still be shutting down after its one command.
        QTRY_VERIFY_WITH_TIMEOUT(running.listen(), 15000);
        QStringList received;
        connect(&running, &CommandReceiver::commandReceived, this,
                [&](const QString& c) { received << c; });
        // The send runs in another thread because the receiver lives in this one and needs its
        // event loop, which the waiting macro below keeps turning.
        QThread* sender = QThread::create([] { SendText("Close"); });
        sender->start();
        QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 15000);
        delete sender;
        QCOMPARE(received, QStringList{"Close"});
        // The single start comes from the first send; the second reached the receiver without
        // launching anything.
        QCOMPARE(logLines().filter(QRegularExpression("^started")).size(), 1);
    }

    void missingProgramGivesUpQuietly() {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!sendToCompanion(viewerCompanion(), "/tmp/a.jpg"));
        QVERIFY(clock.elapsed() < 2000);
    }

    void companionWithoutReceiverIsWaitedForWithinTheBound() {
        installFake(viewerCompanion(), true);
        CompanionWaits waits;
        // The start wait is cut to 600 ms to keep the test short. The lower bound of 550 leaves 50
        // ms for timer inaccuracy, and the upper one leaves room for a slow machine.
        waits.startMs = 600;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!sendToCompanion(viewerCompanion(), "/tmp/a.jpg", waits));
        QVERIFY(clock.elapsed() >= 550);
        QVERIFY(clock.elapsed() < 3000);
        // The log is polled because the fake may write its start line after the sender has given
        // up.
        QTRY_COMPARE_WITH_TIMEOUT(logLines().size(), 1, 10000);
    }
};

// The receiver and the waits need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestSendText)
#include "test_send_text.moc"
