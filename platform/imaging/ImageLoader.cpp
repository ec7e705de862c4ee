/*
 * Decodes a picture from a path or from bytes by asking Qt's plugins first and turning to
 * Jpeg2000Reader when they give nothing. Both overloads point a missing `error` at a local string,
 * so the later steps can write messages without testing it.
 */
#include "ImageLoader.h"

#include "Jpeg2000Reader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QObject>

namespace imaging {

namespace {

QImage readWithPlugins(QImageReader& reader) {
    reader.setAutoTransform(true);
    return reader.read();
}

// JPEG 2000 data is decoded whole in memory; a file larger than any picture the reader would
// accept is not read at all.
qint64 largestJpeg2000File() {
    // The limit is in megabytes and 0 means no limit, in which case INT_MAX bytes applies; a limit
    // of 256 gives 268435456 bytes.
    const int limitMb = QImageReader::allocationLimit();
    return limitMb > 0 ? qint64(limitMb) * 1024 * 1024 : qint64(INT_MAX);
}

} // namespace

QImage loadImage(const QString& path, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    QImageReader reader(path);
    QImage image = readWithPlugins(reader);
    if (!image.isNull())
        return image;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QObject::tr("无法读取图片文件“%1”。").arg(path);
        return {};
    }
    // peek() leaves the read position at the start, so readAll() below still delivers the
    // signature. A matching suffix alone also passes, and the reader then refuses the content with
    // its own reason.
    if (!Jpeg2000Reader::recognises(file.peek(16)) && !Jpeg2000Reader::hasJpeg2000Suffix(path)) {
        *error = QObject::tr("无法打开图片“%1”：文件已损坏或格式不支持。").arg(path);
        return {};
    }
    if (file.size() > largestJpeg2000File()) {
        *error = QObject::tr("图片文件“%1”太大，无法打开。").arg(path);
        return {};
    }
    QString why;
    image = Jpeg2000Reader::read(file.readAll(), &why);
    if (image.isNull())
        *error = QObject::tr("无法打开图片“%1”：%2").arg(path, why);
    return image;
}

QImage loadImage(const QByteArray& data, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = readWithPlugins(reader);
    if (!image.isNull())
        return image;
    if (Jpeg2000Reader::recognises(data))
        return Jpeg2000Reader::read(data, error);
    *error = QObject::tr("图片数据已损坏或格式不支持。");
    return image;
}

} // namespace imaging
