/*
 * Checks the upload server over real HTTP connections, from the request a phone sends to the bytes
 * that end up on disk. The helpers at the top build pictures, request bodies and expected answers;
 * nearly every test then starts its own UploadServerFixture, posts to it and looks at the answer,
 * at the files in today's folder and at the paths handed to the viewer. Refused requests must give
 * an error envelope and leave nothing half done. The port tests set up IniOptions and a TdmUpload
 * by hand instead, and there the module must end before the options do.
 */
#include "../support/SlowClient.h"
#include "UploadServerFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QMutex>
#include <QPainter>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Draws and encodes the same way each time, so a test can call it again with the same seed to get
// the expected bytes. Another seed changes the background colour and moves the yellow box; the red
// value 30 + seed has to stay within 255.
QByteArray jpegPicture(int seed = 0) {
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30 + seed, 120, 200));
    painter.fillRect(20 + seed, 30, 60, 40, Qt::yellow);
    // The painter must let go of the image before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Makes the body of one Upload request, which is also one element of the "files" array of
// UploadMulti. Base64 is plain ASCII, so Latin-1 loses nothing.
QJsonObject upload(const QString& name, const QByteArray& bytes) {
    return {{"fileName", name}, {"file", QString::fromLatin1(bytes.toBase64())}};
}

// A missing file reads as empty bytes, so comparing with a picture fails by itself. An empty file
// looks the same as a missing one here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the exact bytes of a successful answer: result("OK") is {"result":["OK"]} without any
// spaces.
QByteArray result(const QString& text) {
    return QJsonDocument(QJsonObject{{"result", QJsonArray{text}}}).toJson(QJsonDocument::Compact);
}

// The warnings the server logs in its upload category while one of these lives. The server
// answers on threads of its own, so the lines are guarded; other messages go on as usual.
class UploadLog {
public:
    // The lines are static and outlive each object, so they are cleared here. Only one UploadLog
    // may live at a time: a second would take record() as its previous handler, and record() would
    // then call itself without end.
    UploadLog() {
        QMutexLocker locker(&m_lock);
        m_warnings.clear();
        m_previous = qInstallMessageHandler(record);
    }
    // Puts the earlier handler back, also when a failed check leaves the test early.
    ~UploadLog() { qInstallMessageHandler(m_previous); }
    // Hands out a copy made under the lock, as a server thread may add a line at any moment.
    QStringList warnings() const {
        QMutexLocker locker(&m_lock);
        return m_warnings;
    }

private:
    // Qt takes a plain function as message handler, which is why it and all its state are static.
    // Upload warnings are kept and not printed; everything else goes on to the earlier handler, if
    // there was one.
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && qstrcmp(context.category, "kx.upload") == 0) {
            QMutexLocker locker(&m_lock);
            m_warnings << text;
        } else if (m_previous) {
            m_previous(type, context, text);
        }
    }
    static inline QMutex m_lock;
    static inline QStringList m_warnings;
    static inline QtMessageHandler m_previous = nullptr;
};

// A body that is no JSON object parses to an empty object, has no "error" text and so does not
// pass.
bool isErrorEnvelope(const HttpAnswer& answer) {
    const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    return answer.status >= 400 && object.value("error").isString() && !object.contains("result");
}

} // namespace

class TestUploadServer : public QObject {
    Q_OBJECT
private slots:
    void uploadStoresThePictureAndHandsItToTheViewer() {
        UploadServerFixture server;
        QVERIFY2(dmUpload->isServing(), qPrintable(dmUpload->serverError()));
        const QByteArray jpeg = jpegPicture();
        const HttpAnswer answer = server.post("Upload", upload("a.jpg", jpeg));
        QCOMPARE(answer.body, QByteArray("{\"result\":[\"OK\"]}"));
        QCOMPARE(answer.status, 200);
        const QString path = server.todayFolder() + "/a.jpg";
        QCOMPARE(readFile(path), jpeg);
        // The listing must hold this one name and nothing else.
        QCOMPARE(server.todayFiles(), QStringList{"a.jpg"}); // no temporary file left behind
        QCOMPARE(server.paths(), QStringList{path});
    }

    // Sixteen clients of several addresses trickle their headers, one byte each every 200 ms,
    // while a phone posts a picture. The phone is served at once, while the slow ones still hold
    // their connections (so it never waited for them to be dropped).
    void slowClientsNeverHoldUpAPhone() {
        UploadServerFixture server;
        QVERIFY2(dmUpload->isServing(), qPrintable(dmUpload->serverError()));
        std::vector<std::unique_ptr<SlowClient>> slow;
        for (int i = 0; i < 16; ++i) {
            const QByteArray source = "127.0.2." + QByteArray::number(1 + i % 4);
            slow.push_back(std::make_unique<SlowClient>(source.constData(), server.port));
            QVERIFY(slow.back()->isConnected());
        }
        // Shared with the trickling thread, hence atomic: the test clears trickling to stop it,
        // and the thread counts its rounds in sent.
        std::atomic<bool> trickling{true};
        std::atomic<int> sent{0};
        std::thread trickler([&] {
            const QByteArray request = "POST /API/TSmUpload/Upload HTTP/1.1\r\nHost: x\r\n";
            // Each round sends one byte to every client. The request has 46 bytes, so it lasts
            // about nine seconds, and the empty line that ends the headers never comes: the server
            // cannot take any of these requests as complete.
            for (int at = 0; trickling && at < request.size(); ++at) {
                for (auto& client : slow)
                    client->send(request.mid(at, 1));
                ++sent;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        // A failed check returns from the test at once, and destroying a thread that was not
        // joined would end the process. Declared after the clients, the guard also runs before
        // they are destroyed, while the thread may still be using them.
        auto stop = qScopeGuard([&] {
            trickling = false;
            trickler.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(sent >= 3, 10000); // every slow client is in its request

        const QByteArray jpeg = jpegPicture(7);
        QElapsedTimer clock;
        clock.start();
        const HttpAnswer answer = server.post("Upload", upload("phone.jpg", jpeg));
        const qint64 phoneMs = clock.elapsed();
        int stillHeld = 0;
        // Counts the clients that have heard nothing from the server by the time the phone has its
        // answer. Sixteen means that none had been answered or dropped to make room.
        for (const auto& client : slow)
            stillHeld += client->heardFromServer() ? 0 : 1;
        qInfo("the phone's upload took %lld ms beside 16 slow clients", phoneMs);
        QCOMPARE(answer.body, QByteArray("{\"result\":[\"OK\"]}"));
        QCOMPARE(readFile(server.todayFolder() + "/phone.jpg"), jpeg);
        QCOMPARE(stillHeld, 16);
        // Then the slow ones are cut off by the request's time bound, not left to hold on.
        trickling = false;
        // Each client gets up to 30 seconds to see its connection closed.
        for (auto& client : slow)
            QVERIFY(client->waitUntilClosed(30000));
    }

    // A refusal tells the phone what went wrong, never where on the server its files are kept.
    void refusalsNameNoServerPath_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inTheWay"); // under the day folder: a file, or "dir" a folder
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("logged"); // the server's log names the day folder, once
        // 252 letters and the four of ".jpg" make 256 bytes, one over the limit of 255. The
        // Chinese name has only 88 characters, but 84 of them take three bytes each, 252 + 4 =
        // 256, so it is refused only if bytes are counted.
        const QString longAscii = QString(252, 'a') + ".jpg";
        const QString longChinese = QString(84, QChar(0x5B66)) + ".jpg"; // 256 bytes in UTF-8
        // Every case runs through all three upload methods, twelve rows in all.
        for (const QString method : {"Upload", "UploadJSONArray", "UploadMulti"}) {
            const QByteArray m = method.toLatin1();
            QTest::newRow(m + ": name of 256 bytes")
                << method << longAscii << "" << 400 << QStringLiteral("文件名过长：最多 255 字节")
                << false;
            QTest::newRow(m + ": Chinese name of 256 bytes")
                << method << longChinese << "" << 400 << QStringLiteral("文件名过长") << false;
            QTest::newRow(m + ": no day folder")
                << method << "a.jpg"
                << "<day>" << 500 << QStringLiteral("无法创建当天的上传目录") << true;
            // Creating the folder a.jpg/dir turns a.jpg itself into a folder, so a file of that
            // name cannot be written there.
            QTest::newRow(m + ": file cannot be written")
                << method << "a.jpg"
                << "a.jpg/dir" << 500 << QStringLiteral("无法写入文件：a.jpg") << true;
        }
    }
    void refusalsNameNoServerPath() {
        QFETCH(QString, method);
        QFETCH(QString, name);
        QFETCH(QString, inTheWay);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, logged);
        UploadServerFixture server;
        // With a plain file under the day folder's name, the server cannot create the folder.
        if (inTheWay == "<day>") {
            QVERIFY(QDir().mkpath(server.uploadDir));
            QFile blocker(server.todayFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the day folder belongs
        } else if (!inTheWay.isEmpty()) {
            QVERIFY(QDir().mkpath(server.todayFolder() + '/' + inTheWay));
        }
        const QByteArray bytes = jpegPicture(3);
        QJsonObject body = upload(name, bytes);
        // This method takes the file as an array of byte numbers; the name stays as it is.
        if (method == "UploadJSONArray")
            body["file"] = QJsonArray{1, 2, 3};
        // This one takes a list, here with the same upload as its only element.
        if (method == "UploadMulti")
            body = QJsonObject{{"files", QJsonArray{upload(name, bytes)}}};
        // Set up right before the request, so that only warnings from this request are counted.
        const UploadLog log;
        const HttpAnswer answer = server.post(method, body);
        QCOMPARE(answer.status, status);
        QVERIFY(isErrorEnvelope(answer));
        // Whoever runs the server learns where it failed, in the category that can be switched
        // off; a refusal of the name itself is the phone's matter and is not logged.
        const QStringList warnings = log.warnings();
        QVERIFY2(warnings.size() == (logged ? 1 : 0), qPrintable(warnings.join(u'\n')));
        if (logged)
            QVERIFY2(warnings.first().contains(server.todayFolder()), qPrintable(warnings.first()));
        const QString error = QJsonDocument::fromJson(answer.body).object().value("error").toString();
        // Only the beginning is compared, since some rows give just the first part of the message.
        QVERIFY2(error.startsWith(message), qPrintable(error));
        // No slash at all may appear, which also rules out paths outside the program folder.
        QVERIFY2(!error.contains(server.programFolder.path()) && !error.contains('/'),
                 qPrintable(error));
        // Nothing may be stored under the refused name. Rows with something in the way are left
        // out, because there the test itself may have created that name.
        QVERIFY(!QFileInfo::exists(server.todayFolder() + '/' + name) || !inTheWay.isEmpty());
    }

    void nameOfExactlyTheLimitIsStored() {
        UploadServerFixture server;
        // 251 + 4 = 255 bytes, the longest name that is still accepted.
        const QString name = QString(251, 'b') + ".jpg";
        const QByteArray bytes = jpegPicture(4);
        QCOMPARE(server.post("Upload", upload(name, bytes)).status, 200);
        QCOMPARE(readFile(server.todayFolder() + '/' + name), bytes);
    }

    // The two seeds give different pictures, so the content shows which upload won, and the
    // listing shows that no second copy was kept under another name.
    void sameNameTwiceKeepsTheSecond() {
        UploadServerFixture server;
        QCOMPARE(server.post("Upload", upload("a.jpg", jpegPicture(1))).status, 200);
        QCOMPARE(server.post("Upload", upload("a.jpg", jpegPicture(2))).status, 200);
        QCOMPARE(readFile(server.todayFolder() + "/a.jpg"), jpegPicture(2));
        QCOMPARE(server.todayFiles(), QStringList{"a.jpg"});
    }

    void sentNamesLoseTheirFolders_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::newRow("parent folders") << "../../x.jpg"
                                        << "x.jpg";
        // Backslashes and a drive letter must be cut off too, although they are ordinary
        // characters in a Linux file name.
        QTest::newRow("Windows drive and folders") << "C:\\a\\b.jpg"
                                                   << "b.jpg";
        QTest::newRow("Windows parent folders") << "..\\..\\x.jpg"
                                                << "x.jpg";
        QTest::newRow("drive without folder") << "D:x.jpg"
                                              << "x.jpg";
        QTest::newRow("absolute path") << "/etc/x.jpg"
                                       << "x.jpg";
        QTest::newRow("Chinese name")
            << QStringLiteral("错题/第一题.jpg") << QStringLiteral("第一题.jpg");
    }
    void sentNamesLoseTheirFolders() {
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        UploadServerFixture server;
        const QByteArray jpeg = jpegPicture();
        QCOMPARE(server.post("Upload", upload(sent, jpeg)).body, result("OK"));
        QCOMPARE(server.todayFiles(), QStringList{stored});
        QCOMPARE(readFile(server.todayFolder() + '/' + stored), jpeg);
        // The day folder holding the stored name is not enough: no copy may have climbed out into
        // the program folder either.
        QVERIFY(!QFileInfo::exists(server.programFolder.filePath("x.jpg")));
    }

    // What a phone is told when its request is refused: the status and the message, and that
    // nothing was stored.
    void badRequestsWriteNothing_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QByteArray good = jpegPicture().toBase64();
        const QByteArray goodItem = "{\"fileName\":\"a.jpg\",\"file\":\"" + good + "\"}";
        const QString notJson = QStringLiteral("请求内容不是有效的 JSON");
        const QString notAnObject = QStringLiteral("请求内容应为 JSON 对象");
        const QString badBase64 = QStringLiteral("文件内容不是有效的 Base64 编码");
        const QString outOfRange = "Cannot convert JSON input into a stream";
        // Fixes the type of each cell. Streamed directly, a text literal would become a QString
        // and would not match the QByteArray column for the body.
        const auto row = [](const char* name, const QString& method, const QByteArray& body,
                            int status, const QString& message) {
            QTest::newRow(name) << method << body << status << message;
        };
        row("bad Base64", "Upload", "{\"fileName\":\"a.jpg\",\"file\":\"@@not base64!!\"}", 400,
            badBase64);
        // Whole Base64 text has a length divisible by four. The extra letter leaves a remainder of
        // one, which can never make up a byte.
        row("Base64 cut short", "Upload", "{\"fileName\":\"a.jpg\",\"file\":\"" + good + "A\"}",
            400, badBase64);
        row("Chinese in the Base64", "Upload",
            QStringLiteral("{\"fileName\":\"a.jpg\",\"file\":\"AA错C\"}").toUtf8(), 400, badBase64);
        row("empty name", "Upload", "{\"fileName\":\"\",\"file\":\"" + good + "\"}", 400,
            QStringLiteral("文件名无效："));
        row("dot dot", "Upload", "{\"fileName\":\"..\",\"file\":\"" + good + "\"}", 400,
            QStringLiteral("文件名无效：.."));
        // Once the folder is cut off no name is left. The message still quotes the name as it was
        // sent.
        row("folder only", "Upload", "{\"fileName\":\"dir/\",\"file\":\"" + good + "\"}", 400,
            QStringLiteral("文件名无效：dir/"));
        row("missing file", "Upload", "{\"fileName\":\"a.jpg\"}", 400,
            QStringLiteral("请求缺少成员 \"file\""));
        row("file not text", "Upload", "{\"fileName\":\"a.jpg\",\"file\":[1,2]}", 400,
            QStringLiteral("成员 \"file\" 应为文本"));
        row("missing name", "Upload", "{\"file\":\"" + good + "\"}", 400,
            QStringLiteral("请求缺少成员 \"fileName\""));
        row("name not text", "Upload", "{\"fileName\":7,\"file\":\"" + good + "\"}", 400,
            QStringLiteral("成员 \"fileName\" 应为文本"));
        // Two things are wrong here, and the answer names the Base64: this row pins down which
        // fault is reported first.
        row("bad Base64 before a missing name", "Upload", "{\"file\":\"%%%\"}", 400, badBase64);
        // An empty body is reported as not being an object, unlike broken JSON text.
        row("empty body", "Upload", "", 400, notAnObject);
        row("body not JSON", "Upload", "{\"fileName\":\"a.jpg\",\"file\":\"" + good, 400, notJson);
        row("text after the object", "Upload", goodItem + " x", 400, notJson);
        // The byte C3 opens a two-byte character, but a quote follows. The text is thus refused as
        // JSON, before its Base64 is looked at; the Chinese letter above is valid UTF-8 and gets
        // as far as the Base64 check.
        row("broken UTF-8 in the Base64", "Upload", "{\"fileName\":\"a.jpg\",\"file\":\"AA\xC3\"}",
            400, notJson);
        row("body not an object", "Upload", "[1,2]", 400, notAnObject);
        // 255 and 0 fit into a byte, 256 does not. A bad element is answered with 500, while a
        // "file" that is no array at all gives 400.
        row("array out of range", "UploadJSONArray", "{\"fileName\":\"a.jpg\",\"file\":[255,0,256]}",
            500, outOfRange);
        row("array of text", "UploadJSONArray", "{\"fileName\":\"a.jpg\",\"file\":[\"a\"]}", 500,
            outOfRange);
        row("array with fraction", "UploadJSONArray", "{\"fileName\":\"a.jpg\",\"file\":[1.5]}", 500,
            outOfRange);
        row("file not an array", "UploadJSONArray", "{\"fileName\":\"a.jpg\",\"file\":\"AAEC\"}", 400,
            QStringLiteral("成员 \"file\" 应为数组"));
        row("files not an array", "UploadMulti", "{\"files\":{}}", 400,
            QStringLiteral("成员 \"files\" 应为数组"));
        row("missing files", "UploadMulti", "{\"file\":[]}", 400,
            QStringLiteral("请求缺少成员 \"files\""));
        row("element not an object", "UploadMulti", "{\"files\":[3]}", 400,
            QStringLiteral("\"files\" 的元素应为对象"));
        row("element without its file", "UploadMulti", "{\"files\":[{\"fileName\":\"a.jpg\"}]}", 400,
            QStringLiteral("请求缺少成员 \"file\""));
        row("element of bad Base64", "UploadMulti",
            "{\"files\":[{\"fileName\":\"a.jpg\",\"file\":\"A\"}]}", 400, badBase64);
        // A good picture first does not make a broken body partly stored.
        row("good element, then broken JSON", "UploadMulti", "{\"files\":[" + goodItem + ",", 400,
            notJson);
        row("empty multi body", "UploadMulti", "", 400, notAnObject);
        row("multi body not an object", "UploadMulti", "[" + goodItem + "]", 400, notAnObject);
    }
    void badRequestsWriteNothing() {
        QFETCH(QString, method);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        UploadServerFixture server;
        const HttpAnswer answer = server.post(method, body);
        QVERIFY2(isErrorEnvelope(answer), answer.body.constData());
        // Here the whole message is compared, not only its beginning.
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value("error").toString(), message);
        QCOMPARE(answer.status, status);
        QCOMPARE(server.todayFiles(), QStringList{});
        // The viewer must not have been told of any picture either.
        QCOMPARE(server.paths(), QStringList{});
    }

    // Picture texts as phone apps' JSON writers send them: escaped slashes, line breaks, no
    // padding, a byte-order mark. Each is stored as its bytes.
    void picturesInEveryWritersForm_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("prefix");
        const QByteArray base64 = jpegPicture(3).toBase64();
        QByteArray lines = base64;
        // Inserts a backslash and an n, as JSON writes a line break. The step is 78, the 76
        // letters of a line and the two just inserted, so breaks go in at 76, 154, 232 and so on.
        for (qsizetype at = 76; at < lines.size(); at += 78)
            lines.insert(at, "\\n");
        QByteArray slashes = base64;
        // JSON allows a slash to be written with a backslash before it; both forms mean the same
        // letter.
        slashes.replace("/", "\\/");
        QByteArray unpadded = base64;
        unpadded.replace("=", "");
        QTest::newRow("plain") << base64 << QByteArray();
        QTest::newRow("escaped slashes") << slashes << QByteArray();
        QTest::newRow("escaped line breaks") << lines << QByteArray();
        QTest::newRow("unpadded") << unpadded << QByteArray();
        // The mark stands before the whole body, not inside the picture text.
        QTest::newRow("byte-order mark") << base64 << QByteArray("\xEF\xBB\xBF");
    }
    void picturesInEveryWritersForm() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, prefix);
        UploadServerFixture server;
        // Put together by hand, because a JSON writer would escape the prepared backslashes a
        // second time.
        const QByteArray item = "{\"fileName\":\"p.jpg\",\"file\":\"" + text + "\"}";
        QCOMPARE(server.post("Upload", prefix + item).body, result("OK"));
        QCOMPARE(readFile(server.todayFolder() + "/p.jpg"), jpegPicture(3));
        QCOMPARE(server.post("UploadMulti", prefix + "{\"files\":[" + item + "]}").body, result(""));
        QCOMPARE(readFile(server.todayFolder() + "/p.jpg"), jpegPicture(3));
    }

    void jsonArrayUpload() {
        UploadServerFixture server;
        const HttpAnswer answer = server.post(
            "UploadJSONArray", QByteArray("{\"fileName\":\"b.bin\",\"file\":[255,0,7]}"));
        QCOMPARE(answer.body, result("success"));
        // The length is given because the zero byte in the middle would otherwise end the literal
        // after its first byte.
        QCOMPARE(readFile(server.todayFolder() + "/b.bin"), QByteArray("\xFF\x00\x07", 3));
        QCOMPARE(server.paths(), QStringList{}); // only Upload hands over to the viewer
    }

    void multiUpload() {
        UploadServerFixture server;
        const QJsonArray files{upload("1.jpg", jpegPicture(1)), upload("2.jpg", jpegPicture(2))};
        // An upload of several files answers success with an empty text, not with "OK".
        QCOMPARE(server.post("UploadMulti", QJsonObject{{"files", files}}).body, result(""));
        QCOMPARE(server.todayFiles(), (QStringList{"1.jpg", "2.jpg"}));
        QCOMPARE(readFile(server.todayFolder() + "/2.jpg"), jpegPicture(2));
        QCOMPARE(server.paths(), QStringList{});
    }

    void multiUploadWithNoFilesMakesTheDayFolder() {
        UploadServerFixture server;
        QCOMPARE(server.post("UploadMulti", QJsonObject{{"files", QJsonArray{}}}).body, result(""));
        QVERIFY(QFileInfo(server.todayFolder()).isDir());
    }

    void multiUploadStopsAtTheFailingElement() {
        UploadServerFixture server;
        const QJsonArray files{upload("1.jpg", jpegPicture(1)),
                               QJsonObject{{"fileName", "2.jpg"}, {"file", "%%%"}},
                               upload("3.jpg", jpegPicture(3))};
        // The JSON as a whole is valid, so the elements are stored in turn: the first stays, the
        // second is refused for its Base64 and the third is never reached.
        QVERIFY(isErrorEnvelope(server.post("UploadMulti", QJsonObject{{"files", files}})));
        QCOMPARE(server.todayFiles(), QStringList{"1.jpg"});
    }

    void echoAndReverse_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("answer");
        QTest::newRow("reverse abc") << QByteArray("ReverseString/abc") << "cba";
        // The path is percent-encoded, so both the Chinese letters and the space must come back
        // decoded.
        QTest::newRow("echo Chinese")
            << QByteArray("EchoString/") + QStringLiteral("手机 上传").toUtf8().toPercentEncoding()
            << QStringLiteral("手机 上传");
        QTest::newRow("reverse Chinese")
            << QByteArray("ReverseString/") + QStringLiteral("错题本").toUtf8().toPercentEncoding()
            << QStringLiteral("本题错");
        // The character between the letters takes two UTF-16 units; turning the text round unit by
        // unit would swap them and break it. The expected literal is split in two because an "a"
        // right after \xB7 would be read as part of the hex number.
        QTest::newRow("reverse keeps pairs whole")
            << QByteArray("ReverseString/") +
                   QString::fromUtf8("a\xF0\x9F\x93\xB7z").toUtf8().toPercentEncoding()
            << QString::fromUtf8("z\xF0\x9F\x93\xB7"
                                 "a");
        QTest::newRow("class name in any case") << QByteArray("ReverseString/ab") << "ba";
    }
    void echoAndReverse() {
        QFETCH(QByteArray, path);
        QFETCH(QString, answer);
        UploadServerFixture server;
        const HttpAnswer reply = server.get(path);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, result(answer));
    }

    void oversizedBodyIsRefused() {
        UploadServerFixture server;
        // Asked of the server itself, so the test follows when the bound changes. The picture text
        // alone fills the bound, and the JSON around it takes the body over.
        const qint64 bound = dmUpload->server().maxBodySize();
        QByteArray body = "{\"fileName\":\"big.jpg\",\"file\":\"";
        body += QByteArray(bound, 'A');
        body += "\"}";
        const HttpAnswer answer = server.post("Upload", body);
        // Shows at most 200 bytes of the answer when the check fails.
        QVERIFY2(isErrorEnvelope(answer), answer.body.left(200).constData());
        QCOMPARE(answer.status, 413);
        QCOMPARE(server.todayFiles(), QStringList{});
        // The server is still there for the next picture.
        QCOMPARE(server.post("Upload", upload("a.jpg", jpegPicture())).body, result("OK"));
    }

    void uploadFolderChangeTakesEffectAtOnce() {
        UploadServerFixture server;
        const QString other = server.programFolder.filePath("other");
        // Set while the server is running; the next request must already use it.
        IniOptions->SetSysUploadDir(other);
        QCOMPARE(server.post("Upload", upload("a.jpg", jpegPicture())).body, result("OK"));
        QVERIFY(QFileInfo::exists(
            QDir(other).filePath(QDate::currentDate().toString("yyyy_MM_dd") + "/a.jpg")));
    }

    void portsThatCannotBeServedAreReported_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("shown");
        // Ports end at 65535. Each row gives a text that the reported error must contain.
        QTest::newRow("above range") << "70000"
                                     << "70000";
        QTest::newRow("zero") << "0" << QStringLiteral("端口 0 无效");
        QTest::newRow("negative") << "-5"
                                  << "-5";
    }
    void portsThatCannotBeServedAreReported() {
        QFETCH(QString, port);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        ProgramFolder::overridePath(folder.path());
        writeUploadConf(folder.path(), "[Sys]\nPort=" + port + "\n");
        TIniOptions options;
        IniOptions = &options;
        {
            // The module lives in a block of its own: it ends while IniOptions still points to the
            // options, which it needs for writing the settings.
            TdmUpload module("127.0.0.1");
            QVERIFY(!module.isServing());
            QVERIFY2(module.serverError().contains(shown), qPrintable(module.serverError()));
        }
        // The options are a local object, so the global pointer must not outlive this function.
        IniOptions = nullptr;
        ProgramFolder::overridePath({});
    }

    void portInUseIsReported() {
        QTcpServer holder;
        // Port 0 lets the system pick a free port. The listener keeps it until the test ends, so
        // the module finds it taken on the same address.
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        QTemporaryDir folder;
        ProgramFolder::overridePath(folder.path());
        writeUploadConf(folder.path(), QString("[Sys]\nPort=%1\n").arg(holder.serverPort()));
        TIniOptions options;
        IniOptions = &options;
        {
            TdmUpload module("127.0.0.1");
            QVERIFY(!module.isServing());
            QVERIFY(module.serverError().contains(QString::number(holder.serverPort())));
        }
        IniOptions = nullptr;
        ProgramFolder::overridePath({});
    }

    void settingsAreWrittenWhenTheModuleEnds() {
        QString conf;
        {
            UploadServerFixture server;
            conf = server.programFolder.filePath("conf_upload.ini");
            IniOptions->SysStartMini = true;
            // Ends the module early, while the fixture and its folder still stand, so that the
            // written file can be read. The pointer is cleared so that nothing uses the deleted
            // module afterwards.
            delete dmUpload;
            dmUpload = nullptr;
            const QString text = QString::fromUtf8(readFile(conf));
            QVERIFY2(text.contains("StartMini=1"), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("UploadDir=") + server.uploadDir));
        }
    }
};

// Creates only a core application: filling rectangles in a QImage needs no window system.
QTEST_GUILESS_MAIN(TestUploadServer)
#include "test_upload_server.moc"
