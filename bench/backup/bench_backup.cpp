// Backups and the old-version import against their references, in one run:
//   1. the automatic backup of a store of about 300 MB against "zip -q" of that file;
//   2. the restore from that archive (its safety backup included) against "zip -q" + "unzip",
//      and the extraction of the store alone against "unzip";
//   3. the import of an old-version backup of 2,000 questions with a 300 KB picture each
//      against decoding and PNG-encoding those pictures alone.
// Prints both times and the ratio (ours / reference).
// Usage: bench_backup [--store-mb N] [--questions N] [work folder]

#include "../BenchTiming.h"
#include "Connection.h"
#include "MessageService.h"
#include "ImageLoader.h"
#include "PartStyle.h"
#include "ProgramFolder.h"
#include "StoreCreator.h"
#include "StoreKey.h"
#include "Transaction.h"
#include "ZipArchive.h"
#include "uBackup.h"
#include "uDmMain.h"
#include "uImportV4.h"
#include "uIniOptions.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>

using dataset::Connection;
using dataset::Transaction;
using dataset::createStore;
using dataset::storeKey;

namespace {

// Reads a store script from the source tree at run time. KX_SOURCE_DIR has to be a string literal,
// since it joins the path by literal concatenation.
QString script(const char* name) {
    QFile file(QStringLiteral(KX_SOURCE_DIR "/resources/store/") + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Times an external program from launch to exit, so starting the process counts towards the
// reference. The wait has no time limit. A program that cannot start or returns a nonzero code
// ends the whole benchmark, because a ratio against a failed run would mean nothing.
double runTool(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return ms(timer);
}

// Makes a store from the schema and seed scripts, then adds one question per megabyte, each with a
// 1 MiB blob. The inserts share one transaction, which spares a commit per row.
void makeStore(const QString& path, int megabytes) {
    createStore(path, storeKey(), {script("schema.sql"), script("seed.sql")});
    Connection con;
    con.setDatabase(path);
    con.setKey(storeKey());
    Transaction transaction(con);
    QByteArray blob(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < megabytes; ++i) {
        // Fresh random bytes in each row leave a compressor nothing to shrink. fillRange counts in
        // 32-bit words, hence the division: 1,048,576 bytes are 262,144 words.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(blob.data()),
                                              blob.size() / 4);
        con.exec("insert into tb_Question (Id, packId, posId, question) values (?, ?, ?, ?)",
                 {QString::number(i), "2015060517004210127C96FDDC9964", QString::number(i), blob});
    }
    transaction.commit();
}

// A scanned-page-like JPEG of at least 300 KB.
QByteArray pagePicture() {
    QImage image(1400, 1000, QImage::Format_RGB32);
    // The fixed seed gives the same noise, and so the same picture, in each run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Each band of 40 rows has 14 rows of ink, cut into 9-pixel cells with one cell in
            // five left blank. At y = 0 the first blank cell is x = 0 to 8; at y = 40 it is x = 36
            // to 44, so the gaps shift from line to line.
            const bool ink = (y % 40 < 14) && ((x / 9 + y / 40) % 5 != 0);
            // The noise runs from -25 to +24. Ink lands in 15 to 64 and paper in 210 to 259, which
            // the clamp cuts to 255.
            const int v = std::clamp((ink ? 40 : 235) + int(random.bounded(50)) - 25, 0, 255);
            line[x] = qRgb(v, v, v);
        }
    }
    QByteArray bytes;
    // Raises the quality in steps of 5 until the file reaches 307,200 bytes; after quality 100 the
    // loop ends whatever the size. The clear makes size() measure the newest attempt alone.
    for (int quality = 70; quality <= 100 && bytes.size() < 300 * 1024; quality += 5) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
    }
    return bytes;
}

// Builds a database in the old layout, zips it as v4.zip and returns the archive's path. The
// database is named by TImportV4::databaseEntry(), the importer's own name for it. The questions
// all hang under one JieGou row and carry the same picture.
QString makeOldBackup(const QString& folder, int questions, const QByteArray& picture) {
    const QString database = folder + "/" + TImportV4::databaseEntry();
    createStore(database, storeKey(),
                {"create table FenLei (FenLeiId text, MingCheng text, NianJi text, XueKe text,"
                 " XueQi text);"
                 "create table JieGou (JieGouId text, FenLeiId text, PId text, JieGou text);"
                 "create table TiMu (TiMuId text, JieGouId text, Description text,"
                 " ChuCuo integer, TiXing text, BeiZhu text, NeiRong_TiMu text,"
                 " NeiRong_DaAn text, NeiRong_Annex text, pic_TiMu blob, pic_DaAn blob,"
                 " Pic_Annex blob);"
                 "create table JiHua (JiHuaId text, MingCheng text, RiQi datetime, IDS text);"
                 "insert into FenLei values ('c1', '数学', '初一', '数学', '上学期');"
                 "insert into JieGou values ('p1', 'c1', '-1', '第一章');"});
    Connection con;
    con.setDatabase(database);
    con.setKey(storeKey());
    Transaction transaction(con);
    for (int i = 0; i < questions; ++i)
        con.exec("insert into TiMu values (?, 'p1', '题目', 1, '', '', '题干', '', '', ?, null, "
                 "null)",
                 {QStringLiteral("t%1").arg(i), picture});
    transaction.commit();
    // The data is committed and the connection closed before zipping, so the archive is made from
    // a finished file.
    con.close();
    const QString archive = folder + "/v4.zip";
    ZipArchive::writeSingleFile(database, archive);
    QFile::remove(database);
    return archive;
}

// The floor of the import: every picture decoded and stored as PNG, nothing else.
double decodeAndEncode(const QByteArray& picture, int questions) {
    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    for (int i = 0; i < questions; ++i) {
        // The same bytes are decoded again for each question, because the import also meets one
        // picture per question.
        const QImage image = imaging::loadImage(picture).convertToFormat(QImage::Format_RGB32);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        total += png.size();
    }
    std::printf("  (PNG pictures: %.1f MB in all)\n", total / 1048576.0);
    return ms(timer);
}

} // namespace

int main(int argc, char** argv) {
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    int storeMb = 300;
    int questions = 2000;
    QString work;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--store-mb" && i + 1 < args.size())
            storeMb = args[++i].toInt();
        else if (args[i] == "--questions" && i + 1 < args.size())
            questions = args[++i].toInt();
        else
            work = args[i];
    }
    QTemporaryDir temporary;
    if (work.isEmpty())
        work = temporary.path();
    QDir().mkpath(work);
    // The override must come before path() is read, or AppPath would not point at the work folder.
    // File names are appended to AppPath directly, so it has to end with a separator.
    ProgramFolder::overridePath(work);
    AppPath = ProgramFolder::path();
    TIniOptions options;
    IniOptions = &options;
    IniOptions->BackupDestDir = AppPath + "backups/";
    ScriptedMessageService messages;
    dmMain = new TdmMain;
    const QString store = AppPath + "Varnok_SV5.db";
    // A work folder given on the command line may still hold the store of an earlier run.
    QFile::remove(store);

    std::printf("store of %d MB, %d old questions, in %s\n", storeMb, questions, qPrintable(work));
    makeStore(store, storeMb);
    dmMain->ConnectDatabase(dmMain->conMain, store);

    // 1. The automatic backup against zip.
    int second = 0;
    // Replaces the backup clock with a fixed time that moves only when `second` is raised:
    // 21:31:08 for the backup, 21:31:09 for the restore and 21:31:10 for the import. The lambda
    // holds `second` by reference, so it must not be called after main returns.
    TBackup::now = [&second] {
        return QDateTime(QDate(2015, 6, 5), QTime(21, 31, 8)).addSecs(second);
    };
    QElapsedTimer timer;
    timer.start();
    const QString archive = TBackup::RunAutoBackup();
    const double backup = ms(timer);
    // zip updates an archive that already exists, so an old one is removed to make it write a new
    // one.
    QFile::remove(AppPath + "ref.zip");
    const double zip = runTool("zip", {"-q", "ref.zip", "Varnok_SV5.db"}, AppPath);
    report("automatic backup vs zip -q", backup, zip);

    // 2. The restore against unzip.
    ++second;
    timer.restart();
    if (!TBackup::restoreFromArchive(archive)) {
        std::fprintf(stderr, "restore failed: %s\n",
                     qPrintable(messages.lastText(MessageService::Kind::Error)));
        return 1;
    }
    const double restore = ms(timer);
    QDir().mkpath(AppPath + "unzipped");
    // The -o option overwrites files without asking; a prompt would stall a wait that has no time
    // limit.
    const double unzip = runTool("unzip", {"-qo", "../ref.zip"}, AppPath + "unzipped");
    report("restore (safety backup too) vs zip + unzip", restore, zip + unzip);
    timer.restart();
    // Times the extraction without the safety backup, so it compares with unzip alone. The shift
    // is done in qint64 because 40 bits do not fit an int.
    ZipArchive::extractEntry(archive, "Varnok_SV5.db", AppPath + "extracted.db", qint64(1) << 40);
    const double extract = ms(timer);
    report("restore's extraction vs unzip", extract, unzip);
    for (const char* name : {"extracted.db", "ref.zip"})
        QFile::remove(AppPath + name);
    QDir(AppPath + "unzipped").removeRecursively();
    // This also deletes the archive that `archive` names, so nothing after this point may use that
    // path.
    QDir(AppPath + "backups").removeRecursively();

    // 3. The old-version import against decoding and encoding its pictures.
    dmMain->conMain->close();
    // The import starts from a store with only the seed data. The connection was closed above
    // because the file beneath it is replaced.
    QFile::remove(store);
    createStore(store, storeKey(), {script("schema.sql"), script("seed.sql")});
    const QByteArray picture = pagePicture();
    std::printf("  (old picture: %.0f KB JPEG)\n", picture.size() / 1024.0);
    const QString oldBackup = makeOldBackup(work, questions, picture);
    QWidget host;
    PartStyle style;
    ++second;
    timer.restart();
    if (!TImportV4(&host, &style).Run(oldBackup)) {
        std::fprintf(stderr, "import failed: %s\n",
                     qPrintable(messages.lastText(MessageService::Kind::Error)));
        return 1;
    }
    const double import = ms(timer);
    // Uses the same picture and count as the import, so the ratio shows what reading the archive
    // and writing the store add to the picture work.
    const double floor = decodeAndEncode(picture, questions);
    report("old-version import vs decode + PNG encode", import, floor);

    // The data module goes first, while the options object that IniOptions points to still exists.
    delete dmMain;
    dmMain = nullptr;
    IniOptions = nullptr;
    return 0;
}
