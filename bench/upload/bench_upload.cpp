// Throughput of UploadMulti over loopback: 8 clients post 2 MB pictures, against the floor of
// decoding the same Base64 with the server's decoder and writing the same bytes (temporary file
// and rename, as the server does) in this process, with as many threads. The two phases
// alternate over several rounds, each taking the lead in turn, so that a change in the machine's
// load falls on both; the medians and the median of the rounds' ratios are reported.
//
//   build/bench-bin/bench_upload [--rounds R] [--seconds S] [--clients N] [--size-mb M]

#include "../BenchTiming.h"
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
    int rounds = 5;
    int seconds = 5; // each phase of a round
    int clients = 8;
    int sizeMb = 2;
};

Options parse(const QStringList& args) {
    Options options;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rounds")
            options.rounds = qMax(1, args[i + 1].toInt());
        else if (args[i] == "--seconds")
            options.seconds = args[i + 1].toInt();
        else if (args[i] == "--clients")
            options.clients = args[i + 1].toInt();
        else if (args[i] == "--size-mb")
            options.sizeMb = args[i + 1].toInt();
    }
    return options;
}

// Set once any piece of work has failed: the figures of that phase are not to be trusted.
std::atomic<bool> anyFailed{false};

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
    if (failed) {
        std::fprintf(stderr, "a request failed\n");
        anyFailed = true;
    }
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
    const auto floorPhase = [&] {
        return runFor(options.clients, options.seconds, [&](int thread, long) {
            const auto decoded = Base64Text::decode(base64);
            QString error;
            return decoded && UploadStore::writeFile(QString("%1/%2.bin").arg(floorDir).arg(thread),
                                                     *decoded, &error);
        });
    };

    // Through the server: one client connection per thread, kept alive.
    std::vector<std::string> bodies;
    for (int t = 0; t < options.clients; ++t) {
        const QJsonObject item{{"fileName", QString("client%1.jpg").arg(t)}, {"file", base64}};
        bodies.push_back(QJsonDocument(QJsonObject{{"files", QJsonArray{item}}})
                             .toJson(QJsonDocument::Compact)
                             .toStdString());
    }
    // Each phase opens its connections afresh, so that none has been dropped by the server for
    // idling through the floor's phase. Each client has an address of its own, as each phone of
    // a class has.
    const auto serverPhase = [&] {
        std::vector<std::unique_ptr<httplib::Client>> clients;
        for (int t = 0; t < options.clients; ++t) {
            clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port));
            clients.back()->set_interface("127.0.3." + std::to_string(1 + t % 250));
            clients.back()->set_keep_alive(true);
            clients.back()->set_read_timeout(30, 0);
            clients.back()->set_write_timeout(30, 0);
        }
        return runFor(options.clients, options.seconds, [&](int thread, long) {
            const auto reply = clients[thread]->Post("/API/TSmUpload/UploadMulti", bodies[thread],
                                                     "application/json");
            if (reply && reply->status == 200)
                return true;
            if (reply)
                std::fprintf(stderr, "answered %d: %s\n", reply->status, reply->body.c_str());
            else
                std::fprintf(stderr, "no answer: %s\n", httplib::to_string(reply.error()).c_str());
            return false;
        });
    };

    std::printf("upload bench: %d clients, %.1f MB pictures, %d rounds of %d s a phase\n",
                options.clients, megabytes, options.rounds, options.seconds);
    const auto rate = [megabytes](std::pair<long, double> phase) {
        return phase.first * megabytes / phase.second;
    };
    std::vector<double> floorRates, serverRates, ratios;
    for (int round = 0; round < options.rounds; ++round) {
        double floorRate = 0, serverRate = 0;
        if (round % 2 == 0) {
            floorRate = rate(floorPhase());
            serverRate = rate(serverPhase());
        } else {
            serverRate = rate(serverPhase());
            floorRate = rate(floorPhase());
        }
        floorRates.push_back(floorRate);
        serverRates.push_back(serverRate);
        ratios.push_back(serverRate / floorRate);
        std::printf("round %d (%s first): floor %7.1f MB/s, UploadMulti %7.1f MB/s, ratio %.2f\n",
                    round + 1, round % 2 == 0 ? "floor" : "server", floorRate, serverRate,
                    serverRate / floorRate);
    }
    std::printf("median floor (decode + write in process): %7.1f MB/s\n", median(floorRates));
    std::printf("median UploadMulti over loopback:         %7.1f MB/s\n", median(serverRates));
    std::printf("median ratio server / floor: %.2f (aim >= 0.50)\n", median(ratios));
    std::printf("peak resident memory: %ld KiB\n", BenchServer::memoryKiB("VmHWM:"));
    if (anyFailed) {
        std::printf("FAILED: a request or a write failed, so a phase ended early\n");
        return 1;
    }
    return 0;
}
