/*
 * Checks the binary form of a text document: what PartDocumentWriter saves, PartDocumentReader
 * must load with text, formats, lists, tables and pictures intact, and saving that again must give
 * the same bytes. Most tests start from buildRichDocument, save it, and then either load the blob
 * into a second document and compare, or damage it and expect a refusal or at least no crash. The
 * damage comes from hand-made headers, from a seeded random generator and from files kept in the
 * fuzz folder.
 */
#include "PartDocumentReader.h"
#include "PartDocumentWriter.h"
#include "PartItems.h"
#include "PictureStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace {

// The picture in its file form, as it would lie on disk. The tests compare these bytes, not
// pixels, to see that a picture is never encoded anew.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

QImage sample(int w, int h, QColor c) {
    // The constructor leaves the pixels uninitialised, so the fill must come before anything reads
    // them.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    // Draws a slanted line of changing colours that starts again at the top every h columns. In a
    // 40 × 20 image, column 25 sets row 5 to red 175 (25 * 7) and blue 230 (255 - 25).
    for (int x = 0; x < w; ++x)
        image.setPixel(x, x % h, qRgb(x * 7 % 256, 0, 255 - x % 256));
    return image;
}

void insertPicture(QTextCursor& cursor, const QByteArray& bytes, const QString& name,
                   const QString& tag, PictureVAlign v) {
    PartPicture p;
    p.name = name;
    p.tag = tag;
    p.vAlign = v;
    p.bytes = bytes;
    // The bytes go into the store of the cursor's own document, and the image format in the text
    // is made from the key this returns. That is why the store comes before the insertion.
    const QString key = PictureStore::of(cursor.document())->add(bytes);
    cursor.insertImage(PictureFormat::make(key, p));
}

// Formatted Chinese and English text, a list, a table and three pictures (PNG, JPEG, unnamed).
void buildRichDocument(QTextDocument* doc) {
    // The default font is saved too; structureSurvives looks for the 14 points after loading.
    doc->setDefaultFont(QFont(QStringLiteral("宋体"), 14));
    QTextCursor c(doc);
    QTextBlockFormat para;
    para.setLeftMargin(8);
    para.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    c.setBlockFormat(para);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("已知函数 "), bold);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    red.setFontItalic(true);
    c.insertText(QStringLiteral("f(x) = x"), red);
    QTextCharFormat sup;
    sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText(QStringLiteral("2"), sup);
    // An explicit empty format, or the text would go on in the superscript of the run before it.
    c.insertText(QStringLiteral("，求最小值。 Find the minimum."), QTextCharFormat());
    insertPicture(c, encoded(sample(40, 20, Qt::white), "PNG"),
                  QStringLiteral("20240101120000000ABCDEF123456"), QStringLiteral("tag-a"),
                  PictureVAlign::Middle);

    c.insertBlock(para);
    QTextListFormat listFormat;
    listFormat.setStyle(QTextListFormat::ListDecimal);
    c.createList(listFormat);
    c.insertText(QStringLiteral("第一项 first"));
    // A new block takes over the format of the block before it, list included, so this becomes the
    // second item of the same list.
    c.insertBlock();
    c.insertText(QStringLiteral("第二项 second"));
    insertPicture(c, encoded(sample(30, 30, Qt::gray), "JPEG"),
                  QStringLiteral("20240101120000001ABCDEF123456"), QString(),
                  PictureVAlign::AbsTop);

    c.insertBlock(para);
    c.setBlockFormat(para); // leaves the list
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(2);
    QTextTable* table = c.insertTable(2, 3, tf);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("甲"));
    table->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("last cell"));
    // Joins columns 1 and 2 of row 0 into one cell with a column span of 2. Row 1 keeps three
    // cells, so the text in (1, 2) stays where it is.
    table->mergeCells(0, 1, 1, 2);
    QTextCursor inCell = table->cellAt(1, 0).firstCursorPosition();
    insertPicture(inCell, encoded(sample(10, 12, Qt::green), "PNG"), QString(), QStringLiteral("7"),
                  PictureVAlign::Right);
    // Inserting the table left this cursor inside its first cell; the end of the document is
    // behind the table.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("表格之后 after the table"));
}

} // namespace

// Each test builds its own documents, so the order does not matter. hostileBlobs runs once for
// each row that hostileBlobs_data adds.
class TestPartDocument : public QObject {
    Q_OBJECT
private slots:
    void roundTripIsByteIdentical();
    void picturesKeepBytesAndAttributes();
    void structureSurvives();
    void emptyDocument();
    void hostileBlobs_data();
    void hostileBlobs();
    void damagedBlobLeavesDocument();
    void mutatedBlobsNeverCrash();
    void fuzzFindingsStayReadable();
};

void TestPartDocument::roundTripIsByteIdentical() {
    QTextDocument doc;
    buildRichDocument(&doc);
    const QByteArray first = PartDocumentWriter::save(doc);
    QTextDocument loaded;
    QString error;
    QVERIFY2(PartDocumentReader::load(first, &loaded, &error), qPrintable(error));
    const QByteArray second = PartDocumentWriter::save(loaded);
    // Sizes first: when they differ, the failure shows both numbers, which the plain comparison
    // below cannot.
    QCOMPARE(second.size(), first.size());
    QVERIFY(second == first);
    QTextDocument again;
    QVERIFY(PartDocumentReader::load(second, &again));
    QVERIFY(PartDocumentWriter::save(again) == first);
    // Equal bytes alone would also come from a writer that drops the same text each time, so the
    // text is held against the original document.
    QCOMPARE(loaded.toPlainText(), doc.toPlainText());
}

void TestPartDocument::picturesKeepBytesAndAttributes() {
    QTextDocument doc;
    buildRichDocument(&doc);
    QTextDocument loaded;
    QVERIFY(PartDocumentReader::load(PartDocumentWriter::save(doc), &loaded));
    QList<PartPicture> before, after;
    // The list gives each item with its index, and the index fetches the picture. It does not go
    // into tables, so only the two pictures in the running text are compared.
    for (const PartItem& item : PartItems::list(doc))
        if (item.kind == PartItemKind::Picture)
            before << *PartItems::picture(doc, item.index);
    for (const PartItem& item : PartItems::list(loaded))
        if (item.kind == PartItemKind::Picture)
            after << *PartItems::picture(loaded, item.index);
    QCOMPARE(before.size(), 2); // the third sits in the table
    QCOMPARE(after.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(after[i].name, before[i].name);
        QCOMPARE(after[i].tag, before[i].tag);
        QCOMPARE(after[i].vAlign, before[i].vAlign);
        QVERIFY(after[i].bytes == before[i].bytes);
    }
    QVERIFY(after[0].isPng());
    QVERIFY(after[1].bytes.startsWith("\xff\xd8\xff")); // JPEG stays JPEG
    // Decoding gives back the size that buildRichDocument drew.
    QCOMPARE(after[0].image().size(), QSize(40, 20));
}

void TestPartDocument::structureSurvives() {
    QTextDocument doc;
    buildRichDocument(&doc);
    QTextDocument loaded;
    QVERIFY(PartDocumentReader::load(PartDocumentWriter::save(doc), &loaded));
    QCOMPARE(loaded.blockCount(), doc.blockCount());
    const QList<QTextFrame*> frames = loaded.rootFrame()->childFrames();
    // The table is the only frame below the root; a stray frame from loading would be counted
    // here.
    QCOMPARE(frames.size(), 1);
    auto* table = qobject_cast<QTextTable*>(frames.first());
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(table->cellAt(0, 1).columnSpan(), 2);
    QCOMPARE(table->format().border(), 1.0);
    QCOMPARE(table->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("last cell"));
    // The unnamed picture in the table keeps its empty name and its tag.
    QTextBlock inCell = table->cellAt(1, 0).firstCursorPosition().block();
    // The cell holds nothing but the picture, so the first fragment of its block is the image.
    const QTextImageFormat f = inCell.begin().fragment().charFormat().toImageFormat();
    QVERIFY(f.isValid());
    QVERIFY(f.stringProperty(PictureFormat::Name).isEmpty());
    QCOMPARE(f.stringProperty(PictureFormat::Tag), QStringLiteral("7"));
    QCOMPARE(PictureFormat::vAlign(f), PictureVAlign::Right);
    // The two list items are one list again.
    QTextBlock b = loaded.firstBlock().next();
    QVERIFY(b.textList());
    // Compares pointers: both blocks must belong to one list object. Two lists of one item each
    // would look alike but number both items 1.
    QCOMPARE(b.textList(), b.next().textList());
    QCOMPARE(b.textList()->count(), 2);
    QCOMPARE(b.textList()->format().style(), QTextListFormat::ListDecimal);
    // Character formats.
    const QTextCharFormat firstRun = loaded.firstBlock().begin().fragment().charFormat();
    QCOMPARE(firstRun.fontWeight(), int(QFont::Bold));
    QCOMPARE(loaded.defaultFont().pointSize(), 14);
    QCOMPARE(loaded.firstBlock().blockFormat().lineHeight(), 160.0);
}

void TestPartDocument::emptyDocument() {
    QTextDocument doc;
    const QByteArray blob = PartDocumentWriter::save(doc);
    QTextDocument loaded;
    // Old content in the target shows whether loading replaces it; an empty blob that merely added
    // nothing would leave "old" behind.
    loaded.setPlainText(QStringLiteral("old"));
    QVERIFY(PartDocumentReader::load(blob, &loaded));
    QVERIFY(loaded.isEmpty());
    QVERIFY(PartDocumentWriter::save(loaded) == blob);
}

// Each row is a blob that must be refused. The first rows alter a good blob in one place, the
// later ones are built byte by byte so that a single field is wrong.
void TestPartDocument::hostileBlobs_data() {
    QTest::addColumn<QByteArray>("blob");
    QTextDocument doc;
    buildRichDocument(&doc);
    const QByteArray good = PartDocumentWriter::save(doc);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic only") << QByteArray("KXPD");
    QTest::newRow("wrong magic") << QByteArray("RVF0" + good.mid(4));
    // Bytes 4 and 5 hold the version, low byte first. The explicit length 2 is needed because a
    // plain C string would end at the zero byte.
    QTest::newRow("newer version")
        << QByteArray(good.left(4) + QByteArray("\x09\x00", 2) + good.mid(6));
    QTest::newRow("version 0") << QByteArray(good.left(4) + QByteArray("\x00\x00", 2) +
                                             good.mid(6));
    const int n = int(good.size());
    // 7 cuts into the four-byte font length that follows magic and version, and n - 1 loses only
    // the last byte.
    for (int cut : {7, 20, n / 3, n / 2, n - 1})
        QTest::newRow(qPrintable(QStringLiteral("truncated at %1").arg(cut))) << good.left(cut);
    QTest::newRow("trailing bytes") << QByteArray(good + "x");

    // Header of an empty document: magic, version, an empty font text.
    const QByteArray head = QByteArray("KXPD\x01\x00", 6) + QByteArray(4, '\0');
    // Just above the largest signed 32-bit number, so it is both a huge count and a negative one
    // when it is put into an int.
    const QByteArray big = QByteArray("\x00\x00\x00\x80", 4); // 2^31
    QTest::newRow("format count 2^31") << QByteArray(head + big);
    // After the header come the format, list and picture counts, four bytes each. Zeros fill the
    // counts before the one under test: none for formats, 4 bytes for lists, 8 for pictures.
    QTest::newRow("list count 2^31") << QByteArray(head + QByteArray(4, '\0') + big);
    QTest::newRow("picture count 2^31") << QByteArray(head + QByteArray(8, '\0') + big);
    QTest::newRow("font length 2^31") << QByteArray(QByteArray("KXPD\x01\x00", 6) + big);
    // One picture whose length runs past the end.
    QByteArray past = head + QByteArray(8, '\0') + QByteArray("\x01\x00\x00\x00", 4) +
                      QByteArray(8, '\0') + QByteArray(1, '\0') +
                      QByteArray("\x00\x00\x10\x00", 4) + QByteArray("\x89PNG", 4);
    // The length field reads 0x00100000, so the picture claims 1048576 bytes while only 4 follow.
    QTest::newRow("picture length past end") << past;
    // Twelve zero bytes make all three counts zero, so the next byte is read as the first tag of
    // the content.
    QTest::newRow("unknown tag") << QByteArray(head + QByteArray(12, '\0') + "Z");
    QTest::newRow("no end tag") << QByteArray(head + QByteArray(12, '\0'));
    QTest::newRow("block without formats")
        << QByteArray(head + QByteArray(12, '\0') + "B" + QByteArray(16, '\0') + "E");
}

void TestPartDocument::hostileBlobs() {
    QFETCH(QByteArray, blob);
    QTextDocument doc;
    QString error;
    // Loading must fail with a message for the user, and validate, which takes no document, must
    // come to the same verdict.
    QVERIFY(!PartDocumentReader::load(blob, &doc, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!PartDocumentReader::validate(blob));
}

void TestPartDocument::damagedBlobLeavesDocument() {
    QTextDocument doc;
    buildRichDocument(&doc);
    const QByteArray good = PartDocumentWriter::save(doc);
    QString error;
    // With only the last 10 bytes missing, the damage shows up after nearly everything has been
    // read. The document must still be untouched, which saving it again proves below.
    QVERIFY(!PartDocumentReader::load(good.left(good.size() - 10), &doc, &error));
    QCOMPARE(error, QStringLiteral("文档已损坏，无法读取。"));
    QVERIFY(PartDocumentWriter::save(doc) == good);
    // Too short and without the magic, so the message speaks of a foreign format instead of a
    // damaged document.
    QVERIFY(!PartDocumentReader::load(QByteArray("RVF"), &doc, &error));
    QCOMPARE(error, QStringLiteral("不是本程序的文档格式，无法读取。"));
}

// Bit flips, byte changes and cuts of a valid blob: each is read or refused, never a crash.
void TestPartDocument::mutatedBlobsNeverCrash() {
    QTextDocument doc;
    buildRichDocument(&doc);
    const QByteArray good = PartDocumentWriter::save(doc);
    // A fixed seed makes each run try the same blobs, so a failure can be repeated.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so the lowest eight are
        // dropped. The multiplication above is meant to wrap, which unsigned arithmetic defines.
        return seed >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray blob = good;
        const int changes = 1 + int(next() % 4);
        for (int i = 0; i < changes; ++i) {
            const int at = int(next() % quint32(blob.size()));
            // Every third round flips one bit, the others overwrite the whole byte. Flipping bit 1
            // of 0x41 gives 0x43.
            blob[at] = char(round % 3 == 0 ? (blob[at] ^ (1 << (next() % 8))) : next());
        }
        // Every fifth round also cuts the blob to between 0 and size - 1 bytes, so an empty blob
        // can occur.
        if (round % 5 == 0)
            blob.truncate(int(next() % quint32(blob.size())));
        QTextDocument target;
        if (!PartDocumentReader::load(blob, &target))
            ++refused;
        else
            PartDocumentWriter::save(target);
    }
    // Guards the test itself: if no blob was refused, the changes did not reach the reader.
    QVERIFY(refused > 0);
}

// Inputs the fuzz target found: whatever the reader accepts, the writer's output of it must be
// accepted again (a stored cell span once broke a table this way).
void TestPartDocument::fuzzFindingsStayReadable() {
    QDir dir(QStringLiteral(KX_TEST_SOURCE_DIR "/data/fuzz"));
    const QStringList files = dir.entryList(QDir::Files);
    // A wrong or empty folder would let the loop below pass without having tested anything.
    QVERIFY(!files.isEmpty());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTextDocument doc;
        if (!PartDocumentReader::load(file.readAll(), &doc))
            continue;
        const QByteArray again = PartDocumentWriter::save(doc);
        QTextDocument second;
        QString error;
        QVERIFY2(PartDocumentReader::load(again, &second, &error), qPrintable(name));
        // One pass through the writer must settle the form: loading and saving its output again
        // changes no byte.
        QVERIFY2(PartDocumentWriter::save(second) == again, qPrintable(name));
    }
}

int main(int argc, char** argv) {
    // No widgets are used, but fonts and text layout need a GUI application object.
    QGuiApplication app(argc, argv);
    TestPartDocument t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_part_document.moc"
