/*
 * Backs the store up into zip archives and restores it from one. Both kinds of backup take the
 * same path: the database writes a consistent copy into the work folder, and that copy is zipped
 * into the backup folder under a name made from the clock. The automatic one reports failure by
 * exception, the one with options shows it to the user. A restore runs an automatic backup first,
 * then extracts, checks and renames the new store into place. The settings supply the folder and
 * receive the date of the last backup.
 */
#include "uBackup.h"

#include "ArchiveError.h"
#include "ExceptionText.h"
#include "MessageService.h"
#include "Shell.h"
#include "ShortDateFormat.h"
#include "StoreConnections.h"
#include "StoreKey.h"
#include "ZipArchive.h"
#include "uBackupOptions.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uWinPublic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::StoreConnections;
using dataset::storeKey;

namespace {

// Names both the store file and the entry inside the archives, because the work copy is zipped
// under its bare name. With another name here, the restore would no longer find the entry in
// existing archives.
const QString kStoreName = QStringLiteral("Varnok_SV5.db");
// Far above any real store, but a bound on what an archive may make us write.
constexpr qint64 kMaxStoreSize = qint64(64) << 30;

// The result ends in a delimiter, so callers append the archive name directly.
QString folderOf(const QString& setting) {
    return AddPathDelim(QDir::fromNativeSeparators(setting));
}

// The backup folder of an automatic backup: the setting's, made when missing; else backup/ of
// the program folder for this run, with the user told.
QString autoBackupFolder() {
    const QString wanted = folderOf(IniOptions->BackupDestDir);
    if (QDir().mkpath(wanted))
        return wanted;
    // The setting is not touched, so the next backup tries the wanted folder again.
    const QString fallback = AppPath + QStringLiteral("backup/");
    if (!QDir().mkpath(fallback))
        throw ArchiveError(QStringLiteral("无法创建备份目录 %1，也无法创建 %2，备份没有完成。")
                               .arg(QDir::toNativeSeparators(wanted),
                                    QDir::toNativeSeparators(fallback)));
    ShowWarning(QStringLiteral("备份目录 %1 不存在且无法创建，本次备份已保存到 %2。\r"
                               "请在“备份数据”中重新设置备份目录。")
                    .arg(QDir::toNativeSeparators(wanted), QDir::toNativeSeparators(fallback)));
    return fallback;
}

// The consistent copy of the store in temp/, carrying the store file's modification time.
QString copyStoreToWorkFolder() {
    if (!dmMain)
        throw DatabaseError(QStringLiteral("数据模块还没有创建，无法备份。"));
    const QString copy = TBackup::workFolder() + kStoreName;
    // Only the archive made from it must reach the disk.
    dmMain->conMain->backupTo(copy, false);
    // If the copy cannot be opened here it just keeps its own time, and the backup goes on.
    QFile file(copy);
    if (file.open(QIODevice::ReadWrite)) {
        file.setFileTime(QFileInfo(TBackup::storeFile()).lastModified(),
                         QFileDevice::FileModificationTime);
    }
    return copy;
}

void removeSideFiles(const QString& store) {
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(store + QLatin1String(suffix));
}

// The extracted file must be a store of ours: it opens with the store key and has questions.
void checkRestoredStore(const QString& file) {
    // The probe lives only in this function, so it is gone before replaceStore renames the file.
    Connection probe;
    probe.setDatabase(file);
    probe.setKey(storeKey());
    try {
        probe.open();
    } catch (const DatabaseError& error) {
        throw ArchiveError(QStringLiteral("所选文件中的数据库无法打开，它可能已损坏或不是本软件的"
                                          "备份：\r%1")
                               .arg(error.message()));
    }
    // A database can open with the key and still be no question store; without the table it has no
    // columns to list.
    if (probe.tableColumns(QStringLiteral("tb_Question")).isEmpty())
        throw ArchiveError(QStringLiteral("所选文件中的数据库不是错题本的题库（没有题目表）。"));
}

void replaceStore(const QString& restored) {
    const QString store = TBackup::storeFile();
    // The connections must be closed first, as the files removed and replaced below belong to the
    // open store.
    StoreConnections::instance().closeAll();
    // A journal beside the old file belongs to it; left there, it would be played into the new
    // one at the next open.
    removeSideFiles(store);
    // Both paths lie in the program folder, so the rename stays within one file system and needs
    // no copying.
    if (std::rename(QFile::encodeName(restored).constData(), QFile::encodeName(store).constData()) !=
        0)
        throw ArchiveError(QStringLiteral("无法用备份替换题库文件 %1。").arg(store));
}

} // namespace

std::function<QDateTime()> TBackup::now = [] { return QDateTime::currentDateTime(); };
std::function<void(const QString&)> TBackup::revealArchive = [](const QString& archive) {
    Shell::showInFileManager(archive);
};

QString TBackup::archiveName(const QDateTime& when) {
    // MM is the month and mm the minute, and hh counts 24 hours without an am/pm marker, so the
    // names sort by time.
    return QStringLiteral("V5错题备份%1.zip").arg(when.toString(QStringLiteral("yyyyMMddhhmmss")));
}

// Failure leaves by exception, so a return always means true.
bool TBackup::ZipOneFile(const QString& fileName, const QString& zipName) {
    ZipArchive::writeSingleFile(fileName, zipName);
    return true;
}

QString TBackup::chooseArchive() {
    return MessageService::instance().getOpenFileName(
        QStringLiteral("打开"), IniOptions->BackupDestDir, QStringLiteral("压缩文件（*.zip） (*.zip)"));
}

QString TBackup::storeFile() {
    return AppPath + kStoreName;
}

QString TBackup::workFolder() {
    const QString folder = AppPath + QStringLiteral("temp/");
    QDir().mkpath(folder);
    return folder;
}

QString TBackup::RunAutoBackup() {
    const QString name = archiveName(now());
    const QString archive = autoBackupFolder() + name;
    const QString copy = copyStoreToWorkFolder();
    dmMain->conMain->close();
    try {
        // The copy is removed whatever the exception type, and the caller still receives the
        // original exception.
        ZipOneFile(copy, archive);
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
    QFile::remove(copy);
    // Reached only once the archive is written, so a failed backup does not count as the last one.
    IniOptions->BackupLastDate = dateToText(now().date());
    return archive;
}

void TBackup::BackupWithOptions(QWidget* owner) {
    {
        // The inner block destroys the dialog before the backup work begins.
        TfrmBackupOptions dialog(owner);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    const QString name = archiveName(now());
    // Read after the dialog has closed, because the user may have picked another folder in it.
    const QString folder = folderOf(IniOptions->BackupDestDir);
    if (!QDir().mkpath(folder)) {
        ShowError(QStringLiteral("无法创建指定备份目录，请重新设置！"));
        return;
    }
    QString copy;
    try {
        copy = copyStoreToWorkFolder();
    } catch (const DatabaseError&) {
        ShowError(QStringLiteral("文件正在使用，请重新启动软件后备份！"));
        return;
    }
    const QString archive = folder + name;
    try {
        ZipOneFile(copy, archive);
    } catch (const ArchiveError& error) {
        ShowError(error.message());
        return;
    }
    IniOptions->BackupLastDate = dateToText(now().date());
    revealArchive(archive);
}

bool TBackup::restoreFromArchive(const QString& archive) {
    // The leading dot and the suffix keep the extracted file apart from the live store in the same
    // folder.
    const QString restored = AppPath + QStringLiteral(".") + kStoreName + QStringLiteral(".restore");
    try {
        dmMain->conMain->close();
        // The order protects the store: a failed safety backup throws before anything is
        // extracted, and a failed check throws before anything is replaced.
        RunAutoBackup();
        ZipArchive::extractEntry(archive, kStoreName, restored, kMaxStoreSize);
        checkRestoredStore(restored);
        replaceStore(restored);
    } catch (const std::exception& error) {
        // Removes what a failed extraction, check or rename left behind; the rename is the last
        // step that can throw, so a store already replaced never gets here.
        QFile::remove(restored);
        ShowError(exceptionText(error));
        return false;
    }
    ShowInfo(QStringLiteral("数据还原成功！"));
    return true;
}
