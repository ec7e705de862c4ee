/*
 * Converts pictures between encoded bytes and images, and maps their placement to and from
 * character formats. The exact placement is kept as a property beside the coarser alignment that
 * Qt draws with, so it survives a round trip.
 */
#include "PartPicture.h"

#include <QBuffer>

QImage PartPicture::image() const {
    return QImage::fromData(bytes);
}

bool PartPicture::isPng() const {
    // Tests the eight-byte PNG signature only; nothing is decoded.
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

QByteArray PartPicture::encodePng(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

PartPicture PartPicture::fromImage(const QImage& image, const QString& name, PictureVAlign vAlign) {
    PartPicture p;
    p.name = name;
    p.vAlign = vAlign;
    p.bytes = encodePng(image);
    return p;
}

namespace PictureFormat {

QTextCharFormat::VerticalAlignment displayAlignment(PictureVAlign vAlign) {
    switch (vAlign) {
    case PictureVAlign::Middle:
    case PictureVAlign::AbsMiddle:
        return QTextCharFormat::AlignMiddle;
    case PictureVAlign::AbsTop:
        return QTextCharFormat::AlignTop;
    case PictureVAlign::AbsBottom:
        return QTextCharFormat::AlignBottom;
    // Baseline, Left and Right all end up here, so the placement cannot be read back from the
    // display alignment.
    default:
        return QTextCharFormat::AlignBaseline;
    }
}

void setAttributes(QTextImageFormat& format, const PartPicture& picture) {
    format.setProperty(Name, picture.name);
    format.setProperty(Tag, picture.tag);
    format.setProperty(VAlign, int(picture.vAlign));
    format.setVerticalAlignment(displayAlignment(picture.vAlign));
}

QTextImageFormat make(const QString& key, const PartPicture& picture) {
    QTextImageFormat format;
    format.setName(key);
    setAttributes(format, picture);
    return format;
}

PictureVAlign vAlign(const QTextFormat& format) {
    const int v = format.intProperty(VAlign);
    // A missing property reads as 0, which is Baseline, and an out-of-range number such as 7 falls
    // back to it too.
    return v >= 0 && v < kPictureVAlignCount ? PictureVAlign(v) : PictureVAlign::Baseline;
}

} // namespace PictureFormat
