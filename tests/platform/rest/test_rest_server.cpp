/*
 * Checks a RestServer first through dispatch() alone and then over real loopback sockets. The
 * methods registered by addTestMethods() answer with what they were called with, so a reply shows
 * which one the routing chose. The socket tests set their limits before start(), let the system
 * pick a port and then press on the server with several threads or a slow client. The counters of
 * the slow method are shared by the whole program, so a test that reads the peak clears it first.
 * Client threads only count good answers; the checks run on the test thread after the join.
 */
#include "../../support/SlowClient.h"
#include "RestServer.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

#include <httplib.h>

#include <latch>
#include <thread>

namespace {

// Calls inside the slow method right now. Each call takes itself off again, so this returns to
// zero without a reset between tests.
std::atomic<int> slowRunning{0};
// Highest value slowRunning has reached since a test last set this to 0. It only grows in between.
std::atomic<int> slowMostAtOnce{0};

// A server class with one method per verb, answering what it was called with.
void addTestMethods(RestServer& server) {
    // Registered as "TsmUpload" while the requests below say "TSmUpload", so every routed test
    // also relies on class names matching in any case.
    server.addMethod("TsmUpload", "EchoString",
                     [](const RestCall& call) { return call.argument(0); });
    // Answers with call.method, the full registered name: a POST to "Upload" must come back as
    // "UpdateUpload", which shows that the verb's prefix was added.
    server.addMethod("TsmUpload", "UpdateUpload", [](const RestCall& call) {
        return call.method + ":" + call.body.toObject().value("fileName").toString();
    });
    server.addMethod("TsmUpload", "AcceptThing", [](const RestCall& call) { return call.method; });
    server.addMethod("TsmUpload", "CancelThing", [](const RestCall& call) { return call.method; });
    // A RestError thrown by a method must reach the client as status 500 with this text in the
    // "error" field.
    server.addMethod("TsmUpload", "UpdateFail", [](const RestCall&) -> QString {
        throw RestError("Cannot convert JSON input into a stream");
    });
    // Counts how many calls run at the same time.
    const auto slow = [](const RestCall&) {
        const int now = ++slowRunning;
        int seen = slowMostAtOnce.load();
        // A failed exchange reloads seen, so the loop ends once the stored peak is at least now.
        // If calls 2 and 3 both read 1 and 3 is stored first, call 2 reloads 3 and stops without
        // lowering the peak.
        while (now > seen && !slowMostAtOnce.compare_exchange_weak(seen, now)) {
        }
        // Keeps the call open long enough for other requests to overlap with it; without the pause
        // the peak could stay at 1 even on a parallel server.
        QThread::msleep(400);
        --slowRunning;
        return QString("done");
    };
    // The same function under two names: GET Slow finds "Slow", and POST Slow finds "UpdateSlow".
    // The raw body form lets the POST carry bytes that are not JSON.
    server.addMethod("TsmUpload", "Slow", slow);
    server.addMethod("TsmUpload", "UpdateSlow", slow, RestServer::BodyForm::Raw);
}

// One request from a loopback address of its own, given all the time a loaded machine needs.
httplib::Result echoFrom(const char* address, int port) {
    httplib::Client client("127.0.0.1", port);
    // Binds the client's end of the connection to the given 127.x.x.x address, which is how one
    // machine can play several clients to a server that counts by address.
    client.set_interface(address);
    client.set_read_timeout(30, 0);
    return client.Get("/API/TSmUpload/EchoString/ok");
}

} // namespace

class TestRestServer : public QObject {
    Q_OBJECT
private slots:
    void verbPrefixes_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("POST") << "POST"
                              << "update";
        QTest::newRow("PUT") << "PUT"
                             << "accept";
        QTest::newRow("DELETE") << "DELETE"
                                << "cancel";
        // GET adds nothing, so its path must name the registered method exactly.
        QTest::newRow("GET") << "GET"
                             << "";
    }
    void verbPrefixes() {
        QFETCH(QString, verb);
        QFETCH(QString, prefix);
        QCOMPARE(RestServer::verbPrefix(verb), prefix);
    }

    void routing_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("echo") << "GET" << QByteArray("/API/TSmUpload/EchoString/abc")
                              << QByteArray() << 200 << QByteArray(R"({"result":["abc"]})");
        QTest::newRow("class in any case")
            << "GET" << QByteArray("/API/tsmupload/EchoString/abc") << QByteArray() << 200
            << QByteArray(R"({"result":["abc"]})");
        QTest::newRow("Chinese argument")
            << "GET" << QByteArray("/API/TSmUpload/EchoString/%E9%94%99%E9%A2%98") << QByteArray()
            << 200 << QStringLiteral(R"({"result":["错题"]})").toUtf8();
        // The path must be split at its slashes before %2F is decoded; the other way round, "a"
        // and "b" would become two arguments. The query after "?" is no part of the argument.
        QTest::newRow("encoded slash stays in the argument")
            << "GET" << QByteArray("/API/TSmUpload/EchoString/a%2Fb?x=1") << QByteArray() << 200
            << QByteArray(R"({"result":["a/b"]})");
        QTest::newRow("POST is update") << "POST" << QByteArray("/API/TSmUpload/Upload")
                                        << QByteArray(R"({"fileName":"a.jpg"})") << 200
                                        << QByteArray(R"({"result":["UpdateUpload:a.jpg"]})");
        QTest::newRow("PUT is accept")
            << "PUT" << QByteArray("/API/TSmUpload/Thing") << QByteArray() << 200
            << QByteArray(R"({"result":["AcceptThing"]})");
        QTest::newRow("DELETE is cancel")
            << "DELETE" << QByteArray("/API/TSmUpload/Thing") << QByteArray() << 200
            << QByteArray(R"({"result":["CancelThing"]})");
        // GET looks for "Upload", but only "UpdateUpload" is registered. The error repeats the
        // name from the path, not a prefixed one.
        QTest::newRow("GET does not reach the POST method")
            << "GET" << QByteArray("/API/TSmUpload/Upload") << QByteArray() << 404
            << QStringLiteral(R"({"error":"未知的方法：Upload"})").toUtf8();
        QTest::newRow("other context")
            << "GET" << QByteArray("/REST/TSmUpload/EchoString/abc") << QByteArray() << 404
            << QStringLiteral(R"({"error":"未知的路径"})").toUtf8();
        // An unknown class is reported like an unknown method, and the message names the method
        // rather than the class.
        QTest::newRow("unknown class")
            << "GET" << QByteArray("/API/TsmOther/EchoString/abc") << QByteArray() << 404
            << QStringLiteral(R"({"error":"未知的方法：EchoString"})").toUtf8();
        // The method exists here, so a missing argument is the caller's mistake, 400, and not a
        // 404.
        QTest::newRow("missing argument")
            << "GET" << QByteArray("/API/TSmUpload/EchoString") << QByteArray() << 400
            << QStringLiteral(R"({"error":"缺少参数"})").toUtf8();
        QTest::newRow("body not JSON")
            << "POST" << QByteArray("/API/TSmUpload/Upload") << QByteArray("{fileName") << 400
            << QStringLiteral(R"({"error":"请求内容不是有效的 JSON"})").toUtf8();
        QTest::newRow("method fails")
            << "POST" << QByteArray("/API/TSmUpload/Fail") << QByteArray("{}") << 500
            << QByteArray(R"({"error":"Cannot convert JSON input into a stream"})");
    }
    void routing() {
        QFETCH(QString, verb);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        RestServer server;
        addTestMethods(server);
        // Calls the routing directly on a server that was never started, so these rows need no
        // port or socket.
        const RestServer::Reply reply = server.dispatch(verb, target, body);
        // The body is compared before the status because a failed comparison then prints the
        // server's error text, which tells more than the number.
        QCOMPARE(reply.body, answer);
        QCOMPARE(reply.status, status);
    }

    void servesOverHttp() {
        RestServer server;
        addTestMethods(server);
        server.setMaxBodySize(64 * 1024);
        QString error;
        // Port 0 lets the system choose a free port, so test runs side by side do not collide;
        // port() then tells which one it is.
        QVERIFY2(server.start("127.0.0.1", 0, &error), qPrintable(error));
        QVERIFY(server.port() > 0);
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(5, 0);

        auto echo = client.Get("/API/TSmUpload/EchoString/%E6%89%8B%E6%9C%BA");
        QVERIFY(echo);
        QCOMPARE(echo->status, 200);
        QCOMPARE(QByteArray::fromStdString(echo->body),
                 QStringLiteral(R"({"result":["手机"]})").toUtf8());
        // Only the start is compared, which leaves room for a charset after the media type.
        QVERIFY(QByteArray::fromStdString(echo->get_header_value("Content-Type"))
                    .startsWith("application/json"));

        auto post =
            client.Post("/API/TSmUpload/Upload", R"({"fileName":"照片.jpg"})", "application/json");
        QVERIFY(post);
        QCOMPARE(QByteArray::fromStdString(post->body),
                 QStringLiteral(R"({"result":["UpdateUpload:照片.jpg"]})").toUtf8());

        auto failed = client.Post("/API/TSmUpload/Fail", "{}", "application/json");
        QVERIFY(failed);
        QCOMPARE(failed->status, 500);
        QCOMPARE(QByteArray::fromStdString(failed->body),
                 QByteArray("{\"error\":\"Cannot convert JSON input into a stream\"}"));

        // Just past the bound: refused before the body is read, with the envelope.
        const std::string big = "{\"fileName\":\"" + std::string(64 * 1024, 'a') + "\"}";
        // The JSON around the name adds 15 bytes to the 65536 letters, so 65551 bytes are sent
        // against a bound of 65536.
        auto refused = client.Post("/API/TSmUpload/Upload", big, "application/json");
        QVERIFY(refused);
        QCOMPARE(refused->status, 413);
        QVERIFY(QByteArray::fromStdString(refused->body).startsWith("{\"error\":\""));

        // And the server still answers afterwards.
        httplib::Client again("127.0.0.1", server.port());
        // A new client brings a new connection, so this answer does not depend on what the refusal
        // did to the old one.
        auto after = again.Get("/API/TSmUpload/EchoString/ok");
        QVERIFY(after);
        QCOMPARE(after->status, 200);
        server.stop();
        QVERIFY(!server.isRunning());
    }

    void methodsRunConcurrently() {
        RestServer server;
        addTestMethods(server);
        QVERIFY(server.start("127.0.0.1", 0));
        // Clears the peak left by earlier tests, and does so before any client thread exists.
        slowMostAtOnce = 0;
        std::vector<std::thread> clients;
        std::atomic<int> answered{0};
        for (int i = 0; i < 4; ++i) {
            clients.emplace_back([&] {
                httplib::Client client("127.0.0.1", server.port());
                auto reply = client.Get("/API/TSmUpload/Slow");
                // The result is empty when the connection itself failed, so it is tested before
                // the status is read.
                if (reply && reply->status == 200)
                    ++answered;
            });
        }
        // Join before any check: a failing QVERIFY or QCOMPARE returns from the function, and
        // destroying a thread that is still joinable ends the program.
        for (auto& t : clients)
            t.join();
        QCOMPARE(answered.load(), 4);
        // Two overlapping calls are enough to prove parallel running; asking for all four would
        // depend on how quickly the machine starts the threads.
        QVERIFY2(slowMostAtOnce >= 2, qPrintable(QString::number(slowMostAtOnce)));
    }

    // Large bodies are decoded as many at a time as fit in the budget; small ones are never held
    // up by it.
    void largeBodiesAreDecodedAFewAtATime_data() {
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<int>("mostAtOnce"); // 0: more than the budget would allow large ones
        // The expected peak is the budget of 8192 divided by the body size: 8192 / 4096 = 2 here
        // and 8192 / 2048 = 4 in the next row. The last row's 100 bytes lie below the other
        // setting, 1000.
        QTest::newRow("largest") << 4096 << 2;
        QTest::newRow("half of the largest") << 2048 << 4;
        QTest::newRow("small") << 100 << 0;
    }
    void largeBodiesAreDecodedAFewAtATime() {
        QFETCH(int, bodySize);
        QFETCH(int, mostAtOnce);
        RestServer server;
        addTestMethods(server);
        server.setDecodeBudget(1000, 8192);
        QVERIFY(server.start("127.0.0.1", 0));
        slowMostAtOnce = 0;
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < 6; ++i) {
            clients.emplace_back([&, i] {
                httplib::Client client("127.0.0.1", server.port());
                client.set_interface("127.0.5." + std::to_string(i + 1));
                // With two at a time, six calls of 400 ms take at least 1.2 s, and a waiting
                // request hears nothing meanwhile; the long timeout leaves room for a loaded
                // machine.
                client.set_read_timeout(30, 0);
                auto reply = client.Post("/API/TSmUpload/Slow", std::string(size_t(bodySize), 'x'),
                                         "application/octet-stream");
                if (reply && reply->body == "{\"result\":[\"done\"]}")
                    ++answered;
            });
        }
        for (auto& t : clients)
            t.join();
        QCOMPARE(answered.load(), 6);
        // An exact match checks both sides: a higher peak means the budget was exceeded, a lower
        // one that requests waited although there was room.
        if (mostAtOnce)
            QCOMPARE(slowMostAtOnce.load(), mostAtOnce);
        else
            QVERIFY2(slowMostAtOnce > 2, qPrintable(QString::number(slowMostAtOnce)));
    }

    // Phones arriving together must not be turned away by a short listen queue.
    void burstOfConnectionsIsServed() {
        RestServer server;
        addTestMethods(server);
        QVERIFY(server.start("127.0.0.1", 0));
        constexpr int count = 150;
        // Must be built with exactly the number of threads started below, since each arrives once
        // and all wait until the count is used up.
        std::latch together(count);
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < count; ++i) {
            clients.emplace_back([&, i] {
                httplib::Client client("127.0.0.1", server.port());
                client.set_read_timeout(20, 0);
                // Phones of a class, each from an address of its own.
                client.set_interface("127.0.1." + std::to_string(1 + i % 250));
                // Nobody sends before all 150 threads are here, so the connections really come
                // together and not in the order the threads were started.
                together.arrive_and_wait();
                // The number in front makes each name different, so an answer delivered to the
                // wrong client does not count as good.
                const std::string name = std::to_string(i) + std::string(64 * 1024, 'x');
                auto reply = client.Post("/API/TSmUpload/Upload", "{\"fileName\":\"" + name + "\"}",
                                         "application/json");
                if (reply && reply->body == "{\"result\":[\"UpdateUpload:" + name + "\"]}")
                    ++answered;
            });
        }
        for (auto& t : clients)
            t.join();
        QCOMPARE(answered.load(), count);
    }

    // A client that trickles its request is cut off within the bounds, whatever part it is in.
    void tricklingClientsAreCutOff_data() {
        QTest::addColumn<QByteArray>("start");
        // Each row stops in the middle of its part: no line end here, an unfinished header next,
        // then a body far shorter than its declared length.
        QTest::newRow("request line") << QByteArray("GET /API/TSmUpload/EchoString/");
        QTest::newRow("headers") << QByteArray("GET /API/TSmUpload/EchoString/a HTTP/1.1\r\nX: ");
        QTest::newRow("body") << QByteArray("POST /API/TSmUpload/Upload HTTP/1.1\r\n"
                                            "Content-Length: 100000\r\n\r\n{\"fileName\":\"");
    }
    void tricklingClientsAreCutOff() {
        QFETCH(QByteArray, start);
        RestServer server;
        addTestMethods(server);
        GuardedHttpServer::Limits limits;
        // Short bounds keep the test quick. The client sends about 10 bytes a second, so the
        // headers get some ten bytes before their second is over, and the body runs at a hundredth
        // of the required 1000 bytes a second.
        limits.bounds.headerMs = 1000;
        limits.bounds.bodyGraceMs = 1000;
        limits.bounds.minBodyBytesPerSecond = 1000;
        server.setConnectionLimits(limits);
        QVERIFY(server.start("127.0.0.1", 0));
        SlowClient slow("127.0.0.1", server.port());
        QVERIFY(slow.isConnected());
        QVERIFY(slow.send(start));
        // One byte every 100 ms: at that pace the body alone would take almost three hours.
        QDeadlineTimer deadline(30000);
        bool cutOff = false;
        while (!cutOff && !deadline.hasExpired()) {
            // The wait sets the pace and also looks for the end of the connection. Only if it is
            // still open is another byte sent, and a send that fails counts as cut off too.
            cutOff = slow.waitUntilClosed(100) || !slow.send("a");
        }
        QVERIFY(cutOff);
        // The server itself goes on answering.
        httplib::Client client("127.0.0.1", server.port());
        auto echo = client.Get("/API/TSmUpload/EchoString/ok");
        QVERIFY(echo);
        QCOMPARE(echo->status, 200);
    }

    // One address holds a bounded number of connections; the next is answered 503 at once while
    // other addresses are still served.
    void connectionsPerAddressAreBounded() {
        RestServer server;
        addTestMethods(server);
        GuardedHttpServer::Limits limits;
        limits.connectionsPerAddress = 3;
        // The held connections must stay held however slowly a loaded machine
        // gets to the fourth one: a keep-alive running out would free a place.
        limits.keepAliveMs = 10 * 60 * 1000;
        server.setConnectionLimits(limits);
        QVERIFY(server.start("127.0.0.1", 0));
        // Pointers let the vector grow without moving a connected client. Declared after the
        // server, the clients are also destroyed before it.
        std::vector<std::unique_ptr<SlowClient>> held;
        for (int i = 0; i < 3; ++i) {
            // A finished request proves the connection is being served (and counted).
            held.push_back(std::make_unique<SlowClient>("127.0.0.7", server.port()));
            QVERIFY(held.back()->send("GET /API/TSmUpload/EchoString/x HTTP/1.1\r\n\r\n"));
            QTRY_VERIFY_WITH_TIMEOUT(held.back()->heardFromServer(), 30000);
        }
        // Sends nothing at all, so the 503 must come in answer to the connection alone and not to
        // a request.
        SlowClient extra("127.0.0.7", server.port());
        QByteArray answer;
        QVERIFY(extra.waitUntilClosed(30000, &answer));
        QVERIFY2(answer.startsWith("HTTP/1.1 503"), answer.constData());
        QVERIFY(answer.contains(QStringLiteral("{\"error\":\"来自此地址的连接过多").toUtf8()));

        auto echo = echoFrom("127.0.0.8", server.port());
        QVERIFY(echo);
        QCOMPARE(echo->status, 200);

        // The server gives the place back before it ends the connection, so once the end is
        // seen here the place is free: one request, with no retry to hide a lost place. (Asked
        // again and again, each answered request would itself hold the place for a moment.)
        QVERIFY(held.back()->finishSending());
        // The end must come within 30 s while the keep-alive is ten minutes, so it cannot be the
        // keep-alive running out. Two held connections and the request below then make up the
        // three allowed.
        QVERIFY(held.back()->waitUntilClosed(30000));
        auto reply = echoFrom("127.0.0.7", server.port());
        QVERIFY(reply);
        QCOMPARE(reply->status, 200);
    }

    void portsThatCannotBeServed() {
        RestServer server;
        QString error;
        // Ports end at 65535. The number must be refused and not cut to 16 bits, where 70000 would
        // turn into 4464 and -1 into 65535.
        QVERIFY(!server.start("127.0.0.1", 70000, &error));
        QVERIFY(error.contains("70000"));
        QVERIFY(!server.start("127.0.0.1", -1, &error));

        QTcpServer holder; // the port is taken by someone else
        // Listens on a port the system chose and keeps it until the end of the test, so the start
        // below is bound to find it taken.
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        QVERIFY(!server.start("127.0.0.1", holder.serverPort(), &error));
        QVERIFY(error.contains(QString::number(holder.serverPort())));
        // After three failed starts on the same object, port() must still say that nothing is
        // served.
        QCOMPARE(server.port(), 0);
    }
};

// Sockets and JSON need no window system, so the test runs on a plain core application.
QTEST_GUILESS_MAIN(TestRestServer)
#include "test_rest_server.moc"
