// Importing a remote pack over loopback against its floor, in one run:
//   ours: the data service (server module, sealed frames) answers dsProvQuestion for a pack of
//         500 questions with a 200 KB blob each; the client collects the rows and appends them
//         to a second store in one transaction;
//   reference: the same rows read on the bare SQLCipher C API, the same bytes sent through a
//         plain loopback TCP connection, and the same rows inserted on the bare C API.
// Prints both times and the ratio (ours / reference). Aim: ratio <= 2.
#include "RemoteBench.h"

#include "BatchAppend.h"
#include "Connection.h"
#include "RemoteClient.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <sqlcipher/sqlite3.h>

#include <cstdio>

using dataset::Connection;
using dataset::Transaction;
using dataset::appendRows;

namespace {

using RemoteBench::kKey;
constexpr int kQuestions = 500;
// 500 blobs of 204,800 bytes make about 98 MB of payload. The size must stay a multiple of 4,
// because fill() writes it as 32-bit words.
constexpr int kBlob = 200 * 1024;

// Puts the whole pack 'p1' into the store in one transaction, before the service starts and before
// any clock runs.
void fill(const QString& path) {
    Connection con;
    con.setDatabase(path);
    con.setKey(kKey);
    Transaction transaction(con);
    for (int i = 0; i < kQuestions; ++i) {
        // The bytes need no initial value, as the next line overwrites all of them. Random content
        // also keeps any compression from shrinking the load.
        QByteArray blob(kBlob, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(blob.data()), kBlob / 4);
        con.exec(
            QStringLiteral("insert into tb_Question (Id, packId, lvl, description, question)"
                           " values (?, 'p1', 1, ?, ?)"),
            {QStringLiteral("q%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("题目"), blob});
    }
    transaction.commit();
}

// Opens an existing store without the create flag, so a wrong path does not leave a new empty file
// behind. The caller closes the handle.
sqlite3* openBare(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = kKey.toUtf8();
    // The key has to come first, then the cipher settings, and both before the first page is read.
    // The settings must match those the store was written with, or its pages cannot be decrypted.
    sqlite3_key(db, key.constData(), int(key.size()));
    for (const char* pragma : {"PRAGMA cipher_page_size = 1024", "PRAGMA kdf_iter = 64000",
                               "PRAGMA cipher_use_hmac = ON", "PRAGMA secure_delete = OFF"})
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    return db;
}

// Reads every row's columns on the bare API; returns the bytes of the values.
QList<QByteArray> bareRead(const QString& path, int* columns) {
    sqlite3* db = openBare(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select * from tb_Question where packId=?", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, "p1", -1, SQLITE_STATIC);
    // The cells lie flat, row after row: with 10 columns, column 3 of row 2 is at 2 * 10 + 3 = 23.
    // bareInsert() relies on this order and on the column count.
    QList<QByteArray> cells;
    *columns = sqlite3_column_count(stmt);
    // Each value is copied into a QByteArray, because SQLite's pointer is valid only until the
    // next step.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < *columns; ++c)
            cells << QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                sqlite3_column_bytes(stmt, c));
    // The statement is finalized before the close, since sqlite3_close() refuses a connection that
    // still has one open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return cells;
}

void bareInsert(const QString& path, const QList<QByteArray>& cells, int columns) {
    sqlite3* db = openBare(path);
    // One transaction for all rows, as on the service's side of the comparison; otherwise each
    // insert would pay for its own commit.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    // Three columns would give "values (?,?,?)". No columns are named, so this depends on both
    // stores having the same schema and column order.
    QString sql = QStringLiteral("insert into tb_Question values (%1)")
                      .arg(QStringList(columns, QStringLiteral("?")).join(','));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    for (int r = 0; r + columns <= cells.size(); r += columns) {
        // Parameters count from 1 and cells from 0, hence c + 1. SQLITE_STATIC avoids a copy and
        // holds because the cells outlive the statement.
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_blob(stmt, c + 1, cells[r + c].constData(), int(cells[r + c].size()),
                              SQLITE_STATIC);
        sqlite3_step(stmt);
        // The reset lets the same prepared statement run again for the next row.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Sends `total` bytes through a plain loopback connection to a receiving thread.
void plainSend(const QList<QByteArray>& cells) {
    // The plain stream has no framing, so the receiver is told the total beforehand and stops when
    // it has that many bytes.
    qint64 total = 0;
    for (const QByteArray& cell : cells)
        total += cell.size();
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    // The socket is created inside the thread that uses it, as Qt requires; port and total are
    // captured by value.
    QThread* receiver = QThread::create([port, total] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(10000);
        qint64 got = 0;
        // Ends at the full count, or when 10 s pass without data, so a broken connection cannot
        // hang the run.
        while (got < total && socket.waitForReadyRead(10000))
            got += socket.readAll().size();
    });
    receiver->start();
    server.waitForNewConnection(10000);
    QTcpSocket* socket = server.nextPendingConnection();
    for (const QByteArray& cell : cells) {
        socket->write(cell);
        // write() only queues the bytes, and no event loop runs here to send them. Waiting above 4
        // MB moves them out and keeps the payload from being buffered a second time.
        while (socket->bytesToWrite() > 4 * 1024 * 1024)
            socket->waitForBytesWritten(10000);
    }
    while (socket->bytesToWrite() > 0)
        socket->waitForBytesWritten(10000);
    // Waiting for the receiver makes the measured time run to the last byte's arrival, not just to
    // its sending.
    receiver->wait();
    delete receiver;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString remoteFile = dir.filePath("remote.db");
    for (const QString& file : {remoteFile, dir.filePath("ours.db"), dir.filePath("bare.db")})
        RemoteBench::createEmptyStore(file);
    fill(remoteFile);

    RemoteServer server;
    if (!RemoteBench::serve(server, remoteFile))
        return 1;
    RemoteClient client;
    // Connecting and logging in happen before the clock starts, so they are not part of the
    // import's time.
    client.connectToServer("127.0.0.1", server.port(), RemoteBench::kPassword);

    QElapsedTimer clock;
    clock.start();
    const RowSet rows = client.fetch("dsProvQuestion", {"p1"});
    // The clock keeps running, so the total below includes this fetch: 900 ms here and 1500 ms
    // there would mean 600 ms for opening the second store and appending.
    const qint64 oursFetch = clock.elapsed();
    Connection ours;
    ours.setDatabase(dir.filePath("ours.db"));
    ours.setKey(kKey);
    {
        Transaction transaction(ours);
        appendRows(rows.columns, rows.rows, ours, "tb_Question");
        transaction.commit();
    }
    const qint64 oursTotal = clock.elapsed();

    clock.restart();
    int columns = 0;
    // Opening and keying the store happen inside bareRead(), so the reference time includes them.
    const QList<QByteArray> cells = bareRead(remoteFile, &columns);
    plainSend(cells);
    const qint64 refFetch = clock.elapsed();
    bareInsert(dir.filePath("bare.db"), cells, columns);
    const qint64 refTotal = clock.elapsed();

    std::printf("rows fetched: %lld of %d, 200 KB blob each\n", qlonglong(rows.rows.size()),
                kQuestions);
    // The floor of 1 ms keeps the division valid when the reference is too quick for a millisecond
    // clock.
    std::printf("read + send   : ours %6lld ms, reference %6lld ms, ratio %.2f\n",
                qlonglong(oursFetch), qlonglong(refFetch),
                double(oursFetch) / qMax<qint64>(1, refFetch));
    std::printf("whole import  : ours %6lld ms, reference %6lld ms, ratio %.2f (aim <= 2)\n",
                qlonglong(oursTotal), qlonglong(refTotal),
                double(oursTotal) / qMax<qint64>(1, refTotal));
    // Only the number of rows decides the exit code; the ratio is printed for the reader and not
    // enforced.
    return rows.rows.size() == kQuestions ? 0 : 1;
}
