#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextImageFormat>

// How a picture sits in its line of text: the seven placements the stored documents use.
enum class PictureVAlign : int {
    Baseline = 0, // bottom on the text baseline
    Middle = 1,   // centre on the baseline
    AbsTop = 2,   // top at the top of the line
    AbsBottom = 3,
    AbsMiddle = 4,
    Left = 5, // placed at the left or right edge; shown in the line on this platform
    Right = 6,
};
constexpr int kPictureVAlignCount = 7;

// One picture of a part document: the bytes exactly as they were put in (PNG stays PNG, JPEG
// stays JPEG), the record id it is known by, its placement and the caller's tag.
struct PartPicture {
    QString name;
    QString tag;
    PictureVAlign vAlign = PictureVAlign::Baseline;
    QByteArray bytes;

    QImage image() const; // decoded; null for bytes that are no picture
    bool isPng() const;
    static QByteArray encodePng(const QImage& image);
    static PartPicture fromImage(const QImage& image, const QString& name,
                                 PictureVAlign vAlign = PictureVAlign::Baseline);
};

// The character format of a picture in a QTextDocument. Its image name is the key of the picture's
// bytes in the document's PictureStore; name, tag and placement are properties of their own,
// because the record id of a picture may be empty and two pictures may share a record id.
namespace PictureFormat {
enum Property : int {
    Name = QTextFormat::UserProperty + 0x4b01,
    Tag = QTextFormat::UserProperty + 0x4b02,
    VAlign = QTextFormat::UserProperty + 0x4b03,
};

QTextImageFormat make(const QString& key, const PartPicture& picture);
// Sets name, tag and placement on an existing picture format (the display alignment follows).
void setAttributes(QTextImageFormat& format, const PartPicture& picture);
PictureVAlign vAlign(const QTextFormat& format);
QTextCharFormat::VerticalAlignment displayAlignment(PictureVAlign vAlign);
} // namespace PictureFormat
