// Save and load of a part document holding five 4000 × 3000 photos (JPEG, as phones deliver them,
// or PNG with --png), against the floor any container has, with the same destination on both
// sides: into and out of memory (the five pictures copied into one buffer and out again), and
// into and out of files (our document as one file, the pictures as five; page cache warm).
//
//   build/bench-bin/bench_richtext [--runs N] [--png] [folder]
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

double medianMs(int runs, const std::function<void()>& work) {
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << double(t.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    const double save = medianMs(runs, [&] { blob = PartDocumentWriter::save(doc); });
    const double copyIn = medianMs(runs, [&] {
        QByteArray joined;
        joined.reserve(total);
        for (const QByteArray& p : pictures)
            joined += p;
        if (joined.size() != total)
            qFatal("copy lost bytes");
    });
    bool ok = true;
    const double load = medianMs(runs, [&] {
        QTextDocument loaded;
        ok = PartDocumentReader::load(blob, &loaded) && ok;
    });
    const double copyOut = medianMs(runs, [&] {
        QList<QByteArray> copies;
        for (const QByteArray& p : pictures)
            copies << QByteArray(p.constData(), p.size());
    });

    const QString blobFile = folder + QStringLiteral("/part.kxp");
    const double saveFile = medianMs(runs, [&] {
        QFile f(blobFile);
        f.open(QIODevice::WriteOnly);
        f.write(PartDocumentWriter::save(doc));
    });
    const double fileWrite = medianMs(runs, [&] {
        for (int i = 0; i < 5; ++i) {
            QFile f(folder + QStringLiteral("/picture%1").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(pictures[i]);
        }
    });
    const double loadFile = medianMs(runs, [&] {
        QFile f(blobFile);
        f.open(QIODevice::ReadOnly);
        QTextDocument loaded;
        ok = PartDocumentReader::load(f.readAll(), &loaded) && ok;
    });
    const double fileRead = medianMs(runs, [&] {
        for (int i = 0; i < 5; ++i) {
            QFile f(folder + QStringLiteral("/picture%1").arg(i));
            f.open(QIODevice::ReadOnly);
            f.readAll();
        }
    });

    // What the first display of the loaded document costs (decoding the five photos once).
    QTextDocument shown;
    PartDocumentReader::load(blob, &shown);
    QElapsedTimer t;
    t.start();
    shown.documentLayout()->documentSize();
    const double firstLayout = double(t.nsecsElapsed()) / 1e6;

    std::printf("pictures: %.1f MB, part document: %.1f MB, %d runs (median)\n",
                double(total) / 1e6, double(blob.size()) / 1e6, runs);
    std::printf("save into memory   %8.2f ms   pictures copied into one buffer %8.2f ms   "
                "ratio %.2f\n",
                save, copyIn, save / copyIn);
    std::printf("load from memory   %8.2f ms   pictures copied out of memory   %8.2f ms   "
                "ratio %.2f   (aim < 100 ms)\n",
                load, copyOut, load / copyOut);
    std::printf("save into a file   %8.2f ms   pictures as five files          %8.2f ms   "
                "ratio %.2f\n",
                saveFile, fileWrite, saveFile / fileWrite);
    std::printf("load from the file %8.2f ms   five picture files read         %8.2f ms   "
                "ratio %.2f   (page cache warm)\n",
                loadFile, fileRead, loadFile / fileRead);
    std::printf("first layout of the loaded document (decodes the pictures once): %.0f ms\n",
                firstLayout);
    return ok ? 0 : 1;
}
