// Opening a Word document of 100 questions and 50 pictures with our DOCX reader, against pandoc
// converting the same file to HTML in the same run; then the import's batch cut of it; then a
// document of 100 metafile equations drawn through LibreOffice, against LibreOffice starting and
// converting an empty document.
//
//   build/bench-bin/bench_word_import [--runs N]
#include "../../tests/platform/office/DocxFixture.h"
#include "../../tests/platform/office/OfficeFixtures.h"
#include "../../tests/support/DataModuleFixture.h"

#include "DocConverter.h"
#include "DocxReader.h"
#include "PartItems.h"
#include "uInput_ImportWord.h"
#include "uPublic_Progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {

// The list is taken by value, so the sort leaves the caller's order alone. An even count gives the
// upper of the two middle values: of 4 and 6 it answers 6. An empty list gives 0.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// A photo-like picture: noise over a gradient, so it does not compress to nothing.
QByteArray Picture(int seed) {
    QImage image(640, 480, QImage::Format_RGB32);
    // Seeding with the question's number makes each picture the same from run to run, yet
    // different from its neighbours.
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One noise value from 0 to 39 is shared by the three channels, so the grain changes
            // brightness more than hue.
            const int n = int(random.bounded(40));
            // The mask wraps a channel that passes 255: in the bottom row green is 239 + n, so n =
            // 39 gives 278, stored as 22. Red stops at 213 + 39 = 252.
            line[x] = qRgb((x / 3 + n) & 255, (y / 2 + n) & 255, (x + y + n) / 5 & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// Builds the body, the relationships and the media parts side by side; a picture shows only if the
// same id and file name appear in all three. With the title and five paragraphs per question the
// document has 501 paragraphs.
bool writeDocument(const QString& path) {
    using namespace DocxFixture;
    QByteArray body = paragraph("期末测试卷（共100题）");
    QList<QPair<QString, QString>> rels;
    Entries media;
    for (int q = 1; q <= 100; ++q) {
        body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>" + QByteArray::number(q) +
                ".</w:t></w:r><w:r><w:t>已知函数 f(x)=x</w:t></w:r><w:r><w:rPr><w:vertAlign "
                "w:val=\"superscript\"/></w:rPr><w:t>2</w:t></w:r><w:r><w:t>+" +
                QByteArray::number(q) + "x，求它的最小值，并说明理由。</w:t></w:r>";
        // Even questions only, which makes the 50 pictures. Question 2 gets the id rIdP2, the
        // target media/image2.jpeg, and the part word/media/image2.jpeg, since targets are
        // relative to the word folder.
        if (q % 2 == 0) {
            const QString id = QStringLiteral("rIdP%1").arg(q);
            rels << qMakePair(id, QStringLiteral("media/image%1.jpeg").arg(q));
            media << qMakePair(QStringLiteral("word/media/image%1.jpeg").arg(q), Picture(q));
            body += inlinePicture(id.toUtf8(), 640 * 9525, 480 * 9525);
        }
        // The paragraph is closed only here, so that the picture sits in the same paragraph as its
        // question's text.
        body += "</w:p>";
        for (const char* option : {"A. 1", "B. 2", "C. 3", "D. 4"})
            body += paragraph(option);
    }
    return write(path, body, {}, {}, relationships(rels), media);
}

// 100 questions, each with a metafile picture, as old documents carry their equations.
bool writeMetafileDocument(const QString& path, const QByteArray& wmf) {
    using namespace DocxFixture;
    QByteArray body;
    QList<QPair<QString, QString>> rels;
    Entries media;
    for (int q = 1; q <= 100; ++q) {
        const QString id = QStringLiteral("rIdM%1").arg(q);
        rels << qMakePair(id, QStringLiteral("media/image%1.wmf").arg(q));
        // The same metafile bytes go in under 100 part names, each with its own relationship id,
        // so every question refers to a part of its own.
        media << qMakePair(QStringLiteral("word/media/image%1.wmf").arg(q), wmf);
        body += "<w:p><w:r><w:t>" + QByteArray::number(q) + ".解方程</w:t></w:r>" +
                inlinePicture(id.toUtf8(), 2160000, 720000) + "</w:p>";
    }
    return write(path, body, {}, {}, relationships(rels), media);
}

// Opening the metafile document with its pictures drawn, against soffice converting an empty
// document (its start-up alone). False when LibreOffice or Draw is missing.
bool metafileRun(const QTemporaryDir& dir, int runs) {
    const QByteArray wmf = OfficeFixtures::metafile("wmf", dir.path());
    const QString docx = dir.filePath("equations.docx");
    const QString empty = dir.filePath("empty.fodt");
    // The order matters: an empty metafile stops the chain before a document is written around it.
    if (wmf.isEmpty() || !writeMetafileDocument(docx, wmf) || !OfficeFixtures::writeFodt(empty, ""))
        return false;
    // One converter serves every round and is made before the clock starts, so constructing it is
    // not in the times.
    DocConverter office;
    QList<double> opened;
    QList<double> bare;
    int drawn = 0;
    for (int r = 0; r < qMin(runs, 3); ++r) {
        QTextDocument doc;
        QString error;
        QStringList notes;
        QElapsedTimer clock;
        clock.start();
        // A note counts as a failure just as an error does, so a round with a complaint about a
        // picture is not timed.
        if (!DocxReader::read(docx, &doc, &error, &notes, nullptr, &office) || !notes.isEmpty())
            return false;
        opened << clock.nsecsElapsed() / 1e6;
        // Reset in each round, so the count reported is that of the last round and not a sum.
        drawn = 0;
        // The bool adds 0 or 1. The kind is tested first, so picture() is asked, and its result
        // dereferenced, for pictures only.
        for (const PartItem& item : PartItems::list(doc))
            drawn += item.kind == PartItemKind::Picture && PartItems::picture(doc, item.index)->isPng();
        // Restarting after the count keeps the PNG checks out of both times.
        clock.restart();
        if (!office.run(QStringLiteral("docx"), {empty}, dir.path(), &error))
            return false;
        bare << clock.nsecsElapsed() / 1e6;
    }
    std::printf("metafiles: %d of 100 drawn, opened in %.0f ms; soffice on an empty document %.0f ms\n",
                drawn, median(opened), median(bare));
    return drawn == 100;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int runs = 7;
    // The loop stops one short of the end so that argv[i + 1] exists. A value that is not a number
    // reads as 0 and is raised to 1 run.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--runs")
            runs = qMax(1, QByteArray(argv[i + 1]).toInt());
    QTemporaryDir dir;
    const QString docx = dir.filePath("questions.docx");
    if (!writeDocument(docx)) {
        std::fprintf(stderr, "cannot write the document\n");
        return 1;
    }
    std::printf("document: %lld KB, 100 questions, 50 pictures; median of %d runs\n",
                QFileInfo(docx).size() / 1024, runs);

    QList<double> ours;
    // Each run reads into a new QTextDocument, made before the clock starts; nothing laid down by
    // one run is there for the next.
    for (int r = 0; r < runs; ++r) {
        QTextDocument doc;
        QString error;
        QElapsedTimer clock;
        clock.start();
        if (!DocxReader::read(docx, &doc, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        ours << clock.nsecsElapsed() / 1e6;
    }
    QList<double> pandoc;
    for (int r = 0; r < runs; ++r) {
        QProcess process;
        // The HTML is discarded, so neither a disk write nor a pipe back to this process adds to
        // pandoc's time. Its process start is included.
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start("pandoc", {"-f", "docx", "-t", "html", docx});
        // This covers a missing program, a run of over two minutes and a conversion that reports
        // an error.
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "pandoc failed (is it installed?)\n");
            return 1;
        }
        pandoc << clock.nsecsElapsed() / 1e6;
    }
    std::printf("open: ours %.1f ms, pandoc -f docx -t html %.1f ms, ratio %.2f (aim <= 1)\n",
                median(ours), median(pandoc), median(ours) / median(pandoc));

    // The batch cut in the import window, on a store made from the shipped schema.
    DataModuleFixture fixture;
    fixture.dm->DataModuleCreate();
    TfrmPublic_Progress progress;
    // The global pointer is set before the first import window is made and cleared after the last
    // one is gone, because it points at a local.
    frmPublic_Progress = &progress;
    QList<double> cuts;
    int tabs = 0;
    for (int r = 0; r < qMin(runs, 3); ++r) {
        TfrmInput_ImportWord window;
        // Must be set before show(): the window then goes through showing and layout without
        // appearing on the screen.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(1280, 900);
        window.show();
        // Opening the file is left out of the time; the clock starts after it and covers the cut
        // alone.
        if (!window.OpenFile(docx))
            return 1;
        QElapsedTimer clock;
        clock.start();
        window.actImport_Batch_QuestionExecute();
        cuts << clock.nsecsElapsed() / 1e6;
        tabs = window.pcQuestion->count();
    }
    frmPublic_Progress = nullptr;
    std::printf("batch cut: %d questions in %.0f ms (aim < 3000 ms)\n", tabs, median(cuts));
    // This part is optional: its failure is printed but leaves the exit code to the batch cut.
    if (!metafileRun(dir, runs))
        std::printf("metafiles: not measured (LibreOffice Writer and Draw are needed)\n");
    return tabs == 100 ? 0 : 1;
}
