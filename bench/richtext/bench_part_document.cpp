// Save and load of a part document holding five 4000 × 3000 photos (JPEG, as phones deliver them,
// or PNG with --png), against the floor any container has, with the same destination on both
// sides: into and out of memory (the five pictures copied into one buffer and out again), and
// into and out of files (our document as one file, the pictures as five; page cache warm).
// Files are read on both sides into buffers made to their size; what QIODevice::readAll does
// with the document file instead is printed apart, with the page faults of every figure.
//
//   build/bench-bin/bench_richtext [--runs N] [--png] [folder]
#include "../BenchTiming.h"
#include "PartDocumentReader.h"
#include "PartDocumentWriter.h"
#include "PictureStore.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

// A photographed exam page: paper shading, noise and dark strokes of text.
QImage photo(int seed) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int shade = 200 - (x + y) / 140 + int(random.bounded(24));
            line[x] = qRgb(shade, shade, std::max(0, shade - 8));
        }
    }
    QPainter p(&image);
    p.setPen(QPen(QColor(30, 30, 40), 6));
    for (int row = 0; row < 60; ++row)
        for (int word = 0; word < 25; ++word)
            p.drawLine(200 + word * 150, 150 + row * 45, 300 + word * 150 + row % 7,
                       150 + row * 45);
    return image;
}

QByteArray encode(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return out;
}

// Minor page faults of the process so far: memory the kernel hands over fresh (and zeroes).
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Timing {
    double ms = 0;
    long faults = 0; // a run's page faults (median)
};

Timing measure(int runs, const std::function<void()>& work) {
    std::vector<double> times, faults;
    for (int i = 0; i < runs; ++i) {
        const long before = pageFaults();
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(ms(t));
        faults.push_back(double(pageFaults() - before));
    }
    return {median(times), long(median(faults))};
}

// The whole file into a buffer of its size: the same reading on both sides of a comparison.
QByteArray readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    QByteArray bytes(f.size(), Qt::Uninitialized);
    if (f.read(bytes.data(), bytes.size()) != bytes.size())
        qFatal("short read of %s", qPrintable(path));
    return bytes;
}

QByteArray readAllOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    return f.readAll();
}

void printLine(const char* ours, const Timing& a, const char* floor, const Timing& b,
               const char* note = "") {
    std::printf("%-18s %8.2f ms %5ld pf   %-31s %8.2f ms %5ld pf   ratio %.2f%s\n", ours, a.ms,
                a.faults, floor, b.ms, b.faults, a.ms / b.ms, note);
}

} // namespace

int main(int argc, char** argv) {
    useOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    int runs = 11;
    bool png = false;
    QString folder;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--png")
            png = true;
        else
            folder = args[i];
    }
    QTemporaryDir temp;
    if (folder.isEmpty())
        folder = temp.path();

    std::printf("making five 4000 x 3000 %s pictures...\n", png ? "PNG" : "JPEG");
    QList<QByteArray> pictures;
    for (int i = 0; i < 5; ++i)
        pictures << encode(photo(i), png ? "PNG" : "JPEG");
    qint64 total = 0;
    for (const QByteArray& p : pictures)
        total += p.size();

    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (int i = 0; i < 5; ++i) {
        cursor.insertText(QStringLiteral("第%1题 question %1 ").arg(i + 1));
        PartPicture picture;
        picture.name = QStringLiteral("2024010112000000%1ABCDEF1234567").arg(i);
        picture.bytes = pictures[i];
        cursor.insertImage(
            PictureFormat::make(PictureStore::of(&doc)->add(picture.bytes), picture));
        cursor.insertBlock();
    }

    // Each side is measured against the same destination: into memory (our blob against the
    // five pictures copied into one buffer) and into files (our blob written as one file
    // against the five pictures as five files), and back from each.
    QByteArray blob;
    const Timing save = measure(runs, [&] { blob = PartDocumentWriter::save(doc); });
    const Timing copyIn = measure(runs, [&] {
        QByteArray joined;
        joined.reserve(total);
        for (const QByteArray& p : pictures)
            joined += p;
        if (joined.size() != total)
            qFatal("copy lost bytes");
    });
    bool ok = true;
    const Timing load = measure(runs, [&] {
        QTextDocument loaded;
        ok = PartDocumentReader::load(blob, &loaded) && ok;
    });
    const Timing copyOut = measure(runs, [&] {
        QList<QByteArray> copies;
        for (const QByteArray& p : pictures)
            copies << QByteArray(p.constData(), p.size());
    });

    const QString blobFile = folder + QStringLiteral("/part.kxp");
    const Timing saveFile = measure(runs, [&] {
        QFile f(blobFile);
        f.open(QIODevice::WriteOnly);
        f.write(PartDocumentWriter::save(doc));
    });
    const Timing fileWrite = measure(runs, [&] {
        for (int i = 0; i < 5; ++i) {
            QFile f(folder + QStringLiteral("/picture%1").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(pictures[i]);
        }
    });
    // Reading back, both sides alike: each file into a buffer made to its size. Our side then
    // parses the document, which copies each picture out of the blob.
    const Timing loadFile = measure(runs, [&] {
        QTextDocument loaded;
        ok = PartDocumentReader::load(readWhole(blobFile), &loaded) && ok;
    });
    using FileReader = QByteArray (*)(const QString&);
    auto readPictures = [&](FileReader read) {
        for (int i = 0; i < 5; ++i)
            if (read(folder + QStringLiteral("/picture%1").arg(i)).size() != pictures[i].size())
                qFatal("short read of a picture file");
    };
    auto readDocument = [&](FileReader read) {
        if (read(blobFile).size() != blob.size())
            qFatal("short read of the document");
    };
    const Timing fileRead = measure(runs, [&] { readPictures(readWhole); });
    const Timing documentRead = measure(runs, [&] { readDocument(readWhole); });
    // QIODevice::readAll gives its buffer a capacity of the next power of two: 32 MB for a
    // document of 19 MB, which glibc maps on its own and unmaps when freed (it keeps freed blocks
    // for reuse only up to 32 MB), so every read faults in fresh pages; the 4 MB buffers of single
    // pictures are reused.
    const Timing readAllDocument = measure(runs, [&] { readDocument(readAllOf); });
    const Timing readAllPictures = measure(runs, [&] { readPictures(readAllOf); });

    // What the first display of the loaded document costs (decoding the five photos once).
    QTextDocument shown;
    PartDocumentReader::load(blob, &shown);
    QElapsedTimer t;
    t.start();
    shown.documentLayout()->documentSize();
    const double firstLayout = double(t.nsecsElapsed()) / 1e6;

    std::printf("pictures: %.1f MB, part document: %.1f MB, %d runs (median; pf = page faults "
                "a run)\n",
                double(total) / 1e6, double(blob.size()) / 1e6, runs);
    printLine("save into memory", save, "pictures copied into one buffer", copyIn);
    printLine("load from memory", load, "pictures copied out of memory", copyOut,
              "   (aim < 100 ms)");
    printLine("save into a file", saveFile, "pictures as five files", fileWrite);
    printLine("load from the file", loadFile, "five picture files read", fileRead,
              "   (page cache warm)");
    printLine("  document read", documentRead, "five picture files read", fileRead,
              "   (the file alone, to size)");
    printLine("  with readAll", readAllDocument, "five pictures with readAll", readAllPictures,
              "   (the file alone)");
    std::printf("first layout of the loaded document (decodes the pictures once): %.0f ms\n",
                firstLayout);
    return ok ? 0 : 1;
}
