/*
 * Checks that pictures and text in a QTextDocument can be inserted, listed, replaced, removed,
 * saved and appended without losing their attributes. A case usually builds a small document
 * through a cursor or InsertPicture, changes it through PartItems, and reads the result back from
 * the item list or the plain text. Item numbers come from the order of PartItems::list, so the
 * expected indices follow directly from the order of insertion. Round trips go through
 * PartDocumentWriter::save and then PartDocumentReader::load or append. The program has its own
 * main, which runs the cases under a QGuiApplication.
 */
#include "PartDocumentReader.h"
#include "PartDocumentWriter.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "PictureStore.h"
#include "uRvePublic.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <memory>

namespace {

// Fills the whole image because a new QImage has uninitialised pixels. The cases tell pictures
// apart by size, so the sizes passed in matter more than the colours.
QImage filled(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

QList<PartItemKind> kinds(const QTextDocument& doc) {
    QList<PartItemKind> out;
    for (const PartItem& item : PartItems::list(doc))
        out << item.kind;
    return out;
}

// Returns the item index, not a count of pictures: with text before the picture the result is 1.
// Gives -1 when the document has none.
int firstPicture(const QTextDocument& doc) {
    for (const PartItem& item : PartItems::list(doc))
        if (item.kind == PartItemKind::Picture)
            return item.index;
    return -1;
}

} // namespace

// Qt Test runs the private slots as cases, and removeItems_data supplies the rows for removeItems.
// Each case builds its own documents, so a new one need not care about the order.
class TestPartItems : public QObject {
    Q_OBJECT
private slots:
    void insertPictureIntoEmptiedDocument();
    void insertPictureIntoFilledDocument();
    void insertPictureAfterBoldEmptyParagraph();
    void hasPicture();
    void walkGivesItemsWithIndex();
    void replaceInPlaceKeepsAttributes();
    void setPictureIsNoEditingStep();
    void unnamedPictureGetsRecordId();
    void removeItems_data();
    void removeItems();
    void setItemText();
    void appendWithFirstParagraphStyle();
    void appendToEmptyDocument();
    void hostStyles();
    void printCopiesFindThePictures();
};

void TestPartItems::insertPictureIntoEmptiedDocument() {
    PartStyle style;
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old text"));
    clearPartDocument(&doc, &style);
    InsertPicture(&doc, filled(20, 10, Qt::red), QStringLiteral("ID1"), &style);
    // The picture goes into the paragraph that clearing left behind, so the block count stays at 1
    // and no empty text item precedes it.
    QCOMPARE(doc.blockCount(), 1);
    const QList<PartItem> items = PartItems::list(doc);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].kind, PartItemKind::Picture);
    const PartPicture p = *PartItems::picture(doc, 0);
    QCOMPARE(p.name, QStringLiteral("ID1"));
    QCOMPARE(p.vAlign, PictureVAlign::Baseline);
    QVERIFY(p.isPng());
    QCOMPARE(p.image().size(), QSize(20, 10));
    // 160 is the line height of paragraph style 0, which shows that the reused paragraph still
    // carries the style's format.
    QCOMPARE(doc.firstBlock().blockFormat().lineHeight(), 160.0);
}

void TestPartItems::insertPictureIntoFilledDocument() {
    PartStyle style;
    QTextDocument doc;
    clearPartDocument(&doc, &style);
    QTextCursor(&doc).insertText(QStringLiteral("题目 text"));
    InsertPicture(&doc, filled(5, 5, Qt::blue), QStringLiteral("ID2"), &style);
    // Existing text pushes the picture into a paragraph of its own. That paragraph takes the left
    // margin of 8 from the style, while the first one keeps its text.
    QCOMPARE(doc.blockCount(), 2);
    QCOMPARE(kinds(doc), (QList<PartItemKind>{PartItemKind::Text, PartItemKind::Picture}));
    QVERIFY(PartItems::list(doc)[1].startsParagraph);
    QCOMPARE(doc.lastBlock().blockFormat().leftMargin(), 8.0);
    QCOMPARE(doc.firstBlock().text(), QStringLiteral("题目 text"));
}

// An empty paragraph whose text is no longer of text style 0 is not "freshly emptied".
void TestPartItems::insertPictureAfterBoldEmptyParagraph() {
    PartStyle style;
    QTextDocument doc;
    clearPartDocument(&doc, &style);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Text style 0 has an empty character format, so the bold weight alone makes this paragraph
    // differ from it. The paragraph is then kept as an empty text item and the picture lands in a
    // second block.
    QTextCursor(&doc).setBlockCharFormat(bold);
    InsertPicture(&doc, filled(5, 5, Qt::blue), QStringLiteral("ID3"), &style);
    QCOMPARE(doc.blockCount(), 2);
    QCOMPARE(kinds(doc), (QList<PartItemKind>{PartItemKind::Text, PartItemKind::Picture}));
}

void TestPartItems::hasPicture() {
    QTextDocument doc;
    QVERIFY(!HasPicture(&doc));
    QTextCursor(&doc).insertText(QStringLiteral("only text"));
    QVERIFY(!HasPicture(&doc));
    // An empty name must not hide the picture from HasPicture.
    InsertPicture(&doc, filled(3, 3, Qt::black), QString());
    QVERIFY(HasPicture(&doc));
}

void TestPartItems::walkGivesItemsWithIndex() {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("ab"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The change of format splits the run: "ab" and "cd" share a paragraph but become items 0 and
    // 1, and only the first starts the paragraph.
    c.insertText(QStringLiteral("cd"), bold);
    InsertPicture(&doc, filled(3, 3, Qt::black), QStringLiteral("P"));
    // InsertPicture works on the document rather than on this cursor, so the cursor is sent to the
    // end again before more is added.
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertHtml(QStringLiteral("<hr/>"));
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertTable(1, 2);
    const QList<PartItem> items = PartItems::list(doc);
    QList<PartItemKind> expected{PartItemKind::Text, PartItemKind::Text, PartItemKind::Picture};
    // Only the first three kinds are compared exactly. The rule and the table are merely looked
    // for, so paragraphs around them may add items without failing the case.
    QCOMPARE(kinds(doc).mid(0, 3), expected);
    QVERIFY(kinds(doc).contains(PartItemKind::Break));
    QVERIFY(kinds(doc).contains(PartItemKind::Table));
    // The stored index must equal the position in the list, since callers hand it back to picture,
    // replaceImage, setText and remove.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items[i].index, i);
    QCOMPARE(items[0].text, QStringLiteral("ab"));
    QVERIFY(items[0].startsParagraph);
    QVERIFY(!items[1].startsParagraph);
    QVERIFY(items[2].startsParagraph); // InsertPicture started a new paragraph
}

void TestPartItems::replaceInPlaceKeepsAttributes() {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("前 before "));
    PartPicture p;
    p.name = QStringLiteral("20240101120000000ABCDEF123456");
    p.tag = QStringLiteral("tag");
    p.vAlign = PictureVAlign::AbsMiddle;
    p.bytes = PartPicture::encodePng(filled(8, 8, Qt::white));
    // The bytes go into the document's store first; the key that add returns is what the image
    // format refers to.
    c.insertImage(PictureFormat::make(PictureStore::of(&doc)->add(p.bytes), p));
    c.insertText(QStringLiteral(" after 后"));
    const int index = firstPicture(doc);
    QCOMPARE(index, 1);
    QVERIFY(PartItems::replaceImage(&doc, index, filled(4, 2, Qt::black)));
    const PartPicture after = *PartItems::picture(doc, index);
    QCOMPARE(after.name, p.name);
    QCOMPARE(after.tag, p.tag);
    QCOMPARE(after.vAlign, p.vAlign);
    QCOMPARE(after.image().size(), QSize(4, 2));
    // U+FFFC is the character Qt puts in the text for an embedded object. Finding exactly one at
    // the old place shows that the picture was swapped and not added beside the old one.
    QCOMPARE(doc.toPlainText(), QStringLiteral("前 before \uFFFC after 后"));
    // It survives the container too.
    QTextDocument loaded;
    QVERIFY(PartDocumentReader::load(PartDocumentWriter::save(doc), &loaded));
    // The same index is used for the loaded document, so saving and loading must also keep the
    // split into items.
    const PartPicture stored = *PartItems::picture(loaded, index);
    QCOMPARE(stored.name, p.name);
    QCOMPARE(stored.tag, p.tag);
    QCOMPARE(stored.vAlign, p.vAlign);
    QVERIFY(stored.bytes == after.bytes);
    QVERIFY(!PartItems::replaceImage(&doc, 0, filled(1, 1, Qt::red))); // a text item
}

void TestPartItems::setPictureIsNoEditingStep() {
    QTextDocument doc;
    InsertPicture(&doc, filled(3, 3, Qt::black), QStringLiteral("A"));
    QVERIFY(doc.isUndoAvailable());
    PartPicture p;
    p.name = QStringLiteral("B");
    p.tag = QStringLiteral("t");
    p.vAlign = PictureVAlign::Left;
    p.bytes = PartPicture::encodePng(filled(6, 6, Qt::red));
    QVERIFY(PartItems::setPicture(&doc, 0, p));
    // Setting a picture leaves nothing to undo, not even the earlier insertion, yet undo stays
    // enabled for later edits.
    QVERIFY(!doc.isUndoAvailable());
    QVERIFY(doc.isUndoRedoEnabled());
    const PartPicture now = *PartItems::picture(doc, 0);
    QCOMPARE(now.name, QStringLiteral("B"));
    QCOMPARE(now.vAlign, PictureVAlign::Left);
    QVERIFY(now.bytes == p.bytes);
}

void TestPartItems::unnamedPictureGetsRecordId() {
    QTextDocument doc;
    InsertPicture(&doc, filled(3, 3, Qt::black), QString());
    QVERIFY(PartItems::picture(doc, 0)->name.isEmpty());
    const QString name = PartItems::ensureName(&doc, 0);
    QCOMPARE(name.size(), 30);
    QCOMPARE(PartItems::picture(doc, 0)->name, name);
    // The second call must return the stored name instead of generating another, or references to
    // the picture would break.
    QCOMPARE(PartItems::ensureName(&doc, 0), name); // a named one keeps its name
}

void TestPartItems::removeItems_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // The rows act on four items: 0 is "ab ", 1 the picture, 2 " cd" and 3 "line two". Taking out
    // item 1 joins "ab " and " cd", which leaves two spaces.
    QTest::newRow("a picture inside a paragraph") << 1 << 1 << QStringLiteral("ab  cd\nline two");
    // Removing all items of a paragraph removes its paragraph break too, so no trailing newline
    // remains.
    QTest::newRow("a whole paragraph") << 3 << 1 << QStringLiteral("ab \uFFFC cd");
    QTest::newRow("the first paragraph") << 0 << 3 << QStringLiteral("line two");
    QTest::newRow("everything") << 0 << 4 << QString();
}

void TestPartItems::removeItems() {
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QString, text);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("ab "));
    PartPicture p = PartPicture::fromImage(filled(3, 3, Qt::black), QStringLiteral("P"));
    c.insertImage(PictureFormat::make(PictureStore::of(&doc)->add(p.bytes), p));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral(" cd"), bold);
    c.insertBlock();
    c.insertText(QStringLiteral("line two"));
    QCOMPARE(PartItems::count(doc), 4);
    QVERIFY(PartItems::remove(&doc, first, count));
    QCOMPARE(doc.toPlainText(), text);
    // A range that reaches past the last item is refused with false; 99 is larger than the count
    // in any row.
    QVERIFY(!PartItems::remove(&doc, 0, 99));
}

void TestPartItems::setItemText() {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    c.insertText(QStringLiteral("1. "), QTextCharFormat());
    c.insertText(QStringLiteral("题干"), italic);
    QVERIFY(PartItems::setText(&doc, 1, QStringLiteral("新题干\nsecond line")));
    const QList<PartItem> items = PartItems::list(doc);
    QCOMPARE(items.size(), 2);
    // A newline in the new text becomes U+2028, a line break inside the paragraph. The item
    // therefore stays whole, keeps its italic format, and the block count stays at 1.
    QCOMPARE(items[1].text, QStringLiteral("新题干\u2028second line"));
    QVERIFY(items[1].format.fontItalic());
    QCOMPARE(doc.blockCount(), 1);
}

void TestPartItems::appendWithFirstParagraphStyle() {
    QTextDocument source;
    QTextCursor(&source).insertText(QStringLiteral("appended 追加\nsecond"));
    InsertPicture(&source, filled(4, 4, Qt::red), QStringLiteral("APP"));
    const QByteArray blob = PartDocumentWriter::save(source);

    QTextDocument target;
    QTextCursor(&target).insertText(QStringLiteral("existing"));
    QTextBlockFormat heading;
    heading.setAlignment(Qt::AlignHCenter);
    heading.setTopMargin(12);
    QVERIFY(PartDocumentReader::append(blob, &target, &heading));
    // One existing paragraph plus three from the source: two lines of text and the picture's own
    // paragraph.
    QCOMPARE(target.blockCount(), 4);
    QCOMPARE(target.firstBlock().text(), QStringLiteral("existing"));
    const QTextBlock added = target.firstBlock().next();
    QCOMPARE(added.text(), QStringLiteral("appended 追加"));
    QCOMPARE(added.blockFormat().alignment(), Qt::AlignHCenter);
    // The given block format applies to the first appended paragraph only; the next one keeps the
    // alignment it had in the source.
    QCOMPARE(added.next().blockFormat().alignment(),
             source.firstBlock().next().blockFormat().alignment());
    const PartPicture p = *PartItems::picture(target, firstPicture(target));
    QCOMPARE(p.name, QStringLiteral("APP"));
    QCOMPARE(p.image().size(), QSize(4, 4));
    // A blob cut to 30 bytes is refused, and the target must still have its four paragraphs
    // afterwards. The call also shows that the block format may be omitted.
    QVERIFY(!PartDocumentReader::append(blob.left(30), &target));
    QCOMPARE(target.blockCount(), 4);
}

void TestPartItems::appendToEmptyDocument() {
    QTextDocument source;
    QTextCursor(&source).insertText(QStringLiteral("only"));
    QTextDocument target;
    QVERIFY(PartDocumentReader::append(PartDocumentWriter::save(source), &target));
    // An empty target has one empty paragraph, which the appended text fills, so no blank line
    // comes before it.
    QCOMPARE(target.blockCount(), 1);
    QCOMPARE(target.toPlainText(), QStringLiteral("only"));
}

void TestPartItems::hostStyles() {
    PartStyle style;
    QCOMPARE(style.textStyles().first().name, QStringLiteral("Normal text"));
    QCOMPARE(style.defaultFont().family(), QStringLiteral("宋体"));
    QCOMPARE(style.defaultFont().pointSize(), 14);
    const QTextBlockFormat para = style.blockFormat(0);
    QCOMPARE(para.leftMargin(), 8.0);
    QCOMPARE(para.lineHeight(), 160.0);
    QCOMPARE(para.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    // Style 0 sets no character properties, so its text takes the document's default font. That is
    // why applyTo has to set this font to 14 points.
    QVERIFY(style.charFormat(0).properties().isEmpty());
    QFont big(QStringLiteral("Arial"), 20);
    const int i = style.addTextStyle({QStringLiteral("Heading"), big, Qt::darkBlue});
    QCOMPARE(style.charFormat(i).fontPointSize(), 20.0);
    QCOMPARE(style.charFormat(i).foreground().color(), QColor(Qt::darkBlue));
    QTextDocument doc;
    style.applyTo(&doc);
    QCOMPARE(doc.defaultFont().pointSize(), 14);
}

// Printing works on a copy of the document whose parent is the original; the copy finds the
// pictures through it, also when the original was never shown.
void TestPartItems::printCopiesFindThePictures() {
    QTextDocument source;
    InsertPicture(&source, filled(9, 4, Qt::red), QStringLiteral("PRN"));
    QTextDocument doc;
    QVERIFY(PartDocumentReader::load(PartDocumentWriter::save(source), &doc));
    // The name in the image format is the resource key that a layout asks the document for.
    const QString key = PartItems::list(doc).first().format.toImageFormat().name();
    // The clone is a child of doc but owned by the pointer. Being declared later, it is destroyed
    // first and leaves its parent's child list, so it is not deleted twice.
    std::unique_ptr<QTextDocument> copy(doc.clone(&doc));
    const QVariant image = copy->resource(QTextDocument::ImageResource, QUrl(key));
    QCOMPARE(image.typeId(), int(QMetaType::QImage));
    QCOMPARE(image.value<QImage>().size(), QSize(9, 4));
}

int main(int argc, char** argv) {
    // Fonts and document layout need a QGuiApplication, which must exist before the first document
    // is made.
    QGuiApplication app(argc, argv);
    TestPartItems t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_part_items.moc"
