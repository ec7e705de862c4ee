#pragma once

#include "RowsetColumn.h"

#include <QList>
#include <QScopedPointer>
#include <QStringList>
#include <QVariantList>
#include <QXmlStreamReader>

class QIODevice;

namespace dataset {

// Reads a persisted recordset in XML (see XmlRowsetWriter) one row at a time, so a file of any
// length is never held in memory. The file is outside input: a DTD or an entity reference is
// refused, bin.hex must be pairs of hexadecimal digits, numbers and dates must parse, every row
// attribute must be a column of the schema, and the sizes below bound what it may hold. Any
// problem stops the reading with a Chinese message; a file is good only when readRow has
// answered false without an error, which it does after the whole document was read.
//
//   XmlRowsetReader reader(&file);
//   if (!reader.readSchema()) … reader.errorString();
//   QVariantList row;
//   while (reader.readRow(&row)) …      // one value per column, null where left out
//   if (reader.hasError()) …
class XmlRowsetReader {
public:
    struct Limits {
        qint64 fileBytes = qint64(4) << 30;
        // From one "<" to the next: bounds a row's start tag with all its values.
        qint64 markupBytes = qint64(128) << 20;
        int columns = 256;
        qint64 rows = 1000000;
    };

    explicit XmlRowsetReader(QIODevice* device);
    XmlRowsetReader(QIODevice* device, const Limits& limits);
    ~XmlRowsetReader();

    bool readSchema();
    const QList<RowsetColumn>& columns() const { return m_columns; }
    QStringList columnNames() const;

    bool readRow(QVariantList* row);
    qint64 rowsRead() const { return m_rows; }

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    class BoundedSource;

    bool next();
    bool fail(const QString& message);
    bool readAttributeType();
    bool readToEndOfDocument();
    bool convert(const RowsetColumn& column, const QString& text, QVariant* value);

    Limits m_limits;
    QScopedPointer<BoundedSource> m_source;
    QXmlStreamReader m_xml;
    QList<RowsetColumn> m_columns;
    qint64 m_rows = 0;
    bool m_inData = false;
    QString m_error;
};

} // namespace dataset
