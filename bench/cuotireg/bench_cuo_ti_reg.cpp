// Registering the wrong questions of an exam paper: 40 wrong numbers of a paper of 60 questions
// whose five parts hold about 1 MB of pictures per question, saved through the registration
// dialog (score, the student's category and pack, the copies, the student row, one transaction),
// against copying the same 40 rows with one bare SQLCipher "insert … select" in the same run on
// the same store. Every run registers a new student, so each copies all 40.
// Prints the medians and the ratio (ours / bare). Usage: bench_cuo_ti_reg [--runs N]
// Aim: ratio ≤ 2 and under 1 s; exits non-zero when a figure misses it.

#include "../../tests/kolvex/ExamPaperFixture.h"
#include "../BenchTiming.h"

#include "FloatSpinEdit.h"
#include "PartDocumentWriter.h"
#include "StoreKey.h"
#include "Transaction.h"
#include "uCLS_Student.h"
#include "uCuoTiReg.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextDocument>
#include <sqlcipher/sqlite3.h>

using dataset::Transaction;
using dataset::storeKey;

namespace {
const int kQuestions = 60;
const int kWrong = 40;

// A part of about 200 KB: a noise picture, which PNG cannot shrink.
QByteArray noisePart(quint32 seed) {
    QImage image(256, 256, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    QTextDocument doc;
    InsertPicture(&doc, image, QStringLiteral("图"));
    return PartDocumentWriter::save(doc);
}

// The paper P: questions numbered 1 … 60, five noise parts each.
qint64 fillPaper() {
    Transaction transaction(*dmMain->conMain);
    qint64 bytes = 0;
    for (int n = 1; n <= kQuestions; ++n) {
        QVariantList values{QStringLiteral("pq%1").arg(n), QStringLiteral("P"), QString::number(n)};
        for (int part = 0; part < 5; ++part) {
            const QByteArray blob = noisePart(quint32(n * 5 + part));
            bytes += blob.size();
            values << blob;
        }
        ExecSQL(QStringLiteral("insert into tb_Question (Id, packId, OriginalCode, question, answer,"
                               " annex, similarQuestion, improveQuestion) values (?,?,?,?,?,?,?,?)"),
                values);
    }
    transaction.commit();
    return bytes;
}

sqlite3* openBare(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = storeKey().toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db,
                 "PRAGMA cipher_page_size = 1024; PRAGMA kdf_iter = 64000;"
                 " PRAGMA cipher_use_hmac = ON; PRAGMA cipher_hmac_algorithm = HMAC_SHA1;"
                 " PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;",
                 nullptr, nullptr, nullptr);
    return db;
}

// The same copies in one statement: new ids, the public id, the date and the target pack.
double bareCopy(sqlite3* db, int run, int* copied) {
    const QByteArray sql =
        QStringLiteral("insert into tb_Question select 'bare%1_' || Id, '%2', posId,"
                       " '2015-06-12', ExamCount, OriginalCode, description, lvl, quesType,"
                       " examPoint, src, difficulty, Reason, Remark, Id, question, answer, annex,"
                       " similarQuestion, improveQuestion from tb_Question where packId = 'P'"
                       " and cast(OriginalCode as integer) between 1 and %3")
            .arg(run)
            .arg(QStringLiteral("barepack%1").arg(run))
            .arg(kWrong)
            .toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
    *copied = sqlite3_changes(db);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    return ms(timer);
}

double oursRegister(TfrmCuoTiReg& dialog, const QString& numbers, int run, int* copied) {
    const QString student = QStringLiteral("st%1").arg(run);
    ExecSQL(QStringLiteral("insert into tb_XueSheng (Id, XingMing, BanJi) values (?, ?, '初一(1)')"),
            {student, QStringLiteral("学生%1").arg(run)});
    CurStudent->LoadData(student);
    dialog.spinEdtScore->setValue(80);
    dialog.mmoTiHao->setPlainText(numbers);
    QElapsedTimer timer;
    timer.start();
    dialog.CuoTiReg();
    const double elapsed = ms(timer);
    *copied = paper::copiedNumbers(student).size();
    return elapsed;
}
} // namespace

int main(int argc, char** argv) {
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int runs = runsOption(app.arguments(), 7);

    DataModuleFixture store(true, paper::fixtureSql());
    store.dm->DataModuleCreate();
    const qint64 bytes = fillPaper();
    IniOptions->ConstCurMuLuID = QStringLiteral("P");
    std::printf("paper of %d questions, %.1f MB of parts (%.2f MB a question)\n", kQuestions,
                bytes / 1e6, bytes / 1e6 / kQuestions);

    QStringList wrong;
    for (int n = 1; n <= kWrong; ++n)
        wrong << QString::number(n);
    const QString numbers = wrong.join(QStringLiteral("，"));
    TfrmCuoTiReg dialog;
    sqlite3* bare = openBare(store.storePath);
    std::vector<double> ours, reference;
    bool complete = true;
    for (int run = 0; run < runs; ++run) {
        int oursCopied = 0, bareCopied = 0;
        ours.push_back(oursRegister(dialog, numbers, run, &oursCopied));
        reference.push_back(bareCopy(bare, run, &bareCopied));
        complete = complete && oursCopied == kWrong && bareCopied == kWrong;
    }
    sqlite3_close_v2(bare);
    if (!complete)
        std::fprintf(stderr, "a run did not copy %d questions\n", kWrong);
    const double oursMedian = median(ours), bareMedian = median(reference);
    report("register 40 wrong questions (median)", oursMedian, bareMedian);
    const bool met = complete && oursMedian <= 2 * bareMedian && oursMedian < 1000;
    std::printf("aim: ratio <= 2 and under 1000 ms: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
