#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>

// Where and how an uploaded picture is stored: one folder a day under the upload folder, the sent
// name without any folder or drive part, and a write that never leaves half a file behind. The
// errors name the full paths; they are for the server's own log, not for the phone.
class UploadStore {
public:
    // The sent name with every folder part ("/" and "\" alike) and a drive prefix removed; empty
    // when nothing usable is left ("", ".", "..", control characters).
    static QString safeFileName(const QString& sent);
    static QString dayFolder(const QString& uploadDir, const QDate& day);
    // The longest file name, in bytes of its encoded form, that the file system of `folder` (or
    // of its nearest existing parent) takes.
    static int nameLimit(const QString& folder);
    static bool isNameTooLong(const QString& folder, const QString& name) {
        return QFile::encodeName(name).size() > nameLimit(folder);
    }
    // Creates the folder with its parents; false with `error` set when it cannot.
    static bool makeFolder(const QString& folder, QString* error);
    // Writes to a temporary file beside the target and renames it over the target, so a failed
    // or concurrent upload never leaves a partial file under the picture's name.
    static bool writeFile(const QString& path, const QByteArray& bytes, QString* error);
};
