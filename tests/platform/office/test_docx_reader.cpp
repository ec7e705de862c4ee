/*
 * Tests the reading of docx packages that are put together from XML snippets by DocxFixture and
 * written to a temporary directory. DocxReader::read turns a package into a QTextDocument, and the
 * tests look at its blocks, fragments, tables and pictures. List labels are read from a block
 * property, since they are not part of the text. Damaged or hostile packages must be refused with
 * a message that names the cause and leave the document empty. The last test puts a WordDocument
 * on top of a document read this way and edits it through that.
 */
#include "DocxFixture.h"
#include "DocxNumbering.h"
#include "DocxPackage.h"
#include "DocxReader.h"
#include "OfficeFormat.h"
#include "PartItems.h"
#include "PartDocumentReader.h"
#include "PictureStore.h"
#include "uRvePublic.h"
#include "WordDocument.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

using namespace DocxFixture;

namespace {

// decimal "%1.", chineseCounting "%1、", lowerLetter "%1)", upperRoman, a bullet, a two-level
// decimal "%1.%2", and a list that starts at 3.
const QByteArray kNumbering =
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2\"/></w:lvl>"
    "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
    "<w:numFmt w:val=\"chineseCounting\"/><w:lvlText w:val=\"%1、\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
    "<w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
    "<w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"4\"><w:lvl w:ilvl=\"0\">"
    "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xef\x82\xb7\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"5\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/>"
    "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"(%1)\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>"
    "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"3\"/></w:num>"
    "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"4\"/></w:num>"
    "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"5\"/></w:num>"
    "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"0\"/>"
    "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"10\"/></w:lvlOverride></w:num>";

// One entry for each block, with an empty string where there is no label, so the result also shows
// which paragraphs stayed outside the lists.
QStringList Labels(const QTextDocument& doc) {
    QStringList labels;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        labels << b.blockFormat().stringProperty(OfficeBlock::ListString);
    return labels;
}

} // namespace

// The tests with a _data slot run once for each row and write the same file name again. All files
// go into one directory that lives as long as the test object.
class TestDocxReader : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void listLabels_data();
    void listLabels();
    void listLabelFromParagraphStyle();
    void runFormatsBreaksAndEquation();
    void tableAndPictures();
    void hostilePackages_data();
    void hostilePackages();
    void externalPictureIgnored();
    void notAPackage();
    void resolveTarget_data();
    void resolveTarget();
    void wordModel();

private:
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

// The second argument of listParagraph is the w:numId, the third the level, counted from 0. In
// kNumbering the ids 1 to 6 stand for the abstract lists 0 to 5, and id 7 uses abstract list 0
// again with a start of its own.
void TestDocxReader::listLabels_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("labels");
    QByteArray fiveDecimal;
    QStringList fiveDecimalLabels;
    for (int i = 1; i <= 5; ++i) {
        fiveDecimal += listParagraph("q", 1);
        fiveDecimalLabels << QStringLiteral("%1.").arg(i);
    }
    QTest::newRow("decimal") << fiveDecimal << fiveDecimalLabels;
    QByteArray chinese;
    QStringList chineseLabels;
    // The numerals are written out instead of computed, so the expectation does not share a
    // mistake with the code under test. Eleven and twelve cover the step to two characters.
    const QStringList numerals = QString::fromUtf8("一 二 三 四 五 六 七 八 九 十 十一 十二").split(' ');
    for (const QString& n : numerals) {
        chinese += listParagraph("q", 2);
        chineseLabels << n + QString::fromUtf8("、");
    }
    QTest::newRow("chineseCounting") << chinese << chineseLabels;
    QByteArray letters;
    QStringList letterLabels;
    for (int i = 0; i < 28; ++i)
        letters += listParagraph("q", 3);
    for (int i = 0; i < 26; ++i)
        letterLabels << QString(QChar('a' + i)) + ")";
    // After z the letter is doubled, not counted on as in the columns of a spreadsheet: the 27th
    // label is aa and the 28th is bb, not ab.
    letterLabels << "aa)" << "bb)";
    QTest::newRow("letters past z") << letters << letterLabels;
    // Four items are needed to reach IV, the first numeral written by subtraction.
    QTest::newRow("roman") << listParagraph("a", 4) + listParagraph("b", 4) + listParagraph("c", 4) +
                                  listParagraph("d", 4)
                           << QStringList{"I.", "II.", "III.", "IV."};
    // The level text is a character meant for a symbol font, and the label expected is the
    // ordinary bullet. This level also declares no start value, which must do no harm.
    QTest::newRow("bullet in a symbol font") << listParagraph("a", 5)
                                             << QStringList{QString::fromUtf8("•")};
    // The start value 3 belongs to the first item, so the second is 4. The brackets come from the
    // level text "(%1)".
    QTest::newRow("start 3") << listParagraph("a", 6) + listParagraph("b", 6)
                             << QStringList{"(3)", "(4)"};
    // The second item on the upper level sets the lower one back: after 1.1 and 1.2 comes 2., and
    // the next lower item is 2.1, not 2.3. The level text "%1.%2" takes its first number from the
    // level above.
    QTest::newRow("levels restart below") << listParagraph("a", 1) + listParagraph("b", 1, 1) +
                                                 listParagraph("c", 1, 1) + listParagraph("d", 1) +
                                                 listParagraph("e", 1, 1)
                                          << QStringList{"1.", "1.1", "1.2", "2.", "2.1"};
    // Lists 1 and 7 share an abstract list but not a counter. List 7 starts at its override, 10,
    // and goes on to 11; list 1 then continues with 2 as if nothing had come between.
    QTest::newRow("start override, lists counted apart")
        << listParagraph("a", 1) + listParagraph("b", 7) + listParagraph("c", 7) + listParagraph("d", 1)
        << QStringList{"1.", "10.", "11.", "2."};
    // Id 0 switches numbering off and id 99 is not defined in kNumbering. Both give a paragraph
    // without a label, and the undefined one is no reason to refuse the file.
    QTest::newRow("plain paragraphs and numbering off")
        << paragraph("title") + listParagraph("a", 1) + listParagraph("b", 0) + listParagraph("c", 99)
        << QStringList{"", "1.", "", ""};
}

void TestDocxReader::listLabels() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, labels);
    QVERIFY(write(path("list.docx"), body, kNumbering));
    QTextDocument doc;
    QString error;
    QVERIFY2(DocxReader::read(path("list.docx"), &doc, &error), qPrintable(error));
    QCOMPARE(Labels(doc), labels);
}

void TestDocxReader::listLabelFromParagraphStyle() {
    // Question brings the numbering and names no level, so the first level applies. Derived says
    // nothing about lists itself and can get the numbering just through basedOn.
    const QByteArray styles =
        "<w:style w:type=\"paragraph\" w:styleId=\"Question\"><w:pPr><w:numPr><w:numId w:val=\"2\"/>"
        "</w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Derived\"><w:basedOn w:val=\"Question\"/>"
        "<w:rPr><w:b/></w:rPr></w:style>";
    // The third paragraph has the numbered style but sets the id to 0 directly; what the paragraph
    // says must win over its style.
    QVERIFY(write(path("styled.docx"),
                  paragraph("a", "<w:pStyle w:val=\"Question\"/>") +
                      paragraph("b", "<w:pStyle w:val=\"Derived\"/>") +
                      paragraph("c", "<w:pStyle w:val=\"Derived\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr>"),
                  kNumbering, styles));
    QTextDocument doc;
    QString error;
    QVERIFY2(DocxReader::read(path("styled.docx"), &doc, &error), qPrintable(error));
    // The first two paragraphs have different styles but the same list, so they are counted
    // together as one and two.
    QCOMPARE(Labels(doc), (QStringList{QString::fromUtf8("一、"), QString::fromUtf8("二、"), ""}));
    // The derived style's bold reaches its runs.
    QCOMPARE(doc.findBlockByNumber(1).begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
}

void TestDocxReader::runFormatsBreaksAndEquation() {
    // The size is given in half points, so 28 means 14 pt. The blank before the x survives because
    // of xml:space. The deleted run holds text that must not appear in the result at all.
    const QByteArray body =
        "<w:p><w:r><w:rPr><w:b/><w:i/><w:sz w:val=\"28\"/><w:color w:val=\"FF0000\"/></w:rPr>"
        "<w:t>Bold</w:t></w:r><w:r><w:t xml:space=\"preserve\"> x</w:t></w:r>"
        "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>2</w:t></w:r>"
        "<w:r><w:br/><w:t>next line</w:t><w:tab/><w:t>tab</w:t></w:r>"
        "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>"
        "<w:p><m:oMath><m:sSup><m:e><m:r><m:t>y</m:t></m:r></m:e><m:sup><m:r><m:t>3</m:t></m:r></m:sup>"
        "</m:sSup><m:r><m:t>=1</m:t></m:r></m:oMath></w:p>";
    QVERIFY(write(path("runs.docx"), body));
    QTextDocument doc;
    QString error;
    QVERIFY2(DocxReader::read(path("runs.docx"), &doc, &error), qPrintable(error));
    // The line break inside the first paragraph must not start a block of its own; it becomes a
    // line separator within the text.
    QCOMPARE(doc.blockCount(), 2);
    const QTextBlock first = doc.firstBlock();
    QCOMPARE(first.text(), QString("Bold x2") + QChar::LineSeparator + "next line\ttab");
    QTextBlock::iterator it = first.begin();
    const QTextCharFormat bold = it.fragment().charFormat();
    QCOMPARE(bold.fontWeight(), int(QFont::Bold));
    QVERIFY(bold.fontItalic());
    QCOMPARE(bold.fontPointSize(), 14.0);
    QCOMPARE(bold.foreground().color(), QColor(Qt::red));
    // A fragment is a stretch of text with one format. Here they are "Bold", " x" and "2", so two
    // steps lead from the first to the superscript.
    ++it;
    ++it;
    QCOMPARE(it.fragment().text(), QString("2"));
    QCOMPARE(it.fragment().charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);

    const QTextBlock math = first.next();
    // The equation is flattened to plain text in reading order. The exponent stays recognisable
    // through its format alone, which is checked on the second fragment.
    QCOMPARE(math.text(), QString("y3=1"));
    QTextBlock::iterator m = math.begin();
    ++m;
    QCOMPARE(m.fragment().text(), QString("3"));
    QCOMPARE(m.fragment().charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

void TestDocxReader::tableAndPictures() {
    const QByteArray png = pngBytes(40, 20, Qt::blue);
    // Three ways to place a picture: a DrawingML one with its size in EMU, a VML shape with its
    // size in points, and a VML shape without a size that refers to a metafile. The last table row
    // has a single cell across both columns.
    const QByteArray body =
        paragraph("before") +
        "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>"
        "<w:tr><w:tc><w:p><w:r><w:t>A1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B1</w:t></w:r></w:p></w:tc></w:tr>"
        "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p></w:tc></w:tr>"
        "</w:tbl>"
        "<w:p><w:r><w:t>pic:</w:t></w:r>" + inlinePicture("rId5", 952500, 476250) + "</w:p>"
        "<w:p><w:r><w:pict><v:shape style=\"width:30pt;height:15pt\"><v:imagedata r:id=\"rId6\"/>"
        "</v:shape></w:pict></w:r></w:p>"
        "<w:p><w:r><w:pict><v:shape><v:imagedata r:id=\"rId7\"/></v:shape></w:pict></w:r></w:p>";
    // The first two ids lead to the same part, once relative to the folder of the main document
    // and once as an absolute path from the package root.
    const QByteArray rels = relationships({{"rId5", "media/image1.png"},
                                           {"rId6", "/word/media/image1.png"},
                                           {"rId7", "media/image2.emf"}});
    QVERIFY(write(path("table.docx"), body, {}, {}, rels,
                  {{"word/media/image1.png", png}, {"word/media/image2.emf", "\x01\x00\x00\x00 not shown here"}}));
    QTextDocument doc;
    QString error;
    QVERIFY2(DocxReader::read(path("table.docx"), &doc, &error), qPrintable(error));

    // A table is a child frame of the root frame. The cast gives null for other frames, so the
    // pointer stays null when no table was made, and the check after the loop catches that.
    QTextTable* table = nullptr;
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame)))
            break;
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QString("B1"));
    // The second row has just one cell in the file; the span makes it cover the second column, and
    // the table keeps its two columns.
    QCOMPARE(table->cellAt(1, 0).columnSpan(), 2);
    QCOMPARE(table->cellAt(1, 0).firstCursorPosition().block().text(), QString("wide"));

    QList<PartItem> pictures;
    for (const PartItem& item : PartItems::list(doc))
        if (item.kind == PartItemKind::Picture)
            pictures << item;
    QCOMPARE(pictures.size(), 3);
    // The picture's bytes are kept as they came; its size is the one the document gives it.
    QCOMPARE(PartItems::picture(doc, pictures[0].index)->bytes, png);
    // 9525 EMU are one pixel at 96 to the inch, so 952500 by 476250 is 100 by 50. The image itself
    // has 40 by 20 pixels, so the size cannot have come from it.
    QCOMPARE(pictures[0].format.toImageFormat().width(), 100.0);
    QCOMPARE(pictures[0].format.toImageFormat().height(), 50.0);
    // 30 pt are 30 × 96 / 72 = 40 pixels.
    QCOMPARE(pictures[1].format.toImageFormat().width(), 40.0);
    // A metafile becomes a marked placeholder that can be shown.
    const PartPicture placeholder = *PartItems::picture(doc, pictures[2].index);
    // The package holds no PNG for this picture, so what is found here was made by the reader.
    QVERIFY(placeholder.isPng());
    QVERIFY(!placeholder.image().isNull());
}

void TestDocxReader::hostilePackages_data() {
    // The number selects a case of the switch in hostilePackages; the text is a piece of the
    // message expected, so each file must be refused for its own reason and not by some other
    // check.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bomb") << 0 << QString::fromUtf8("超出了允许的大小");
    QTest::newRow("picture target outside the package") << 1 << QString::fromUtf8("文档包以外");
    QTest::newRow("truncated document") << 2 << QString::fromUtf8("已损坏");
    QTest::newRow("entity declarations") << 3 << QString::fromUtf8("文档类型声明");
    QTest::newRow("nesting too deep") << 4 << QString::fromUtf8("嵌套层次过深");
    QTest::newRow("damaged numbering") << 5 << QString::fromUtf8("numbering.xml");
}

void TestDocxReader::hostilePackages() {
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const QString file = path("hostile.docx");
    switch (kind) {
    case 0: { // a picture that unpacks to far more than any document holds
        // The part is 1024 bytes over the limit for a single part, and the document refers to it,
        // so the reader has a reason to unpack it.
        QVERIFY(
            write(file, "<w:p>" + inlinePicture("rId1", 100, 100) + "</w:p>", {}, {},
                  relationships({{"rId1", "media/big.png"}}),
                  {{"word/media/big.png", QByteArray(DocxPackage::kMaxPartBytes + 1024, '\0')}}));
        break;
    }
    case 1:
        // The target counts from the folder word/, so the first step up reaches the package root
        // and the next two leave it. The package holds no such part; the message must be about the
        // place and not about a missing picture.
        QVERIFY(write(file, "<w:p>" + inlinePicture("rId1", 100, 100) + "</w:p>", {}, {},
                      relationships({{"rId1", "../../../etc/passwd"}})));
        break;
    case 2: {
        QByteArray xml = documentXml(paragraph("x") + paragraph("y"));
        // Cutting 30 bytes off the end takes the closing tags away, so the XML stops in the
        // middle. The ZIP around it is intact, which is why the package is put together by hand
        // with writeZip.
        xml.chop(30);
        QVERIFY(writeZip(file, {{"_rels/.rels", packageRels()}, {"word/document.xml", xml}}));
        break;
    }
    case 3: {
        // Expanded, the text would be just 100 characters, ten times ten. So the size is not the
        // matter here: the declaration itself must be enough to refuse the file.
        const QByteArray xml =
            "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><w:document " +
            QByteArray(kNamespaces) + "><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>";
        QVERIFY(writeZip(file, {{"_rels/.rels", packageRels()}, {"word/document.xml", xml}}));
        break;
    }
    case 4: {
        // Forty tables, each inside a cell of the next. The XML is well formed, so the depth is
        // the sole reason to refuse it.
        QByteArray nested = paragraph("x");
        for (int i = 0; i < 40; ++i)
            nested = "<w:tbl><w:tr><w:tc>" + nested + "</w:tc></w:tr></w:tbl>";
        QVERIFY(write(file, nested));
        break;
    }
    case 5:
        // The main document is in order and the numbering part breaks off. The file must still be
        // refused as a whole, with the damaged part named, instead of being shown without its
        // labels.
        QVERIFY(write(file, listParagraph("x", 1), "<w:abstractNum w:abstractNumId=\"0\"><w:lvl>"));
        break;
    }
    QTextDocument doc;
    // The document starts with text and the flag with true, the opposite of what is expected, so
    // the checks at the end show that the reader has changed both.
    doc.setPlainText("earlier");
    QString error;
    bool notPackage = true;
    QVERIFY(!DocxReader::read(file, &doc, &error, nullptr, &notPackage));
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY(!notPackage); // refused, never handed on to a converter
    QVERIFY(doc.isEmpty());
}

void TestDocxReader::externalPictureIgnored() {
    // The first argument, the list of parts inside the package, stays empty. The relationship is
    // passed as raw XML, because it needs the mode External.
    const QByteArray rels = relationships(
        {}, "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/image\" Target=\"http://127.0.0.1:9/x.png\" TargetMode=\"External\"/>");
    // The same external target is used once through r:link and once through r:embed, as the
    // attribute alone must not decide whether it is followed.
    QVERIFY(write(path("external.docx"),
                  "<w:p><w:r><w:t>see</w:t></w:r><w:r><w:drawing><wp:inline><a:blip r:link=\"rId9\"/>"
                  "</wp:inline></w:drawing></w:r></w:p>"
                  "<w:p><w:r><w:drawing><wp:inline><a:blip r:embed=\"rId9\"/></wp:inline></w:drawing></w:r></w:p>",
                  {}, {}, rels));
    QTextDocument doc;
    QString error;
    QStringList notes;
    QVERIFY2(DocxReader::read(path("external.docx"), &doc, &error, &notes), qPrintable(error));
    // An external picture is no error: the text around it is read as usual, and the picture is
    // left out.
    QCOMPARE(doc.firstBlock().text(), QString("see"));
    QVERIFY(!HasPicture(&doc));
    // Two places refer to the external picture, but the user gets a single note.
    QCOMPARE(notes.size(), 1);
}

void TestDocxReader::notAPackage() {
    QFile file(path("plain.docx"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The name ends in .docx but the content is no ZIP, so the content has to decide.
    file.write("{\\rtf1 not a package}");
    file.close();
    QTextDocument doc;
    QString error;
    // Starts as false, so a true afterwards was set by the reader. This tells a file of another
    // kind apart from a damaged or hostile package, for which hostilePackages expects false.
    bool notPackage = false;
    QVERIFY(!DocxReader::read(file.fileName(), &doc, &error, nullptr, &notPackage));
    QVERIFY(notPackage);
    QVERIFY(!error.isEmpty());
}

void TestDocxReader::resolveTarget_data() {
    // The source is the part that holds the reference, and the target is resolved against its
    // folder. An empty result means the target is refused.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("part");
    QTest::newRow("relative") << "word/document.xml" << "media/a.png" << "word/media/a.png";
    QTest::newRow("absolute") << "word/document.xml" << "/word/media/a.png" << "word/media/a.png";
    // One step up from word/ is the package root, which is still allowed; the row after it goes
    // one step further and is refused.
    QTest::newRow("up, still inside") << "word/document.xml" << "../media/a.png" << "media/a.png";
    QTest::newRow("up and out") << "word/document.xml" << "../../a.png" << "";
    // %2e is an encoded dot, so this is the same path as in the row above and must be refused like
    // it. A check made on the encoded text alone would let it through.
    QTest::newRow("encoded dots") << "word/document.xml" << "%2e%2e/%2e%2e/a.png" << "";
    QTest::newRow("drive") << "word/document.xml" << "C:/a.png" << "";
    QTest::newRow("backslash") << "word/document.xml" << "..\\..\\a.png" << "";
    // An empty source stands for the package itself, so the target counts from the root and no
    // folder is put in front.
    QTest::newRow("package root") << "" << "word/document.xml" << "word/document.xml";
}

void TestDocxReader::resolveTarget() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, part);
    QCOMPARE(DocxPackage::resolveTarget(source, target), part);
}

void TestDocxReader::wordModel() {
    const QByteArray png = pngBytes(10, 10, Qt::green);
    // Paragraph 3 mixes bold text with a picture, so the checks below cover formats, character
    // positions and pictures together.
    QVERIFY(write(path("model.docx"),
                  paragraph("Title") + listParagraph("first", 1) +
                      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                      "<w:r><w:rPr><w:b/></w:rPr><w:t>second</w:t></w:r>" +
                      inlinePicture("rId1", 95250, 95250) + "</w:p>",
                  kNumbering, {}, relationships({{"rId1", "media/p.png"}}),
                  {{"word/media/p.png", png}}));
    QTextDocument doc;
    QString error;
    QVERIFY2(DocxReader::read(path("model.docx"), &doc, &error), qPrintable(error));
    WordDocument word(&doc);
    QCOMPARE(word.paragraphCount(), 3);
    // Paragraphs are counted from 1 and their text includes the closing carriage return.
    // QTextDocument counts its blocks from 0, so paragraph 3 is block number 2 further down.
    QCOMPARE(word.paragraphText(1), QString("Title\r"));
    // A picture takes up one character in the text, the object replacement character, so positions
    // behind it still fit.
    QCOMPARE(word.paragraphText(3), QString("second") + QChar::ObjectReplacementCharacter + "\r");
    // The end of a paragraph is the start of the next, so a range does not include its end
    // position.
    QCOMPARE(word.paragraph(2).start, word.paragraph(1).end);
    QCOMPARE(word.paragraphAt(word.paragraph(3).start + 2), 3);
    QCOMPARE(word.paragraphCountOf({word.paragraph(2).start + 1, word.paragraph(3).start + 1}), 2);
    // This range ends exactly where paragraph 3 starts and must not count it. The one above
    // reaches one character into it and gives 2; the empty range below still counts the paragraph
    // it lies in.
    QCOMPARE(word.paragraphCountOf({word.paragraph(2).start, word.paragraph(2).end}), 1);
    QCOMPARE(word.paragraphCountOf({word.paragraph(2).start + 1, word.paragraph(2).start + 1}), 1);

    QCOMPARE(word.listParagraphs(), (QList<int>{2, 3}));
    QCOMPARE(word.listString(3), QString("2."));
    // Remembered before the loop, because taking the paragraph out of its list changes the indent.
    const qreal margin = doc.findBlockByNumber(2).blockFormat().leftMargin();
    // Label to text, from the last list paragraph up, as the import does it.
    for (int n : {3, 2}) {
        // Going from the last paragraph up, an insertion leaves the positions of the paragraphs
        // still to come unchanged. The label has to be read and inserted before resetList, which
        // takes it away.
        word.insertBefore(word.paragraph(n).start, word.listString(n));
        word.resetList(n);
    }
    QVERIFY(word.listParagraphs().isEmpty());
    // The label is inserted as it is, without a blank: "1." and "first" become "1.first".
    QCOMPARE(word.paragraphText(2), QString("1.first\r"));
    // Leaving the list takes back the indent of one level and not the whole margin.
    QCOMPARE(doc.findBlockByNumber(2).blockFormat().leftMargin(),
             margin - OfficeBlock::kIndentPerLevel);
    // The inserted label takes the format of the text after it.
    QCOMPARE(doc.findBlockByNumber(2).begin().fragment().text(), QString("2.second"));
    // Label and text share one bold fragment. Had the label kept another format, the first
    // fragment would be just "2.".
    QCOMPARE(doc.findBlockByNumber(2).begin().fragment().charFormat().fontWeight(), int(QFont::Bold));

    // A piece of the document is a part document with its pictures.
    QTextDocument part;
    // The fragment is taken after the labels became text, so the part carries its number with it
    // and needs no list.
    QVERIFY(PartDocumentReader::load(word.fragment(word.paragraph(3)), &part));
    // "2.second" has eight characters; cutting there leaves out the picture's character and
    // whatever follows.
    QCOMPARE(part.toPlainText().left(8), QString("2.second"));
    QVERIFY(HasPicture(&part));
}

// The moc file has to follow the class, since a class with Q_OBJECT that is defined in a .cpp file
// gets its generated code from there.
QTEST_MAIN(TestDocxReader)
#include "test_docx_reader.moc"
