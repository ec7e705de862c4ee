/*
 * Turns lists of vector objects into a binary clipboard format and back. A header of magic,
 * version and object count precedes the objects, whose fields write() and read() handle in the
 * same order. Decoding is all or nothing: a failed check on the header, an object or the end of
 * the data discards the whole list. put() and take() connect this format to QMimeData.
 */
#include "VectorObjectClipboard.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <cmath>

namespace imaging {

namespace {

constexpr quint32 kMagic = 0x4b585630; // "KXV0"
constexpr quint16 kVersion = 1;
constexpr double kMaxCoordinate = 1e6;

// Both limits are inclusive; NaN and infinities fail.
bool sane(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }
bool sane(const QPointF& p) {
    return sane(p.x(), -kMaxCoordinate, kMaxCoordinate) &&
           sane(p.y(), -kMaxCoordinate, kMaxCoordinate);
}

// The field order and the fixed-width casts are the format: a change here needs the same change in
// read() and a new kVersion. The selection state isn't written.
void write(QDataStream& out, const VectorObject& o) {
    out << qint32(o.kind) << qint32(o.points.size());
    for (const QPointF& p : o.points)
        out << p.x() << p.y();
    out << o.box.x() << o.box.y() << o.box.width() << o.box.height();
    out << o.hasPen << quint32(o.penColor.rgba()) << o.penWidth;
    out << o.hasBrush << quint32(o.brushColor.rgba());
    out << o.font.family() << qint32(o.font.pointSize()) << o.font.bold();
    out << o.text << quint32(o.textColor.rgba());
}

// On false, `o` may be partly filled, so the caller must drop it.
bool read(QDataStream& in, VectorObject& o) {
    qint32 kind = -1, count = -1;
    in >> kind >> count;
    // The count is checked before it sizes the reserve() below. Kinds 0 to 4 pass; 5 equals
    // kVectorKindCount and is refused before the cast to the enum.
    if (in.status() != QDataStream::Ok || kind < 0 || kind >= kVectorKindCount || count < 0 ||
        count > VectorObjectClipboard::kMaxPoints)
        return false;
    o.kind = VectorKind(kind);
    o.points.clear();
    o.points.reserve(count);
    for (int i = 0; i < count; ++i) {
        double x = 0, y = 0;
        in >> x >> y;
        if (in.status() != QDataStream::Ok || !sane(QPointF(x, y)))
            return false;
        o.points << QPointF(x, y);
    }
    double bx = 0, by = 0, bw = 0, bh = 0;
    quint32 pen = 0, brush = 0, textColour = 0;
    QString family, text;
    qint32 points = 0;
    bool bold = false;
    in >> bx >> by >> bw >> bh >> o.hasPen >> pen >> o.penWidth >> o.hasBrush >> brush;
    // A QString's length is read before its characters; a bounded stream keeps a forged length
    // from allocating more than the data holds.
    in >> family >> points >> bold >> text >> textColour;
    // The stream keeps its first error, so one status test covers all the reads above. The limits
    // are checked before any of these values reach the box or the font.
    if (in.status() != QDataStream::Ok || !sane(QPointF(bx, by)) || !sane(bw, 0, kMaxCoordinate) ||
        !sane(bh, 0, kMaxCoordinate) || !sane(o.penWidth, 0, 1000) || points < 1 || points > 1000 ||
        family.size() > 200 || text.size() > VectorObjectClipboard::kMaxTextLength)
        return false;
    o.box = QRectF(bx, by, bw, bh);
    o.penColor = QColor::fromRgba(pen);
    o.brushColor = QColor::fromRgba(brush);
    o.textColor = QColor::fromRgba(textColour);
    // Only size and weight carry over; the family is read to stay in step with write(), but the
    // font is always built by textBoxFont(). That sets bold, so the stored flag is applied
    // afterwards.
    o.font = textBoxFont(points);
    o.font.setBold(bold);
    o.text = text;
    o.selected = false;
    return true;
}

} // namespace

QString VectorObjectClipboard::mimeType() {
    return QStringLiteral("application/x-kolvex-vector-objects");
}

QByteArray VectorObjectClipboard::encode(const QList<VectorObject>& objects) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Pins how Qt encodes doubles and strings, whatever Qt version runs; decode() must set the
    // same value.
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << qint32(objects.size());
    for (const VectorObject& object : objects)
        write(out, object);
    return data;
}

std::optional<QList<VectorObject>> VectorObjectClipboard::decode(const QByteArray& data) {
    // Oversized data is refused before any parsing.
    if (data.size() > kMaxBytes)
        return std::nullopt;
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 count = -1;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || count < 0 ||
        count > kMaxObjects)
        return std::nullopt;
    QList<VectorObject> objects;
    for (int i = 0; i < count; ++i) {
        VectorObject object;
        if (!read(in, object))
            return std::nullopt;
        objects << object;
    }
    // Leftover bytes mean the data doesn't match its count. An empty list is just the 10-byte
    // header (4 + 2 + 4) and decodes to an empty list, which differs from the nullopt of a
    // refusal.
    if (!in.atEnd())
        return std::nullopt;
    return objects;
}

bool VectorObjectClipboard::offers(const QMimeData* mime) {
    return mime && mime->hasFormat(mimeType());
}

// `mime` must not be null here, unlike in offers() and take().
void VectorObjectClipboard::put(QMimeData* mime, const QList<VectorObject>& objects) {
    mime->setData(mimeType(), encode(objects));
}

std::optional<QList<VectorObject>> VectorObjectClipboard::take(const QMimeData* mime) {
    if (!offers(mime))
        return std::nullopt;
    return decode(mime->data(mimeType()));
}

} // namespace imaging
