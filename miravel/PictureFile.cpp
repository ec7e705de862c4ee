#include "PictureFile.h"

#include "ImageLoader.h"
#include "Jpeg2000Reader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// Rewriting a lossy picture costs quality every time; keep the loss small.
constexpr int kLossyQuality = 95;

QStringList collectReadableSuffixes() {
    QStringList suffixes;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        suffixes << QString::fromLatin1(format).toLower();
    suffixes.removeDuplicates();
    return suffixes;
}

} // namespace

QImage PictureFile::load(const QString& path, QByteArray* format) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Asked before reading: afterwards the reader no longer says.
    QByteArray detected = reader.format();
    QImage image = reader.read();
    if (image.isNull()) {
        // A file whose content does not say its format may still be read by its name.
        detected = QFileInfo(path).suffix().toLower().toLatin1();
        QImageReader byName(path, detected);
        byName.setAutoTransform(true);
        image = byName.read();
    }
    if (image.isNull()) {
        // Qt has no JPEG 2000 plugin; such pictures can be shown, not rewritten.
        image = imaging::loadImage(path);
        detected = QByteArrayLiteral("jp2");
    }
    if (format)
        *format = image.isNull() ? QByteArray() : detected;
    return image;
}

bool PictureFile::save(const QImage& image, const QString& path, const QByteArray& format,
                       QString* error) {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("没有可保存的图片"));
    if (!QImageWriter::supportedImageFormats().contains(format.toLower()))
        return fail(
            QStringLiteral("不支持保存这种格式的图片（%1）").arg(QString::fromLatin1(format)));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入文件：%1").arg(file.errorString()));
    QImageWriter writer(&file, format);
    writer.setQuality(kLossyQuality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return fail(QStringLiteral("图片编码失败：%1").arg(writer.errorString()));
    }
    if (!file.commit())
        return fail(QStringLiteral("无法替换文件：%1").arg(file.errorString()));
    return true;
}

const QStringList& PictureFile::readableSuffixes() {
    static const QStringList suffixes = collectReadableSuffixes();
    return suffixes;
}

bool PictureFile::hasReadableSuffix(const QString& fileName) {
    return readableSuffixes().contains(QFileInfo(fileName).suffix().toLower()) ||
           imaging::Jpeg2000Reader::hasJpeg2000Suffix(fileName);
}
