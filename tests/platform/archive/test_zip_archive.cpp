/*
 * Checks ZipArchive from both directions: what it writes is listed, tested and unpacked by the
 * unzip tool, and what it reads comes from the zip tool, from its own writer or from archives that
 * RawZip builds entry by entry. Test data comes from a seeded generator, so expected bytes can be
 * made again instead of being stored. Refusals are expected as an ArchiveError, and folder
 * snapshots taken before and after the call show whether anything else on disk changed. The unzip
 * and zip programs have to be installed, since a tool that does not start yields an exit code of
 * -1 and fails the comparison with 0.
 */
#include "../../support/FolderSnapshot.h"
#include "../../support/RawZip.h"

#include "ArchiveError.h"
#include "ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

namespace {

// The same size and seed give the same bytes on each call. hostileArchivesWriteNothingButTheTarget
// depends on this when it builds the 4000 bytes of seed 5 again to get the expected hash.
QByteArray someBytes(int size, quint32 seed) {
    QByteArray data(size, '\0');
    QRandomGenerator gen(seed);
    for (int i = 0; i < size; ++i)
        data[i] = char(gen.bounded(0, 24) + 'a'); // compressible, but not trivially
    return data;
}

// A failed check in here returns from this helper, not from the test that called it: the test is
// marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// A file that cannot be opened reads as empty, the same as an empty file, so compare the result
// with content that is not empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The exit code stays at -1 unless the tool ran to its end, so a comparison with 0 also catches a
// missing or hanging tool.
struct ToolResult {
    int exitCode = -1;
    QString output;
};

ToolResult runTool(const QString& program, const QStringList& arguments,
                   const QString& folder = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    // Error output is merged into the normal output, so the result holds both in one text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolResult result;
    // False both when the program could not be started and when it is still running after 60
    // seconds. The second wait reaps the killed process before the QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

} // namespace

// Lets QList<RawZipEntry> be a test data column, which addColumn and QFETCH pass through the
// meta-type system.
Q_DECLARE_METATYPE(RawZipEntry)

class TestZipArchive : public QObject {
    Q_OBJECT
private slots:
    void writesOneDeflatedRootEntryThatUnzipAccepts() {
        QTemporaryDir dir;
        // The source lies two folders down, so that a path stored along with the name would show
        // up in the listing.
        QDir(dir.path()).mkpath("deep/store");
        const QString file = dir.filePath("deep/store/Varnok_SV5.db");
        const QByteArray content = someBytes(300000, 7);
        writeFile(file, content);
        // An even second, so that the zip time (two-second steps) can hold it exactly.
        const QDateTime mtime(QDate(2015, 6, 5), QTime(21, 31, 8));
        // The time is set after the content is written, because writing would move it to the
        // present again.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
        f.close();

        const QString archive = dir.filePath("V5错题备份20150605213108.zip");
        ZipArchive::writeSingleFile(file, archive);
        QVERIFY(QFile::exists(archive));
        QVERIFY(!QFile::exists(archive + ".part"));

        const ToolResult list = runTool("unzip", {"-lv", archive});
        QCOMPARE(list.exitCode, 0);
        // Exactly one entry, under its bare name, deflated, with the file's time.
        QStringList entryLines;
        // Lines with a method name count too, so a second entry under another name would also be
        // caught and make the count 2.
        for (const QString& line : list.output.split('\n'))
            if (line.contains("Varnok_SV5.db") || line.contains("Defl") || line.contains("Stored"))
                entryLines << line.simplified();
        QCOMPARE(entryLines.size(), 1);
        // The columns are length, method, packed size, ratio, date, time, checksum and name. The
        // time is listed without seconds, so 21:31:08 shows as 21:31.
        const QStringList columns = entryLines.first().split(' ');
        QCOMPARE(columns.last(), QStringLiteral("Varnok_SV5.db"));
        QVERIFY2(columns.at(1).startsWith("Defl"), qPrintable(entryLines.first()));
        QCOMPARE(columns.at(4), QStringLiteral("2015-06-05"));
        QCOMPARE(columns.at(5), QStringLiteral("21:31"));
        QVERIFY(list.output.contains(" 1 file"));
        QCOMPARE(runTool("unzip", {"-tq", archive}).exitCode, 0);

        // What unzip extracts is the file itself.
        QTemporaryDir out;
        QCOMPARE(runTool("unzip", {"-q", archive}, out.path()).exitCode, 0);
        QCOMPARE(readFile(out.filePath("Varnok_SV5.db")), content);

        // Our reader gets the same bytes back.
        const QString back = dir.filePath("back.db");
        ZipArchive::extractEntry(archive, "Varnok_SV5.db", back, 1 << 30);
        QCOMPARE(readFile(back), content);
    }

    // The two contents differ in length and text, so a leftover of the first archive cannot pass
    // for the second.
    void aSecondArchiveOfTheSameNameReplacesTheFirst() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Varnok_SV5.db");
        const QString archive = dir.filePath("a.zip");
        writeFile(file, "first");
        ZipArchive::writeSingleFile(file, archive);
        writeFile(file, "second version");
        ZipArchive::writeSingleFile(file, archive);
        const QString back = dir.filePath("back");
        ZipArchive::extractEntry(archive, "Varnok_SV5.db", back, 100);
        QCOMPARE(readFile(back), QByteArray("second version"));
    }

    void aFailedWriteLeavesNothingUnderTheName_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("no such folder") << "missing-folder";
        QTest::newRow("the name is a folder") << "folder";
        QTest::newRow("no file to back up") << "missing-file";
    }
    void aFailedWriteLeavesNothingUnderTheName() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString file = dir.filePath("Varnok_SV5.db");
        writeFile(file, someBytes(5000, 3));
        QString archive = dir.filePath("b.zip");
        QString source = file;
        if (what == "missing-folder")
            archive = dir.filePath("nowhere/b.zip");
        if (what == "folder")
            QVERIFY(QDir(dir.path()).mkdir("b.zip"));
        if (what == "missing-file")
            source = dir.filePath("gone.db");
        // Taken after the case is set up, so that the folder made as b.zip belongs to the expected
        // state. A partial archive left behind would appear as an extra path.
        const FolderSnapshot before = snapshotFolder(dir.path());
        bool failed = false;
        try {
            ZipArchive::writeSingleFile(source, archive);
        } catch (const ArchiveError& error) {
            failed = true;
            QVERIFY(!error.message().isEmpty());
        }
        QVERIFY(failed);
        QCOMPARE(snapshotFolder(dir.path()), before);
    }

    void readsAnArchiveThatZipMade() {
        QTemporaryDir dir;
        const QByteArray content = someBytes(70000, 11);
        writeFile(dir.filePath("Varnok_SV5.db"), content);
        // A second entry makes the reader pick by name rather than take whatever the archive
        // holds.
        writeFile(dir.filePath("other.txt"), "other");
        const QString archive = dir.filePath("z.zip");
        QCOMPARE(runTool("zip", {"-q", archive, "Varnok_SV5.db", "other.txt"}, dir.path()).exitCode,
                 0);
        const QString back = dir.filePath("back");
        ZipArchive::extractEntry(archive, "Varnok_SV5.db", back, 1 << 20);
        QCOMPARE(readFile(back), content);
    }

    // Archives are outside input: whatever they hold, only the one expected root entry is ever
    // read, and only into the target.
    void hostileArchivesWriteNothingButTheTarget_data() {
        QTest::addColumn<QList<RawZipEntry>>("entries");
        QTest::addColumn<bool>("accepted");
        const QByteArray good = someBytes(4000, 5);
        // This path lies outside the test's temporary folder, where the snapshot cannot see it, so
        // the test looks for it separately. The process id keeps parallel runs apart.
        const QString absolute = QDir::tempPath() + "/kx_zip_slip_" +
                                 QString::number(QCoreApplication::applicationPid());
        auto entry = [](const QByteArray& name, const QByteArray& data) {
            RawZipEntry e;
            e.name = name;
            e.data = data;
            return e;
        };
        const RawZipEntry store = entry("Varnok_SV5.db", good);
        // The odd entry comes first and a good store follows, so the reader has to pass over the
        // first and still succeed.
        auto with = [&](const QByteArray& name) {
            return QList<RawZipEntry>{entry(name, "evil"), store};
        };
        QTest::newRow("../x") << with("../x") << true;
        QTest::newRow("a/../../x") << with("a/../../x") << true;
        QTest::newRow("/abs") << with(absolute.toUtf8()) << true;
        QTest::newRow("..\\x") << with("..\\x") << true;
        QTest::newRow("C:\\x") << with("C:\\x") << true;
        QTest::newRow("conf_sv5.ini") << with("conf_sv5.ini") << true;
        QTest::newRow("Kolvex") << with("Kolvex") << true;
        QTest::newRow("the store only below a folder")
            << QList<RawZipEntry>{entry("sub/Varnok_SV5.db", good)} << false;
        QTest::newRow("the store under a climbing name")
            << QList<RawZipEntry>{entry("../Varnok_SV5.db", good)} << false;
        RawZipEntry link = entry("Varnok_SV5.db", "/etc/passwd");
        // Octal 0120000 is the Unix file type of a symbolic link, and 0777 its permissions.
        link.unixMode = 0120777;
        QTest::newRow("the store as a link") << QList<RawZipEntry>{link} << false;
        // With two entries of the same name there is no telling which is meant, so the archive is
        // refused rather than one being chosen.
        QTest::newRow("the store twice") << QList<RawZipEntry>{store, entry("Varnok_SV5.db", "x")}
                                         << false;
        RawZipEntry longer = store;
        longer.deflate = true;
        // The entry really unpacks to 4000 bytes, four times what it declares.
        longer.declaredSize = 1000;
        QTest::newRow("longer than declared") << QList<RawZipEntry>{longer} << false;
        RawZipEntry badCrc = store;
        badCrc.badCrc = true;
        QTest::newRow("wrong checksum") << QList<RawZipEntry>{badCrc} << false;
        RawZipEntry huge = store;
        // Twice the 100000 bytes that the test passes as its limit, while the 4000 bytes of the
        // good store fit.
        huge.data = someBytes(200000, 9);
        huge.deflate = true;
        QTest::newRow("larger than allowed") << QList<RawZipEntry>{huge} << false;
        QTest::newRow("empty archive") << QList<RawZipEntry>{} << false;
    }
    void hostileArchivesWriteNothingButTheTarget() {
        QFETCH(QList<RawZipEntry>, entries);
        QFETCH(bool, accepted);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("app/sub"));
        const QString app = root.filePath("app");
        // These files carry names that some archives also use, and "../x" taken from app would
        // land in the root folder. Either kind of stray write changes the snapshot.
        writeFile(app + "/conf_sv5.ini", "[System]\n");
        writeFile(app + "/Kolvex", "program");
        // The target already exists, so a refused archive must also leave the older content as it
        // was.
        writeFile(app + "/Varnok_SV5.db.restore", "older attempt");
        const QString archive = root.filePath("in.zip");
        QVERIFY(RawZip::write(archive, entries));
        const QString target = app + "/Varnok_SV5.db.restore";

        // Taken once the archive is in place, so in.zip itself is part of the expected state.
        FolderSnapshot expected = snapshotFolder(root.path());
        bool failed = false;
        try {
            ZipArchive::extractEntry(archive, "Varnok_SV5.db", target, 100000);
        } catch (const ArchiveError& error) {
            failed = true;
            QVERIFY(!error.message().isEmpty());
        }
        QCOMPARE(failed, !accepted);
        // On success one hash changes, that of the target. On refusal the expected snapshot stays
        // exactly as taken.
        if (accepted)
            expected["app/Varnok_SV5.db.restore"] =
                QCryptographicHash::hash(someBytes(4000, 5), QCryptographicHash::Sha256).toHex();
        QCOMPARE(snapshotFolder(root.path()), expected);
        for (const RawZipEntry& e : entries)
            if (e.name.startsWith('/'))
                QVERIFY(!QFile::exists(QString::fromUtf8(e.name)));
    }

    void aDamagedArchiveIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a zip") << QByteArray("this is a text file, not an archive");
        QTest::newRow("empty file") << QByteArray();
        RawZipEntry e;
        e.name = "Varnok_SV5.db";
        e.data = someBytes(5000, 1);
        e.deflate = true;
        QByteArray cut = RawZip::build({e});
        // The 5000 random letters cannot pack into much less than 2900 bytes, so removing 300 near
        // the start leaves the archive's tail whole: the file still ends like a zip.
        cut.remove(40, 300); // part of the compressed data is gone
        QTest::newRow("truncated data") << cut;
    }
    void aDamagedArchiveIsRefused() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString archive = dir.filePath("bad.zip");
        writeFile(archive, bytes);
        const QString target = dir.filePath("out");
        QVERIFY_THROWS_EXCEPTION(ArchiveError,
                                 ZipArchive::extractEntry(archive, "Varnok_SV5.db", target, 1 << 20));
        // The target did not exist beforehand, so even an empty file left there counts as a
        // failure.
        QVERIFY(!QFile::exists(target));
    }
};

// No window is needed here, so the tests run without a display.
QTEST_GUILESS_MAIN(TestZipArchive)
#include "test_zip_archive.moc"
