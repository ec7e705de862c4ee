// Load test of the upload server: 200 concurrent connections at once, good and bad requests
// mixed, among them byte arrays of 15 million elements (30 MB bodies), while slow clients trickle
// their requests a byte at a time (the clients run in this process too, so the memory figures
// include theirs). Every good file must be stored with the right checksum, every bad request
// answered with the error envelope, every slow client cut off by the server, and the server must
// still answer with its memory bounded afterwards. Too slow for CI; run by hand:
//
//   build/bench-bin/bench_upload_load [--connections N] [--rounds R] [--slow N] [--amplified N]

#include "../../tests/support/SlowClient.h"
#include "BenchServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <latch>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

// The first three kinds must be stored, the other four must be refused; good() draws that line. A
// new kind counts as bad until good() names it, and main() then expects an error envelope for it.
enum class Kind { Upload, Multi, Amplified, BadBase64, ByteOutOfRange, BadName, Oversized };

// One prepared call: `method` is the last part of the URL and `body` the JSON text sent as it
// stands. `files` is filled for good kinds and stays empty for bad ones, for which main() looks at
// the reply alone.
struct Request {
    Kind kind;
    QString method;
    std::string body;
    QMap<QString, QByteArray> files; // name -> SHA-256 of the bytes that must be stored
};

// What came back. When no HTTP reply arrived at all, `status` holds the negated httplib error,
// which is neither 200 nor at least 400, so the request fails the check whether it was a good or a
// bad one.
struct Outcome {
    int status = 0;
    QByteArray body;
    qint64 ms = 0;
};

bool good(Kind kind) {
    return kind == Kind::Upload || kind == Kind::Multi || kind == Kind::Amplified;
}

std::string json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QJsonObject item(const QString& name, const QByteArray& bytes) {
    return {{"fileName", name}, {"file", QString::fromLatin1(bytes.toBase64())}};
}

QByteArray sha(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// {"fileName":…,"file":[0,0,…]}: two bytes of text for each byte stored.
Request amplifiedRequest(const QString& name, qsizetype elements) {
    std::string body = "{\"fileName\":\"" + name.toStdString() + "\",\"file\":[";
    // The first element takes one character and each later one two, so 3 elements give "0,0,0" and
    // 15,000,000 give 29,999,999 characters, with two more for the closing "]}". Reserving it all
    // at once avoids regrowing the string, whose copies would swell the memory figures.
    body.reserve(body.size() + size_t(2 * elements) + 2);
    for (qsizetype i = 0; i < elements; ++i)
        body += i ? ",0" : "0";
    body += "]}";
    Request request{Kind::Amplified, "UploadJSONArray", std::move(body), {}};
    // The digit 0 in the text stands for a byte of value zero, so the expected checksum is that of
    // `elements` zero bytes, not of the text.
    request.files.insert(name, sha(QByteArray(elements, '\0')));
    return request;
}

// Clients that send their request a byte every 200 ms, from addresses of their own, until the
// server cuts them off or the round ends.
class Tricklers {
public:
    // Connects the clients first and starts the thread last, because the thread walks m_clients
    // without a lock; the list must not change until stopAndCountCutOff() has joined it.
    Tricklers(int count, int port) {
        for (int i = 0; i < count; ++i) {
            const QByteArray source = "127.0.6." + QByteArray::number(1 + i % 200);
            m_clients.push_back(std::make_unique<SlowClient>(source.constData(), port));
        }
        m_thread = std::thread([this] {
            // At five bytes a second the 77 bytes of headers take about 15 s and the announced
            // million bytes of body more than two days. The request therefore cannot complete
            // within a round, and only the server can end it early.
            const QByteArray request = "POST /API/TSmUpload/Upload HTTP/1.1\r\nHost: phone\r\n"
                                       "Content-Length: 1000000\r\n\r\n" +
                                       QByteArray(1000000, ' ');
            for (int at = 0; m_running && at < request.size(); ++at) {
                for (auto& client : m_clients)
                    client->send(request.mid(at, 1));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    // Stops trickling and counts the clients the server has cut off within `ms`.
    int stopAndCountCutOff(int ms) {
        // The thread looks at the flag once per turn, so the join can wait out a sleep of 200 ms.
        // It has to end before the clients are waited on here, since it sends through the same
        // objects. Call this once before destruction: destroying a std::thread that was not joined
        // terminates the program.
        m_running = false;
        m_thread.join();
        int cut = 0;
        // The clients are waited for one after another, so `ms` bounds each wait and not their
        // sum: 16 clients at 30 s could take 8 minutes if none were cut off.
        for (auto& client : m_clients)
            cut += client->waitUntilClosed(ms) ? 1 : 0;
        return cut;
    }

private:
    std::vector<std::unique_ptr<SlowClient>> m_clients;
    // Atomic because main's thread clears it while the trickling thread reads it.
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

// The index picks the kind: out of six neighbours, two are good and four bad. Round and index both
// go into the file name, as in "r2_7a.jpg", so a file left by another request or an earlier round
// cannot pass for this one's.
Request makeRequest(int round, int index, qint64 bound) {
    const QString stem = QString("r%1_%2").arg(round).arg(index);
    // Sizes run from 64 KiB to 288 KiB in steps of 32 KiB; index 10 gives 10 % 8 = 2, hence 128
    // KiB.
    const QByteArray bytes = BenchServer::randomBytes(64 * 1024 + (index % 8) * 32 * 1024,
                                                      quint32(round * 1000 + index));
    Request request;
    switch (index % 6) {
    case 0:
        request = {Kind::Upload, "Upload", json(item(stem + ".jpg", bytes)), {}};
        request.files.insert(stem + ".jpg", sha(bytes));
        break;
    case 1: {
        const QByteArray second = BenchServer::randomBytes(32 * 1024, quint32(index));
        request = {Kind::Multi,
                   "UploadMulti",
                   json({{"files",
                          QJsonArray{item(stem + "a.jpg", bytes), item(stem + "b.jpg", second)}}}),
                   {}};
        request.files.insert(stem + "a.jpg", sha(bytes));
        request.files.insert(stem + "b.jpg", sha(second));
        break;
    }
    case 2:
        request = {Kind::BadBase64,
                   "Upload",
                   json({{"fileName", stem + ".jpg"}, {"file", "!!not*base64!!"}}),
                   {}};
        break;
    case 3:
        // 256 is one more than a byte can hold, while the elements before it are valid, so the
        // refusal has to come from checking the values and not just the JSON type.
        request = {Kind::ByteOutOfRange,
                   "UploadJSONArray",
                   json({{"fileName", stem + ".jpg"}, {"file", QJsonArray{1, 2, 256}}}),
                   {}};
        break;
    case 4:
        // The content is valid base64, which leaves the name as the only reason to refuse.
        request = {Kind::BadName, "Upload", json(item("..", bytes)), {}};
        break;
    // With 200 connections the oversized ones are indexes 5, 53, 101, 149 and 197. Their filler
    // alone is `bound` characters long, so the JSON around it pushes the body over the limit. The
    // others that land here carry a name ending in a slash.
    default:
        // Every sixth one is just past the body bound, at most a few per round.
        if (index % 48 == 5)
            request = {Kind::Oversized,
                       "Upload",
                       "{\"fileName\":\"" + stem.toStdString() + ".jpg\",\"file\":\"" +
                           std::string(size_t(bound), 'A') + "\"}",
                       {}};
        else
            request = {Kind::BadName, "Upload", json(item("dir/", bytes)), {}};
    }
    return request;
}

// Needs both an error status and a string under "error". A body that is not JSON parses to an
// empty object and fails, as does a connection dropped without a reply.
bool isErrorEnvelope(const Outcome& outcome) {
    const QJsonObject object = QJsonDocument::fromJson(outcome.body).object();
    return outcome.status >= 400 && object.value("error").isString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int connections = 200;
    int rounds = 3;
    int slow = 16;
    int amplified = 4;
    const QStringList args = app.arguments();
    // Options are read in pairs of name and value. A last name without a value is ignored, an
    // unknown name is skipped along with its value, and a value that is no number becomes 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--connections")
            connections = args[i + 1].toInt();
        else if (args[i] == "--rounds")
            rounds = args[i + 1].toInt();
        else if (args[i] == "--slow")
            slow = args[i + 1].toInt();
        else if (args[i] == "--amplified")
            amplified = args[i + 1].toInt();
    }
    BenchServer server;
    if (!dmUpload->isServing()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(dmUpload->serverError()));
        return 1;
    }
    // Asked of the running server, so the oversized requests follow whatever limit it has.
    const qint64 bound = dmUpload->server().maxBodySize();
    std::printf("load test: %d concurrent connections (%d of them 30 MB byte arrays) x %d rounds, "
                "%d slow clients, body bound %lld bytes\n",
                connections, amplified, rounds, slow, static_cast<long long>(bound));
    std::printf("resident memory at start: %ld KiB\n", BenchServer::memoryKiB("VmRSS:"));
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        // All bodies and checksums are made before the clock starts, so their cost stays out of
        // the timings. The vector no longer grows once the threads refer into it.
        std::vector<Request> requests;
        for (int i = 0; i < connections; ++i) {
            requests.push_back(i < amplified ? amplifiedRequest(QString("r%1_amp%2.bin").arg(round).arg(i),
                                                                15'000'000)
                                             : makeRequest(round, i, bound));
        }
        // Started ahead of the load, so the slow connections are already open while the real
        // requests compete with them.
        Tricklers tricklers(slow, server.port);
        // Sized up front: each thread writes just its own element, which needs no lock.
        std::vector<Outcome> outcomes(static_cast<size_t>(connections));
        std::latch ready(connections);
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> threads;
        for (int i = 0; i < connections; ++i) {
            // `i` is captured by value because the loop goes on changing it; the rest is captured
            // by reference and outlives the threads, which are joined below.
            threads.emplace_back([&, i] {
                httplib::Client client("127.0.0.1", server.port);
                client.set_read_timeout(120, 0);
                client.set_write_timeout(120, 0);
                // The phones of a school, each from an address of its own (every 127.x.y.z
                // is this machine): the server bounds the connections one address may hold.
                client.set_interface("127.0.3." + std::to_string(1 + i % 250));
                ready.arrive_and_wait(); // all at once
                const Request& request = requests[size_t(i)];
                // Started after the latch, so waiting for the other threads to get ready is not
                // counted, while connecting and sending are.
                QElapsedTimer took;
                took.start();
                const auto reply = client.Post(("/API/TSmUpload/" + request.method).toStdString(),
                                               request.body, "application/json");
                if (reply)
                    outcomes[size_t(i)] = {reply->status, QByteArray::fromStdString(reply->body),
                                           took.elapsed()};
                else
                    outcomes[size_t(i)] = {-int(reply.error()), {}, took.elapsed()};
            });
        }
        for (auto& thread : threads)
            thread.join();
        // Taken before the slow clients are waited for, as those waits would otherwise count as
        // load time.
        const double seconds = clock.elapsed() / 1000.0;
        const int cutOff = tricklers.stopAndCountCutOff(30000);
        // Good requests that failed are timed too. The median printed below is the element at size
        // / 2, the upper of the middle two for an even count: 10, 20, 30, 40 gives 30.
        std::vector<qint64> goodMs;
        for (int i = 0; i < connections; ++i) {
            if (good(requests[size_t(i)].kind))
                goodMs.push_back(outcomes[size_t(i)].ms);
        }
        std::sort(goodMs.begin(), goodMs.end());

        const QDir day(
            QDir(server.uploadDir).filePath(QDate::currentDate().toString("yyyy_MM_dd")));
        int goodOk = 0, badOk = 0, goodCount = 0, badCount = 0;
        for (int i = 0; i < connections; ++i) {
            const Request& request = requests[size_t(i)];
            const Outcome& outcome = outcomes[size_t(i)];
            if (good(request.kind)) {
                ++goodCount;
                // A status of 200 is not enough: each expected file must open and hash to its
                // checksum, so an upload of two files fails if either is missing or altered.
                bool ok = outcome.status == 200;
                for (auto it = request.files.cbegin(); it != request.files.cend(); ++it) {
                    QFile file(day.filePath(it.key()));
                    ok = ok && file.open(QIODevice::ReadOnly) && sha(file.readAll()) == it.value();
                }
                goodOk += ok;
                if (!ok)
                    std::fprintf(stderr, "good request %d failed: %d %s\n", i, outcome.status,
                                 outcome.body.left(120).constData());
            } else {
                ++badCount;
                const bool ok = isErrorEnvelope(outcome);
                badOk += ok;
                if (!ok)
                    std::fprintf(stderr, "bad request %d not refused properly: %d %s\n", i,
                                 outcome.status, outcome.body.left(120).constData());
            }
        }
        // The names begin with a dot, so without QDir::Hidden the listing would omit them and the
        // count would stay 0.
        const QStringList leftovers = day.entryList({".upload-*"}, QDir::Files | QDir::Hidden);
        // A new connection after the load shows that the server still accepts and answers.
        httplib::Client probe("127.0.0.1", server.port);
        const auto alive = probe.Get("/API/TSmUpload/EchoString/alive");
        const bool serverAlive = alive && alive->status == 200;
        // Each shortfall adds its own count, so 14 of 16 slow clients cut off adds 2. The sum runs
        // over all rounds, and a single failure makes the exit code 1.
        failures += (goodCount - goodOk) + (badCount - badOk) + int(leftovers.size()) +
                    (serverAlive ? 0 : 1) + (slow - cutOff);
        // VmHWM is the peak since the process started, so a later round never shows a lower one.
        std::printf("round %d: %.1f s; good %d/%d stored with the right checksum; bad %d/%d "
                    "answered with the error envelope; temporary files left %lld; server %s; "
                    "slow clients cut off %d/%d; good requests answered in %lld ms (median), "
                    "%lld ms (longest); resident %ld KiB, peak %ld KiB\n",
                    round + 1, seconds, goodOk, goodCount, badOk, badCount,
                    static_cast<long long>(leftovers.size()), serverAlive ? "alive" : "DEAD",
                    cutOff, slow, goodMs.empty() ? 0LL : (long long)goodMs[goodMs.size() / 2],
                    goodMs.empty() ? 0LL : (long long)goodMs.back(),
                    BenchServer::memoryKiB("VmRSS:"), BenchServer::memoryKiB("VmHWM:"));
    }
    // What the allocator keeps in its per-thread arenas is not held by the server.
    malloc_trim(0);
    std::printf("resident after the rounds, allocator trimmed: %ld KiB\n",
                BenchServer::memoryKiB("VmRSS:"));
    std::printf("%s\n", failures == 0 ? "load test passed" : "load test FAILED");
    return failures == 0 ? 0 : 1;
}
