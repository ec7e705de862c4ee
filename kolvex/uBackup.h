#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

// The backups of the question store: zip archives "V5错题备份<yyyyMMddhhmmss>.zip" in the backup
// folder holding the store as the one entry Varnok_SV5.db, and the restore from such an archive.
// The store is always copied through the database (a consistent copy under the store's key),
// never as a raw file, and archives are written under a temporary name and renamed into place.
class TBackup {
public:
    static QString archiveName(const QDateTime& when);

    // Writes `zipName` holding `fileName` under its bare name; throws ArchiveError.
    static bool ZipOneFile(const QString& fileName, const QString& zipName);

    // The silent backup (at exit, before a restore or an import): returns the archive written.
    // A missing backup folder is created; when that fails the archive goes to backup/ in the
    // program folder for this once (the setting stays) and the user is told. Closes the main
    // connection; the next use opens it again. Throws (ArchiveError, DatabaseError) before
    // BackupLastDate changes.
    static QString RunAutoBackup();

    // The backup tile's work: the options dialog, then on "确定" the archive, shown in the file
    // manager. Failures are shown; the main connection stays open.
    static void BackupWithOptions(QWidget* owner);

    // Replaces the store by the Varnok_SV5.db of `archive`, after a safety backup. Only that one
    // root entry is read, into a temporary file beside the store that must open with the store's
    // key and hold the question table; every connection to the store is closed before the file
    // is renamed into place. Anything else (an archive of the old version, a damaged one, one of
    // another key) is shown as an error and leaves the store as it was. True on success.
    static bool restoreFromArchive(const QString& archive);

    // The clock of the archive names, and how an archive is shown to the user; tests replace
    // them.
    static std::function<QDateTime()> now;
    static std::function<void(const QString& archive)> revealArchive;

    // The file dialog of the restore and the old-version import: zip archives, starting in the
    // backup folder. Empty when cancelled.
    static QString chooseArchive();

    static QString storeFile();
    static QString workFolder(); // temp/ of the program folder, made when missing
};
