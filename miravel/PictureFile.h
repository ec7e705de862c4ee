#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Reading and rewriting picture files by name. A picture is rewritten in the format it was
// read in, through a temporary file renamed over the original, so a failed write never leaves a
// half-written picture behind.
class PictureFile {
public:
    // Reads the picture (format from its content, then its name), turned upright by its
    // orientation tag. A null image when the file cannot be read.
    static QImage load(const QString& path, QByteArray* format = nullptr);

    // Writes `image` over `path` in `format` (the one load() reported). False, with a Chinese
    // reason in *error, when the format cannot be written or the file cannot be replaced.
    static bool save(const QImage& image, const QString& path, const QByteArray& format,
                     QString* error);

    // Lower-case file name suffixes of the picture formats that can be read.
    static const QStringList& readableSuffixes();
    static bool hasReadableSuffix(const QString& fileName);
};
