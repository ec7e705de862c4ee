/*
 * Converts a batch of metafiles to PNG in one LibreOffice run. toPng writes them into a flat
 * OpenDocument text, has it exported as HTML with embedded images, and picks the pictures out of
 * the img tags. The index in each frame's name is what ties a returned picture to its metafile, so
 * it has to stay the same from the input list to the result list. Whatever fails on the way leaves
 * the entry concerned empty.
 */
#include "MetafileRasteriser.h"

#include "DocConverter.h"
#include "PartPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Written into the frame names and searched for in the name attributes of the exported HTML, so
// both sides must use this constant.
const char* const kFrameName = "kxmeta";

// A text document holding the pictures in frames named by their index.
QByteArray picturesDocument(const QList<QByteArray>& metafiles) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>";
    // Empty entries get no frame but still use up their index, so the names keep matching
    // positions in the list.
    for (qsizetype i = 0; i < metafiles.size(); ++i) {
        if (metafiles[i].isEmpty())
            continue;
        xml += "<text:p><draw:frame draw:name=\"" + QByteArray(kFrameName) + QByteArray::number(i) +
               "\" svg:width=\"2cm\" svg:height=\"1cm\" text:anchor-type=\"as-char\"><draw:image>"
               "<office:binary-data>" + metafiles[i].toBase64() +
               "</office:binary-data></draw:image></draw:frame></text:p>";
    }
    return xml + "</office:text></office:body></office:document>";
}

// A picture LibreOffice drew: decoded within the bounds, and not one colour all over (a metafile
// it could not make sense of comes back blank). Our own PNG of it, or empty.
QByteArray takePicture(QByteArray png) {
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size comes from the header, so an oversized picture is turned down before memory is
    // spent on decoding it. Both limits are needed: 8000 by 8000 passes the side limit but has 64
    // million pixels, while 6000 by 4000 is just within the 24 million.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MetafileRasteriser::kMaxSide ||
        size.height() > MetafileRasteriser::kMaxSide ||
        qint64(size.width()) * size.height() > MetafileRasteriser::kMaxPixels)
        return {};
    // This format has exactly one QRgb per pixel, which the line-by-line comparison below depends
    // on. A failed read stays a null image through the conversion.
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    // One pixel that differs from the first is enough to accept the picture; only a blank one is
    // scanned to the end.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != first)
                return PartPicture::encodePng(image);
    }
    return {};
}

} // namespace

bool MetafileRasteriser::isMetafile(const QByteArray& bytes) {
    // Covers the furthest read below, the four bytes at offset 40, so the fixed offsets need no
    // checks of their own.
    if (bytes.size() < 44)
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (qFromLittleEndian<quint32>(data) == 0x9AC6CDD7u) // placeable WMF
        return true;
    if (qFromLittleEndian<quint32>(data) == 1 && bytes.mid(40, 4) == " EMF")
        return true;
    // A plain WMF has no signature, so three header fields must agree: type 1 or 2, a header of 9
    // words, and a known version. The bytes 01 00 09 00 00 03 give 1, 9 and 0x300 and pass.
    const quint16 type = qFromLittleEndian<quint16>(data);
    const quint16 headerWords = qFromLittleEndian<quint16>(data + 2);
    const quint16 version = qFromLittleEndian<quint16>(data + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x100 || version == 0x300);
}

QList<QByteArray> MetafileRasteriser::toPng(const QList<QByteArray>& metafiles, QString* error) {
    // Sized for the whole input from the start, so every early return still gives one entry per
    // metafile.
    QList<QByteArray> pictures(metafiles.size());
    QList<QByteArray> taken;
    // A metafile over the size limit is replaced by an empty entry, not dropped, which would shift
    // the indexes after it. Those beyond kMaxPictures are not sent and stay empty.
    for (qsizetype i = 0; i < metafiles.size() && i < kMaxPictures; ++i)
        taken << (metafiles[i].size() <= kMaxMetafileBytes ? metafiles[i] : QByteArray());
    bool any = false;
    for (const QByteArray& m : taken)
        any = any || !m.isEmpty();
    // With nothing to draw, the cost of starting LibreOffice is saved.
    if (!any)
        return pictures;

    QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = QStringLiteral("无法创建转换所需的临时文件夹。");
        return pictures;
    }
    const QString source = folder.filePath(QStringLiteral("pictures.fodt"));
    QFile document(source);
    if (!document.open(QIODevice::WriteOnly) || document.write(picturesDocument(taken)) < 0) {
        *error = QStringLiteral("无法写入转换所需的临时文件。");
        return pictures;
    }
    // Flushes the buffered data to disk; the other process could otherwise read a cut-off
    // document.
    document.close();
    const QString outDir = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    if (!m_converter.run(QStringLiteral("html:HTML (StarWriter):EmbedImages"), {source}, outDir, error))
        return pictures;

    // The export takes its base name from the source, pictures.fodt, so the two names must be
    // changed together.
    QFile html(QDir(outDir).filePath(QStringLiteral("pictures.html")));
    if (html.size() > kMaxOutputBytes || !html.open(QIODevice::ReadOnly))
        return pictures;
    const QString text = QString::fromLatin1(html.readAll());
    static const QRegularExpression tag(QStringLiteral("<img\\b[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Name and data are searched for separately within one tag, so their order does not matter. At
    // most six digits keep the index well within range of the conversion.
    static const QRegularExpression name(QStringLiteral("\\bname=\"%1(\\d{1,6})\"").arg(QLatin1String(kFrameName)));
    static const QRegularExpression data(QStringLiteral("\\bsrc=\"data:image/png;base64,([A-Za-z0-9+/=\\s]*)\""));
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QString img = it.next().captured();
        const auto n = name.match(img);
        const auto d = data.match(img);
        const qsizetype index = n.hasMatch() ? n.captured(1).toLongLong() : -1;
        // The index comes from the converter's output, so it is checked against the list before it
        // is used to write.
        if (index < 0 || index >= taken.size() || !d.hasMatch())
            continue;
        pictures[index] = takePicture(QByteArray::fromBase64(d.captured(1).toLatin1()));
    }
    return pictures;
}
