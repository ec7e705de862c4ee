// Throughput of UploadMulti over loopback: 8 clients post 2 MB pictures for 20 s, against the
// floor of decoding the same Base64 with the server's decoder and writing the same bytes
// (temporary file and rename, as the server does) in this process, with as many threads, in the
// same run.
//
//   build/bench-bin/bench_upload [--seconds S] [--clients N] [--size-mb M]

#include "Base64Text.h"
#include "BenchServer.h"
#include "UploadStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Options {
    int seconds = 20;
    int clients = 8;
    int sizeMb = 2;
};

Options parse(const QStringList& args) {
    Options options;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seconds")
            options.seconds = args[i + 1].toInt();
        else if (args[i] == "--clients")
            options.clients = args[i + 1].toInt();
        else if (args[i] == "--size-mb")
            options.sizeMb = args[i + 1].toInt();
    }
    return options;
}

// Runs `work(thread, iteration)` on `threads` threads until the time is up; returns the
// iterations done and the seconds taken.
template <typename Work> std::pair<long, double> runFor(int threads, int seconds, Work work) {
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (long i = 0; clock.elapsed() < seconds * 1000L && !failed; ++i) {
                if (!work(t, i)) {
                    failed = true;
                    break;
                }
                ++done;
            }
        });
    }
    for (auto& thread : pool)
        thread.join();
    if (failed)
        std::fprintf(stderr, "a request failed\n");
    return {done.load(), clock.elapsed() / 1000.0};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    BenchServer server;
    if (!dmUpload->isServing()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(dmUpload->serverError()));
        return 1;
    }
    const QByteArray picture = BenchServer::randomBytes(options.sizeMb * 1024 * 1024, 7);
    const QString base64 = QString::fromLatin1(picture.toBase64());
    const double megabytes = picture.size() / (1024.0 * 1024.0);

    // Floor: decode and write, no HTTP and no JSON.
    const QString floorDir = server.folder.filePath("floor");
    QDir().mkpath(floorDir);
    const auto [floorCount, floorSeconds] =
        runFor(options.clients, options.seconds, [&](int thread, long) {
            const auto decoded = Base64Text::decode(base64);
            QString error;
            return decoded && UploadStore::writeFile(QString("%1/%2.bin").arg(floorDir).arg(thread),
                                                     *decoded, &error);
        });

    // Through the server: one client connection per thread, kept alive.
    std::vector<std::string> bodies;
    for (int t = 0; t < options.clients; ++t) {
        const QJsonObject item{{"fileName", QString("client%1.jpg").arg(t)}, {"file", base64}};
        bodies.push_back(QJsonDocument(QJsonObject{{"files", QJsonArray{item}}})
                             .toJson(QJsonDocument::Compact)
                             .toStdString());
    }
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int t = 0; t < options.clients; ++t) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port));
        clients.back()->set_keep_alive(true);
        clients.back()->set_read_timeout(30, 0);
        clients.back()->set_write_timeout(30, 0);
    }
    const auto [httpCount, httpSeconds] =
        runFor(options.clients, options.seconds, [&](int thread, long) {
            const auto reply = clients[thread]->Post("/API/TSmUpload/UploadMulti", bodies[thread],
                                                     "application/json");
            return reply && reply->status == 200;
        });

    const double floorRate = floorCount * megabytes / floorSeconds;
    const double httpRate = httpCount * megabytes / httpSeconds;
    std::printf("upload bench: %d clients, %.1f MB pictures, %d s each\n", options.clients,
                megabytes, options.seconds);
    std::printf("floor (decode + write in process): %ld pictures in %.1f s = %.1f MB/s\n",
                floorCount, floorSeconds, floorRate);
    std::printf("UploadMulti over loopback:         %ld pictures in %.1f s = %.1f MB/s\n",
                httpCount, httpSeconds, httpRate);
    std::printf("ratio server / floor: %.2f (aim >= 0.50)\n", httpRate / floorRate);
    std::printf("peak resident memory: %ld KiB\n", BenchServer::memoryKiB("VmHWM:"));
    return 0;
}
