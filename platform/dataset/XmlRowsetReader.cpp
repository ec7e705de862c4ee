/*
 * Pulls rows out of a recordset XML file in document order, over one QXmlStreamReader. readSchema
 * must succeed first: it collects the columns and stops on the start of the data element, setting
 * m_inData; after that each readRow turns one row element into a list of values in column order.
 * Every step advances through next(), so blank text and comments are skipped and forbidden content
 * is refused in one place. Failures go through fail(), which keeps the message in m_error, and
 * from then on readRow answers false.
 */
#include "XmlRowsetReader.h"

#include "XmlRowsetNames.h"

#include <QDateTime>
#include <QIODevice>

namespace dataset {

using namespace XmlRowsetNames;

// Hands the file to the XML reader and stops it when the file or one stretch of markup is
// longer than allowed, before the XML reader has buffered it.
class XmlRowsetReader::BoundedSource : public QIODevice {
public:
    BoundedSource(QIODevice* inner, const Limits& limits) : m_inner(inner), m_limits(limits) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool exceeded() const { return m_exceeded; }

protected:
    // Counts bytes as they pass: m_total for the whole file, m_sinceMarkup since the last opening
    // bracket. With markupBytes at 4, a bracket and four more bytes pass and a fifth stops the
    // reading. Both counts carry over between calls, so a stretch split over two reads is still
    // measured whole. The chunk that goes over is withheld.
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_exceeded)
            return -1;
        const qint64 n = m_inner->read(data, maxSize);
        if (n <= 0)
            return n;
        m_total += n;
        bool tooLong = m_total > m_limits.fileBytes;
        for (qint64 i = 0; i < n && !tooLong; ++i) {
            if (data[i] == '<')
                m_sinceMarkup = 0;
            else
                tooLong = ++m_sinceMarkup > m_limits.markupBytes;
        }
        if (tooLong) {
            m_exceeded = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* m_inner;
    Limits m_limits;
    qint64 m_total = 0;
    qint64 m_sinceMarkup = 0;
    bool m_exceeded = false;
};

namespace {

bool isElement(const QXmlStreamReader& xml, const QString& ns, const QString& name) {
    return xml.namespaceUri() == ns && xml.name() == name;
}

int hexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Two digits of either case make one byte: "4F" gives 4 << 4 | 15 = 79. An odd length or any other
// character, a blank included, refuses the value; an empty text is a valid empty array.
bool decodeBinHex(const QString& text, QByteArray* bytes) {
    if (text.size() % 2)
        return false;
    bytes->resize(text.size() / 2);
    for (qsizetype i = 0; i < bytes->size(); ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        (*bytes)[i] = char(high << 4 | low);
    }
    return true;
}

} // namespace

XmlRowsetReader::XmlRowsetReader(QIODevice* device) : XmlRowsetReader(device, Limits()) {}

// The device is not owned and must outlive the reader. m_xml is declared after m_source and so
// destroyed before it, never left holding a deleted source.
XmlRowsetReader::XmlRowsetReader(QIODevice* device, const Limits& limits)
    : m_limits(limits), m_source(new BoundedSource(device, limits)) {
    m_xml.setDevice(m_source.data());
    m_xml.setNamespaceProcessing(true);
}

// Defined here because deleting m_source needs the complete BoundedSource, which the header only
// declares.
XmlRowsetReader::~XmlRowsetReader() = default;

QStringList XmlRowsetReader::columnNames() const {
    QStringList names;
    for (const RowsetColumn& column : m_columns)
        names << column.name;
    return names;
}

// The first message wins: when next() has already said why it stopped, the caller's broader
// message is ignored. The answer is always false, so callers can return it directly.
bool XmlRowsetReader::fail(const QString& message) {
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

// The next token that matters: elements, their ends and text that is not blank. Anything that
// could pull in other text (a DTD, an entity reference) ends the reading.
bool XmlRowsetReader::next() {
    while (!m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(QStringLiteral("文件含有文档类型定义（DTD），不能导入。"));
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("文件含有实体引用，不能导入。"));
        case QXmlStreamReader::Characters:
            if (m_xml.isWhitespace())
                continue;
            return fail(QStringLiteral("文件第 %1 行有多余的文字，不是记录集文件。")
                            .arg(m_xml.lineNumber()));
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
            return true;
        default:
            continue;
        }
    }
    // To the XML reader a source stopped at a limit looks like a file that ends early, so this is
    // asked first; otherwise the message would call the file incomplete.
    if (m_source->exceeded())
        return fail(QStringLiteral("文件过大，或其中一行的数据过多，不能导入。"));
    if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(QStringLiteral("文件不完整（在第 %1 行中断）。").arg(m_xml.lineNumber()));
    if (m_xml.hasError())
        return fail(QStringLiteral("文件不是正确的 XML（第 %1 行：%2）。")
                        .arg(m_xml.lineNumber())
                        .arg(m_xml.errorString()));
    return fail(QStringLiteral("文件不完整。"));
}

// Leaves the reader on the start tag of the data element, so the next token readRow asks for is
// the first row or the end of the data.
bool XmlRowsetReader::readSchema() {
    if (!next() || !m_xml.isStartElement() || m_xml.name() != QLatin1String("xml") ||
        !m_xml.namespaceUri().isEmpty())
        return fail(QStringLiteral("文件不是记录集文件（没有根元素 xml）。"));
    bool haveSchema = false;
    while (next()) {
        if (m_xml.isEndElement() || m_xml.isEndDocument())
            break;
        if (isElement(m_xml, kSchemaNs, QStringLiteral("Schema")) &&
            m_xml.attributes().value(QStringLiteral("id")) == QLatin1String("RowsetSchema")) {
            haveSchema = true;
            continue; // its ElementType follows
        }
        if (haveSchema && isElement(m_xml, kSchemaNs, QStringLiteral("ElementType"))) {
            if (m_xml.attributes().value(QStringLiteral("name")) != QLatin1String("row"))
                return fail(QStringLiteral("文件的结构描述不是记录集的行。"));
            // Ends on the end tag of ElementType or on a failure; the hasError() after the loop
            // tells the two apart.
            while (next() && m_xml.isStartElement()) {
                if (isElement(m_xml, kSchemaNs, QStringLiteral("AttributeType"))) {
                    if (!readAttributeType())
                        return false;
                } else if (isElement(m_xml, kSchemaNs, QStringLiteral("extends"))) {
                    // The element must be empty. Its end tag is consumed here, or the loop would
                    // take it for the end of ElementType.
                    if (!next() || !m_xml.isEndElement())
                        return fail(QStringLiteral("文件的结构描述有误。"));
                } else {
                    return fail(QStringLiteral("文件的结构描述中有不认识的元素 %1。")
                                    .arg(m_xml.qualifiedName()));
                }
            }
            if (hasError())
                return false;
            // The end of the ElementType; the end of the Schema comes next.
            if (!next() || !m_xml.isEndElement())
                return fail(QStringLiteral("文件的结构描述有误。"));
            continue;
        }
        if (haveSchema && isElement(m_xml, kRowsetNs, QStringLiteral("data"))) {
            if (m_columns.isEmpty())
                return fail(QStringLiteral("文件的结构描述中没有列。"));
            m_inData = true;
            return true;
        }
        return fail(QStringLiteral("文件不是记录集文件（第 %1 行的 %2 不属于记录集）。")
                        .arg(m_xml.lineNumber())
                        .arg(m_xml.qualifiedName()));
    }
    if (hasError())
        return false;
    return fail(haveSchema ? QStringLiteral("文件中没有记录集的数据部分。")
                           : QStringLiteral("文件不是记录集文件（没有 RowsetSchema 结构描述）。"));
}

// Starts on the start tag of AttributeType and returns on its end tag. The datatype child may be
// missing; the column then keeps the type a new RowsetColumn has.
bool XmlRowsetReader::readAttributeType() {
    RowsetColumn column;
    column.name = m_xml.attributes().value(QStringLiteral("name")).toString();
    if (column.name.isEmpty())
        return fail(QStringLiteral("文件的结构描述中有一列没有名称。"));
    // Rows name their values by column, so two columns of one name could not be told apart.
    for (const RowsetColumn& known : std::as_const(m_columns)) {
        if (known.name == column.name)
            return fail(QStringLiteral("文件的结构描述中列 %1 出现了两次。").arg(column.name));
    }
    if (m_columns.size() >= m_limits.columns)
        return fail(QStringLiteral("文件的列数超过 %1，不能导入。").arg(m_limits.columns));
    while (next() && m_xml.isStartElement()) {
        if (!isElement(m_xml, kSchemaNs, QStringLiteral("datatype")))
            return fail(QStringLiteral("列 %1 的描述中有不认识的元素 %2。")
                            .arg(column.name, m_xml.qualifiedName()));
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QString type = attributes.value(kDataTypeNs, QStringLiteral("type")).toString();
        if (!type.isEmpty() && !RowsetColumn::typeOf(type, &column.type))
            return fail(QStringLiteral("列 %1 的数据类型 %2 不能导入。").arg(column.name, type));
        // A missing or unreadable length becomes 0 and is not an error.
        column.maxLength = attributes.value(kDataTypeNs, QStringLiteral("maxLength")).toLongLong();
        if (!next() || !m_xml.isEndElement())
            return fail(QStringLiteral("列 %1 的描述有误。").arg(column.name));
    }
    if (hasError())
        return false;
    m_columns << column;
    return true;
}

// Text that does not fit the column's type, an integer beyond 64 bits included, ends the whole
// reading through fail(), not just this value.
bool XmlRowsetReader::convert(const RowsetColumn& column, const QString& text, QVariant* value) {
    // An empty number or date is no value, as the store may hold an empty text there.
    if (column.type != RowsetColumn::Type::String && column.type != RowsetColumn::Type::Binary &&
        text.trimmed().isEmpty()) {
        *value = QVariant();
        return true;
    }
    bool ok = true;
    switch (column.type) {
    case RowsetColumn::Type::String:
        *value = text;
        break;
    case RowsetColumn::Type::Int:
        *value = text.trimmed().toLongLong(&ok);
        break;
    case RowsetColumn::Type::Float:
        *value = text.trimmed().toDouble(&ok);
        break;
    case RowsetColumn::Type::DateTime: {
        // 2024-03-05T00:00:00 comes back as the date 2024-03-05, while 2024-03-05T08:30:00 keeps
        // its time.
        const QString trimmed = text.trimmed();
        const QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        ok = time.isValid();
        // A date alone stays a date, as the store keeps one.
        if (ok && time.time() == QTime(0, 0))
            *value = time.date();
        else
            *value = time;
        break;
    }
    case RowsetColumn::Type::Binary: {
        QByteArray bytes;
        ok = decodeBinHex(text, &bytes);
        *value = bytes;
        break;
    }
    }
    if (ok)
        return true;
    // m_rows counts finished rows, so the row in hand is m_rows + 1. The quoted text is cut to 40
    // characters, as a value may be very long.
    return fail(QStringLiteral("第 %1 行的列 %2 的值不是 %3 类型：%4")
                    .arg(m_rows + 1)
                    .arg(column.name, RowsetColumn::typeName(column.type), text.left(40)));
}

// False means the end or a failure, and only hasError() tells which. The caller's list is written
// only once the row is complete, so a failure leaves its earlier contents in place.
bool XmlRowsetReader::readRow(QVariantList* row) {
    if (!m_inData || hasError())
        return false;
    if (!next())
        return false;
    if (m_xml.isEndElement()) { // the end of rs:data
        // Cleared first, so a further call answers false without touching the XML reader.
        m_inData = false;
        return readToEndOfDocument();
    }
    if (!isElement(m_xml, kRowNs, QStringLiteral("row")))
        return fail(QStringLiteral("文件的数据部分中有不认识的元素 %1（第 %2 行）。")
                        .arg(m_xml.qualifiedName())
                        .arg(m_xml.lineNumber()));
    // Tested after the end tag, so a file with exactly the allowed number of rows passes and only
    // one more row element is refused.
    if (m_rows >= m_limits.rows)
        return fail(QStringLiteral("文件的行数超过 %1，不能导入。").arg(m_limits.rows));
    // Starts as all nulls; a column the row leaves out stays null.
    QVariantList values(m_columns.size());
    const QXmlStreamAttributes attributes = m_xml.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        // c runs down to -1 when no column matches and stays -1 for an attribute with a namespace,
        // so one test below refuses both.
        qsizetype c = -1;
        if (attribute.namespaceUri().isEmpty()) {
            for (c = m_columns.size() - 1; c >= 0; --c) {
                if (m_columns[c].name == attribute.name())
                    break;
            }
        }
        if (c < 0)
            return fail(QStringLiteral("第 %1 行的 %2 不是文件结构描述中的列。")
                            .arg(m_rows + 1)
                            .arg(attribute.qualifiedName()));
        if (!convert(m_columns[c], attribute.value().toString(), &values[c]))
            return false;
    }
    // A row holds its values in attributes, so its end tag must follow at once.
    if (!next() || !m_xml.isEndElement())
        return fail(QStringLiteral("第 %1 行的格式有误。").arg(m_rows + 1));
    ++m_rows;
    *row = values;
    return true;
}

// After the data only the end of the root may follow; a file that stops before it is cut off.
bool XmlRowsetReader::readToEndOfDocument() {
    if (!next())
        return false;
    if (!m_xml.isEndElement())
        return fail(QStringLiteral("文件的数据部分之后有多余的内容。"));
    if (!next())
        return false;
    if (!m_xml.isEndDocument())
        return fail(QStringLiteral("文件的根元素之后有多余的内容。"));
    // False without a message is the good ending: readRow hands it on while hasError() stays
    // false.
    return false;
}

} // namespace dataset
