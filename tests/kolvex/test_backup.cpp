/*
 * Tests backing up the question store to a zip archive and restoring it, through TBackup and its
 * options dialog, on a fresh fixture store for each test. Questions with telling ids are inserted,
 * a backup or restore runs, and the ids are read back from the archive or store file to show which
 * state it holds. The clock is fixed, so archive names can be predicted. Failure cases block a
 * folder, remove the store or craft an archive, then check that the settings and files are as
 * before.
 */
#include "../support/DataModuleFixture.h"
#include "../support/FolderSnapshot.h"
#include "../support/ModalDialogStep.h"
#include "../support/RawZip.h"

#include "ArchiveError.h"
#include "ShortDateFormat.h"
#include "StoreConnections.h"
#include "ZipArchive.h"
#include "uBackup.h"
#include "uBackupOptions.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::StoreConnections;
using dataset::createStore;
using dataset::storeKey;

// QtTest keeps row values in a QVariant, so the type must be declared before QList<RawZipEntry>
// can be a data column.
Q_DECLARE_METATYPE(RawZipEntry)

namespace {

// Gives the archive name its 20150605213108 and BackupLastDate its 2015-06-05.
const QDateTime kWhen(QDate(2015, 6, 5), QTime(21, 31, 8));

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists the names with the unzip program rather than ZipArchive, so the format is checked by an
// independent reader. On failure the result is a name that no expected list contains.
QStringList archiveEntries(const QString& archive) {
    QProcess unzip;
    unzip.start("unzip", {"-Z1", archive});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {"<unreadable>"};
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The question ids of a store file, read with the store key.
QStringList questionIds(const QString& storeFile) {
    // The query is declared after its connection and so is destroyed first. Ids come back sorted,
    // so expected lists must be in sorted order too.
    Connection con;
    con.setDatabase(storeFile);
    con.setKey(storeKey());
    Query query(&con);
    query.open("select Id from tb_Question order by Id");
    return query.texts("Id");
}

// The question ids in the store of a backup archive.
QStringList questionIdsInArchive(const QString& archive) {
    QTemporaryDir out;
    const QString file = out.filePath("store.db");
    // The cast makes the shift 64 bits wide; 1 << 32 does not fit an int. The extracted file goes
    // away with the temporary folder, after the ids have been read.
    ZipArchive::extractEntry(archive, "Varnok_SV5.db", file, qint64(1) << 32);
    return questionIds(file);
}

void addQuestion(const QString& id) {
    ExecSQL("insert into tb_Question (Id, packId, description) values (?, ?, ?)",
            {id, "2015060517004210127C96FDDC9964", "题目 " + id});
}

} // namespace

// QtTest calls init and cleanup around each test function and each data row, so no row sees the
// store, settings or messages of the one before.
class TestBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<DataModuleFixture> fx;
    // Must end with a slash, because archiveAt simply appends the file name. Tests that move the
    // backup folder change this as well.
    QString backups;

    QString archiveAt(const QDateTime& when) const {
        return backups + TBackup::archiveName(when);
    }

private slots:
    // The backup folder is only named here, not made, so the first backup has to create both
    // levels. The old BackupLastDate is a marker: a test that still finds 2015-01-01 knows that no
    // backup was recorded. Revealing the archive is replaced by an empty callback.
    void init() {
        fx = std::make_unique<DataModuleFixture>();
        fx->connectOnly();
        backups = fx->dir.filePath("备份/2015/");
        IniOptions->BackupDestDir = backups;
        IniOptions->BackupLastDate = "2015-01-01";
        TBackup::now = [] { return kWhen; };
        TBackup::revealArchive = [](const QString&) {};
    }
    // TBackup::now is static and would outlive the fixture, so the real clock is put back.
    void cleanup() {
        fx.reset();
        TBackup::now = [] { return QDateTime::currentDateTime(); };
    }

    void archiveNameHasTheSecondOfTheBackup() {
        QCOMPARE(TBackup::archiveName(kWhen), QStringLiteral("V5错题备份20150605213108.zip"));
        // Single digits must be padded: 9:05:07 becomes 090507.
        QCOMPARE(TBackup::archiveName(QDateTime(QDate(2024, 12, 31), QTime(9, 5, 7))),
                 QStringLiteral("V5错题备份20241231090507.zip"));
    }

    void autoBackupWritesTheStoreAsTheOneEntry() {
        addQuestion("q1");
        const QString archive = TBackup::RunAutoBackup();
        QCOMPARE(archive, archiveAt(kWhen));
        QCOMPARE(archiveEntries(archive), QStringList{"Varnok_SV5.db"});
        QCOMPARE(questionIdsInArchive(archive), QStringList{"q1"});
        QCOMPARE(IniOptions->BackupLastDate, QStringLiteral("2015-06-05"));
        // The automatic backup leaves the main connection closed, unlike the one made through the
        // dialog. The insert of q2 below therefore needs ExecSQL to work from that state.
        QVERIFY(!fx->dm->conMain->isOpen());
        // The copy made for the archive does not stay behind; the nested folder was made.
        QVERIFY(!QFile::exists(fx->dir.filePath("temp/Varnok_SV5.db")));

        // A second backup in the same second replaces the first.
        addQuestion("q2");
        QCOMPARE(TBackup::RunAutoBackup(), archive);
        QCOMPARE(questionIdsInArchive(archive), (QStringList{"q1", "q2"}));
        // Exactly one file may be there: neither a second archive nor a leftover of the replaced
        // one.
        QCOMPARE(QDir(backups).entryList(QDir::Files), QStringList{TBackup::archiveName(kWhen)});
    }

    void autoBackupWithoutItsFolderUsesTheProgramFolderOnce() {
        // The setting names a folder below a plain file: it cannot be made.
        QFile blocker(fx->dir.filePath("plain-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString impossible = fx->dir.filePath("plain-file/备份");
        // Falling back to backup/ in the program folder must not rewrite the setting, and the user
        // is warned exactly once.
        IniOptions->BackupDestDir = impossible;
        const QString archive = TBackup::RunAutoBackup();
        QCOMPARE(archive, fx->dir.filePath("backup/") + TBackup::archiveName(kWhen));
        QCOMPARE(archiveEntries(archive), QStringList{"Varnok_SV5.db"});
        QCOMPARE(IniOptions->BackupDestDir, impossible);
        QCOMPARE(fx->messages.count(MessageService::Kind::Warning), 1);
        QVERIFY(fx->messages.lastText(MessageService::Kind::Warning).contains("backup"));
    }

    void aFailedAutoBackupLeavesNoArchiveAndTheDateAlone() {
        // A folder in the archive's place makes the final write fail while the backup folder
        // itself is usable. The snapshot then shows whether a partly written file was left.
        QVERIFY(QDir().mkpath(archiveAt(kWhen))); // the archive's name is taken by a folder
        const FolderSnapshot before = snapshotFolder(backups);
        QVERIFY_THROWS_EXCEPTION(ArchiveError, TBackup::RunAutoBackup());
        QCOMPARE(IniOptions->BackupLastDate, QStringLiteral("2015-01-01"));
        QCOMPARE(snapshotFolder(backups), before);

        // Without a readable store nothing is written either.
        fx->dm->conMain->close();
        QFile::remove(fx->storePath);
        // The blocking folder is removed so that this time the missing store is the only cause,
        // hence DatabaseError instead of ArchiveError.
        QDir(archiveAt(kWhen)).removeRecursively();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, TBackup::RunAutoBackup());
        QCOMPARE(IniOptions->BackupLastDate, QStringLiteral("2015-01-01"));
        QVERIFY(QDir(backups).entryList(QDir::Files).isEmpty());
    }

    // The dialog has no pending state: each control writes to IniOptions as it changes, so the
    // checks follow each action without pressing OK. The day count can be edited only while
    // automatic backup is ticked.
    void theOptionsDialogChangesTheSettingsAtOnce() {
        IniOptions->BackupAutoBackup = false;
        IniOptions->BackupDaysOnce = 7;
        TfrmBackupOptions dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("数据备份选项"));
        QCOMPARE(dialog.mmoDir->toPlainText(), backups);
        QVERIFY(dialog.mmoDir->isReadOnly());
        QVERIFY(!dialog.chkAutoBackup->isChecked());
        QVERIFY(!dialog.spinEdtDaysCount->isEnabled());
        QCOMPARE(dialog.spinEdtDaysCount->value(), 7);

        dialog.chkAutoBackup->click();
        QVERIFY(IniOptions->BackupAutoBackup);
        QVERIFY(dialog.spinEdtDaysCount->isEnabled());
        dialog.spinEdtDaysCount->setValue(3);
        QCOMPARE(IniOptions->BackupDaysOnce, 3);

        // The folder picker: a cancelled one changes nothing, a chosen folder is taken at once.
        const QString chosen = fx->dir.filePath("新的备份");
        // The scripted answers are used in order: the empty one stands for a cancelled picker, the
        // second for the chosen folder.
        fx->messages.fileAnswers << QString() << chosen;
        dialog.btnDestDir->click();
        QCOMPARE(IniOptions->BackupDestDir, backups);
        dialog.btnDestDir->click();
        QCOMPARE(IniOptions->BackupDestDir, chosen);
        QCOMPARE(dialog.mmoDir->toPlainText(), chosen);
        QCOMPARE(fx->messages.records.last().caption, QStringLiteral("请选择文件存放目录"));
        // The second picker was opened while the setting still held the old folder, so that is the
        // text it was given.
        QCOMPARE(fx->messages.records.last().text, backups);
        // Cancelling the dialog keeps what was changed.
        dialog.btnCancel->click();
        QCOMPARE(IniOptions->BackupDestDir, chosen);
        QVERIFY(IniOptions->BackupAutoBackup);
    }

    // An empty error column is checked too: the OK and cancel rows pass only if no error message
    // was shown.
    void backupWithOptions_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("error");
        QTest::newRow("OK into a new nested folder") << "ok" << true << QString();
        QTest::newRow("cancel") << "cancel" << false << QString();
        QTest::newRow("folder cannot be made")
            << "no-folder" << false << QStringLiteral("无法创建指定备份目录，请重新设置！");
        QTest::newRow("store cannot be copied")
            << "no-store" << false << QStringLiteral("文件正在使用，请重新启动软件后备份！");
    }
    void backupWithOptions() {
        QFETCH(QString, situation);
        QFETCH(bool, written);
        QFETCH(QString, error);
        addQuestion("q1");
        QStringList revealed;
        // The lambda refers to a local list, so it is valid only while this function runs; init
        // installs the empty callback before the next row.
        TBackup::revealArchive = [&](const QString& archive) { revealed << archive; };
        if (situation == "no-folder") {
            QFile blocker(fx->dir.filePath("plain-file"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            // backups moves along with the setting, so that archiveAt looks where this archive
            // would have been written.
            backups = fx->dir.filePath("plain-file/x/");
            IniOptions->BackupDestDir = backups;
        }
        if (situation == "no-store") {
            // The connection is closed first so that the store can be renamed away and the copy
            // finds nothing under its path.
            fx->dm->conMain->close();
            QFile::rename(fx->storePath, fx->storePath + ".away");
        }
        const QString newFolder = fx->dir.filePath("备份/新建/第二层");
        // Must be set up before BackupWithOptions, which blocks in the modal dialog until one of
        // its buttons is clicked.
        actOnModalDialog<TfrmBackupOptions>(this, [&](TfrmBackupOptions* dialog) {
            if (situation == "ok") {
                fx->messages.fileAnswers << newFolder;
                dialog->btnDestDir->click();
            }
            (situation == "cancel" ? dialog->btnCancel : dialog->btnOK)->click();
        });
        TBackup::BackupWithOptions(nullptr);

        if (situation == "ok")
            backups = newFolder + "/";
        // The picked folder has no trailing slash. The archive is expected inside it, so the
        // program has to add the separator itself.
        const QString archive = archiveAt(kWhen);
        QCOMPARE(QFile::exists(archive), written);
        QCOMPARE(fx->messages.lastText(MessageService::Kind::Error), error);
        QCOMPARE(revealed, written ? QStringList{archive} : QStringList{});
        QCOMPARE(IniOptions->BackupLastDate,
                 written ? QStringLiteral("2015-06-05") : QStringLiteral("2015-01-01"));
        if (written) {
            QCOMPARE(archiveEntries(archive), QStringList{"Varnok_SV5.db"});
            QCOMPARE(questionIdsInArchive(archive), QStringList{"q1"});
            // The copy stays in temp/ and the main connection stays open.
            QCOMPARE(questionIds(fx->dir.filePath("temp/Varnok_SV5.db")), QStringList{"q1"});
            QVERIFY(fx->dm->conMain->isOpen());
        }
    }

    void restoreBringsBackTheArchivedStore() {
        addQuestion("kept");
        const QString archive = TBackup::RunAutoBackup();
        addQuestion("added later");
        // The restore's own safety backup comes a second later.
        const QDateTime later = kWhen.addSecs(1);
        // Without the later time the safety backup would get the name of the archive being
        // restored and replace it. One second gives 20150605213109 instead of 20150605213108.
        TBackup::now = [later] { return later; };
        // Other connections to the store, listed as a data service would list its own.
        Connection service;
        service.setDatabase(fx->storePath);
        service.setKey(storeKey());
        service.open();
        // The registry is handed a pointer to a local object, which is why the test removes it
        // again before returning. conImport is opened on the same store without the test
        // registering it, and must be closed as well.
        StoreConnections::instance().add(&service);
        fx->dm->conImport->setDatabase(fx->storePath);
        fx->dm->conImport->setKey(storeKey());
        fx->dm->conImport->open();
        // A journal left beside the store by a crash must not be played into the new file.
        QFile journal(fx->storePath + "-journal");
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(512, 'j'));
        journal.close();

        QVERIFY(TBackup::restoreFromArchive(archive));
        QCOMPARE(fx->messages.lastText(MessageService::Kind::Information),
                 QStringLiteral("数据还原成功！"));
        QCOMPARE(fx->messages.count(MessageService::Kind::Error), 0);
        QVERIFY(!service.isOpen());
        QVERIFY(!fx->dm->conImport->isOpen());
        QVERIFY(!QFile::exists(fx->storePath + "-journal"));
        QCOMPARE(questionIds(fx->storePath), QStringList{"kept"});
        // Asks through the data module as well, so the main connection must be reading the
        // restored file and not the old one.
        QCOMPARE(OpenSQL("select Id from tb_Question")->recordCount(), 1);
        // The safety archive holds the store as it was before.
        QCOMPARE(questionIdsInArchive(archiveAt(later)), (QStringList{"added later", "kept"}));
        QCOMPARE(IniOptions->BackupLastDate, QStringLiteral("2015-06-05"));
        StoreConnections::instance().remove(&service);
        // Nothing is left beside the store.
        const QStringList left = QDir(fx->dir.path()).entryList(QDir::Files | QDir::Hidden);
        // Hidden files are listed too, so a journal or temporary copy left by the restore would
        // show up. Sets are compared because the listing order does not matter.
        QCOMPARE(QSet<QString>(left.begin(), left.end()),
                 (QSet<QString>{"Varnok_SV5.db", "fields.txt"}));
    }

    // Restoring must not depend on how ZipArchive lays out its own files. zip runs inside the
    // staging folder so that the entry name has no path, and the questions are deleted afterwards
    // so the id can only come from the archive.
    void anArchiveThatZipMadeRestores() {
        addQuestion("from zip");
        QTemporaryDir staging;
        fx->dm->conMain->backupTo(staging.filePath("Varnok_SV5.db"));
        QProcess zip;
        zip.setWorkingDirectory(staging.path());
        zip.start("zip", {"-q", "made-by-zip.zip", "Varnok_SV5.db"});
        QVERIFY(zip.waitForFinished(30000));
        QCOMPARE(zip.exitCode(), 0);
        ExecSQL("delete from tb_Question");
        QVERIFY(TBackup::restoreFromArchive(staging.filePath("made-by-zip.zip")));
        QCOMPARE(questionIds(fx->storePath), QStringList{"from zip"});
    }

    // Whatever an archive holds, a failed restore leaves the store and the program folder as
    // they were, and a good one changes only the store (and adds the safety archive).
    void restoreWritesNothingButTheStore_data() {
        // The error column holds a fragment that the message must contain; it is empty for rows
        // that restore.
        QTest::addColumn<QList<RawZipEntry>>("entries");
        QTest::addColumn<bool>("restores");
        QTest::addColumn<QString>("error");
        auto entry = [](const QByteArray& name, const QByteArray& data) {
            RawZipEntry e;
            e.name = name;
            e.data = data;
            return e;
        };
        // Filled in by the test: the marker stands for a good store file.
        const RawZipEntry store = entry("Varnok_SV5.db", "<store>");
        // Puts the extra entry ahead of the store, so it is met first. These rows must still
        // restore, with the extra entry written nowhere.
        auto with = [&](const QByteArray& name) {
            return QList<RawZipEntry>{entry(name, "evil"), store};
        };
        QTest::newRow("../x") << with("../x") << true << QString();
        QTest::newRow("a/../../x") << with("a/../../x") << true << QString();
        // An absolute path lies outside the folder that is compared, so the test looks for this
        // file separately at the end.
        QTest::newRow("/abs") << with("/tmp/kx_restore_slip") << true << QString();
        QTest::newRow("..\\x") << with("..\\x") << true << QString();
        QTest::newRow("C:\\x") << with("C:\\x") << true << QString();
        QTest::newRow("conf_sv5.ini") << with("conf_sv5.ini") << true << QString();
        QTest::newRow("Kolvex") << with("Kolvex") << true << QString();
        RawZipEntry link = entry("Varnok_SV5.db", "/etc/passwd");
        // Octal 0120000 is the Unix type of a symbolic link and 0777 its permissions; the entry's
        // data is the link's target.
        link.unixMode = 0120777;
        QTest::newRow("a link") << QList<RawZipEntry>{link} << false << "不是普通文件";
        // The store must be found by its full entry name; the same file name below a folder does
        // not count.
        QTest::newRow("only below a folder")
            << QList<RawZipEntry>{entry("sub/Varnok_SV5.db", "<store>")} << false << "中没有";
        QTest::newRow("a duplicate") << QList<RawZipEntry>{store, store} << false << "不止一个";
        RawZipEntry longer = store;
        longer.deflate = true;
        // The marker is later replaced by a whole store file, while the header goes on claiming
        // 2048 bytes.
        longer.declaredSize = 2048;
        QTest::newRow("longer than declared") << QList<RawZipEntry>{longer} << false << "已损坏";
        QTest::newRow("a version-4 backup")
            << QList<RawZipEntry>{entry("Quorvan_Varnok_V4.db", "<store>")} << false << "中没有";
        QTest::newRow("damaged store")
            << QList<RawZipEntry>{entry("Varnok_SV5.db", QByteArray(8192, 'x'))} << false
            << "无法打开";
        // A well-formed store that was created with a different key, so opening it with the store
        // key has to fail.
        QTest::newRow("another key") << QList<RawZipEntry>{entry("Varnok_SV5.db", "<other key>")}
                                     << false << "无法打开";
        // This one opens with the right key but holds only another table, so opening alone is not
        // proof enough of a question store.
        QTest::newRow("no question table")
            << QList<RawZipEntry>{entry("Varnok_SV5.db", "<no questions>")} << false
            << "没有题目表";
    }
    void restoreWritesNothingButTheStore() {
        QFETCH(QList<RawZipEntry>, entries);
        QFETCH(bool, restores);
        QFETCH(QString, error);
        // The archived store has one question; the current one another.
        addQuestion("archived");
        QTemporaryDir staging;
        // The copy must be taken between the two inserts: good.db then holds only "archived" and
        // the live store only "current", so one id tells which file is in place.
        fx->dm->conMain->backupTo(staging.filePath("good.db"));
        ExecSQL("delete from tb_Question");
        addQuestion("current");
        createStore(staging.filePath("other.db"), "another key", {DataModuleFixture::script("schema.sql")});
        createStore(staging.filePath("plain.db"), storeKey(), {"create table tb_Other (Id text);"});
        // QtTest builds the rows before init has made the fixture, so the real store bytes can
        // only be put in here.
        for (RawZipEntry& e : entries) {
            if (e.data == "<store>")
                e.data = fileBytes(staging.filePath("good.db"));
            if (e.data == "<other key>")
                e.data = fileBytes(staging.filePath("other.db"));
            if (e.data == "<no questions>")
                e.data = fileBytes(staging.filePath("plain.db"));
        }
        const QString archive = staging.filePath("in.zip");
        QVERIFY(RawZip::write(archive, entries));
        QFile ini(fx->dir.filePath("conf_sv5.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Gives the settings file known contents, so the row with an entry of that name would show
        // an overwrite as a difference.
        ini.write("[System]\r\n");
        ini.close();
        // A file left by an earlier run would otherwise fail the last check.
        QFile::remove("/tmp/kx_restore_slip");

        // Closed before the snapshot so that the store is recorded with the main connection no
        // longer holding it.
        fx->dm->conMain->close();
        FolderSnapshot before = snapshotFolder(fx->dir.path());
        const QByteArray storeBefore = before.value("Varnok_SV5.db");
        const bool ok = TBackup::restoreFromArchive(archive);
        QCOMPARE(ok, restores);
        FolderSnapshot after = snapshotFolder(fx->dir.path());
        // The safety archive is written first in every case.
        QVERIFY(after.contains("备份/2015/" + TBackup::archiveName(kWhen)));
        // Only the expected changes are taken out: the safety archive and the folders a backup
        // makes. The contents of temp are not excused, so a copy left there makes the comparison
        // fail.
        after.remove("备份/2015/" + TBackup::archiveName(kWhen));
        for (const QString& folder : QStringList{"备份", "备份/2015", "temp"}) {
            before.remove(folder);
            after.remove(folder);
        }
        if (restores) {
            QCOMPARE(questionIds(fx->storePath), QStringList{"archived"});
            QCOMPARE(fx->messages.lastText(MessageService::Kind::Information),
                     QStringLiteral("数据还原成功！"));
            // After a good restore the store is bound to differ, so it is checked here and dropped
            // from both sides. In the failing rows it stays in the comparison and must match byte
            // for byte.
            QVERIFY(after.value("Varnok_SV5.db") != storeBefore);
            after.remove("Varnok_SV5.db");
            before.remove("Varnok_SV5.db");
        } else {
            QCOMPARE(fx->messages.count(MessageService::Kind::Information), 0);
            QVERIFY2(fx->messages.lastText(MessageService::Kind::Error).contains(error),
                     qPrintable(fx->messages.lastText(MessageService::Kind::Error)));
            QCOMPARE(questionIds(fx->storePath), QStringList{"current"});
        }
        QCOMPARE(after, before);
        QVERIFY(!QFile::exists("/tmp/kx_restore_slip"));
    }

    void noSafetyArchiveMeansNothingIsRestored() {
        addQuestion("archived");
        // The archive to restore is made first, while the backup folder can still be created.
        const QString archive = TBackup::RunAutoBackup();
        ExecSQL("delete from tb_Question");
        addQuestion("current");
        // Neither the backup folder nor the fallback can be made.
        QFile blocker(fx->dir.filePath("plain-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A plain file named backup takes the place of the fallback folder, so the safety archive
        // has nowhere to go.
        QFile fallback(fx->dir.filePath("backup"));
        QVERIFY(fallback.open(QIODevice::WriteOnly));
        fallback.close();
        IniOptions->BackupDestDir = fx->dir.filePath("plain-file/x");
        const QByteArray storeBefore = fileBytes(fx->storePath);
        // Here the failure is reported by the return value and a message rather than an exception.
        // The store must be byte for byte the same, not just hold the same ids.
        QVERIFY(!TBackup::restoreFromArchive(archive));
        QVERIFY(fx->messages.lastText(MessageService::Kind::Error).contains("备份没有完成"));
        QCOMPARE(fileBytes(fx->storePath), storeBefore);
        QCOMPARE(questionIds(fx->storePath), QStringList{"current"});
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TestBackup)
#include "test_backup.moc"
