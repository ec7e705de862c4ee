/*
 * Stores a QTextFormat as a type byte, a property count and one record per property, and builds it
 * again from those bytes. Each record is an id, a kind byte and a value whose layout the kind
 * decides. writeValue and readValue mirror each other field by field, so a change to one needs the
 * same change in the other. Errors gather in the ByteReader's state, which read() checks before it
 * hands out a format.
 */
#include "TextFormatCodec.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QStringList>
#include <QTextLength>
#include <QTextOption>

namespace {

// These numbers are part of the written data. Renumbering them would make existing data read as
// other kinds; a new kind needs an unused number.
enum ValueKind : std::uint8_t {
    KindBool = 0,
    KindInt = 1,
    KindDouble = 2,
    KindText = 3,
    KindTextList = 4,
    KindColor = 5,
    KindBrush = 6,
    KindPen = 7,
    KindLength = 8,
    KindLengthList = 9,
    KindTabList = 10,
};

// The smallest property record: id, kind and a one-byte value.
constexpr qsizetype kMinPropertySize = 4 + 1 + 1;

// An invalid colour is the single byte 0. A valid one is 1 and then 16 bits for each channel,
// alpha included, so colours held in another model come back as RGB.
void writeColor(ByteWriter& out, const QColor& c) {
    out.u8(c.isValid() ? 1 : 0);
    if (c.isValid())
        out.i64(std::int64_t(c.rgba64()));
}

QColor readColor(ByteReader& in) {
    if (in.u8() == 0)
        return {};
    return QColor(QRgba64::fromRgba64(quint64(in.i64())));
}

// True for brushes that style and colour describe completely. Gradients and textures have styles
// from LinearGradientPattern up and carry data that is not stored, as does a transform.
bool plainBrush(const QBrush& b) {
    return b.style() < Qt::LinearGradientPattern && b.transform().isIdentity();
}

void writeLength(ByteWriter& out, const QTextLength& l) {
    out.u8(std::uint8_t(l.type()));
    out.f64(l.rawValue());
}

QTextLength readLength(ByteReader& in) {
    const std::uint8_t type = in.u8();
    const double value = in.f64();
    if (type > QTextLength::PercentageLength) {
        in.fail();
        return {};
    }
    return QTextLength(QTextLength::Type(type), value);
}

// Writes kind + value; false when the value is of a kind this container does not keep.
bool writeValue(ByteWriter& out, const QVariant& v) {
    // The kind byte goes out only once the value is known to be storable, so a refusal leaves
    // nothing in `out`.
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.u8(KindBool);
        out.u8(v.toBool() ? 1 : 0);
        return true;
    // Integers of all widths share one 64-bit form; the original width is not kept.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        out.u8(KindInt);
        out.i64(v.toLongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        out.u8(KindDouble);
        out.f64(v.toDouble());
        return true;
    case QMetaType::QString:
        out.u8(KindText);
        out.text(v.toString());
        return true;
    case QMetaType::QStringList: {
        const QStringList list = v.toStringList();
        out.u8(KindTextList);
        out.u32(std::uint32_t(list.size()));
        for (const QString& s : list)
            out.text(s);
        return true;
    }
    case QMetaType::QColor:
        out.u8(KindColor);
        writeColor(out, v.value<QColor>());
        return true;
    case QMetaType::QBrush: {
        const QBrush b = v.value<QBrush>();
        if (!plainBrush(b))
            return false;
        out.u8(KindBrush);
        out.u8(std::uint8_t(b.style()));
        writeColor(out, b.color());
        return true;
    }
    case QMetaType::QPen: {
        const QPen p = v.value<QPen>();
        // A custom dash line would also need its dash pattern, which has no place in the record.
        if (!plainBrush(p.brush()) || p.style() == Qt::CustomDashLine)
            return false;
        out.u8(KindPen);
        out.f64(p.widthF());
        out.u8(std::uint8_t(p.style()));
        // The shifts bring Qt's flag values into a byte: caps 0x00, 0x10, 0x20 become 0 to 2, and
        // joins 0x00, 0x40, 0x80, 0x100 become 0, 1, 2 and 4. Unshifted, 0x100 would be cut to 0.
        out.u8(std::uint8_t(p.capStyle() >> 4));
        out.u8(std::uint8_t(p.joinStyle() >> 6));
        out.u8(std::uint8_t(p.brush().style()));
        writeColor(out, p.color());
        return true;
    }
    case QMetaType::QTextLength:
        out.u8(KindLength);
        writeLength(out, v.value<QTextLength>());
        return true;
    default:
        break;
    }
    // This list type has no constant in QMetaType, its id is found at run time, and so it cannot
    // be a case of the switch.
    if (v.canConvert<QList<QTextLength>>() && v.typeId() == qMetaTypeId<QList<QTextLength>>()) {
        const auto list = v.value<QList<QTextLength>>();
        out.u8(KindLengthList);
        out.u32(std::uint32_t(list.size()));
        for (const QTextLength& l : list)
            writeLength(out, l);
        return true;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        // Tab stops are the one list of variants a text format holds.
        const QVariantList list = v.toList();
        for (const QVariant& item : list)
            if (item.typeId() != qMetaTypeId<QTextOption::Tab>())
                return false;
        out.u8(KindTabList);
        out.u32(std::uint32_t(list.size()));
        for (const QVariant& item : list) {
            const auto tab = item.value<QTextOption::Tab>();
            out.f64(tab.position);
            out.u8(std::uint8_t(tab.type));
            out.u16(tab.delimiter.unicode());
        }
        return true;
    }
    return false;
}

// An unknown kind or a value out of range fails the reader and mostly yields an invalid QVariant;
// callers go by in.ok(), not by the value.
QVariant readValue(ByteReader& in) {
    switch (in.u8()) {
    case KindBool:
        return QVariant(in.u8() != 0);
    case KindInt: {
        const std::int64_t n = in.i64();
        // QTextFormat's integer getters accept only a variant holding int and give 0 for others,
        // so whatever fits is returned as int.
        if (n >= INT_MIN && n <= INT_MAX)
            return QVariant(int(n));
        return QVariant(qlonglong(n));
    }
    case KindDouble:
        return QVariant(in.f64());
    case KindText:
        return QVariant(in.text());
    case KindTextList: {
        const std::uint32_t n = in.count(4);
        QStringList list;
        for (std::uint32_t i = 0; i < n && in.ok(); ++i)
            list << in.text();
        return QVariant(list);
    }
    case KindColor:
        return QVariant(readColor(in));
    case KindBrush: {
        const std::uint8_t style = in.u8();
        const QColor color = readColor(in);
        if (style >= Qt::LinearGradientPattern) {
            in.fail();
            return {};
        }
        return QVariant(QBrush(color, Qt::BrushStyle(style)));
    }
    case KindPen: {
        const double width = in.f64();
        const std::uint8_t style = in.u8();
        const std::uint8_t cap = in.u8();
        const std::uint8_t join = in.u8();
        const std::uint8_t brushStyle = in.u8();
        const QColor color = readColor(in);
        // Checked before the casts, so that no number outside Qt's enums reaches the pen. The
        // limits match what writeValue lets through after its shifts.
        if (style >= Qt::CustomDashLine || cap > 2 || join > 4 ||
            brushStyle >= Qt::LinearGradientPattern) {
            in.fail();
            return {};
        }
        QPen pen(QBrush(color, Qt::BrushStyle(brushStyle)), width, Qt::PenStyle(style),
                 Qt::PenCapStyle(cap << 4), Qt::PenJoinStyle(join << 6));
        return QVariant(pen);
    }
    case KindLength:
        return QVariant::fromValue(readLength(in));
    case KindLengthList: {
        // Nine bytes is one length as writeLength stores it: a type byte and a double.
        const std::uint32_t n = in.count(9);
        QList<QTextLength> list;
        for (std::uint32_t i = 0; i < n && in.ok(); ++i)
            list << readLength(in);
        return QVariant::fromValue(list);
    }
    case KindTabList: {
        // Eleven bytes is one tab: 8 for the position, 1 for the type, 2 for the delimiter.
        const std::uint32_t n = in.count(11);
        QVariantList list;
        for (std::uint32_t i = 0; i < n && in.ok(); ++i) {
            QTextOption::Tab tab;
            tab.position = in.f64();
            const std::uint8_t type = in.u8();
            tab.delimiter = QChar(in.u16());
            // The tab is still appended, but the failed reader ends the loop and read() drops the
            // whole format.
            if (type > QTextOption::DelimiterTab)
                in.fail();
            tab.type = QTextOption::TabType(type);
            list << QVariant::fromValue(tab);
        }
        return QVariant(list);
    }
    default:
        in.fail();
        return {};
    }
}

} // namespace

void TextFormatCodec::write(ByteWriter& out, const QTextFormat& format,
                            const QList<int>& leaveOut) {
    out.u8(std::uint8_t(format.type()));
    // The records are gathered apart because the count stands before them and is known only when
    // each value has been tried.
    ByteWriter props;
    std::uint32_t count = 0;
    const QMap<int, QVariant> all = format.properties();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // The object index ties a format to an object inside its own document and would mean
        // nothing in another one.
        if (it.key() == QTextFormat::ObjectIndex || leaveOut.contains(it.key()))
            continue;
        ByteWriter value;
        // A property of a kind that is not kept is left out without an error and is not counted. A
        // stored bool takes 4 + 1 + 1 = 6 bytes, the least a record can.
        if (!writeValue(value, it.value()))
            continue;
        props.u32(std::uint32_t(it.key()));
        props.raw(value.data());
        ++count;
    }
    out.u32(count);
    out.raw(props.data());
}

bool TextFormatCodec::read(ByteReader& in, QTextFormat* format) {
    const std::uint8_t type = in.u8();
    if (type != QTextFormat::BlockFormat && type != QTextFormat::CharFormat &&
        type != QTextFormat::ListFormat && type != QTextFormat::FrameFormat) {
        in.fail();
        return false;
    }
    QTextFormat result{int(type)};
    const std::uint32_t count = in.count(kMinPropertySize);
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::uint32_t id = in.u32();
        const QVariant value = readValue(in);
        // write() leaves the object index out, so finding one means damaged data. An id above
        // INT_MAX would turn negative in the cast below.
        if (id == QTextFormat::ObjectIndex || id > std::uint32_t(INT_MAX))
            in.fail();
        if (in.ok())
            result.setProperty(int(id), value);
    }
    // `format` is assigned only after everything was read well, so on failure the caller's format
    // stays as it was.
    if (!in.ok())
        return false;
    *format = result;
    return true;
}
