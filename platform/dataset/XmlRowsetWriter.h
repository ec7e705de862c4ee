#pragma once

#include "RowsetColumn.h"

#include <QList>
#include <QVariantList>
#include <QXmlStreamWriter>

class QIODevice;

namespace dataset {

// Writes rows as a persisted recordset in XML, the exchange format other installations read:
// a root `xml` with the namespaces s, dt, rs and z, the schema `s:Schema` "RowsetSchema" with one
// `s:AttributeType` per column, then `rs:data` with one `z:row` per row. A value is an attribute
// of its column's name; a null value is left out; binary values are bin.hex.
//
//   XmlRowsetWriter writer(&file, columns);
//   writer.writeRow(values);            // one value per column, in column order
//   if (!writer.finish(&error)) …
class XmlRowsetWriter {
public:
    XmlRowsetWriter(QIODevice* device, QList<RowsetColumn> columns);

    void writeRow(const QVariantList& values);
    // Closes the document. False with a Chinese message when the device refused the text.
    bool finish(QString* error = nullptr);

private:
    void writeSchema();
    QString valueText(const RowsetColumn& column, const QVariant& value) const;

    QXmlStreamWriter m_xml;
    QList<RowsetColumn> m_columns;
};

} // namespace dataset
