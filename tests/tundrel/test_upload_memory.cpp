#include "../support/ProcessMemory.h"
#include "../support/SlowClient.h"
#include "UploadServerFixture.h"

#include <QFileInfo>
#include <QtTest>

#include <thread>
#include <vector>


// Bodies of millions of byte numbers, as an attacker on the network can send them: what they cost
// the server must stay a small multiple of what was sent, however many arrive at once.
class TestUploadMemory : public QObject {
    Q_OBJECT
private slots:
    void eightAmplifiedArraysAtOnce() {
        UploadServerFixture server;
        QVERIFY2(dmUpload->isServing(), qPrintable(dmUpload->serverError()));
        constexpr int requests = 8;
        constexpr qsizetype elements = 15'000'000;
        // One array text shared by every client, so that the clients add nothing to the figures.
        QByteArray array;
        array.reserve(2 * elements);
        for (qsizetype i = 0; i < elements; ++i)
            array.append(i ? ",0" : "0");
        QVERIFY(server.post("UploadJSONArray", QByteArray(R"({"fileName":"warm.bin","file":[1]})"))
                    .status == 200);

        const long startKiB = ProcessMemory::kib("VmRSS:");
        QVERIFY(ProcessMemory::resetPeak());
        std::vector<QByteArray> answers(requests);
        std::vector<std::thread> clients;
        for (int i = 0; i < requests; ++i) {
            clients.emplace_back([&, i] {
                const QByteArray head = "{\"fileName\":\"amp" + QByteArray::number(i) +
                                        ".bin\",\"file\":[";
                const QByteArray tail = "]}";
                const qsizetype length = head.size() + array.size() + tail.size();
                const QByteArray source = "127.0.4." + QByteArray::number(i + 1);
                SlowClient client(source.constData(), server.port);
                const bool sent =
                    client.send("POST /API/TSmUpload/UploadJSONArray HTTP/1.1\r\nHost: x\r\n"
                                "Connection: close\r\nContent-Length: " +
                                QByteArray::number(length) + "\r\n\r\n" + head) &&
                    client.send(array) && client.send(tail);
                if (sent)
                    client.waitUntilClosed(120000, &answers[size_t(i)]);
            });
        }
        for (auto& client : clients)
            client.join();
        const long peakKiB = ProcessMemory::kib("VmHWM:");
        const long afterKiB = ProcessMemory::kib("VmRSS:");
        const long bodyKiB = long(array.size() / 1024);
        qInfo("body %ld KiB; resident at start %ld KiB, peak %ld KiB (+%ld), after %ld KiB (+%ld)",
              bodyKiB, startKiB, peakKiB, peakKiB - startKiB, afterKiB, afterKiB - startKiB);

        for (int i = 0; i < requests; ++i) {
            QVERIFY2(answers[size_t(i)].endsWith("{\"result\":[\"success\"]}"),
                     answers[size_t(i)].left(300).constData());
            QCOMPARE(QFileInfo(server.todayFolder() + QString("/amp%1.bin").arg(i)).size(),
                     elements);
        }
        // Each body is held once while it comes in; only a few are decoded at a time, at about
        // half a body each.
        QVERIFY2(peakKiB - startKiB < requests * bodyKiB * 3 / 2,
                 qPrintable(QString("peak grew by %1 KiB").arg(peakKiB - startKiB)));
        // And nothing of it stays held afterwards.
        QVERIFY2(afterKiB - startKiB < bodyKiB * 2,
                 qPrintable(QString("%1 KiB stayed held").arg(afterKiB - startKiB)));
    }
};

QTEST_GUILESS_MAIN(TestUploadMemory)
#include "test_upload_memory.moc"
