#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// Where and how an uploaded picture is stored: one folder a day under the upload folder, the sent
// name without any folder or drive part, and a write that never leaves half a file behind.
class UploadStore {
public:
    // The sent name with every folder part ("/" and "\" alike) and a drive prefix removed; empty
    // when nothing usable is left ("", ".", "..", control characters).
    static QString safeFileName(const QString& sent);
    static QString dayFolder(const QString& uploadDir, const QDate& day);
    // Creates the folder with its parents; false with `error` set when it cannot.
    static bool makeFolder(const QString& folder, QString* error);
    // Writes to a temporary file beside the target and renames it over the target, so a failed
    // or concurrent upload never leaves a partial file under the picture's name.
    static bool writeFile(const QString& path, const QByteArray& bytes, QString* error);
};
