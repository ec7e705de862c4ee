#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace imaging {

// Loads a picture through Qt's image plugins, and JPEG 2000 (which they lack) through OpenJPEG.
// Orientation tags of photos are applied. On failure a null picture and, when `error` is given,
// a message for the user naming the file.
QImage loadImage(const QString& path, QString* error = nullptr);

// The same for a picture held in memory (a document's picture bytes, an upload).
QImage loadImage(const QByteArray& data, QString* error = nullptr);

} // namespace imaging
