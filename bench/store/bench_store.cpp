// The question store through our data layer against the same statements on the bare SQLCipher
// C API, in one run, on stores made from the shipped schema:
//   1. insert 500 questions whose five parts hold a 200 KB picture blob each, in one
//      transaction, then read each back by its id;
//   2. list one pack of 1,000 questions out of a store of 100,000 (parts of about 1 KB).
// Prints both times and the ratio (ours / bare). The big parts run in rounds after a warm-up, who
// goes first alternating, and report the medians. Usage: bench_store [--rounds N] [work folder]

#include "../BareSqlCipher.h"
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
#include <string>
#include <vector>

using dataset::Connection;
using dataset::Query;
using dataset::Transaction;
using dataset::createStore;

namespace {

// Shared by createStore, Connection and openBareStore: a store made with one key can't be read
// with another, so both sides have to use this one.
const QString kKey = QStringLiteral("benchkey5097126450917264503972164");

// The placeholders follow the order of questionValues: fifteen descriptive values, then the five
// parts. A column added here needs its value at the same place there. Both sides run this same
// text, so the statement itself adds nothing to the ratio.
const char* kInsert = "insert into tb_Question (Id, packId, posId, captureDate, ExamCount,"
                      " OriginalCode, description, lvl, quesType, examPoint, src, difficulty,"
                      " Reason, Remark, publicId, question, answer, annex, similarQuestion,"
                      " improveQuestion) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// Takes in the descriptive columns as well as the parts, which is why the bare side's byte count
// comes out above the plain sum of the parts.
const char* kReadOne = "select * from tb_Question where Id = ?";
// Leaves out the five part columns, so a listing copies no blobs. posId holds the zero-padded
// question id, so sorting it as text gives the order of capture.
const char* kListPack = "select rowid, Id, packId, posId, captureDate, ExamCount, OriginalCode,"
                        " description, lvl, quesType, examPoint, src, difficulty, Reason,"
                        " Remark, publicId from tb_Question where packId = ? order by posId";

// The path is fixed at compile time through KX_SOURCE_DIR, so the source tree must still be in
// place when the benchmark runs.
QString schema() {
    QFile file(QStringLiteral(KX_SOURCE_DIR "/resources/store/schema.sql"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// fillRange counts in 32-bit words, so size must be a multiple of 4 or the last bytes stay
// uninitialized. 200 KB is 204,800 bytes, or 51,200 words.
QByteArray randomBlob(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Pads n to 14 digits after a 16-digit prefix, giving 30 characters: question 7 ends in
// 00000000000007. The fixed width makes text order equal number order.
QString questionId(int n) {
    return QStringLiteral("2024010112000000%1").arg(n, 14, 10, QLatin1Char('0'));
}

// The id goes in twice, as Id and as posId. The types matter as well as the order: bareInsert
// picks its bind call by them, int for a number, QByteArray for a blob, and text for the rest.
// parts must hold five entries to fill the twenty placeholders.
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
    // QByteArray is implicitly shared, so this adds a reference to the picture's buffer and copies
    // no bytes.
    for (const QByteArray& part : parts)
        values << part;
    return values;
}

// The bare C API ------------------------------------------------------------------------------

struct Bare {
    // Opened by the constructor and closed by the destructor. Statements from prepare() belong to
    // the caller, who finalizes them.
    sqlite3* db = nullptr;
    explicit Bare(const QString& file) : db(openBareStore(file, kKey)) {}
    ~Bare() { sqlite3_close_v2(db); }
    // On failure SQLite leaves stmt null, so the caller gets a null statement and the reason goes
    // to stderr.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        return stmt;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so a temporary such as
    // the result of toUtf8() may be passed. Parameters count from 1.
    void bindText(sqlite3_stmt* stmt, int i, const QByteArray& text) {
        sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
};

// Prepares the insert once and runs it count times inside a single transaction; without that, each
// row would be committed, and synced to disk, by itself. parts(n) supplies the blobs of question
// n.
void bareInsert(Bare& bare, int count, const QString& pack,
                const std::function<std::vector<QByteArray>(int)>& parts) {
    sqlite3_exec(bare.db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = bare.prepare(kInsert);
    for (int n = 0; n < count; ++n) {
        // Has to outlive the sqlite3_step below, because the blobs are bound by pointer into it.
        const QVariantList values = questionValues(n, pack, parts(n));
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.typeId() == QMetaType::QByteArray) {
                // Looks at the array inside the variant, so there is neither a copy nor a
                // conversion.
                const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
                // SQLITE_STATIC promises that the bytes stay put until the step is done, sparing a
                // copy of 200 KB a part. sqlite3_reset keeps the old bindings, but all twenty are
                // bound anew before the next step.
                sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_STATIC);
            } else if (v.typeId() == QMetaType::Int) {
                sqlite3_bind_int64(stmt, i + 1, v.toInt());
            } else {
                bare.bindText(stmt, i + 1, v.toString().toUtf8());
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(bare.db));
        // A statement that has been stepped must be reset before it takes new bindings; otherwise
        // the bind calls of the next question are refused.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(bare.db, "commit", nullptr, nullptr, nullptr);
}

// Reads every column of the result the way a caller would keep it: texts and blobs copied out.
qint64 bareReadRows(sqlite3_stmt* stmt, std::vector<std::vector<QByteArray>>* keep) {
    // Sums up the sizes of all columns, descriptive ones included.
    qint64 bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<QByteArray> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            // The pointer is fetched before the size, since fetching may convert the value: a
            // stored integer 0 becomes the text "0" and counts one byte. A NULL gives a null
            // pointer and size 0, hence an empty array.
            const void* data = sqlite3_column_blob(stmt, c);
            const int size = sqlite3_column_bytes(stmt, c);
            // Copies the bytes, because SQLite's pointer is good only until the next step.
            row.emplace_back(static_cast<const char*>(data), size);
            bytes += size;
        }
        // With a null keep, the row is still copied and counted, then dropped.
        if (keep)
            keep->push_back(std::move(row));
    }
    // Leaves the statement ready for a new binding, which lets bareBigParts read 500 questions
    // through one statement.
    sqlite3_reset(stmt);
    return bytes;
}

// 1. Big parts ---------------------------------------------------------------------------------

struct BigTimes {
    // Milliseconds for the whole phase, all questions together.
    double insert = 0;
    double read = 0;
};

// Opens the store before the clock starts, then times the inserts and the reads apart. Sets *bytes
// to the size of the parts read, which bigParts checks against the expected sum.
BigTimes oursBigParts(const QString& file, int count,
                      const std::vector<std::vector<QByteArray>>& parts, qint64* bytes) {
    BigTimes times;
    Connection con;
    con.setDatabase(file);
    con.setKey(kKey);
    con.open();
    QElapsedTimer timer;
    timer.start();
    {
        // The block ends the transaction before the clock is read, so the insert time includes the
        // commit.
        Transaction transaction(con);
        for (int n = 0; n < count; ++n)
            con.exec(QString::fromLatin1(kInsert), questionValues(n, "pack", parts[n]));
        transaction.commit();
    }
    times.insert = ms(timer);
    timer.restart();
    *bytes = 0;
    for (int n = 0; n < count; ++n) {
        // A new query for each question, so its preparation is part of our read time; the bare
        // side prepares once and rebinds.
        Query q(&con);
        q.open(QString::fromLatin1(kReadOne), {questionId(n)});
        for (const char* part :
             {"question", "answer", "annex", "similarQuestion", "improveQuestion"})
            *bytes += q.bytes(QLatin1String(part)).size();
    }
    times.read = ms(timer);
    return times;
}

BigTimes bareBigParts(const QString& file, int count,
                      const std::vector<std::vector<QByteArray>>& parts, qint64* bytes) {
    BigTimes times;
    Bare bare(file);
    QElapsedTimer timer;
    timer.start();
    // The lambda returns a copy of the vector, but its arrays share their buffers, so no picture
    // is copied.
    bareInsert(bare, count, "pack", [&](int n) { return parts[n]; });
    times.insert = ms(timer);
    timer.restart();
    *bytes = 0;
    sqlite3_stmt* read = bare.prepare(kReadOne);
    for (int n = 0; n < count; ++n) {
        const QByteArray id = questionId(n).toUtf8();
        sqlite3_bind_text(read, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        // Freed at the end of each pass, so the rows of one question at a time are held.
        std::vector<std::vector<QByteArray>> rows;
        *bytes += bareReadRows(read, &rows);
    }
    sqlite3_finalize(read);
    times.read = ms(timer);
    return times;
}

// Each round makes two fresh stores and fills one through each side; who goes first alternates,
// and the first round only warms the disk, the cipher and the allocator up.
void bigParts(const QString& folder, int rounds) {
    // 500 questions of five parts at 204,800 bytes make 512,000,000 bytes, made once and held in
    // memory for all rounds.
    const int count = 500;
    const int partSize = 200 * 1024;
    std::vector<std::vector<QByteArray>> parts(count);
    for (auto& five : parts)
        for (int p = 0; p < 5; ++p)
            five.push_back(randomBlob(partSize));

    std::vector<double> oursInsert, bareInsertTimes, oursRead, bareRead;
    qint64 oursBytes = 0, bareBytes = 0;
    // Runs rounds + 1 times: with --rounds 5, round 0 is thrown away and rounds 1 to 5 give the
    // medians.
    for (int round = 0; round <= rounds; ++round) {
        const QString oursFile = folder + "/big_ours.db";
        const QString bareFile = folder + "/big_bare.db";
        // The ids repeat from round to round, so both sides need stores without the rows of the
        // round before.
        QFile::remove(oursFile);
        QFile::remove(bareFile);
        createStore(oursFile, kKey, {schema()});
        createStore(bareFile, kKey, {schema()});
        BigTimes ours, bare;
        // Of rounds 1 to 5, ours leads in 2 and 4, the bare side in 1, 3 and 5.
        const bool oursFirst = round % 2 == 0;
        if (oursFirst)
            ours = oursBigParts(oursFile, count, parts, &oursBytes);
        bare = bareBigParts(bareFile, count, parts, &bareBytes);
        if (!oursFirst)
            ours = oursBigParts(oursFile, count, parts, &oursBytes);
        // A pair of filled stores takes over 1 GB, so it goes before the next round makes another.
        QFile::remove(oursFile);
        QFile::remove(bareFile);
        std::printf(
            "  round %d%s (%s first): insert ours %.0f ms, bare %.0f ms; read ours %.0f ms, "
            "bare %.0f ms\n",
            round, round == 0 ? " (warm-up)" : "", oursFirst ? "ours" : "bare", ours.insert,
            bare.insert, ours.read, bare.read);
        if (round == 0)
            continue;
        oursInsert.push_back(ours.insert);
        bareInsertTimes.push_back(bare.insert);
        oursRead.push_back(ours.read);
        bareRead.push_back(bare.read);
    }
    const std::string suffix = " (median of " + std::to_string(rounds) + ")";
    report(("insert 500 questions x 5 x 200 KB" + suffix).c_str(), median(oursInsert),
           median(bareInsertTimes), 54);
    report(("read back 500 questions one by one by id" + suffix).c_str(), median(oursRead),
           median(bareRead), 54);
    // Only our count can be held against this figure, as it covers the parts alone. Both counts
    // are those of the last round.
    if (oursBytes != qint64(count) * 5 * partSize)
        std::printf("  (ours read %lld bytes of parts, expected %lld)\n", oursBytes,
                    qint64(count) * 5 * partSize);
    std::printf("  part bytes read: ours %lld, bare %lld (bare counts every column)\n", oursBytes,
                bareBytes);
}

// 2. Pack listing ------------------------------------------------------------------------------

void packListing(const QString& folder) {
    // Fills one store through the bare API, as the filling isn't compared, then lists packs from
    // that same file through both sides.
    const int total = 100000;
    const QString file = folder + "/listing.db";
    createStore(file, kKey, {schema()});
    {
        // All questions share these five blobs, which still puts about 5 KB of parts in each row
        // for the listing to pass over.
        std::vector<QByteArray> small;
        for (int p = 0; p < 5; ++p)
            small.push_back(randomBlob(1024));
        // Closed at the end of the block, before the two connections to be measured are opened.
        Bare bare(file);
        QElapsedTimer fill;
        fill.start();
        // 100 packs of 1,000 questions, interleaved as they would be captured over time.
        sqlite3_exec(bare.db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = bare.prepare(kInsert);
        for (int n = 0; n < total; ++n) {
            // Question n goes to pack n % 100, so pack37 holds questions 37, 137, 237 and so on up
            // to 99937: 1,000 rows spread over the whole file.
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

    // This connection and the bare one below stay open through all rounds, which keeps opening out
    // of the listing times.
    Connection con;
    con.setDatabase(file);
    con.setKey(kKey);
    con.open();
    Bare bare(file);
    std::vector<double> ours, bareTimes, ratios;
    int oursRows = 0, bareRows = 0;
    // A warm-up listing on each side, then 21 rounds, who goes first alternating.
    for (int round = -1; round < 21; ++round) {
        // Cycles through pack37, pack38 and pack39, seven of the 21 rounds each. The + 3 keeps the
        // remainder from going negative in the warm-up: round -1 gives 2, hence pack39.
        const QString pack = QStringLiteral("pack%1").arg(37 + (round + 3) % 3);
        auto listOurs = [&] {
            QElapsedTimer timer;
            timer.start();
            Query q(&con);
            q.open(QString::fromLatin1(kListPack), {pack});
            oursRows = q.recordCount();
            // The time is taken before q is destroyed, so releasing the result isn't counted; the
            // same holds for rows in listBare.
            return ms(timer);
        };
        // Prepared on each listing, as our query prepares on each open.
        auto listBare = [&] {
            QElapsedTimer timer;
            timer.start();
            sqlite3_stmt* list = bare.prepare(kListPack);
            const QByteArray packBytes = pack.toUtf8();
            sqlite3_bind_text(list, 1, packBytes.constData(), int(packBytes.size()),
                              SQLITE_TRANSIENT);
            std::vector<std::vector<QByteArray>> rows;
            bareReadRows(list, &rows);
            sqlite3_finalize(list);
            bareRows = int(rows.size());
            return ms(timer);
        };
        double oursMs = 0, bareMs = 0;
        // -1 % 2 is -1 in C++, so the bare side leads the warm-up. After it, ours leads the 11
        // even rounds and the bare side the 10 odd ones.
        if (round % 2 == 0) {
            oursMs = listOurs();
            bareMs = listBare();
        } else {
            bareMs = listBare();
            oursMs = listOurs();
        }
        if (round < 0)
            continue;
        ours.push_back(oursMs);
        bareTimes.push_back(bareMs);
        ratios.push_back(oursMs / bareMs);
    }
    report("list one pack of 1,000 of 100,000 (median of 21)", median(ours), median(bareTimes));
    // Each pair runs back to back, so a change in the machine's load between rounds falls on
    // both sides of a pair alike.
    std::printf("  median of the 21 paired ratios %.2f\n", median(ratios));
    std::printf("  rows listed: ours %d, bare %d\n", oursRows, bareRows);
}

} // namespace

int main(int argc, char** argv) {
    // Deletes itself with its content when main returns, so a run without a folder argument leaves
    // no stores behind.
    QTemporaryDir temporary;
    QString folder = temporary.path();
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        // A count of 0, or one that isn't a number, is raised to 1, so the medians have at least
        // one round to work on. Other arguments are taken as the work folder, the last one
        // winning.
        if (QByteArray(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else
            folder = QString::fromLocal8Bit(argv[i]);
    }
    QDir().mkpath(folder);
    // packListing leaves listing.db in place, so in a given folder it would still hold the ids of
    // the last run.
    for (const char* name : {"big_ours.db", "big_bare.db", "listing.db"})
        QFile::remove(folder + "/" + name);
    std::printf("SQLite %s (SQLCipher 3.4), cipher page 1024, kdf_iter 64000\n",
                sqlite3_libversion());
    bigParts(folder, rounds);
    packListing(folder);
    return 0;
}
