/*
 * Streams a recordset document to a device as it is produced, keeping no rows. The constructor
 * already writes the root, the schema and the opening of the data element, so the columns are
 * fixed from then on; writeRow adds one empty element per row, and finish must come last, once, to
 * close what the constructor opened. The column's type, not the type of the value, picks the text
 * form in valueText. Write failures surface only in finish.
 */
#include "XmlRowsetWriter.h"

#include "XmlRowsetNames.h"

#include <QDateTime>
#include <QIODevice>

namespace dataset {

namespace {

// A stored date ("yyyy-MM-dd", optionally with a time of day) in the form the format gives
// dateTime values; anything else is written as it is.
QString dateTimeText(const QVariant& value) {
    QDateTime time;
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        time = value.toDateTime();
    } else {
        const QString text = value.toString().trimmed();
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        // For 2024-03-05 08:30:00 the first ten characters give the date and those from position
        // 11 the clock; the separator between is not looked at. A date alone gets midnight, which
        // XmlRowsetReader turns back into a plain date.
        QTime clock = text.size() > 10
                          ? QTime::fromString(text.mid(11).trimmed(), Qt::ISODateWithMs)
                          : QTime(0, 0);
        if (!date.isValid() || !clock.isValid())
            return value.toString();
        time = QDateTime(date, clock);
    }
    // A fraction is written only when there is one: 250 ms ends in .250, a whole second ends after
    // its seconds.
    return time.toString(time.time().msec() ? QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-ddThh:mm:ss"));
}

// XML 1.0 has no way to carry control characters other than tab and line breaks, lone halves
// of surrogate pairs or U+FFFE/U+FFFF, not even as character references; they are dropped, so
// that one stray character does not make a whole pack impossible to export.
QString xmlText(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A complete pair is copied whole, and the extra ++i steps over its second half, which
        // would otherwise be met alone and dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept += c;
            kept += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD ||
                             (u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF);
        if (allowed)
            kept += c;
    }
    return kept;
}

} // namespace

XmlRowsetWriter::XmlRowsetWriter(QIODevice* device, QList<RowsetColumn> columns)
    : m_xml(device), m_columns(std::move(columns)) {
    using namespace XmlRowsetNames;
    m_xml.setAutoFormatting(true);
    m_xml.writeStartDocument();
    m_xml.writeStartElement(QStringLiteral("xml"));
    // Declared on the root, so the elements below share these prefixes. The prefix rs must keep
    // its name, because writeSchema writes rs:rowbase as plain text.
    m_xml.writeNamespace(kSchemaNs, QStringLiteral("s"));
    m_xml.writeNamespace(kDataTypeNs, QStringLiteral("dt"));
    m_xml.writeNamespace(kRowsetNs, QStringLiteral("rs"));
    m_xml.writeNamespace(kRowNs, QStringLiteral("z"));
    writeSchema();
    m_xml.writeStartElement(kRowsetNs, QStringLiteral("data"));
}

void XmlRowsetWriter::writeSchema() {
    using namespace XmlRowsetNames;
    m_xml.writeStartElement(kSchemaNs, QStringLiteral("Schema"));
    m_xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    m_xml.writeStartElement(kSchemaNs, QStringLiteral("ElementType"));
    m_xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    m_xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    int number = 0;
    for (const RowsetColumn& column : std::as_const(m_columns)) {
        m_xml.writeStartElement(kSchemaNs, QStringLiteral("AttributeType"));
        m_xml.writeAttribute(QStringLiteral("name"), column.name);
        m_xml.writeAttribute(kRowsetNs, QStringLiteral("number"), QString::number(++number));
        // Attributes written after an empty element still go into it, so type, maxLength and
        // maybenull all land on datatype; the end element below closes AttributeType.
        m_xml.writeEmptyElement(kSchemaNs, QStringLiteral("datatype"));
        m_xml.writeAttribute(kDataTypeNs, QStringLiteral("type"),
                             RowsetColumn::typeName(column.type));
        if (column.type == RowsetColumn::Type::String || column.type == RowsetColumn::Type::Binary)
            m_xml.writeAttribute(kDataTypeNs, QStringLiteral("maxLength"),
                                 QString::number(column.maxLength));
        m_xml.writeAttribute(kRowsetNs, QStringLiteral("maybenull"), QStringLiteral("true"));
        m_xml.writeEndElement();
    }
    m_xml.writeEmptyElement(kSchemaNs, QStringLiteral("extends"));
    m_xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    m_xml.writeEndElement(); // ElementType
    m_xml.writeEndElement(); // Schema
}

QString XmlRowsetWriter::valueText(const RowsetColumn& column, const QVariant& value) const {
    switch (column.type) {
    case RowsetColumn::Type::Binary:
        return QString::fromLatin1(value.toByteArray().toHex());
    case RowsetColumn::Type::DateTime:
        return dateTimeText(value);
    case RowsetColumn::Type::Float:
        // Seventeen significant digits are enough for a double to parse back to the same value.
        return QString::number(value.toDouble(), 'g', 17);
    case RowsetColumn::Type::Int:
    case RowsetColumn::Type::String:
        break;
    }
    return xmlText(value.toString());
}

void XmlRowsetWriter::writeRow(const QVariantList& values) {
    m_xml.writeEmptyElement(XmlRowsetNames::kRowNs, QStringLiteral("row"));
    for (int c = 0; c < m_columns.size(); ++c) {
        // value() gives a null for a position past the end, so a short list leaves out its last
        // columns. An empty text is not null and becomes an empty attribute.
        const QVariant value = values.value(c);
        if (!value.isNull())
            m_xml.writeAttribute(m_columns[c].name, valueText(m_columns[c], value));
    }
}

bool XmlRowsetWriter::finish(QString* error) {
    m_xml.writeEndElement(); // rs:data
    m_xml.writeEndElement(); // xml
    m_xml.writeEndDocument();
    // The stream writer never resets its error, so this one check also covers the schema and the
    // rows before it.
    if (m_xml.hasError()) {
        if (error)
            *error = QStringLiteral("无法写入导出文件。");
        return false;
    }
    return true;
}

} // namespace dataset
