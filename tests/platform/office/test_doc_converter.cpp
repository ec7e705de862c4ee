/*
 * Tests the conversion of office files through LibreOffice, the picture metafiles it draws, and
 * what callers see when it is missing or hangs. Sources are written into one temporary directory
 * shared by the whole run, passed through DocConverter, DocxReader, OfficeViewer or
 * MetafileRasteriser, and the resulting text, labels and pixels are compared. Expected values come
 * partly from soffice itself, run through OfficeFixtures, so tests that need it skip when it is
 * not installed. The failure cases need no real converter: they point the converter at a path that
 * does not exist or at a shell script that never ends.
 */
#include "DocConverter.h"
#include "DocxFixture.h"
#include "DocxReader.h"
#include "MetafileRasteriser.h"
#include "OfficeFixtures.h"
#include "OfficeFormat.h"
#include "OfficeViewer.h"
#include "PartItems.h"

#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <cerrno>

namespace {

// Our paragraphs as LibreOffice's text export writes them: the label, a blank, the text.
QStringList labelledParagraphs(const QTextDocument& doc) {
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // The label is kept as a property of the block format and not in the block's text, so
        // comparing b.text() alone would miss it. A paragraph outside a list gives an empty string
        // here and is taken as it is.
        const QString label = b.blockFormat().stringProperty(OfficeBlock::ListString);
        lines << (label.isEmpty() ? b.text() : label + QLatin1Char(' ') + b.text()).trimmed();
    }
    // OfficeFixtures::textExport drops trailing empty lines in the same way. Both sides have to do
    // it, or an empty last paragraph would make the lists differ in length.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Signal 0 delivers nothing and just asks whether the process exists. ESRCH is the one error that
// means it does not; EPERM, for example, would mean it is still there. The test for pid > 0
// matters twice: kill() gives 0 and negative numbers a meaning for process groups, and
// readHelperPid returns 0 while the file is not written yet, which must not count as gone.
bool processGone(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// A stand-in for soffice that never finishes and leaves a helper of its own running meanwhile,
// whose process id it writes to `helperPid`.
QString hungConverter(const QTemporaryDir& dir, const QString& helperPid) {
    const QString script = dir.filePath("hung-soffice");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The shell puts sleep in the background, writes its id ($!) to the file and then waits, so
    // both processes stay alive. The 300 seconds are far longer than the tests poll, so a vanished
    // helper was killed and did not simply run out. The path stands between single quotes in the
    // script and must not contain one itself.
    f.write(QByteArray("#!/bin/sh\nsleep 300 &\necho $! > '") + helperPid.toUtf8() + "'\nwait\n");
    // Close before the script is run: this writes out the buffered text, and Linux refuses to
    // execute a file that is still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return script;
}

// The helper's process id as the stand-in wrote it; 0 when it wrote none.
qint64 readHelperPid(const QString& file) {
    QFile f(file);
    // The shell's echo ends the number with a newline, which is trimmed before the conversion. A
    // file that does not exist yet gives 0, so callers can poll with this.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

// The pictures in the order PartItems::list gives them, with other kinds of item left out. A
// position in this result is therefore not the item's index, which is what PartItems::picture
// takes.
QList<PartPicture> Pictures(const QTextDocument& doc) {
    QList<PartPicture> pictures;
    for (const PartItem& item : PartItems::list(doc))
        if (item.kind == PartItemKind::Picture)
            pictures << *PartItems::picture(doc, item.index);
    return pictures;
}

// The drawing of OfficeFixtures::metafile: red on the left, blue on the right.
bool isTheDrawing(const QImage& image) {
    if (image.width() < 60 || image.height() < 20)
        return false;
    // The samples lie well inside each colour: on a 60 wide image they are x = 18, where red
    // reaches to 40, and x = 51, in the blue from 40 to 60. Being fractions of the width, they
    // hold at any scale.
    const QColor left = image.pixelColor(image.width() * 3 / 10, image.height() / 2);
    const QColor right = image.pixelColor(image.width() * 17 / 20, image.height() / 2);
    // Thresholds instead of exact colours leave room for small differences in how the drawing is
    // rendered.
    return left.red() > 200 && left.blue() < 60 && right.blue() > 200 && right.red() < 60;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each test and
// data row. The directory is not emptied in between, so tests that use the same file name write it
// anew.
class TestDocConverter : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void missingLibreOfficeNamesThePackage();
    void hungConverterIsKilledAtTheTimeout();
    void labelsEqualLibreOfficeTextExport();
    void docSavedByLibreOfficeOpensAsItsDocx();
    void metafilesDrawnByLibreOffice_data();
    void metafilesDrawnByLibreOffice();
    void oversizedMetafileIsNotHandedOn();

private:
    QTemporaryDir m_dir;
};

void TestDocConverter::missingLibreOfficeNamesThePackage() {
    DocConverter converter;
    converter.setProgram(m_dir.filePath("no-such-soffice"));
    QVERIFY(!converter.available());
    QString copy;
    QString error;
    // No a.doc has been written by this test, so the message has to be about the missing program
    // and not about the missing source.
    QVERIFY(!converter.convert(m_dir.filePath("a.doc"), m_dir.path(), &copy, &error));
    QVERIFY2(error.contains("libreoffice-writer-nogui"), qPrintable(error));

    // The viewer says the same for a .doc and stays without a document.
    OfficeViewer viewer;
    // The viewer has a converter of its own; the program set on the local one above does not reach
    // it.
    viewer.converter().setProgram(m_dir.filePath("no-such-soffice"));
    QFile doc(m_dir.filePath("old.doc"));
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.write("\xd0\xcf\x11\xe0 old binary document");
    doc.close();
    QVERIFY(!viewer.Open(doc.fileName(), &error));
    QVERIFY(error.contains("libreoffice-writer-nogui"));
    QVERIFY(!viewer.IsOpen());
}

void TestDocConverter::hungConverterIsKilledAtTheTimeout() {
    const QString helperPid = m_dir.filePath("helper.pid");
    const QString script = hungConverter(m_dir, helperPid);
    QVERIFY(!script.isEmpty());
    const QString source = m_dir.filePath("a.doc");
    // An empty file is enough, as the script never looks at its source. The temporary QFile closes
    // it at the end of the statement.
    QFile(source).open(QIODevice::WriteOnly);

    DocConverter converter;
    converter.setProgram(script);
    converter.setTimeoutMs(1500);
    QString copy;
    QString error;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!converter.convert(source, m_dir.path(), &copy, &error));
    QVERIFY2(error.contains(QString::fromUtf8("超时")), qPrintable(error));
    // Shows that the failure came from waiting and not from a script that could not start, which
    // would return at once. The 100 ms below the timeout of 1500 are slack for the timers.
    QVERIFY(clock.elapsed() >= 1400);
    // The helper is a child of the script, so killing the script alone would leave it running. Its
    // end is polled for, since a killed process may take a moment to disappear.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(readHelperPid(helperPid)), 20000);
}

void TestDocConverter::labelsEqualLibreOfficeTextExport() {
    if (OfficeFixtures::soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    // Twelve items take the Chinese numbering past ten, where the numeral changes from one
    // character to two.
    QStringList chinese;
    for (int i = 1; i <= 12; ++i)
        chinese << QStringLiteral("c%1").arg(i);
    const QString fodt = m_dir.filePath("lists.fodt");
    QVERIFY(OfficeFixtures::writeFodt(fodt, OfficeFixtures::p("Title") +
                                                OfficeFixtures::list("LD", {"d1", "d2", "d3"}) +
                                                OfficeFixtures::list("LC", chinese) +
                                                OfficeFixtures::list("LA", {"a1", "a2", "a3"})));
    DocConverter converter;
    QString docx;
    QString error;
    QVERIFY2(converter.convert(fodt, m_dir.path(), &docx, &error), qPrintable(error));

    QTextDocument doc;
    QVERIFY2(DocxReader::read(docx, &doc, &error), qPrintable(error));
    const QStringList ours = labelledParagraphs(doc);
    QCOMPARE(ours.size(), 1 + 3 + 12 + 3);
    // Index 0 is the title and 1 to 3 are the decimal list, so the Chinese list starts at 4 and
    // its eleventh item is at 14.
    QCOMPARE(ours.at(4 + 10), QString::fromUtf8("十一、 c11"));
    // The export is made from the docx and not from the flat source, so both sides read the same
    // file. A failed export gives an empty list, which cannot equal the 19 paragraphs checked
    // above.
    QCOMPARE(ours, OfficeFixtures::textExport(docx, m_dir.filePath("txt")));
}

void TestDocConverter::docSavedByLibreOfficeOpensAsItsDocx() {
    if (OfficeFixtures::soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    const QString fodt = m_dir.filePath("questions.fodt");
    // Two real list items are followed by a number typed as plain text. It must come back as
    // "3.three", without the blank that labelledParagraphs puts after a label.
    QVERIFY(OfficeFixtures::writeFodt(fodt, OfficeFixtures::p("Title") +
                                                OfficeFixtures::list("LD", {"one", "two"}) +
                                                OfficeFixtures::p("3.three")));
    const QString doc = OfficeFixtures::convert(fodt, "doc:MS Word 97", m_dir.path(), "doc");
    QVERIFY(!doc.isEmpty());
    // Taken before the viewer opens the file, to be compared at the end. The lambda's QFile is
    // closed on return, so no handle of the test is open during the conversion.
    const QByteArray before = [&] {
        QFile f(doc);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    OfficeViewer viewer;
    QString error;
    QVERIFY2(viewer.Open(doc, &error), qPrintable(error));
    QVERIFY(viewer.IsOpen());
    QCOMPARE(labelledParagraphs(*viewer.document()),
             (QStringList{"Title", "1. one", "2. two", "3.three"}));
    // The user's file is only read.
    QFile after(doc);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void TestDocConverter::metafilesDrawnByLibreOffice_data() {
    // An empty converter column keeps the real LibreOffice; "missing" and "hung" replace it. The
    // note is a piece of text the reader's notes must contain: in the first row 1幅 fits the one
    // damaged picture out of three, in the others it names the cause.
    QTest::addColumn<QString>("converter");
    QTest::addColumn<QString>("note");
    QTest::newRow("drawn") << QString() << QString::fromUtf8("1幅");
    QTest::newRow("LibreOffice missing") << QString("missing") << QString("libreoffice-writer-nogui");
    QTest::newRow("LibreOffice hung") << QString("hung") << QString::fromUtf8("超时");
}

// A WMF (DrawingML) and an EMF (VML) saved by LibreOffice are drawn as PNG at the size the
// document gives them; a damaged EMF, and every metafile when LibreOffice is missing or hangs,
// keeps its placeholder, and the document opens all the same.
void TestDocConverter::metafilesDrawnByLibreOffice() {
    QFETCH(QString, converter);
    QFETCH(QString, note);
    if (OfficeFixtures::soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    // The fixtures call soffice directly and not through the converter under test, so the rows for
    // a missing and a hung LibreOffice need a real one too.
    const QByteArray wmf = OfficeFixtures::metafile("wmf", m_dir.path());
    const QByteArray emf = OfficeFixtures::metafile("emf", m_dir.path());
    if (wmf.isEmpty() || emf.isEmpty())
        QSKIP("LibreOffice Draw (libreoffice-draw-nogui) is not installed");
    QVERIFY(MetafileRasteriser::isMetafile(wmf) && MetafileRasteriser::isMetafile(emf));
    // The damaged one keeps its header and loses its records.
    QByteArray damaged = emf.left(108) + QByteArray(400, '\xff');
    // The damaged data must still pass as a metafile; otherwise it would be turned away before the
    // drawing step that this test wants to see fail.
    QVERIFY(MetafileRasteriser::isMetafile(damaged));

    using namespace DocxFixture;
    const QString file = m_dir.filePath("metafiles.docx");
    // The first picture is sized in EMU, 36000 to the millimetre: 2160000 by 720000 is 60 by 20
    // mm. The second has its size in a VML style, 30 by 10 mm, half of what the drawing itself
    // measures, so the size checks below depend on the document's values.
    QVERIFY(write(file,
                  "<w:p><w:r><w:t>wmf:</w:t></w:r>" + inlinePicture("rId1", 2160000, 720000) + "</w:p>"
                  "<w:p><w:r><w:pict><v:shape style=\"width:30mm;height:10mm\"><v:imagedata r:id=\"rId2\"/>"
                  "</v:shape></w:pict></w:r></w:p>"
                  "<w:p>" + inlinePicture("rId3", 952500, 476250) + "</w:p>",
                  {}, {},
                  relationships({{"rId1", "media/image1.wmf"}, {"rId2", "media/image2.emf"},
                                 {"rId3", "media/image3.emf"}}),
                  {{"word/media/image1.wmf", wmf}, {"word/media/image2.emf", emf},
                   {"word/media/image3.emf", damaged}}));
    // Read once without a converter to get the placeholders. Later checks compare against their
    // bytes and need not know what a placeholder looks like.
    QTextDocument withoutConverter;
    QString error;
    QVERIFY2(DocxReader::read(file, &withoutConverter, &error), qPrintable(error));
    const QList<PartPicture> placeholders = Pictures(withoutConverter);
    QCOMPARE(placeholders.size(), 3);

    DocConverter office;
    const QString helperPid = m_dir.filePath("helper.pid");
    if (converter == "missing")
        office.setProgram(m_dir.filePath("no-such-soffice"));
    if (converter == "hung") {
        office.setProgram(hungConverter(m_dir, helperPid));
        office.setTimeoutMs(1500);
    }
    QTextDocument doc;
    QStringList notes;
    QVERIFY2(DocxReader::read(file, &doc, &error, &notes, nullptr, &office), qPrintable(error));
    QCOMPARE(doc.toPlainText().left(4), QString("wmf:"));
    const QList<PartPicture> pictures = Pictures(doc);
    QCOMPARE(pictures.size(), 3);
    QVERIFY2(notes.join('\n').contains(note), qPrintable(notes.join('\n')));
    // The damaged picture is the third, and it keeps its placeholder in all three rows, also when
    // its neighbours are drawn.
    QCOMPARE(pictures[2].bytes, placeholders[2].bytes);
    QList<QTextImageFormat> formats;
    for (const PartItem& item : PartItems::list(doc))
        if (item.kind == PartItemKind::Picture) {
            formats << item.format.toImageFormat();
            // The property must be gone after reading, whether the picture was drawn or kept its
            // placeholder.
            QVERIFY(!item.format.hasProperty(OfficeImage::MetafileIndex));
        }
    if (converter.isEmpty()) {
        for (int i = 0; i < 2; ++i) {
            QVERIFY(pictures[i].isPng());
            QVERIFY2(isTheDrawing(pictures[i].image()), qPrintable(QString::number(i)));
        }
        // At 96 pixels to the inch, 60 mm / 25.4 × 96 is 226.8, rounded to 227. In the same way 20
        // mm gives 75.6, so 76, and 30 mm gives 113.4, so 113.
        QCOMPARE(qRound(formats[0].width()), 227); // 60 mm
        QCOMPARE(qRound(formats[0].height()), 76);
        QCOMPARE(qRound(formats[1].width()), 113); // 30 mm
    } else {
        // Without a working converter the two intact metafiles end up exactly as in the reading
        // without one.
        QCOMPARE(pictures[0].bytes, placeholders[0].bytes);
        QCOMPARE(pictures[1].bytes, placeholders[1].bytes);
    }
    if (converter == "hung")
        QTRY_VERIFY_WITH_TIMEOUT(processGone(readHelperPid(helperPid)), 20000);
}

// A metafile larger than any picture of a document is never handed to LibreOffice; the others of
// the same run are drawn.
void TestDocConverter::oversizedMetafileIsNotHandedOn() {
    if (OfficeFixtures::soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    const QByteArray wmf = OfficeFixtures::metafile("wmf", m_dir.path());
    if (wmf.isEmpty())
        QSKIP("LibreOffice Draw (libreoffice-draw-nogui) is not installed");
    // Bytes after the end record are ignored by readers, so the large one would draw as well.
    const QByteArray large = wmf + QByteArray(MetafileRasteriser::kMaxMetafileBytes, '\0');
    DocConverter office;
    QString error;
    // The first input exceeds the limit by the size of the drawing. The third has just 64 of the
    // extra bytes and shows that trailing bytes do not hinder the drawing, so size alone keeps the
    // first one out.
    const QList<QByteArray> drawn = MetafileRasteriser(office).toPng({large, wmf, large.left(wmf.size() + 64)}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // One result for each input, in the same order; the refused one leaves an empty entry, so the
    // later results keep their places. Refusing it also sets no error, as checked above.
    QCOMPARE(drawn.size(), 3);
    QVERIFY(drawn[0].isEmpty());
    QVERIFY(isTheDrawing(QImage::fromData(drawn[1])));
    QVERIFY(isTheDrawing(QImage::fromData(drawn[2])));
}

// The class is defined in a .cpp file with Q_OBJECT, so the generated moc file has to be included
// after it.
QTEST_MAIN(TestDocConverter)
#include "test_doc_converter.moc"
