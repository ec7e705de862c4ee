// 200 questions, each a Chinese text with a 200 KB PNG wider than the page, laid out on the page
// document (DisplayQuestions with FitPictures, then the layout of every page) and saved as DOCX;
// the reference is pandoc turning the equivalent HTML (the same texts and picture files) into
// DOCX in the same run. Prints both times and the ratio (ours / pandoc).
//
//   build/bench-bin/bench_export [--questions N]
#include "../../tests/support/DataModuleFixture.h"
#include "../BenchTiming.h"

#include "DocxWriter.h"
#include "ExportDocumentStyle.h"
#include "PagedTextView.h"
#include "PartDocumentWriter.h"
#include "PartStyle.h"
#include "PictureStore.h"
#include "uFraRTFDoc.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

// Noise compresses badly, so 800 × 86 pixels give a PNG of about 200 KB.
QByteArray noisePng(quint32 seed) {
    QImage image(800, 86, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Forcing alpha to 0xff leaves 24 random bits a pixel: 800 * 86 * 3 = 206,400 bytes that
        // PNG can hardly shrink.
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

QString questionText(int i) {
    // The one arg() fills both %1 places, so i = 0 gives question 1 with the constant term 1.
    return QStringLiteral("第%1题：已知函数 f(x) = x² − 2x + %1，求它在区间 [0, 3] 上的最小值与最大值，"
                          "并说明取得最值时自变量的取值。请写出完整的解题过程。")
        .arg(i + 1);
}

QByteArray partWithPicture(const QString& text, const QByteArray& png) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(text);
    PartPicture picture;
    picture.bytes = png;
    // The PNG bytes go into the store as they are, and the key that comes back ties the inserted
    // image to them. The cursor stands behind the text, so the picture follows it in the same
    // paragraph.
    c.insertImage(PictureFormat::make(PictureStore::of(&doc)->add(png), picture));
    return PartDocumentWriter::save(doc);
}

} // namespace

int main(int argc, char** argv) {
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int count = optionValue(app.arguments(), QStringLiteral("--questions"), 200);

    DataModuleFixture fixture;
    fixture.connectOnly();
    // The directory and everything in it are deleted when main returns, on the error paths too.
    QTemporaryDir work;
    QStringList ids;
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n");
    qint64 pictureBytes = 0;
    for (int i = 0; i < count; ++i) {
        // A different seed for each question makes every picture different, so neither side can
        // gain by storing one picture once.
        const QByteArray png = noisePng(quint32(i + 1));
        pictureBytes += png.size();
        // Padded to four digits, i = 7 gives BENCH0007, so up to 9999 the ids sort as text in
        // question order.
        const QString id = QStringLiteral("BENCH%1").arg(i, 4, 10, QLatin1Char('0'));
        ExecSQL(QStringLiteral("insert into tb_Question (Id, packId, posId, question) values (?,?,?,?)"),
                {id, QStringLiteral("20150605213110066EDE3B448EDC84"), id,
                 partWithPicture(questionText(i), png)});
        ids << id;
        const QString file = QStringLiteral("q%1.png").arg(i);
        // The file is closed at the end of each pass, so the picture is complete on disk before
        // pandoc reads it.
        QFile out(work.filePath(file));
        out.open(QIODevice::WriteOnly);
        out.write(png);
        // The same page: heading, text, the picture at the width the page shows it.
        html += QStringLiteral("<p>%1.（编号：%2）</p>\n<p>%3<img src=\"%4\" width=\"660\"></p>\n")
                    .arg(i + 1)
                    .arg(i + 1)
                    .arg(questionText(i), file);
    }
    html += QStringLiteral("</body></html>\n");
    QFile page(work.filePath("page.html"));
    page.open(QIODevice::WriteOnly);
    page.write(html.toUtf8());
    // page lives until the end of main, so without this close pandoc could find buffered text
    // missing from the file.
    page.close();

    PartStyle* style = createExportDocumentStyle(nullptr);
    TfraRTFDoc doc(style);
    doc.InitModuleLayout();
    QElapsedTimer timer;
    timer.start();
    doc.DisplayQuestions(ids, oQuestion);
    const int pages = doc.document()->pageCount(); // the whole layout
    // Read after pageCount(), or the layout of the pages could slip into the DOCX time measured
    // next.
    const qint64 buildMs = timer.elapsed();

    timer.restart();
    QString error;
    const QString docx = work.filePath("ours.docx");
    if (!doc.SaveDocX(docx)) {
        std::fprintf(stderr, "save failed\n");
        return 1;
    }
    const qint64 oursMs = timer.elapsed();

    QProcess pandoc;
    // The HTML names its pictures by bare file name, so pandoc has to run in the directory that
    // holds them.
    pandoc.setWorkingDirectory(work.path());
    // Restarted before start(), so pandoc's time includes launching the process and reading the
    // HTML and pictures.
    timer.restart();
    pandoc.start(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("html"),
                                            QStringLiteral("-t"), QStringLiteral("docx"),
                                            QStringLiteral("-o"), QStringLiteral("pandoc.docx"),
                                            QStringLiteral("page.html")});
    // waitForFinished() returns false after ten minutes and also when pandoc could not be started.
    // Either case ends the run with status 1 before any figures are printed.
    if (!pandoc.waitForFinished(600000) || pandoc.exitCode() != 0) {
        std::fprintf(stderr, "pandoc failed: %s\n", pandoc.readAllStandardError().constData());
        return 1;
    }
    const qint64 pandocMs = timer.elapsed();
    delete style;

    std::printf("questions %d, pictures %.1f MB, %d pages\n", count, pictureBytes / 1e6, pages);
    std::printf("page built (DisplayQuestions, FitPictures, layout): %lld ms (aim < 2000)\n",
                static_cast<long long>(buildMs));
    std::printf("DOCX export: ours %lld ms (%.1f MB), pandoc %lld ms (%.1f MB)\n",
                static_cast<long long>(oursMs), QFileInfo(docx).size() / 1e6,
                static_cast<long long>(pandocMs),
                QFileInfo(work.filePath("pandoc.docx")).size() / 1e6);
    // Takes the DOCX saving time alone; the page build is reported on its own line above. 400 ms
    // against 1000 ms gives 0.400, within the aim. A pandoc time of 0 ms prints 0.000 instead of
    // dividing by zero.
    std::printf("ratio ours / pandoc: %.3f (aim <= 0.5)\n",
                pandocMs > 0 ? double(oursMs) / double(pandocMs) : 0.0);
    // A missed aim still returns 0; only a failed save or a failed pandoc run gives 1.
    return 0;
}
