// The data service over loopback: the login table, replayed and forged logins, peers that send
// garbage, huge lengths or nothing, sealed sessions, rows and blobs, errors, port changes and
// the client limit.
#include "../../support/LoopbackPort.h"

#include "LoginProof.h"
#include "MessageChannel.h"
#include "RemoteClient.h"
#include "RemoteError.h"
#include "RemoteServer.h"

#include <QCborArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {

// Both ends meet here: the servers listen on QHostAddress::LocalHost and the clients and raw peers
// connect to this address, so no test needs an outside network.
const QString kHost = QStringLiteral("127.0.0.1");

// Providers of the test: "echo" answers its values as one row, "blobs" answers `n` rows of
// `size`-byte blobs whose bytes tell the row apart, "fail" throws.
class TestHandler : public RemoteSessionHandler {
public:
    // The client sees this text twice, as its greeting after login and as the answer to a ping;
    // the tests compare both with it.
    QString hello() override { return QStringLiteral("你好"); }
    void request(const QString& provider, const QVariantList& values, RowSink& sink) override {
        // The name is matched without regard to case, which rowsAndBlobsArriveIntact uses by
        // asking for "ECHO". The other provider, "blobs", must be spelled exactly.
        if (provider.compare(QLatin1String("echo"), Qt::CaseInsensitive) == 0) {
            QStringList columns;
            // Columns are named by position, so three values give c0, c1 and c2. The row needs one
            // value for each column, and sending `values` itself keeps that true.
            for (int i = 0; i < values.size(); ++i)
                columns << QStringLiteral("c%1").arg(i);
            sink.begin(columns);
            sink.row(values);
        } else if (provider == QLatin1String("blobs")) {
            sink.begin({QStringLiteral("Id"), QStringLiteral("Doc")});
            for (int i = 0; i < values.value(0).toInt(); ++i)
                sink.row({i, blobFor(i, values.value(1).toInt())});
        } else {
            // The text of this exception reaches the client as the message of a RemoteError of
            // kind Server; serverErrorKeepsTheSession compares it word for word.
            throw std::runtime_error("没有这个数据提供者");
        }
    }
    // Static, so that a test can rebuild the expected bytes without a session. Row 0 starts 0, 31,
    // 62, row 1 starts 7, 38, 69, and the mask wraps larger sums: byte 9 of row 1 is 279 + 7 =
    // 286, stored as 30.
    static QByteArray blobFor(int row, int size) {
        // The buffer may start uninitialized because the loop below writes each of its bytes.
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 31 + row * 7) & 0xff);
        return bytes;
    }
};

// The server of a test: loopback, a free port, the password check of the notebook (user
// "Admin" exactly, the marker "test" refuses all), short failure delays unless a test wants
// the real ones.
struct TestServer {
    explicit TestServer(const QString& initialPassword = QStringLiteral("秘密pw"))
        : password(initialPassword) {
        server.setAddress(QHostAddress::LocalHost);
        server.setFailureDelay(20, 50);
        // The checks run from left to right, so a wrong name or the marker refuses before the
        // typed password is looked at. With "test" configured even a typed "test" is refused.
        server.setConnectCheck([this](const LoginRequest& request) {
            // Works on a copy taken under the lock, so the lock is not held while the password is
            // being checked.
            const QString configured = currentPassword();
            return request.userName() == QLatin1String("Admin") &&
                   configured != QLatin1String("test") && request.passwordMatches(configured);
        });
        // The count rises when a session is made, so tests can tell a login that was refused
        // before this point (0) from one that got through (1).
        server.setSessionFactory([this] {
            ++sessionsMade;
            return std::make_unique<TestHandler>();
        });
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // The callbacks are set before this call, so the first peer already meets them; port()
        // then gives the number chosen.
        const QString error = server.start(0);
        // An empty string means success. QVERIFY would only return from the constructor and let
        // the test go on without a listening server, hence qFatal.
        if (!error.isEmpty())
            qFatal("cannot listen: %s", qPrintable(error));
    }
    QString currentPassword() {
        std::lock_guard lock(mutex);
        return password;
    }
    std::mutex mutex;
    QString password;
    std::atomic<int> sessionsMade{0};
    // Declared last and so destroyed first: its callbacks hold `this` and use the mutex, the
    // password and the counter, which must outlive it.
    RemoteServer server;
};

// A peer that speaks raw bytes, blocking, each wait bounded.
struct RawPeer {
    explicit RawPeer(int port) {
        socket.connectToHost(kHost, quint16(port));
        if (!socket.waitForConnected(10000))
            qFatal("raw peer cannot connect");
    }
    // Waits until the server closed the connection; false when it is still open at the end.
    bool closedWithin(int milliseconds) {
        // No event loop runs in a raw peer, so the socket only makes progress inside the waitFor
        // calls. Looping also drains what the server sends before it closes.
        QDeadlineTimer deadline(milliseconds);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            // Waits in slices of at most 200 ms, so state and deadline are looked at again often.
            // The lower bound of 1 keeps the argument positive, since -1 would wait without limit.
            socket.waitForReadyRead(
                int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 200))));
            // Only bytes that arrive during closedWithin land here; readMessage feeds the channel
            // instead. After a hello was read, an empty `received` therefore means that the server
            // closed without another word.
            received.append(socket.readAll());
        }
        return socket.state() != QAbstractSocket::ConnectedState;
    }
    // Gives the next whole message, or nothing once the time is up or the connection has ended.
    // The wait can overrun the deadline by one slice of 200 ms.
    std::optional<QCborMap> readMessage(int milliseconds = 10000) {
        QDeadlineTimer deadline(milliseconds);
        for (;;) {
            // Feeding and taking come before the check of the state, so a message that arrived
            // together with the close is still returned. Several messages fed at once stay in the
            // channel for later calls.
            channel.feed(socket.readAll());
            if (auto message = channel.takeMessage())
                return message;
            if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            socket.waitForReadyRead(200);
        }
    }
    void write(const QByteArray& bytes) {
        socket.write(bytes);
        // Sends the bytes now; without an event loop they could otherwise stay in the buffer of
        // the socket until some later wait.
        socket.waitForBytesWritten(10000);
    }
    // The login frame for the hello just received.
    QByteArray loginFrame(const QCborMap& hello, const QString& user, const QString& password,
                          QByteArray* clientNonce = nullptr) {
        // The proof covers the password key, both nonces and the user name. The key itself depends
        // on the salt of the hello, so the frame only fits the connection that hello came from.
        const QByteArray serverNonce = hello.value(QStringLiteral("nonce")).toByteArray();
        const QByteArray key =
            LoginProof::passwordKey(password, hello.value(QStringLiteral("salt")).toByteArray());
        const QByteArray nonce = LoginProof::randomBytes(LoginProof::kNonceBytes);
        if (clientNonce)
            *clientNonce = nonce;
        QCborMap login;
        login[QStringLiteral("t")] = QStringLiteral("login");
        login[QStringLiteral("user")] = user;
        login[QStringLiteral("nonce")] = nonce;
        login[QStringLiteral("mac")] = LoginProof::loginMac(key, serverNonce, nonce, user);
        // A side effect the callers rely on: the keys for this login are kept here, and the
        // channel has to be sealed with them after the frame is sent.
        sessionKeys = LoginProof::sessionKeys(key, serverNonce, nonce);
        // A fresh channel encodes the frame unsealed and leaves the state of `channel` untouched.
        return MessageChannel().encode(login);
    }
    // Logs in properly and leaves the channel sealed.
    bool logIn(const QString& password) {
        const auto hello = readMessage();
        if (!hello)
            return false;
        // The order matters: the login goes out in the clear, then the channel is sealed, and only
        // then is the welcome read, because it already arrives sealed. Sealing before loginFrame
        // would use keys that do not exist yet.
        write(loginFrame(*hello, QStringLiteral("Admin"), password));
        channel.seal(sessionKeys.clientToServer, sessionKeys.serverToClient);
        const auto welcome = readMessage();
        // A refused login ends the connection, readMessage then gives nothing and this returns
        // false. An accepted one is answered with a message of kind "ping".
        return welcome && Wire::kindOf(*welcome) == QLatin1String("ping");
    }

    QTcpSocket socket;
    MessageChannel channel;
    LoginProof::SessionKeys sessionKeys;
    QByteArray received;
};

} // namespace

// The slots share no members. Each builds its own servers and clients on its own ports, so session
// counts and failure delays start afresh and the order of the tests does not matter.
class TestRemoteService : public QObject {
    Q_OBJECT
private slots:
    void loginTable_data();
    void loginTable();
    void replayedLoginIsRefused();
    void peersBreakingTheProtocolAreDropped_data();
    void peersBreakingTheProtocolAreDropped();
    void silentPeerIsDroppedWithinTenSeconds();
    void alteredSealedFrameClosesTheSession();
    void writeOrUnknownMessageClosesTheSession();
    void refusedLoginsAreSlowedMoreEachTime();
    void rowsAndBlobsArriveIntact();
    void largeAnswerCrossesInManyFrames();
    void serverErrorKeepsTheSession();
    void twoClientsHaveTheirOwnSessions();
    void restartMovesThePortAtOnce();
    void unbindablePortIsReportedAndOldPortKept();
    void atMostSixtyFourClients();
    void clientTimesOutOnASilentServer();
    void clientRefusesAServerThatCannotSeal();
};

// `configured` is the password of the server, `typed` the one the client offers. Each row runs
// loginTable once with a new server.
void TestRemoteService::loginTable_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Admin, right") << "秘密pw"
                                  << "Admin"
                                  << "秘密pw" << true;
    // The right password with another spelling of the name: the name is compared exactly, so
    // neither "admin" nor "ADMIN" gets in.
    QTest::newRow("admin, right") << "秘密pw"
                                  << "admin"
                                  << "秘密pw" << false;
    QTest::newRow("ADMIN, right") << "秘密pw"
                                  << "ADMIN"
                                  << "秘密pw" << false;
    QTest::newRow("Admin, wrong") << "秘密pw"
                                  << "Admin"
                                  << "秘密PW" << false;
    QTest::newRow("Admin, empty") << "秘密pw"
                                  << "Admin"
                                  << "" << false;
    QTest::newRow("marker, typed test") << "test"
                                        << "Admin"
                                        << "test" << false;
    QTest::newRow("marker, typed other") << "test"
                                         << "Admin"
                                         << "whatever" << false;
    QTest::newRow("marker, typed empty") << "test"
                                         << "Admin"
                                         << "" << false;
    // An empty configured password is still a password: it accepts an empty one and, as the next
    // row shows, refuses "x".
    QTest::newRow("empty password set, empty typed") << ""
                                                     << "Admin"
                                                     << "" << true;
    QTest::newRow("empty password set, typed") << ""
                                               << "Admin"
                                               << "x" << false;
}

void TestRemoteService::loginTable() {
    QFETCH(QString, configured);
    QFETCH(QString, user);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    TestServer service(configured);
    RemoteClient client;
    // Both outcomes are checked through the exception: a login that should fail but does not throw
    // stops at the first check below, and one that should succeed but throws stops in the handler.
    try {
        client.connectToServer(kHost, service.server.port(), typed, user);
        QVERIFY2(accepted, "a login that must be refused got in");
        QVERIFY(client.isConnected());
        QCOMPARE(client.greeting(), QStringLiteral("你好"));
        QCOMPARE(client.ping(), QStringLiteral("你好"));
    } catch (const RemoteError& error) {
        QVERIFY2(!accepted, qPrintable(error.message()));
        QCOMPARE(error.kind(), RemoteError::Refused);
        QVERIFY(!client.isConnected());
    }
    // The count also shows that a refused login never got as far as the session factory.
    QCOMPARE(service.sessionsMade.load(), accepted ? 1 : 0);
}

void TestRemoteService::replayedLoginIsRefused() {
    TestServer service;
    QByteArray recorded;
    {
        RawPeer first(service.server.port());
        const auto hello = first.readMessage();
        QVERIFY(hello);
        recorded = first.loginFrame(*hello, QStringLiteral("Admin"), service.password);
        first.write(recorded);
        // Without sealing here the welcome could not be read, and the test could not tell a
        // correct recording from a broken one.
        first.channel.seal(first.sessionKeys.clientToServer, first.sessionKeys.serverToClient);
        const auto welcome = first.readMessage();
        QVERIFY2(welcome, "the recorded login itself was right");
    }
    // The same bytes in a new connection answer another nonce.
    RawPeer second(service.server.port());
    // Taking the hello first makes sure the server has already issued its new nonce when the old
    // bytes arrive.
    QVERIFY(second.readMessage());
    second.write(recorded);
    QVERIFY(second.closedWithin(10000));
    // The one session is that of the first peer; the replay added none.
    QCOMPARE(service.sessionsMade.load(), 1);
}

void TestRemoteService::peersBreakingTheProtocolAreDropped_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("GET / HTTP/1.0\r\n\r\n\x01\x02\xff\xfe garbage", 32);
    // Four bytes of ff read as 4,294,967,295 in either byte order, and no body follows them.
    QTest::newRow("4 GB length") << QByteArray("\xff\xff\xff\xff", 4);
    // Read with the high byte first, 0x01000000 is 16,777,216 bytes, announced by a peer that has
    // not logged in.
    QTest::newRow("16 MB length before login") << QByteArray("\x01\x00\x00\x00", 4);
    // The first byte of the body marks whether more pieces follow, here 01 for yes. The a0 after
    // it is an empty CBOR map, which would be complete by itself.
    QTest::newRow("a piece saying more follows") << FrameReader::frame(QByteArray("\x01\xa0", 2));
    // Here the leading 00 says that the message is complete, and the 01 after it is the CBOR
    // integer 1 instead of a map.
    QTest::newRow("CBOR that is not a map") << FrameReader::frame(QByteArray("\x00\x01", 2));
    QTest::newRow("login without fields")
        << MessageChannel().encode(QCborMap{{QStringLiteral("t"), QStringLiteral("login")}});
    // Well formed and naming a provider that exists, so what is wrong with it is only that no
    // login came before.
    QTest::newRow("request before login")
        << MessageChannel().encode(QCborMap{{QStringLiteral("t"), QStringLiteral("request")},
                                            {QStringLiteral("provider"), QStringLiteral("echo")}});
}

void TestRemoteService::peersBreakingTheProtocolAreDropped() {
    QFETCH(QByteArray, bytes);
    TestServer service;
    {
        RawPeer peer(service.server.port());
        QVERIFY(peer.readMessage());
        peer.write(bytes);
        QVERIFY(peer.closedWithin(10000));
    }
    QCOMPARE(service.sessionsMade.load(), 0);
    // The service lives on.
    RemoteClient client;
    // A proper login after the bad peer shows that only that one connection was dropped; a failure
    // here would throw and fail the test.
    client.connectToServer(kHost, service.server.port(), service.password);
    QCOMPARE(client.ping(), QStringLiteral("你好"));
}

void TestRemoteService::silentPeerIsDroppedWithinTenSeconds() {
    TestServer service;
    RawPeer peer(service.server.port());
    QElapsedTimer clock;
    // Starts after the connection stands, while the server may have begun counting a little
    // earlier. The 500 ms taken off the lower bound below allow for that.
    clock.start();
    QVERIFY(peer.readMessage());
    // The bound leaves the server a generous margin over its ten seconds on a loaded machine.
    QVERIFY(peer.closedWithin(20000));
    QVERIFY2(clock.elapsed() >= RemoteServer::kLoginTimeoutMs - 500,
             "dropped before the login deadline");
    // Polled, because the peer can see the close before the server has removed the session from
    // its count.
    QTRY_COMPARE_WITH_TIMEOUT(service.server.sessionCount(), 0, 10000);
}

void TestRemoteService::alteredSealedFrameClosesTheSession() {
    TestServer service;
    RawPeer peer(service.server.port());
    QVERIFY(peer.logIn(service.password));
    QByteArray frame = peer.channel.encode(QCborMap{{QStringLiteral("t"), QStringLiteral("ping")}});
    // Flips one bit near the end of the frame, so that 0x00 would become 0x40. The length at the
    // front stays right, and the frame arrives whole but no longer matches its seal.
    frame[frame.size() - 3] = char(frame.at(frame.size() - 3) ^ 0x40);
    peer.write(frame);
    QVERIFY(peer.closedWithin(10000));
}

void TestRemoteService::writeOrUnknownMessageClosesTheSession() {
    TestServer service;
    // The frames are sealed correctly, so it is the kind that gets them refused. Each kind needs a
    // new login because the one before it cost the connection.
    for (const char* kind : {"update", "rows", "hello"}) {
        RawPeer peer(service.server.port());
        QVERIFY(peer.logIn(service.password));
        peer.write(peer.channel.encode(QCborMap{{QStringLiteral("t"), QLatin1String(kind)}}));
        QVERIFY2(peer.closedWithin(10000), kind);
    }
}

void TestRemoteService::refusedLoginsAreSlowedMoreEachTime() {
    TestServer service;
    // Replaces the short delays of TestServer. Both attempts must go to this same server, since it
    // is the one that remembers earlier failures.
    service.server.setFailureDelay(400, 800);
    QList<qint64> times;
    for (int i = 0; i < 2; ++i) {
        RawPeer peer(service.server.port());
        const auto hello = peer.readMessage();
        QVERIFY(hello);
        QElapsedTimer clock;
        // Started after the hello, so the time measured is that of the refusal and not of
        // connecting.
        clock.start();
        peer.write(peer.loginFrame(*hello, QStringLiteral("Admin"), QStringLiteral("wrong")));
        QVERIFY(peer.closedWithin(20000));
        times << clock.elapsed();
        // A refused peer is told nothing: the connection just closes after the delay.
        QVERIFY(peer.received.isEmpty());
    }
    // The first refusal should take about 400 ms and the second about 800; each limit leaves 20 ms
    // for timer inaccuracy. There is no upper limit here, so a slow machine does not fail the
    // test.
    QVERIFY2(times.at(0) >= 380, qPrintable(QString::number(times.at(0))));
    QVERIFY2(times.at(1) >= 780, qPrintable(QString::number(times.at(1))));
}

void TestRemoteService::rowsAndBlobsArriveIntact() {
    TestServer service;
    RemoteClient client;
    client.connectToServer(kHost, service.server.port(), service.password);
    // The length is given because the first byte is zero and would otherwise end the string at
    // once. The zero, the ff and the line ending must all survive as they are.
    const QByteArray blob("\x00\x01\xffPNG\r\n", 8);
    // Text with quotes must come back unchanged, as a value and nothing more.
    const QString sneaky = QStringLiteral("x' or '1'='1");
    const RowSet rows = client.fetch(QStringLiteral("ECHO"),
                                     {QStringLiteral("张三"), 42, 2.5, QVariant(), blob, sneaky});
    QCOMPARE(rows.rows.size(), 1);
    const QVariantList row = rows.rows.first();
    QCOMPARE(row.at(0).toString(), QStringLiteral("张三"));
    QCOMPARE(row.at(1).toLongLong(), 42);
    QCOMPARE(row.at(2).toDouble(), 2.5);
    QVERIFY(row.at(3).isNull());
    // The type is checked as well as the bytes, since a blob that had turned into text could still
    // convert back to a byte array.
    QCOMPARE(row.at(4).typeId(), int(QMetaType::QByteArray));
    QCOMPARE(row.at(4).toByteArray(), blob);
    QCOMPARE(row.at(5).toString(), sneaky);
    QCOMPARE(rows.types, QStringList({"text", "integer", "real", "null", "blob", "text"}));
}

void TestRemoteService::largeAnswerCrossesInManyFrames() {
    TestServer service;
    RemoteClient client;
    client.connectToServer(kHost, service.server.port(), service.password);
    // 3 rows of 6 MB: more than one frame, more than one batch, one value above a piece.
    const int size = 6 * 1024 * 1024;
    const RowSet rows = client.fetch(QStringLiteral("blobs"), {3, size});
    QCOMPARE(rows.columns, QStringList({"Id", "Doc"}));
    QCOMPARE(rows.rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows.rows.at(i).at(0).toInt(), i);
        // Rebuilds the expected bytes for this row. Rows that changed places would differ from the
        // first byte on: 0, 7 and 14.
        QVERIFY(rows.rows.at(i).at(1).toByteArray() == TestHandler::blobFor(i, size));
    }
}

void TestRemoteService::serverErrorKeepsTheSession() {
    TestServer service;
    RemoteClient client;
    client.connectToServer(kHost, service.server.port(), service.password);
    try {
        // The name matches neither provider, so the handler throws in the middle of a request on a
        // session that is logged in.
        client.fetch(QStringLiteral("nothing"));
        QFAIL("an unknown provider answered");
    } catch (const RemoteError& error) {
        QCOMPARE(error.kind(), RemoteError::Server);
        QCOMPARE(error.message(), QStringLiteral("没有这个数据提供者"));
    }
    QVERIFY(client.isConnected());
    // A further request on the same client proves that the connection is still usable, which
    // isConnected alone would not.
    QCOMPARE(client.fetch(QStringLiteral("echo"), {1}).rows.size(), 1);
}

void TestRemoteService::twoClientsHaveTheirOwnSessions() {
    TestServer service;
    RemoteClient first;
    RemoteClient second;
    first.connectToServer(kHost, service.server.port(), service.password);
    second.connectToServer(kHost, service.server.port(), service.password);
    QCOMPARE(service.sessionsMade.load(), 2);
    QCOMPARE(service.server.sessionCount(), 2);
    QCOMPARE(first.fetch(QStringLiteral("blobs"), {2, 100}).rows,
             second.fetch(QStringLiteral("blobs"), {2, 100}).rows);
    first.disconnectFromServer();
    // The server notices the disconnect in its own time, so the count is polled instead of read
    // once.
    QTRY_COMPARE_WITH_TIMEOUT(service.server.sessionCount(), 1, 10000);
    QCOMPARE(second.ping(), QStringLiteral("你好"));
}

void TestRemoteService::restartMovesThePortAtOnce() {
    TestServer service;
    const int oldPort = service.server.port();
    RemoteClient kept;
    kept.connectToServer(kHost, oldPort, service.password);
    // The port has to be chosen before the call, because the test checks that the server moved to
    // exactly this one.
    const int newPort = unusedLoopbackPort();
    QVERIFY(newPort > 0);
    QCOMPARE(service.server.restart(newPort), QString());
    QCOMPARE(service.server.port(), newPort);

    RemoteClient client;
    // Nothing listens on the old port any more, so connecting must throw. The same client object
    // then connects to the new port, which shows that a failed attempt leaves it usable.
    QVERIFY_THROWS_EXCEPTION(RemoteError, client.connectToServer(kHost, oldPort, service.password));
    client.connectToServer(kHost, newPort, service.password);
    QCOMPARE(client.ping(), QStringLiteral("你好"));
    // A client logged in before the change stays.
    QCOMPARE(kept.ping(), QStringLiteral("你好"));
}

void TestRemoteService::unbindablePortIsReportedAndOldPortKept() {
    TestServer service;
    const int oldPort = service.server.port();
    QTcpServer other;
    // This listener holds its port until the end of the test, so both attempts to take it below
    // must fail.
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    const QString inUse = service.server.restart(other.serverPort());
    // On failure restart returns a text for the user; it must name the port asked for and say that
    // it is in use.
    QVERIFY(inUse.contains(QString::number(other.serverPort())));
    QVERIFY(inUse.contains(QStringLiteral("占用")));
    QCOMPARE(service.server.port(), oldPort);
    RemoteClient client;
    // port() alone could report the old number without anyone listening there; a login shows that
    // the old listener still works.
    client.connectToServer(kHost, oldPort, service.password);

    RemoteServer fresh;
    fresh.setAddress(QHostAddress::LocalHost);
    // Ports end at 65535. Cut to 16 bits, 70000 would turn into 4464, so the message must carry
    // the number as it was given.
    QVERIFY(fresh.start(70000).contains(QStringLiteral("70000")));
    QVERIFY(!fresh.isListening());
    QVERIFY(fresh.start(other.serverPort()).contains(QStringLiteral("占用")));
    QVERIFY(!fresh.isListening());
    // Root may bind ports below 1024, so the refusal can only be expected of other users.
    if (::geteuid() != 0) {
        const QString privileged = fresh.start(211);
        QVERIFY2(privileged.contains(QStringLiteral("211")), qPrintable(privileged));
        // Either reason is accepted, since another program may already hold this port.
        QVERIFY(privileged.contains(QStringLiteral("权限")) ||
                privileged.contains(QStringLiteral("占用")));
    }
}

void TestRemoteService::atMostSixtyFourClients() {
    TestServer service;
    std::vector<std::unique_ptr<RawPeer>> peers;
    // None of these peers logs in, so the limit counts connections that are still waiting. Reading
    // each hello makes sure the server has taken that peer in before the next one comes.
    for (int i = 0; i < RemoteServer::kMaxSessions; ++i) {
        peers.push_back(std::make_unique<RawPeer>(service.server.port()));
        QVERIFY(peers.back()->readMessage());
    }
    QCOMPARE(service.server.sessionCount(), RemoteServer::kMaxSessions);
    // The connection itself still succeeds; the server then closes it without sending a hello,
    // which is why nothing is received.
    RawPeer extra(service.server.port());
    QVERIFY(extra.closedWithin(10000));
    QVERIFY(extra.received.isEmpty());
    // Stopping closes every waiting client at once, long before its login deadline.
    QElapsedTimer clock;
    clock.start();
    service.server.stop();
    // Read once without polling: when stop returns, no session may be left.
    QCOMPARE(service.server.sessionCount(), 0);
    for (auto& peer : peers)
        QVERIFY(peer->closedWithin(5000));
    QVERIFY(clock.elapsed() < RemoteServer::kLoginTimeoutMs);
}

void TestRemoteService::clientTimesOutOnASilentServer() {
    // Nobody accepts here, yet the system completes the TCP connection for a listening socket. The
    // client therefore connects and then waits in vain for a hello.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    RemoteClient client;
    client.setTimeouts(300, 300);
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(RemoteError, client.connectToServer(kHost, silent.serverPort(), "x"));
    // The lower bound, 50 ms below the timeout, shows that the client did wait and was not simply
    // turned away.
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY(!client.isConnected());
}

void TestRemoteService::clientRefusesAServerThatCannotSeal() {
    // An impostor that sends a hello and then plain frames never proves it knows the password.
    QTcpServer impostor;
    QVERIFY(impostor.listen(QHostAddress::LocalHost, 0));
    // The impostor has no thread of its own, so these handlers run on the thread of the test while
    // the client is connecting.
    QObject::connect(&impostor, &QTcpServer::newConnection, [&impostor] {
        QTcpSocket* socket = impostor.nextPendingConnection();
        // The hello has all the fields a client needs to build its login, so the client goes on to
        // the next step and fails only there.
        QCborMap hello{{QStringLiteral("t"), QStringLiteral("hello")},
                       {QStringLiteral("nonce"), QCborValue(QByteArray(32, 'n'))},
                       {QStringLiteral("salt"), QCborValue(QByteArray(16, 's'))}};
        socket->write(MessageChannel().encode(hello));
        // Whatever the client sends is thrown away and answered with the right kind of message,
        // but unsealed. Passing the socket as context ends the connection together with the
        // socket.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write(
                MessageChannel().encode(QCborMap{{QStringLiteral("t"), QStringLiteral("ping")}}));
        });
    });
    RemoteClient client;
    try {
        client.connectToServer(kHost, impostor.serverPort(), QStringLiteral("pw"));
        QFAIL("the client trusted an impostor");
    } catch (const RemoteError& error) {
        // The kind must be Protocol and not Refused: the password was not rejected, the other side
        // failed to speak the sealed protocol.
        QCOMPARE(error.kind(), RemoteError::Protocol);
    }
    QVERIFY(!client.isConnected());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRemoteService)
#include "test_remote_service.moc"
