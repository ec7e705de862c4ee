/*
 * Checks a channel that carries short text commands between programs over a Unix socket whose name
 * is derived from a window class and a caption. The sender blocks until the receiver acknowledges,
 * so where a receiver must answer, the sender runs on a second thread while the test's event loop
 * serves it. Socket names lie in XDG_RUNTIME_DIR, which initTestCase() points at a temporary
 * folder before any name is made. The cases also cover dead sockets, broken frames and peers of
 * another user; those last ones need root and are skipped otherwise.
 */
#include "../../support/StrangerListener.h"
#include "CommandChannel.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a sender on its own thread (as the upload server does) while the test's event loop
// serves the receiver.
class SenderThread {
public:
    // The lambda copies the arguments but reaches the results through this, so the object must
    // outlive the thread.
    SenderThread(const QString& name, const QString& text, CommandSender::Timeouts timeouts)
        : m_thread(QThread::create([=, this] {
              QElapsedTimer clock;
              clock.start();
              m_result = CommandSender::send(name, text, timeouts);
              m_elapsedMs = clock.elapsed();
          })) {
        // Starting here rather than in the initialiser list matters: m_thread is declared first,
        // so the results the thread writes are not yet initialised at that point.
        m_thread->start();
    }
    ~SenderThread() {
        // The wait keeps the members alive until the lambda has written them; deleting a QThread
        // that still runs would abort the program.
        m_thread->wait();
        delete m_thread;
    }
    bool finished() const { return m_thread->isFinished(); }
    CommandSender::Result result() const { return m_result; }
    qint64 elapsedMs() const { return m_elapsedMs; }

private:
    QThread* m_thread;
    // Holds this starting value until send() returns, so the results mean something only once
    // finished() is true.
    std::atomic<CommandSender::Result> m_result{CommandSender::Result::NoReceiver};
    std::atomic<qint64> m_elapsedMs{0};
};

// A socket file that nobody listens on, as a crashed receiver leaves it.
void leaveStaleSocket(const QString& path) {
    // bind() creates the socket file and close() leaves it on disk. As listen() is never called,
    // connecting to it is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    qstrncpy(address.sun_path, bytes.constData(), sizeof address.sun_path);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    ::close(fd);
}

} // namespace

class TestCommandChannel : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;
    int m_counter = 0;

    // Every case gets its own window class, so no two receivers ever meet.
    QString uniqueClass() { return QString("TfrmTest%1").arg(++m_counter); }

private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        // m_runtime is shared by all the cases, so one that changes this variable has to set it
        // back.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    // The size is two bytes for each UTF-16 unit plus two for the closing zero: "Close" gives (5 +
    // 1) * 2 = 12. A character outside the basic plane counts as two units, hence (2 + 1) * 2 = 6.
    void payloadSize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("cbData");
        QTest::newRow("empty") << QString() << 2u;
        QTest::newRow("Close") << "Close" << 12u;
        QTest::newRow("100 characters") << QString(100, 'p') << 202u;
        QTest::newRow("Chinese path") << QStringLiteral("/home/学生/错题/图片.jpg") << 38u;
        QTest::newRow("surrogate pair") << QString::fromUtf8("\xF0\x9F\x93\xB7") << 6u;
    }
    void payloadSize() {
        QFETCH(QString, text);
        QFETCH(quint32, cbData);
        QCOMPARE(CommandChannel::payloadSize(text), cbData);
        const QByteArray frame = CommandChannel::encodeFrame(text);
        // The frame is a four-byte little-endian count followed by the payload, which the count
        // covers including its closing zero. "Close" makes 16 bytes in all.
        QCOMPARE(frame.size(), int(4 + cbData));
        QCOMPARE(qFromLittleEndian<quint32>(frame.constData()), cbData);
        QCOMPARE(frame.right(2), QByteArray(2, '\0'));
        QCOMPARE(CommandChannel::decodePayload(frame.mid(4)), text);
    }

    // Both sides work out the name independently, so equal inputs must give equal names, and a
    // different class or a missing caption must give another one.
    void namesDifferByClassAndCaption() {
        const QString viewer = CommandChannel::serverName("TfrmMiravel_Quorvan_Main",
                                                          QStringLiteral("Quorvan错题本看图工具"));
        QCOMPARE(viewer, CommandChannel::serverName("TfrmMiravel_Quorvan_Main",
                                                    QStringLiteral("Quorvan错题本看图工具")));
        QVERIFY(viewer != CommandChannel::serverName("TfrmMiravel_Quorvan_Main"));
        QVERIFY(viewer != CommandChannel::serverName("TfrmTundrelMain"));
        QVERIFY(viewer.startsWith(m_runtime.path() + '/'));
        QVERIFY(viewer.toLocal8Bit().size() < 100); // fits a Unix socket address
    }

    void deliversAfterTheHandlerRan_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("path") << QStringLiteral("/home/user/Pictures/a.jpg");
        QTest::newRow("Chinese path") << QStringLiteral("/home/学生/错题 图片/二〇一五.jpg");
        QTest::newRow("long path") << QString(3000, 'x');
        QTest::newRow("empty") << QString();
    }
    void deliversAfterTheHandlerRan() {
        QFETCH(QString, text);
        CommandReceiver receiver(uniqueClass(), QStringLiteral("标题"));
        QVERIFY(receiver.listen());
        QStringList received;
        std::atomic<bool> handled{false};
        // The slot runs on the test's thread, which alone touches received; handled is atomic
        // because the sender's thread reads it.
        connect(&receiver, &CommandReceiver::commandReceived, this, [&](const QString& command) {
            received << command;
            QThread::msleep(200); // a slow handler: the sender must wait for it
            handled = true;
        });
        std::atomic<bool> handledWhenSendReturned{false};
        QThread* sender = QThread::create([&] {
            CommandSender::send(receiver.serverName(), text);
            // Taken the moment send() returns: were the acknowledgement sent on receipt instead of
            // after the slot, this would still be false.
            handledWhenSendReturned = handled.load();
        });
        sender->start();
        // The waiting has to keep the event loop turning. A plain wait() here would block the
        // receiver, and the sender with it.
        QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 15000);
        sender->wait();
        delete sender;
        QCOMPARE(received, QStringList{text});
        QVERIFY(handledWhenSendReturned);
    }

    // With nobody to serve, send() can run on the test's own thread. It has to return within a
    // second.
    void missingReceiverIsReportedAtOnce() {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(CommandSender::send(CommandChannel::serverName(uniqueClass()), "show"),
                 CommandSender::Result::NoReceiver);
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!CommandSender::isPresent(CommandChannel::serverName(uniqueClass())));
    }

    void receiverThatNeverAcknowledgesDoesNotHangTheSender() {
        QLocalServer mute; // accepts and reads nothing, answers nothing
        const QString name = CommandChannel::serverName(uniqueClass());
        QVERIFY(mute.listen(name));
        SenderThread sender(name, "show", {1000, 400});
        QTRY_VERIFY_WITH_TIMEOUT(sender.finished(), 15000);
        QCOMPARE(sender.result(), CommandSender::Result::NotAcknowledged);
        // The sender is given 400 ms as its second timeout. The lower bound, with some slack,
        // shows that it really waited for an answer; the upper one shows that it gave up.
        QVERIFY(sender.elapsedMs() >= 350);
        QVERIFY(sender.elapsedMs() < 3000);
    }

    void staleSocketIsReplaced() {
        CommandReceiver receiver(uniqueClass());
        leaveStaleSocket(receiver.serverName());
        // Also catches a failure in leaveStaleSocket(), whose own QVERIFY leaves only that helper
        // and not this test.
        QVERIFY(QFileInfo::exists(receiver.serverName()));
        // A plain bind() to an existing path fails, so listen() has to get the dead file out of
        // the way.
        QVERIFY(receiver.listen());
        QStringList received;
        connect(&receiver, &CommandReceiver::commandReceived, this,
                [&](const QString& c) { received << c; });
        SenderThread sender(receiver.serverName(), "show", {});
        QTRY_VERIFY_WITH_TIMEOUT(sender.finished(), 15000);
        QCOMPARE(sender.result(), CommandSender::Result::Delivered);
        QCOMPARE(received, QStringList{"show"});
    }

    void liveReceiverKeepsItsName() {
        const QString windowClass = uniqueClass();
        CommandReceiver first(windowClass);
        QVERIFY(first.listen());
        CommandReceiver second(windowClass);
        // Unlike the stale file, this name has a live listener behind it, so the second receiver
        // must fail and leave the first one working.
        QVERIFY(!second.listen());
        QVERIFY(first.isListening());
    }

    void socketIsForTheOwnUserOnly() {
        CommandReceiver receiver(uniqueClass());
        QVERIFY(receiver.listen());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(receiver.serverName()).permissions() & others, QFile::Permissions{});
    }

    void malformedFramesAreDropped_data() {
        QTest::addColumn<QByteArray>("frame");
        QByteArray huge(4, '\0');
        // The count is even, so it is refused for its size, and at once: no payload ever follows.
        qToLittleEndian<quint32>(0xFFFFFFF0u, huge.data());
        QByteArray odd(4, '\0');
        // All three announced bytes are sent, so the frame is refused for its odd count and not
        // for being short.
        qToLittleEndian<quint32>(3u, odd.data());
        odd.append("abc");
        QTest::newRow("oversized count") << huge;
        QTest::newRow("odd count") << odd;
    }
    void malformedFramesAreDropped() {
        QFETCH(QByteArray, frame);
        CommandReceiver receiver(uniqueClass());
        QVERIFY(receiver.listen());
        int commands = 0;
        connect(&receiver, &CommandReceiver::commandReceived, this, [&] { ++commands; });
        QLocalSocket socket;
        socket.connectToServer(receiver.serverName());
        QVERIFY(socket.waitForConnected(10000));
        socket.write(frame);
        // The receiver has to close the connection itself. Both ends live on this thread, and the
        // retry loop serves them both.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 10000);
        QCOMPARE(commands, 0);
    }

    // Where the runtime folder lets another user in, that user's socket under a receiver's name is
    // no receiver: the sender sends it nothing (not a path, not "Close").
    void aStrangersSocketIsNoReceiver_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("picture path") << QStringLiteral("/home/学生/2026_12_26/a.jpg");
        QTest::newRow("Close") << "Close";
    }
    void aStrangersSocketIsNoReceiver() {
        QFETCH(QString, text);
        if (!StrangerListener::canRun())
            QSKIP("needs root to act as another user");
        QTemporaryDir shared;
        QVERIFY(StrangerListener::makeShared(shared.path()));
        qputenv("XDG_RUNTIME_DIR", shared.path().toLocal8Bit());
        // The guard restores the folder even when a check below fails and returns early.
        auto restore =
            qScopeGuard([this] { qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit()); });
        const QString name = CommandChannel::serverName(uniqueClass());
        StrangerListener stranger(KX_SOCKET_SQUATTER);
        QVERIFY(stranger.start({name}));
        // NoReceiver, not NotAcknowledged: the socket is treated as absent although someone
        // listens on it.
        QCOMPARE(CommandSender::send(name, text), CommandSender::Result::NoReceiver);
        QVERIFY(!CommandSender::isPresent(name));
        QCOMPARE(stranger.stop(), 0);
    }

    // A peer of another uid is dropped unanswered even where the socket file lets it through
    // (the file is opened to everybody here on purpose).
    void anotherUserIsNotAnswered() {
        if (geteuid() != 0)
            QSKIP("needs root to act as another user");
        CommandReceiver receiver(uniqueClass());
        QVERIFY(receiver.listen());
        // Mode 0711 lets others pass through the folder. With the socket opened as well, only the
        // receiver's own check of the peer is left to stop the child.
        QVERIFY(::chmod(m_runtime.path().toLocal8Bit(), 0711) == 0);
        QVERIFY(::chmod(receiver.serverName().toLocal8Bit(), 0777) == 0);
        auto restore = qScopeGuard([&] { ::chmod(m_runtime.path().toLocal8Bit(), 0700); });
        int commands = 0;
        connect(&receiver, &CommandReceiver::commandReceived, this, [&] { ++commands; });
        // Path and frame are made before the fork, so the child needs little more than system
        // calls. It leaves through _exit(), which skips the exit handlers and buffers it inherited
        // from the test.
        const QByteArray path = receiver.serverName().toLocal8Bit();
        const QByteArray frame = CommandChannel::encodeFrame("Close");
        const pid_t child = fork();
        if (child == 0) {
            // The group goes first, because after setuid() the process may no longer change it.
            // Exit codes: 3 for failing to switch user, 2 for no connection, 1 for an answer
            // received, 0 for none.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                _exit(2);
            // Bounds the read, so the child ends even if the connection stays open without an
            // answer.
            timeval wait{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            // A failed write counts as unanswered, since the receiver may already have hung up.
            if (::write(fd, frame.constData(), frame.size()) != frame.size())
                _exit(0);
            char answer[4];
            _exit(::read(fd, answer, 4) == 4 ? 1 : 0);
        }
        QVERIFY(child > 0);
        int status = -1;
        bool ended = false;
        // WNOHANG keeps the event loop running so the receiver can meet the child. A child can be
        // reaped only once, so ended remembers it when the macro evaluates the expression again.
        QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = waitpid(child, &status, WNOHANG) == child),
                                 15000);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(commands, 0);
    }
};

QTEST_GUILESS_MAIN(TestCommandChannel)
#include "test_command_channel.moc"
