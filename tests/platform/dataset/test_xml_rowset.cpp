// XML rowset files: what the writer produces reads back value for value, a hand-written file in
// the format's usual shape (other prefixes, single quotes, upper-case hex) reads, and every kind
// of broken or hostile file stops the reader with a message instead of a row.
#include "XmlRowsetReader.h"
#include "XmlRowsetWriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QtTest>

using dataset::RowsetColumn;
using dataset::XmlRowsetReader;
using dataset::XmlRowsetWriter;

// Registering the type lets boundsStopTheReading_data() hold a Limits in a test column and QFETCH
// take it out again.
Q_DECLARE_METATYPE(XmlRowsetReader::Limits)

namespace {

using T = RowsetColumn::Type;

// The order matters: rows passed to written() with these columns list their values the same way.
// There are five columns, which boundsStopTheReading() relies on for its column limit of 4.
QList<RowsetColumn> sampleColumns() {
    return {{"Id", T::String, 100},
            {"lvl", T::Int, 0},
            {"score", T::Float, 0},
            {"when", T::DateTime, 0},
            {"doc", T::Binary, 1000}};
}

// Runs a whole rowset through the writer into memory: one writeRow() per row, then finish(), whose
// result decides whether the bytes count as good.
QByteArray written(const QList<RowsetColumn>& columns, const QList<QVariantList>& rows) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XmlRowsetWriter writer(&buffer, columns);
    for (const QVariantList& row : rows)
        writer.writeRow(row);
    QString error;
    // A failing QVERIFY2 expands to a plain return, which does not compile in a function returning
    // a value. The lambda gives it a void function to leave; after a failure the test is marked
    // failed and the bytes are still returned.
    [&] { QVERIFY2(writer.finish(&error), qPrintable(error)); }();
    return buffer.data();
}

// What one pass of the reader gave. After a failure, rows still holds those handed out before it,
// and columns stays empty if the schema itself was refused.
struct ReadResult {
    QStringList columns;
    QList<QVariantList> rows;
    QString error;
};

// The bytes are taken by value because QBuffer works on a non-const array that has to outlive it.
ReadResult readAll(QByteArray bytes, const XmlRowsetReader::Limits& limits = {}) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    XmlRowsetReader reader(&buffer, limits);
    ReadResult result;
    if (reader.readSchema()) {
        result.columns = reader.columnNames();
        QVariantList row;
        // The loop ends the same way at the end of the data and at a failure; only the error
        // string fetched afterwards tells the two apart.
        while (reader.readRow(&row))
            result.rows << row;
    }
    result.error = reader.errorString();
    return result;
}

QByteArray allBytes() {
    QByteArray bytes;
    // The counter is an int because a char could not reach 256 and the loop would never end.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// A file as the format's own tools write it: single quotes, tabs, other prefixes than ours for
// two namespaces, the z rows in between.
const char* const HandMade = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
	xmlns:d='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
	xmlns:rs='urn:schemas-microsoft-com:rowset'
	xmlns:row='#RowsetSchema'>
<s:Schema id='RowsetSchema'>
	<s:ElementType name='row' content='eltOnly' rs:updatable='true'>
		<s:AttributeType name='Id' rs:number='1' rs:writeunknown='true'>
			<s:datatype d:type='string' d:maxLength='30' rs:maybenull='false'/>
		</s:AttributeType>
		<s:AttributeType name='lvl' rs:number='2'>
			<s:datatype d:type='i4' d:maxLength='4' rs:precision='10' rs:fixedlength='true'/>
		</s:AttributeType>
		<s:AttributeType name='captureDate' rs:number='3'>
			<s:datatype d:type='dateTime' rs:dbtype='timestamp'/>
		</s:AttributeType>
		<s:AttributeType name='question' rs:number='4'>
			<s:datatype d:type='bin.hex' d:maxLength='2147483647' rs:long='true'/>
		</s:AttributeType>
		<s:AttributeType name='Remark' rs:number='5'/>
		<s:extends type='rs:rowbase'/>
	</s:ElementType>
</s:Schema>
<rs:data>
	<row:row Id='a1' lvl='3' captureDate='2024-05-04T00:00:00' question='00FFab10' Remark='&lt;b&gt; &amp; &#x4E2D;'/>
	<row:row Id='a2' captureDate='2024-05-04T08:09:10'/>
</rs:data>
</xml>
)";

} // namespace

class TestXmlRowset : public QObject {
    Q_OBJECT
private slots:
    void writtenRowsReadBackValueForValue() {
        // The text mixes markup characters and both kinds of quote with a line feed, a tab and a
        // carriage return. An XML parser turns raw white space of that kind inside an attribute
        // into spaces, so it survives only if the writer escapes it.
        const QVariantList full{QStringLiteral("中文 <&\"'>\n第二行\t制表\r回车"), 42, 2.5,
                                QDateTime(QDate(2024, 5, 4), QTime(8, 9, 10)), allBytes()};
        // Nulls are left out; an empty text and empty bytes are values.
        const QVariantList sparse{QString(""), QVariant(), QVariant(), QDate(2024, 5, 4),
                                  QByteArray("")};
        const ReadResult read = readAll(written(sampleColumns(), {full, sparse}));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.columns, (QStringList{"Id", "lvl", "score", "when", "doc"}));
        // This guards the indexing below: a failed comparison leaves the method before rows[1] is
        // touched.
        QCOMPARE(read.rows.size(), 2);
        QCOMPARE(read.rows[0][0].toString(), full[0].toString());
        QCOMPARE(read.rows[0][1].toLongLong(), 42);
        QCOMPARE(read.rows[0][2].toDouble(), 2.5);
        QCOMPARE(read.rows[0][3].toDateTime(), full[3].toDateTime());
        QCOMPARE(read.rows[0][4].toByteArray(), allBytes());
        QCOMPARE(read.rows[1][0].toString(), QString(""));
        // A null variant also gives an empty text from toString(), so the line above would pass
        // for a missing value too. This check tells the empty text from a null.
        QVERIFY(!read.rows[1][0].isNull());
        QVERIFY(read.rows[1][1].isNull());
        QVERIFY(read.rows[1][2].isNull());
        QCOMPARE(read.rows[1][3].typeId(), QMetaType::QDate); // a date stays a date
        QCOMPARE(read.rows[1][3].toDate(), QDate(2024, 5, 4));
        QCOMPARE(read.rows[1][4].toByteArray(), QByteArray());
    }

    // Texts in a DateTime column are normalised on writing: a bare date gets midnight, and the
    // space before the time becomes a T. The raw bytes are checked first, so a lenient reader
    // cannot hide a wrong form in the file.
    void storedDateTextsBecomeDateTimes() {
        const QByteArray xml = written({{"when", T::DateTime, 0}},
                                       {{QString("2024-05-04")}, {QString("2024-05-04 08:09:10")}});
        QVERIFY(xml.contains("when=\"2024-05-04T00:00:00\""));
        QVERIFY(xml.contains("when=\"2024-05-04T08:09:10\""));
        const ReadResult read = readAll(xml);
        QCOMPARE(read.rows.size(), 2);
        QCOMPARE(read.rows[0][0].toDate(), QDate(2024, 5, 4));
        QCOMPARE(read.rows[1][0].toDateTime(), QDateTime(QDate(2024, 5, 4), QTime(8, 9, 10)));
    }

    void charactersXmlCannotCarryAreDropped() {
        // U+0001, U+000B and U+FFFE are outside XML's character range, and D800 is half a
        // surrogate pair followed by a plain "c". The character at the end is a complete pair and
        // must stay, so dropping every surrogate would fail here.
        const QString text = QString("a") + QChar(0x1) + QChar(0xB) + "b" + QChar(0xFFFE) +
                             QChar(0xD800) + "c " + QString::fromUcs4(U"\U0001F600");
        const ReadResult read = readAll(written({{"t", T::String, 100}}, {{text}}));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // value(0) falls back to an empty default where operator[] would assert, so a missing row
        // shows up as a failed comparison.
        QCOMPARE(read.rows.value(0).value(0).toString(),
                 QString("abc ") + QString::fromUcs4(U"\U0001F600"));
    }

    void anEmptyRowsetHasTheSchemaAndNoRows() {
        // No writeRow() call happens here, so the schema must not depend on a first row.
        const QByteArray xml = written(sampleColumns(), {});
        QVERIFY(xml.contains("<s:Schema id=\"RowsetSchema\">"));
        QVERIFY(xml.contains("<s:AttributeType name=\"doc\""));
        QVERIFY(xml.contains("dt:type=\"bin.hex\""));
        QVERIFY(!xml.contains("z:row"));
        const ReadResult read = readAll(xml);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.columns.size(), 5);
        QVERIFY(read.rows.isEmpty());
    }

    // HandMade binds d and row to the namespaces of the data types and the rows, so a reader
    // matching on the writer's own dt: and z: would find nothing it knows.
    void aHandMadeFileReadsByNamespaceNotPrefix() {
        const ReadResult read = readAll(HandMade);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.columns, (QStringList{"Id", "lvl", "captureDate", "question", "Remark"}));
        QCOMPARE(read.rows.size(), 2);
        QCOMPARE(read.rows[0][0].toString(), QString("a1"));
        QCOMPARE(read.rows[0][1].toLongLong(), 3);
        QCOMPARE(read.rows[0][2].toDate(), QDate(2024, 5, 4));
        // The length is given because the first byte is zero, and a plain C string would end
        // there. The hex digits 00FFab10 mix both cases.
        QCOMPARE(read.rows[0][3].toByteArray(), QByteArray("\x00\xff\xab\x10", 4));
        QCOMPARE(read.rows[0][4].toString(), QString("<b> & 中")); // no datatype: a text
        // The second row has no lvl attribute; an absent attribute reads as null in its place and
        // does not shift the later columns.
        QVERIFY(read.rows[1][1].isNull());
        QCOMPARE(read.rows[1][2].toDateTime(), QDateTime(QDate(2024, 5, 4), QTime(8, 9, 10)));
        // An empty number is no number.
        const ReadResult empty = readAll(QByteArray(HandMade).replace("lvl='3'", "lvl=' '"));
        // A blank number gives a null without an error, while '3x' in the broken files stops the
        // reading.
        QVERIFY2(empty.error.isEmpty(), qPrintable(empty.error));
        QVERIFY(empty.rows[0][1].isNull());
    }

    // Most cases spoil one spot of HandMade. The row count shows where the reader noticed: rows
    // are handed out as they are read, so a fault in the second row still lets the first one
    // through.
    void brokenFilesStopWithAMessage_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message"); // a part of the expected message
        QTest::addColumn<int>("rowsBefore");  // rows handed out before the failure

        const QByteArray good = HandMade;
        // Works on a copy, so the cases stay independent. QByteArray::replace() changes every
        // occurrence, so the searched text should be found only at the spot meant; if it is not
        // found, the file stays good and the case fails.
        const auto replaced = [&good](const char* from, const char* to) {
            QByteArray copy = good;
            return copy.replace(from, to);
        };
        QTest::newRow("not XML") << QByteArray("Id,lvl\r\na1,3\r\n") << "不是正确的 XML" << 0;
        QTest::newRow("empty file") << QByteArray() << "不完整" << 0;
        QTest::newRow("XML that is no rowset")
            << QByteArray("<xml><table><tr>1</tr></table></xml>") << "不属于记录集" << 0;
        QTest::newRow("other root") << QByteArray("<html/>") << "没有根元素" << 0;
        // The prefix s stays but now stands for another namespace, so an element that still looks
        // right has to be refused.
        QTest::newRow("schema namespace by prefix only")
            << replaced("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882", "uuid:other") << "不属于记录集"
            << 0;
        QTest::newRow("row namespace by prefix only")
            << replaced("'#RowsetSchema'", "'#Other'") << "不认识的元素" << 0;
        QTest::newRow("no data part")
            << QByteArray(HandMade).left(good.indexOf("<rs:data>")) + "</xml>"
            << "没有记录集的数据部分" << 0;
        QTest::newRow("odd bin.hex") << replaced("00FFab10", "00FFab1") << "bin.hex" << 0;
        QTest::newRow("non-hex digit") << replaced("00FFab10", "00FFag10") << "bin.hex" << 0;
        // The expected word is int although the file declares the column as i4.
        QTest::newRow("bad number") << replaced("lvl='3'", "lvl='3x'") << "int" << 0;
        // Only the second row holds this time, so the first row is handed out before the failure.
        QTest::newRow("bad date") << replaced("2024-05-04T08:09:10", "tomorrow") << "dateTime" << 1;
        QTest::newRow("undeclared column")
            << replaced("Id='a2'", "Id='a2' Extra='1'") << "Extra" << 1;
        QTest::newRow("unknown data type") << replaced("'i4'", "'variant'") << "variant" << 0;
        // The cut falls just after the opening quote of the second row's Id: the first row is
        // whole, the second never becomes one.
        QTest::newRow("truncated in a row")
            << good.left(good.indexOf("Id='a2'") + 4) << "不完整" << 1;
        // Both rows are complete and already handed out when the missing end is noticed, so a
        // caller has to check the error after the last row as well.
        QTest::newRow("truncated after the rows")
            << good.left(good.indexOf("</rs:data>")) << "不完整" << 2;
        QTest::newRow("truncated before the root ends")
            << good.left(good.indexOf("</xml>")) << "不完整" << 2;
        QTest::newRow("trailing element")
            << replaced("</rs:data>", "</rs:data><rs:data/>") << "多余的内容" << 2;
        QTest::newRow("entity reference") << replaced("Remark='", "Remark='&secret;") << "XML" << 0;
        // The entity is properly declared here, yet the DTD itself is refused, before any row and
        // before the entity could be expanded.
        QTest::newRow("DTD with an entity")
            << "<?xml version='1.0'?><!DOCTYPE xml [<!ENTITY big 'xxxxxxxx'>]>" +
                   replaced("Remark='", "Remark='&big;")
            << "DTD" << 0;
        QTest::newRow("external entity")
            << "<!DOCTYPE xml SYSTEM 'file:///etc/passwd'>" + good << "DTD" << 0;
    }

    void brokenFilesStopWithAMessage() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(int, rowsBefore);
        const ReadResult read = readAll(file);
        // A file read without any error fails here too, since an empty string contains none of the
        // messages.
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        QCOMPARE(read.rows.size(), rowsBefore);
    }

    // Each case tightens one field and leaves the others at their defaults, so only that limit can
    // be the one that stops the reading.
    void boundsStopTheReading_data() {
        QTest::addColumn<XmlRowsetReader::Limits>("limits");
        QTest::addColumn<QString>("message");
        XmlRowsetReader::Limits markup;
        markup.markupBytes = 300; // the long row below has 512 hex digits
        XmlRowsetReader::Limits file;
        // Three rows of 512 hex digits each come to at least 1536 bytes, well over this limit.
        file.fileBytes = 1000;
        XmlRowsetReader::Limits rows;
        rows.rows = 2;
        XmlRowsetReader::Limits columns;
        columns.columns = 4;
        QTest::newRow("one row too long") << markup << "过大";
        QTest::newRow("file too long") << file << "过大";
        QTest::newRow("too many rows") << rows << "行数超过 2";
        QTest::newRow("too many columns") << columns << "列数超过 4";
    }

    void boundsStopTheReading() {
        QFETCH(XmlRowsetReader::Limits, limits);
        QFETCH(QString, message);
        const QVariantList row{QString("a"), 1, 1.0, QDate(2024, 1, 1), allBytes()};
        const QByteArray xml = written(sampleColumns(), {row, row, row});
        // The same bytes must read without error under the default limits; otherwise the failure
        // below would not prove that the tightened limit caused it.
        QVERIFY(readAll(xml).error.isEmpty());
        const ReadResult read = readAll(xml, limits);
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        // The limits take effect at different points, so the check asks only that not all three
        // rows come out.
        QVERIFY(read.rows.size() < 3);
    }
};

QTEST_GUILESS_MAIN(TestXmlRowset)
#include "test_xml_rowset.moc"
