// Save and load of a part document holding five 4000 × 3000 photos (JPEG, as phones deliver them,
// or PNG with --png), against the floor any container has: writing the five picture files and
// reading them back (same bytes, same run, page cache warm).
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

    QByteArray blob;
    const double save = medianMs(runs, [&] { blob = PartDocumentWriter::save(doc); });
    bool ok = true;
    const double load = medianMs(runs, [&] {
        QTextDocument loaded;
        ok = PartDocumentReader::load(blob, &loaded) && ok;
    });

    // The reference: the same bytes written to and read from five files.
    const double fileWrite = medianMs(runs, [&] {
        for (int i = 0; i < 5; ++i) {
            QFile f(folder + QStringLiteral("/picture%1").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(pictures[i]);
        }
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
    std::printf("save  %8.2f ms   reference file write %8.2f ms   ratio %.2f\n", save, fileWrite,
                save / fileWrite);
    std::printf("load  %8.2f ms   reference file read  %8.2f ms   ratio %.2f   (aim < 100 ms)\n",
                load, fileRead, load / fileRead);
    std::printf("first layout of the loaded document (decodes the pictures once): %.0f ms\n",
                firstLayout);
    return ok ? 0 : 1;
}
