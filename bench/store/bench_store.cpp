// The question store through our data layer against the same statements on the bare SQLCipher
// C API, in one run, on stores made from the shipped schema:
//   1. insert 500 questions whose five parts hold a 200 KB picture blob each, in one
//      transaction, then read each back by its id;
//   2. list one pack of 1,000 questions out of a store of 100,000 (parts of about 1 KB).
// Prints both times and the ratio (ours / bare). Usage: bench_store [work folder]

#include "../BenchTiming.h"
#include "Connection.h"
#include "Query.h"
#include "StoreCreator.h"
#include "Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

const QString kKey = QStringLiteral("benchkey5097126450917264503972164");

const char* kInsert = "insert into tb_Question (Id, packId, posId, captureDate, ExamCount,"
                      " OriginalCode, description, lvl, quesType, examPoint, src, difficulty,"
                      " Reason, Remark, publicId, question, answer, annex, similarQuestion,"
                      " improveQuestion) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char* kReadOne = "select * from tb_Question where Id = ?";
const char* kListPack = "select rowid, Id, packId, posId, captureDate, ExamCount, OriginalCode,"
                        " description, lvl, quesType, examPoint, src, difficulty, Reason,"
                        " Remark, publicId from tb_Question where packId = ? order by posId";

QString schema() {
    QFile file(QStringLiteral(KX_SOURCE_DIR "/resources/store/schema.sql"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QByteArray randomBlob(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QString questionId(int n) {
    return QStringLiteral("2024010112000000%1").arg(n, 14, 10, QLatin1Char('0'));
}

QVariantList questionValues(int n, const QString& pack, const std::vector<QByteArray>& parts) {
    const QString id = questionId(n);
    QVariantList values{id,
                        pack,
                        id,
                        QStringLiteral("2024-01-01"),
                        0,
                        QString::number(n % 40),
                        QStringLiteral("2024-01-01 采集"),
                        1,
                        QStringLiteral("填空"),
                        QStringLiteral("力学"),
                        QStringLiteral("期中"),
                        QStringLiteral("一般"),
                        QStringLiteral("计算错误"),
                        QString(),
                        QString()};
    for (const QByteArray& part : parts)
        values << part;
    return values;
}

// The bare C API ------------------------------------------------------------------------------

struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(const QString& file) {
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(db, kKey.toUtf8().constData(), int(kKey.toUtf8().size()));
        sqlite3_exec(db, "PRAGMA cipher_page_size = 1024; PRAGMA kdf_iter = 64000;", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    ~Bare() { sqlite3_close_v2(db); }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        return stmt;
    }
    void bindText(sqlite3_stmt* stmt, int i, const QByteArray& text) {
        sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
};

void bareInsert(Bare& bare, int count, const QString& pack,
                const std::function<std::vector<QByteArray>(int)>& parts) {
    sqlite3_exec(bare.db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = bare.prepare(kInsert);
    for (int n = 0; n < count; ++n) {
        const QVariantList values = questionValues(n, pack, parts(n));
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
                sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_STATIC);
            } else if (v.typeId() == QMetaType::Int) {
                sqlite3_bind_int64(stmt, i + 1, v.toInt());
            } else {
                bare.bindText(stmt, i + 1, v.toString().toUtf8());
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(bare.db));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(bare.db, "commit", nullptr, nullptr, nullptr);
}

// Reads every column of the result the way a caller would keep it: texts and blobs copied out.
qint64 bareReadRows(sqlite3_stmt* stmt, std::vector<std::vector<QByteArray>>* keep) {
    qint64 bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<QByteArray> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            const void* data = sqlite3_column_blob(stmt, c);
            const int size = sqlite3_column_bytes(stmt, c);
            row.emplace_back(static_cast<const char*>(data), size);
            bytes += size;
        }
        if (keep)
            keep->push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return bytes;
}

// 1. Big parts ---------------------------------------------------------------------------------

void bigParts(const QString& folder) {
    const int count = 500;
    const int partSize = 200 * 1024;
    std::vector<std::vector<QByteArray>> parts(count);
    for (auto& five : parts)
        for (int p = 0; p < 5; ++p)
            five.push_back(randomBlob(partSize));
    auto partsOf = [&](int n) { return parts[n]; };

    const QString oursFile = folder + "/big_ours.db";
    const QString bareFile = folder + "/big_bare.db";
    createStore(oursFile, kKey, {schema()});
    createStore(bareFile, kKey, {schema()});

    Connection con;
    con.setDatabase(oursFile);
    con.setKey(kKey);
    con.open();
    QElapsedTimer timer;
    timer.start();
    {
        Transaction transaction(con);
        for (int n = 0; n < count; ++n)
            con.exec(QString::fromLatin1(kInsert), questionValues(n, "pack", partsOf(n)));
        transaction.commit();
    }
    const double oursInsert = ms(timer);

    Bare bare(bareFile);
    timer.restart();
    bareInsert(bare, count, "pack", partsOf);
    const double bareInsertMs = ms(timer);
    report("insert 500 questions x 5 x 200 KB", oursInsert, bareInsertMs);

    timer.restart();
    qint64 oursBytes = 0;
    for (int n = 0; n < count; ++n) {
        Query q(&con);
        q.open(QString::fromLatin1(kReadOne), {questionId(n)});
        for (const char* part :
             {"question", "answer", "annex", "similarQuestion", "improveQuestion"})
            oursBytes += q.bytes(QLatin1String(part)).size();
    }
    const double oursRead = ms(timer);

    timer.restart();
    qint64 bareBytes = 0;
    sqlite3_stmt* read = bare.prepare(kReadOne);
    for (int n = 0; n < count; ++n) {
        const QByteArray id = questionId(n).toUtf8();
        sqlite3_bind_text(read, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        std::vector<std::vector<QByteArray>> rows;
        bareBytes += bareReadRows(read, &rows);
    }
    sqlite3_finalize(read);
    const double bareRead = ms(timer);
    report("read back 500 questions one by one by id", oursRead, bareRead);
    if (oursBytes != qint64(count) * 5 * partSize)
        std::printf("  (ours read %lld bytes of parts, expected %lld)\n", oursBytes,
                    qint64(count) * 5 * partSize);
    std::printf("  part bytes read: ours %lld, bare %lld (bare counts every column)\n", oursBytes,
                bareBytes);
}

// 2. Pack listing ------------------------------------------------------------------------------

void packListing(const QString& folder) {
    const int total = 100000;
    const QString file = folder + "/listing.db";
    createStore(file, kKey, {schema()});
    {
        std::vector<QByteArray> small;
        for (int p = 0; p < 5; ++p)
            small.push_back(randomBlob(1024));
        Bare bare(file);
        QElapsedTimer fill;
        fill.start();
        // 100 packs of 1,000 questions, interleaved as they would be captured over time.
        sqlite3_exec(bare.db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = bare.prepare(kInsert);
        for (int n = 0; n < total; ++n) {
            const QVariantList values =
                questionValues(n, QStringLiteral("pack%1").arg(n % 100), small);
            for (int i = 0; i < values.size(); ++i) {
                const QVariant& v = values[i];
                if (v.typeId() == QMetaType::QByteArray)
                    sqlite3_bind_blob(stmt, i + 1, v.toByteArray().constData(),
                                      int(v.toByteArray().size()), SQLITE_TRANSIENT);
                else
                    bare.bindText(stmt, i + 1, v.toString().toUtf8());
            }
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(bare.db, "commit", nullptr, nullptr, nullptr);
        std::printf("store of %d questions: %.0f MB, filled in %.1f s\n", total,
                    QFileInfo(file).size() / 1048576.0, ms(fill) / 1000);
    }

    Connection con;
    con.setDatabase(file);
    con.setKey(kKey);
    con.open();
    Bare bare(file);
    sqlite3_stmt* list = bare.prepare(kListPack);
    std::vector<double> ours, bareTimes;
    int oursRows = 0, bareRows = 0;
    for (int round = 0; round < 21; ++round) {
        const QString pack = QStringLiteral("pack%1").arg(37 + round % 3);
        QElapsedTimer timer;
        timer.start();
        Query q(&con);
        q.open(QString::fromLatin1(kListPack), {pack});
        oursRows = q.recordCount();
        ours.push_back(ms(timer));

        timer.restart();
        const QByteArray packBytes = pack.toUtf8();
        sqlite3_bind_text(list, 1, packBytes.constData(), int(packBytes.size()), SQLITE_TRANSIENT);
        std::vector<std::vector<QByteArray>> rows;
        bareReadRows(list, &rows);
        bareRows = int(rows.size());
        bareTimes.push_back(ms(timer));
    }
    sqlite3_finalize(list);
    report("list one pack of 1,000 of 100,000 (median of 21)", median(ours), median(bareTimes));
    std::printf("  rows listed: ours %d, bare %d\n", oursRows, bareRows);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);
    for (const char* name : {"big_ours.db", "big_bare.db", "listing.db"})
        QFile::remove(folder + "/" + name);
    std::printf("SQLite %s (SQLCipher 3.4), cipher page 1024, kdf_iter 64000\n",
                sqlite3_libversion());
    bigParts(folder);
    packListing(folder);
    return 0;
}
