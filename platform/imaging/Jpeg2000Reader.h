#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace imaging {

// Reads JPEG 2000 pictures (JP2 files and bare J2K code streams) through OpenJPEG. The data is
// outside input: a damaged, truncated or oversized picture is refused with a message, never
// half-read.
class Jpeg2000Reader {
public:
    // The data starts like a JP2 file or a J2K code stream.
    static bool recognises(const QByteArray& data);
    // File name endings that stand for JPEG 2000.
    static bool hasJpeg2000Suffix(const QString& fileName);
    // The picture as 32-bit RGB (ARGB when it has an alpha channel) or 8-bit grey; on failure a
    // null picture and, when `error` is given, a message for the user.
    static QImage read(const QByteArray& data, QString* error = nullptr);
};

} // namespace imaging
