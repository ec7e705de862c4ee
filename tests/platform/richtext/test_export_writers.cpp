/*
 * Builds small documents, runs them through RtfWriter and DocxWriter and compares the output with
 * exact control words, XML and picture bytes. Most tests look at the output in memory, through
 * RtfWriter::write() or DocxWriter::parts(); two go through save() to check the zip package and
 * failing paths. The expected numbers are lengths converted from pixels, points or millimetres
 * into each format's own units, so a change to a page, picture or table size must be carried
 * through to them. The last test checks that PageSetup lays a document out on pages.
 */
#include "DocxWriter.h"
#include "ExportFixture.h"
#include "PageSetup.h"
#include "RtfWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <zip.h>

using namespace exportfixture;

namespace {

// The bytes of every \pict group of an RTF text, with its control words.
struct RtfPicture {
    // From the opening brace up to the line end, so a test can compare type, pixel size and shown
    // size in one go.
    QByteArray controls;
    // The picture file itself, turned back from the hex digits.
    QByteArray bytes;
};
// Relies on the writer's layout: control words, a line end, hex digits, a closing brace.
// "{\pict\pngblip", a line end and "8950}" give those control words and the two bytes 89 50.
// fromHex() skips characters that are not hex digits, so line breaks within the data do no harm.
QList<RtfPicture> rtfPictures(const QByteArray& rtf) {
    QList<RtfPicture> out;
    qsizetype at = 0;
    while ((at = rtf.indexOf("{\\pict", at)) >= 0) {
        const qsizetype newline = rtf.indexOf('\n', at);
        const qsizetype end = rtf.indexOf('}', newline);
        out << RtfPicture{rtf.mid(at, newline - at),
                          QByteArray::fromHex(rtf.mid(newline + 1, end - newline - 1))};
        // Goes on behind this group, so the same picture is not found twice.
        at = end;
    }
    return out;
}

QByteArray entryOf(const QList<DocxWriter::Entry>& entries, const QString& name) {
    for (const auto& e : entries)
        if (e.name == name)
            return e.data;
    // A missing part gives empty data, on which the callers' contains() checks then fail.
    return {};
}

// The default setup is expected to be A4 with margins of 15 mm at the left and top and 10 mm at
// the right and bottom, as the docx test spells out.
PageSetup a4() {
    return PageSetup{};
}

} // namespace

class TestExportWriters : public QObject {
    Q_OBJECT

private slots:
    void rtfEscapesText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("ascii") << QStringLiteral("Ab 1") << QByteArray("Ab 1");
        QTest::newRow("rtf specials") << QStringLiteral("{a}\\") << QByteArray("\\{a\\}\\\\");
        // Chinese: the Unicode value, then its two code page 936 bytes for older readers.
        QTest::newRow("chinese") << QStringLiteral("中文")
                                 << QByteArray("\\uc2 \\u20013\\'d6\\'d0\\u25991\\'ce\\'c4");
        // Above U+7FFF the value is written as a signed 16-bit number.
        QTest::newRow("negative") << QStringLiteral("（")
                                  << QByteArray("\\uc2 \\u-248\\'a3\\'a8");
        // Without a code page 936 form the fallback is one question mark.
        QTest::newRow("no fallback")
            << QStringLiteral("\u0E01") << QByteArray("\\u3585?");
        // The space after \tab ends the control word and is not text; without it a reader would
        // see the unknown word \tabb.
        QTest::newRow("tab") << QStringLiteral("a\tb") << QByteArray("a\\tab b");
    }
    void rtfEscapesText() {
        QFETCH(QString, text);
        QFETCH(QByteArray, rtf);
        QCOMPARE(RtfWriter::escape(text), rtf);
    }

    void rtfHoldsPageSetupFontsAndFormats() {
        QTextDocument doc;
        QFont font(QStringLiteral("宋体"));
        font.setPointSize(12);
        // The default font is expected as font 0, and Arial, used only by the inserted text, as
        // font 1.
        doc.setDefaultFont(font);
        QTextCursor c(&doc);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        // Proportional spacing is written in 240ths of a line: 150 percent is 240 * 1.5 = 360,
        // hence \sl360 with \slmult1.
        centred.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        c.setBlockFormat(centred);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setFontFamilies({QStringLiteral("Arial")});
        // RTF counts font sizes in half points, so 10 becomes \fs20.
        bold.setFontPointSize(10);
        bold.setForeground(QColor(0, 0, 128));
        c.insertText(QStringLiteral("1.（编号：57）"), bold);
        PageSetup page;
        // In the order left, top, right, bottom, as the words below show. Lengths are in twips,
        // 1440 to the inch: 15 mm is 850 and 10 mm is 567.
        page.marginsMm = {15, 15, 10, 10};
        const QByteArray rtf = RtfWriter::write(doc, page);
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936"));
        QVERIFY(rtf.endsWith("}\n"));
        for (const char* word : {"\\paperw11906", "\\paperh16838", "\\margl850", "\\margt850",
                                 "\\margr567", "\\margb567", "\\headery567", "\\footery567"})
            QVERIFY2(rtf.contains(word), word);
        // 宋体 in the font table in its code page bytes; Arial as it is.
        QVERIFY(rtf.contains("{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"));
        QVERIFY(rtf.contains("{\\f1\\fnil\\fcharset134 Arial;}"));
        QVERIFY(rtf.contains("\\red0\\green0\\blue128;"));
        // Checks the whole chain at once: centred paragraph, line spacing, then a group with font,
        // size, bold and colour directly before its text.
        QVERIFY(rtf.contains("\\pard\\plain\\qc\\sl360\\slmult1 {\\f1\\fs20\\b\\cf2 1."));
        QVERIFY(rtf.contains(RtfWriter::escape(QStringLiteral("（编号：57）"))));
        // Escaped braces are text and open no group. Taking them off both sides leaves the braces
        // that open groups equal to those that close them.
        QCOMPARE(rtf.count("{"), rtf.count("}") - rtf.count("\\}") + rtf.count("\\{"));
    }

    // Pictures keep their bytes and are written at the size they are shown.
    void rtfPicturesKeepBytesAtShownSize() {
        QTextDocument doc;
        QTextCursor c(&doc);
        const QByteArray png = encoded(pattern(1000, 500), "PNG");
        const QByteArray jpeg = encoded(pattern(300, 200), "JPEG");
        const QByteArray bmp = encoded(pattern(40, 30), "BMP");
        // Shown smaller than its 1000 x 500 pixels. The goal sizes are the shown pixels times 15
        // twips, 1440 / 96: 660 gives 9900 and 330 gives 4950.
        insertPicture(c, png, QSizeF(660, 330));
        // Without a shown size the picture's own pixels count, so 300 x 200 becomes 4500 x 3000
        // twips.
        insertPicture(c, jpeg);
        insertPicture(c, bmp);
        const QList<RtfPicture> pictures = rtfPictures(RtfWriter::write(doc, a4()));
        QCOMPARE(pictures.size(), 3);
        QCOMPARE(pictures[0].controls,
                 QByteArray("{\\pict\\pngblip\\picw1000\\pich500\\picwgoal9900\\pichgoal4950"));
        QCOMPARE(pictures[0].bytes, png);
        QCOMPARE(pictures[1].controls,
                 QByteArray("{\\pict\\jpegblip\\picw300\\pich200\\picwgoal4500\\pichgoal3000"));
        // JPEG loses detail each time it is encoded, so equal bytes show that the picture was
        // passed on as it came.
        QCOMPARE(pictures[1].bytes, jpeg);
        // A picture neither PNG nor JPEG goes out as PNG of the same pixels.
        QVERIFY(pictures[2].controls.startsWith("{\\pict\\pngblip\\picw40\\pich30"));
        // Both sides are brought to one image format, so that only the pixels decide and not the
        // format the PNG decoder chose.
        QCOMPARE(QImage::fromData(pictures[2].bytes).convertToFormat(QImage::Format_RGB32),
                 pattern(40, 30));
    }

    void rtfTablesHaveBordersPaddingAndCells() {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("前"));
        // One pixel of border becomes 15 twips and five pixels of padding 75, which are the
        // \brdrw15 and \trpaddl75 below. The helper leaves the cursor behind the table, so the
        // next text follows it.
        insertTable(c, 2, 3, 1, 5);
        c.insertText(QStringLiteral("后"));
        const QByteArray rtf = RtfWriter::write(doc, a4());
        QCOMPARE(rtf.count("\\trowd"), 2);
        QCOMPARE(rtf.count("\\row\n"), 2);
        // The line end is part of the search so that \cellx, which sets a cell's edge, is not
        // counted as the end of a cell.
        QCOMPARE(rtf.count("\\cell\n"), 6);
        QCOMPARE(rtf.count("\\cellx"), 6);
        QCOMPARE(rtf.count("\\clbrdrt\\brdrs\\brdrw15"), 6);
        QVERIFY(rtf.contains("\\trpaddl75"));
        // Cell edges grow from left to right.
        QRegularExpression edge(QStringLiteral("\\\\cellx(\\d+)"));
        QList<int> edges;
        for (auto it = edge.globalMatch(QString::fromLatin1(rtf)); it.hasNext();)
            edges << it.next().captured(1).toInt();
        QVERIFY(edges[0] < edges[1] && edges[1] < edges[2]);
        // The second row must repeat the edges of the first, or the columns would not line up.
        QCOMPARE(edges.mid(0, 3), edges.mid(3, 3));
        // Every cell paragraph belongs to the table; text before and after does not.
        const qsizetype first = rtf.indexOf("\\trowd"), last = rtf.lastIndexOf("\\row\n");
        QVERIFY(rtf.indexOf(RtfWriter::escape(QStringLiteral("前"))) < first);
        QVERIFY(rtf.lastIndexOf(RtfWriter::escape(QStringLiteral("后"))) > last);
        QCOMPARE(rtf.mid(first, last - first).count("\\intbl"), 6);
    }

    void docxPackageHoldsTextTablesPicturesAndPage() {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("1.（编号：57）<&>"));
        c.insertBlock();
        const QByteArray png = encoded(pattern(1000, 500), "PNG");
        insertPicture(c, png, QSizeF(660, 330));
        insertPicture(c, png, QSizeF(100, 50)); // the same picture again: one media file
        c.insertBlock();
        insertTable(c, 2, 2, 1, 5);
        const QList<DocxWriter::Entry> parts = DocxWriter::parts(doc, a4());
        QStringList names;
        for (const auto& e : parts)
            names << e.name;
        // Compares names and order together; the picture inserted twice must appear as one media
        // part, at the end.
        QCOMPARE(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                     "word/_rels/document.xml.rels", "word/media/image1.png"}));
        QCOMPARE(parts.last().data, png);
        QVERIFY(parts.last().store);
        const QString document = QString::fromUtf8(entryOf(parts, "word/document.xml"));
        QVERIFY(document.contains(QStringLiteral("1.（编号：57）&lt;&amp;&gt;")));
        QCOMPARE(document.count(QStringLiteral("<w:drawing>")), 2);
        // Word measures drawings in units of 914400 to the inch, 9525 to a pixel at 96 per inch:
        // 660 * 9525 = 6286500 and 330 * 9525 = 3143250.
        QVERIFY(document.contains(QStringLiteral("<wp:extent cx=\"6286500\" cy=\"3143250\"/>")));
        QVERIFY(document.contains(QStringLiteral("<wp:extent cx=\"952500\" cy=\"476250\"/>")));
        // Both drawings point to the same relationship, although they are shown at different
        // sizes.
        QCOMPARE(document.count(QStringLiteral("r:embed=\"rIdImg1\"")), 2);
        QCOMPARE(document.count(QStringLiteral("<w:tr>")), 2);
        QCOMPARE(document.count(QStringLiteral("<w:tc>")), 4);
        // Border widths count in eighths of a point: one pixel is 0.75 points, so 6.
        QVERIFY(document.contains(QStringLiteral("<w:top w:val=\"single\" w:sz=\"6\"")));
        QVERIFY(document.contains(QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>")));
        QVERIFY(document.contains(QStringLiteral(
            "<w:pgMar w:top=\"850\" w:right=\"567\" w:bottom=\"567\" w:left=\"850\" "
            "w:header=\"567\" w:footer=\"567\"")));
        QVERIFY(entryOf(parts, "word/_rels/document.xml.rels")
                    .contains("Target=\"media/image1.png\""));
    }

    // The saved package is a valid zip whose XML parts are well formed and whose pictures are
    // stored, not compressed again.
    void docxSavedPackageIsValid() {
        QTemporaryDir dir;
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("同类题："));
        const QByteArray jpeg = encoded(pattern(200, 100), "JPEG");
        insertPicture(c, jpeg);
        // The Chinese file name also takes the path through the writer, the unzip call and libzip.
        const QString path = dir.filePath(QStringLiteral("试卷.docx"));
        QString error;
        QVERIFY2(DocxWriter::save(doc, a4(), path, &error), qPrintable(error));
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
        // False as well when the program could not be started, so this test needs unzip, and
        // further down xmllint, on the machine.
        QVERIFY(unzip.waitForFinished(60000));
        QCOMPARE(unzip.exitCode(), 0);
        int code = 0;
        zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        QVERIFY(zip);
        zip_stat_t st;
        QCOMPARE(zip_stat(zip, "word/media/image1.jpeg", 0, &st), 0);
        // JPEG data is already compressed, so it must lie in the package as it is, while the XML
        // below is deflated.
        QCOMPARE(int(st.comp_method), ZIP_CM_STORE);
        QCOMPARE(qint64(st.size), qint64(jpeg.size()));
        QCOMPARE(zip_stat(zip, "word/document.xml", 0, &st), 0);
        QCOMPARE(int(st.comp_method), ZIP_CM_DEFLATE);
        zip_close(zip);
        for (const auto& e : DocxWriter::parts(doc, a4())) {
            if (!e.name.endsWith(QLatin1String("xml")) && !e.name.endsWith(QLatin1String("rels")))
                continue;
            QProcess lint;
            lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
            lint.write(e.data);
            // xmllint reads standard input up to its end, so without closing the channel it would
            // wait until the timeout.
            lint.closeWriteChannel();
            QVERIFY(lint.waitForFinished(60000));
            QVERIFY2(lint.exitCode() == 0, qPrintable(e.name + lint.readAllStandardError()));
        }
    }

    // A save that cannot be written says why and leaves an existing file as it was.
    void failedSavesReportAndKeepTheOldFile() {
        QTemporaryDir dir;
        QTextDocument doc;
        QTextCursor(&doc).insertText(QStringLiteral("答案："));
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        // Creates an empty plain file where the paths below need a folder. Saving beneath it fails
        // whatever rights the user has, which a write-protected folder would not ensure.
        QFile(blocker).open(QIODevice::WriteOnly);
        QString error;
        QVERIFY(!RtfWriter::save(doc, a4(), blocker + "/a.rtf", &error));
        QVERIFY(error.contains(QStringLiteral("无法保存文件")));
        // Cleared so that the second message has to come from DocxWriter and cannot be left over
        // from RtfWriter.
        error.clear();
        QVERIFY(!DocxWriter::save(doc, a4(), blocker + "/a.docx", &error));
        QVERIFY(error.contains(QStringLiteral("无法保存文件")));
        QCOMPARE(QFileInfo(blocker).size(), 0);
    }

    void pageSetupLaysTheDocumentOutOnPages() {
        QTextDocument doc;
        PageSetup page;
        page.marginsMm = {15, 15, 10, 10};
        page.applyTo(&doc);
        QCOMPARE(PageSetup::of(&doc), page);
        // 210 mm at 96 pixels to the inch is 793.7 and 297 mm is 1122.5; the tolerance takes up
        // the rounding.
        QVERIFY(qAbs(doc.pageSize().width() - 793.7) < 0.1);
        QVERIFY(qAbs(doc.pageSize().height() - 1122.5) < 0.1);
        QTextCursor c(&doc);
        // Spread over a height of 1122 pixels, 80 lines leave about 14 for each, and the margins
        // take more away, so ordinary text needs a second page.
        for (int i = 0; i < 80; ++i)
            c.insertText(QStringLiteral("第%1行\n").arg(i));
        QVERIFY(doc.pageCount() >= 2);
    }
};

int main(int argc, char** argv) {
    // Fonts, images and text layout need a QGuiApplication, and it has to exist before the first
    // document is made.
    QGuiApplication app(argc, argv);
    TestExportWriters test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_export_writers.moc"
