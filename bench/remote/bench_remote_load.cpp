// The data service under load, over loopback, while the window saves questions:
//   - good clients (50 by default) log in and pull whole packs, round after round; every row
//     of every answer is checked against the store (ids, pack, the blob's checksum);
//   - bad clients at the same time: wrong passwords, garbage after the hello, a frame length of
//     4 GB, and silence; each must be closed by the service (the silent ones by the login
//     timeout, 10 s);
//   - the window's connection saves a question with a 100 KB part every few milliseconds, each
//     in its own transaction; none may fail with a busy store.
// At the end a new client must still be served. Prints the times of the fetches, the closes and
// the saves, and the resident memory; exits non-zero when any check fails.
#include "RemoteBench.h"

#include "../BenchTiming.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Query.h"
#include "RemoteClient.h"
#include "RemoteError.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::Transaction;

namespace {

// The defaults give 50 * 4 = 200 fetches from a store of 10 * 40 = 400 questions, about 20 MB of
// blobs. Each fetch carries 40 of them, about 2 MB.
struct Options {
    int clients = 50;
    int rounds = 4;
    int packs = 10;
    int perPack = 40;
    int blobKb = 50;
    // With four kinds, 3 of each means 12 bad clients.
    int badEach = 3; // of each kind: wrong password, garbage, huge length, silence
};

Options parse(int argc, char** argv) {
    Options o;
    // Arguments are taken in pairs of name and value. An unknown name is skipped together with its
    // value, a lone last argument is ignored, and text that is not a number counts as 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--clients"))
            o.clients = value;
        else if (!std::strcmp(argv[i], "--rounds"))
            o.rounds = value;
        else if (!std::strcmp(argv[i], "--packs"))
            o.packs = value;
        else if (!std::strcmp(argv[i], "--per-pack"))
            o.perPack = value;
        else if (!std::strcmp(argv[i], "--blob-kb"))
            o.blobKb = value;
        else if (!std::strcmp(argv[i], "--bad"))
            o.badEach = value;
    }
    return o;
}

// Reads one figure from Linux's /proc. The field is passed with its colon: for "VmRSS:" the line
// "VmRSS:   123456 kB" is cut to "123456 kB" and gives 123456. The answer is -1 when the file or
// the field is not there.
qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).simplified().split(' ').value(0).toLongLong();
    return -1;
}

// A 16-byte sum per question stands in for its blob, so the clients can compare contents without
// the originals being kept in memory. It serves only to notice a difference.
QByteArray digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// The packs p0 … pN-1 with random blobs; answers each question's checksum by id.
QHash<QString, QByteArray> fill(const QString& path, const Options& o) {
    Connection con;
    con.setDatabase(path);
    con.setKey(RemoteBench::kKey);
    Transaction transaction(con);
    QHash<QString, QByteArray> sums;
    // A multiple of 1024, so the division by 4 below leaves no byte of the blob unfilled.
    const int size = o.blobKb * 1024;
    for (int p = 0; p < o.packs; ++p)
        for (int q = 0; q < o.perPack; ++q) {
            QByteArray blob(size, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(blob.data()),
                                                  size / 4);
            // The id carries the pack: question 17 of pack p3 is p3q17. Ids are therefore unique
            // over the whole store.
            const QString id = QStringLiteral("p%1q%2").arg(p).arg(q);
            con.exec("insert into tb_Question (Id, packId, description, question) "
                     "values (?, ?, ?, ?)",
                     {id, QStringLiteral("p%1").arg(p), QStringLiteral("负载题目"), blob});
            // The sum is taken from the bytes as generated, not as read back, so a fault in
            // storing them would show up as well.
            sums.insert(id, digest(blob));
        }
    transaction.commit();
    return sums;
}

// Shared by every client thread, which must hold the mutex to add to it. The main thread reads the
// lists without the lock, but only after it has waited for those threads.
struct Results {
    QMutex mutex;
    std::vector<double> fetchMs;
    std::vector<double> closeMs;
    QStringList failures;
    // Takes the lock itself, so a caller must not already hold it: QMutex is not recursive and the
    // thread would block forever.
    void fail(const QString& what) {
        QMutexLocker lock(&mutex);
        failures << what;
    }
};

// One good client: logs in, pulls `rounds` packs and checks every row.
void goodClient(int index, int port, const Options& o, const QHash<QString, QByteArray>& sums,
                Results& results) {
    // Each thread has a client of its own; only the sums, which nobody changes any more, and the
    // results are shared.
    RemoteClient client;
    try {
        client.connectToServer(QStringLiteral("127.0.0.1"), port, RemoteBench::kPassword);
        for (int round = 0; round < o.rounds; ++round) {
            // The start is shifted by the client's index to spread the load: with 10 packs, client
            // 7 pulls p7, p8, p9 and then p0.
            const QString pack = QStringLiteral("p%1").arg((index + round) % o.packs);
            QElapsedTimer clock;
            clock.start();
            const RowSet rows = client.fetch(QStringLiteral("dsProvQuestion"), {pack});
            // The time is taken before the rows are checked, so hashing the blobs does not count
            // as fetching.
            const double took = ms(clock);
            const int id = int(rows.columns.indexOf(QStringLiteral("Id")));
            const int packId = int(rows.columns.indexOf(QStringLiteral("packId")));
            const int question = int(rows.columns.indexOf(QStringLiteral("question")));
            // A missing column has index -1. packId needs no test here: value(-1) gives an empty
            // value, which matches no pack name in the loop below.
            bool intact = rows.rows.size() == o.perPack && id >= 0 && question >= 0;
            // An id the store never had finds an empty sum, which cannot equal a 16-byte digest,
            // so a foreign row fails like a damaged one.
            for (const QVariantList& row : rows.rows)
                intact = intact && row.value(packId).toString() == pack &&
                         sums.value(row.value(id).toString()) ==
                             digest(row.value(question).toByteArray());
            if (!intact)
                results.fail(QStringLiteral("client %1: pack %2 arrived damaged").arg(index).arg(pack));
            // Locked only now, because fail() above takes the same mutex. The lock is released at
            // the end of each round.
            QMutexLocker lock(&results.mutex);
            results.fetchMs.push_back(took);
        }
    } catch (const RemoteError& error) {
        // An error ends this client's remaining rounds, so besides this message the number of
        // fetches in main() falls short.
        results.fail(QStringLiteral("client %1: %2").arg(index).arg(error.message()));
    }
}

// The failure message prints the kind as a number: 1 is garbage, 2 the huge length and 3 silence.
enum class Bad { WrongPassword, Garbage, HugeLength, Silent };

// One bad client; it must be closed by the service, within 15 s.
void badClient(Bad kind, int port, Results& results) {
    // Runs from before the connection to the close, so for a silent client it comes to roughly the
    // service's login timeout.
    QElapsedTimer clock;
    clock.start();
    // The real client is used here, because this peer has to speak the protocol correctly up to
    // the password. The other kinds need a raw socket.
    if (kind == Bad::WrongPassword) {
        RemoteClient client;
        try {
            client.connectToServer(QStringLiteral("127.0.0.1"), port, QStringLiteral("错的密码"));
            results.fail(QStringLiteral("a wrong password was let in"));
        } catch (const RemoteError& error) {
            // Being refused is the expected end. Any other error, such as a lost connection, is
            // recorded as a failure.
            if (error.kind() != RemoteError::Refused)
                results.fail(QStringLiteral("wrong password: %1").arg(error.message()));
        }
    } else {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (!socket.waitForConnected(10000)) {
            results.fail(QStringLiteral("a bad client could not connect"));
            return;
        }
        // Waiting for the service's first bytes puts the bad input after the hello, at the point
        // where a login is expected.
        socket.waitForReadyRead(10000); // the hello
        socket.readAll();
        if (kind == Bad::Garbage) {
            QByteArray noise(64 * 1024, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()),
                                                  noise.size() / 4);
            socket.write(noise);
        } else if (kind == Bad::HugeLength) {
            // Four 0xff bytes read as an unsigned 32-bit length of 4,294,967,295, in either byte
            // order. Only 1 KB follows, so the announced frame never becomes complete.
            socket.write(QByteArray("\xff\xff\xff\xff", 4) + QByteArray(1024, 'x'));
        }
        // Pushes the queued bytes out without an event loop. The silent kind has written nothing,
        // so for it this does nothing.
        socket.flush();
        QElapsedTimer bound;
        bound.start();
        // The socket's state changes only while it is being serviced, which waitForReadyRead()
        // does here in steps of 200 ms. The 15 s limit leaves 5 s beyond the login timeout.
        while (socket.state() == QAbstractSocket::ConnectedState && bound.elapsed() < 15000) {
            socket.waitForReadyRead(200);
            socket.readAll();
        }
        // Returns before the time is stored, so the count of closes in main() is short by one too.
        if (socket.state() == QAbstractSocket::ConnectedState) {
            results.fail(QStringLiteral("a bad client (%1) was not closed").arg(int(kind)));
            return;
        }
    }
    QMutexLocker lock(&results.mutex);
    results.closeMs.push_back(ms(clock));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = parse(argc, argv);
    QTemporaryDir dir;
    const QString store = dir.filePath("Varnok_SV5.db");
    RemoteBench::createEmptyStore(store);
    // Filled before any thread exists and const from then on, so the clients can look up sums
    // without a lock.
    const QHash<QString, QByteArray> sums = fill(store, o);
    // Measured with the store filled but before the service exists, as the base for the later
    // figures.
    const qint64 rssBefore = statusKb("VmRSS:");

    RemoteServer server;
    if (!RemoteBench::serve(server, store)) {
        std::printf("the service cannot listen\n");
        return 1;
    }
    const int port = server.port();
    Results results;
    std::vector<QThread*> threads;
    // The index and port are copied, because the loop variable changes; the rest are references to
    // locals of main(), which must stay alive until the threads have been waited for.
    for (int i = 0; i < o.clients; ++i)
        threads.push_back(
            QThread::create([i, port, &o, &sums, &results] { goodClient(i, port, o, sums, results); }));
    for (Bad kind : {Bad::WrongPassword, Bad::Garbage, Bad::HugeLength, Bad::Silent})
        for (int i = 0; i < o.badEach; ++i)
            threads.push_back(QThread::create([kind, port, &results] { badClient(kind, port, results); }));
    QElapsedTimer wall;
    wall.start();
    // The threads are created first and started together here, so that good and bad clients
    // overlap as much as possible.
    for (QThread* thread : threads)
        thread->start();

    // The window saves questions meanwhile, through its own connection.
    Connection window;
    window.setDatabase(store);
    window.setKey(RemoteBench::kKey);
    std::vector<double> saveMs;
    int busy = 0;
    // True while any client is unfinished. It sets how long the saves go on, so their number
    // depends on the load and not on a fixed count.
    const auto running = [&threads] {
        for (QThread* thread : threads)
            if (!thread->isFinished())
                return true;
        return false;
    };
    QByteArray part(100 * 1024, Qt::Uninitialized);
    // The part is filled once and reused for every save, which keeps generating it out of the
    // loop.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(part.data()), part.size() / 4);
    while (running()) {
        QElapsedTimer clock;
        // The time covers opening the transaction, the insert and the commit, so waiting for a
        // lock in any of them shows.
        clock.start();
        try {
            Transaction transaction(window);
            // Saves and failures together count the attempts so far: after 12 saves and 1 failure
            // the next id is w13. No id is used twice, even after a failed save.
            window.exec("insert into tb_Question (Id, packId, description, question) "
                        "values (?, 'window', '窗口保存的题目', ?)",
                        {QStringLiteral("w%1").arg(saveMs.size() + busy), part});
            transaction.commit();
            // Reached only after the commit, so the list's size is also the number of questions
            // that must be in the store at the end.
            saveMs.push_back(ms(clock));
        } catch (const DatabaseError& error) {
            // A failed save does not stop the loop, so the load runs to its end, but a single one
            // makes the final verdict fail.
            ++busy;
            std::printf("save failed: %s\n", qPrintable(error.message()));
        }
        QThread::msleep(5);
    }
    // Deleting a QThread that is still running is an error, so each is waited for first. After
    // this loop no client touches the results.
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    const double wallMs = ms(wall);
    Query saved(&window);
    saved.open("select count(*) from tb_Question where packId = 'window'");
    // Compares what the store holds with what was committed: a lost save or an extra row would
    // both show.
    if (saved.value(0, 0).toInt() != int(saveMs.size()))
        results.fail(QStringLiteral("the window's saves are not all in the store"));

    // Still serving.
    RemoteClient last;
    // A fresh login after the bad clients are done shows that they have not worn the service out.
    // Only the number of rows is checked here, not the checksums.
    try {
        last.connectToServer(QStringLiteral("127.0.0.1"), port, RemoteBench::kPassword);
        if (last.fetch(QStringLiteral("dsProvQuestion"), {QStringLiteral("p0")}).rows.size() !=
            o.perPack)
            results.fail(QStringLiteral("the last client got a short pack"));
    } catch (const RemoteError& error) {
        results.fail(QStringLiteral("the service no longer serves: %1").arg(error.message()));
    }
    // Service, clients and window share this process, so the figures include the clients' rows as
    // well. VmHWM is the highest resident size reached, VmRSS the present one.
    const qint64 rssAfter = statusKb("VmRSS:");
    const qint64 peak = statusKb("VmHWM:");

    // 50 clients with 4 rounds should give 200 times; a client that stopped early leaves fewer.
    const int expectedFetches = o.clients * o.rounds;
    std::printf("%d good clients x %d packs of %d questions (%d KB blob each), %d bad clients, "
                "%.1f s\n",
                o.clients, o.rounds, o.perPack, o.blobKb, o.badEach * 4, wallMs / 1000);
    // The check for an empty list matters, because max_element() would return the end, which must
    // not be dereferenced. The two blocks below do the same.
    if (!results.fetchMs.empty())
        std::printf("fetches intact : %zu of %d, median %.0f ms, slowest %.0f ms\n",
                    results.fetchMs.size(), expectedFetches, median(results.fetchMs),
                    *std::max_element(results.fetchMs.begin(), results.fetchMs.end()));
    if (!results.closeMs.empty())
        std::printf("bad closed     : %zu of %d, median %.0f ms, slowest %.0f ms\n",
                    results.closeMs.size(), o.badEach * 4, median(results.closeMs),
                    *std::max_element(results.closeMs.begin(), results.closeMs.end()));
    if (!saveMs.empty())
        std::printf("window saves   : %zu, failed %d, median %.1f ms, slowest %.1f ms\n",
                    saveMs.size(), busy, median(saveMs),
                    *std::max_element(saveMs.begin(), saveMs.end()));
    // The figures are in KB, so dividing by 1024 gives MB. An unreadable -1 is rounded to 0.
    std::printf("memory         : resident %lld MB before the service, %lld MB after, peak %lld MB\n",
                rssBefore / 1024, rssAfter / 1024, peak / 1024);
    for (const QString& failure : std::as_const(results.failures))
        std::printf("FAILED: %s\n", qPrintable(failure));
    // The counts are compared as well as the messages, so a client that ended without its time
    // being stored still fails the run.
    const bool ok = results.failures.isEmpty() && busy == 0 &&
                    int(results.fetchMs.size()) == expectedFetches &&
                    int(results.closeMs.size()) == o.badEach * 4;
    std::printf("%s\n", ok ? "all checks passed" : "checks FAILED");
    return ok ? 0 : 1;
}
