// Opening a 12 MP photo in a folder of 500 distinct photos of 3 MP: the time from the command to
// the first painted picture, against decoding the same photo alone with QImageReader (the floor),
// and the time until every thumbnail of the folder is made, with the longest stall of the
// window's event loop meanwhile. Before every run the photos are dropped from the page cache, so
// both sides read them from the disk as after a restart.
//
//   build/bench-bin/bench_viewer [--runs N] [--photos N]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "../BenchTiming.h"
#include "AutoHidePanel.h"
#include "PictureView.h"
#include "ThumbnailModel.h"
#include "ThumbnailStrip.h"
#include "uIniOptions.h"
#include "uMiravel_Quorvan_Main.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// Something like a photo: smooth light, texture and edges, so the encoder and decoder work as
// hard as on a real one.
QImage makePhoto(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255,
                           ((x ^ y) & 127) + noise);
        }
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, width / 400));
    for (int i = 0; i < 60; ++i)
        painter.drawLine(int(random.bounded(width)), int(random.bounded(height)),
                         int(random.bounded(width)), int(random.bounded(height)));
    return image;
}

QByteArray encodeJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The file's pages leave the page cache (written to disk first), so the next read goes to the
// disk. Only this file's pages: nothing else on the machine is touched.
void dropFromPageCache(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Distinct photos: each its own lines and tint over a shared base, encoded on its own.
QStringList makeFolder(const QString& folder, int photos) {
    const QImage base = makePhoto(2048, 1536, 1);
    QList<int> numbers;
    for (int i = 0; i < photos; ++i)
        numbers << i;
    QStringList paths;
    for (int i : numbers)
        paths << QDir(folder).filePath(
            QStringLiteral("photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    QtConcurrent::blockingMap(numbers, [&](int i) {
        QImage image = base.copy();
        QRandomGenerator random(quint32(100 + i));
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(int(random.bounded(256)), int(random.bounded(256)),
                                              int(random.bounded(256)), 40));
        painter.setPen(QPen(QColor::fromRgb(random.generate()), 2 + int(random.bounded(6))));
        for (int line = 0; line < 40; ++line)
            painter.drawLine(
                int(random.bounded(image.width())), int(random.bounded(image.height())),
                int(random.bounded(image.width())), int(random.bounded(image.height())));
        painter.end();
        writeFile(paths[i], encodeJpeg(image));
    });
    return paths;
}

double decodeAloneMs(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        qFatal("floor decode failed");
    return timer.nsecsElapsed() / 1e6;
}

struct ViewerRun {
    double firstPaintMs = 0;
    double allThumbnailsMs = 0;
    double longestStallMs = 0;
};

ViewerRun openInViewer(const QString& path) {
    TfrmMiravel_Quorvan_Main window;
    window.showNormal();
    window.resize(1600, 1000);
    window.thumbnailPanel()->slideOut();
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    ViewerRun run;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    bool painted = false, allMade = false;
    QEventLoop loop;
    QObject::connect(window.pictureView(), &PictureView::picturePainted, &loop, [&] {
        if (!painted) {
            painted = true;
            run.firstPaintMs = clock.nsecsElapsed() / 1e6;
            lastTick = clock.elapsed();
        }
    });
    QObject::connect(window.thumbnailStrip()->thumbnails(), &ThumbnailModel::allThumbnailsMade,
                     &loop, [&] {
                         allMade = true;
                         run.allThumbnailsMs = clock.nsecsElapsed() / 1e6;
                         loop.quit();
                     });
    // The event loop ticks every 10 ms; a late tick is a stall the user would feel.
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (painted)
            run.longestStallMs = std::max(run.longestStallMs, double(now - lastTick));
        lastTick = now;
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);

    clock.start();
    window.OpenImageFile(path);
    ticker.start();
    loop.exec();
    if (!allMade)
        std::printf("  thumbnails not all made within 60 s\n");
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int runs = runsOption(app.arguments(), 5);
    const int photos = optionValue(app.arguments(), QStringLiteral("--photos"), 500);
    TIniOptions options;
    IniOptions = &options;

    QTemporaryDir folder;
    std::printf("making %d distinct photos of 3 MP and one of 12 MP in %s\n", photos,
                qPrintable(folder.path()));
    QStringList all = makeFolder(folder.path(), photos);
    const QString big = folder.filePath(QStringLiteral("photo_250_big.jpg"));
    writeFile(big, encodeJpeg(makePhoto(4000, 3000, 2)));
    all << big;
    auto dropAll = [&] {
        for (const QString& path : all)
            dropFromPageCache(path);
    };

    std::vector<double> floors, firsts, thumbs, stalls;
    // The first opening in a process also loads the image plugins and fonts; shown apart.
    decodeAloneMs(big);
    const ViewerRun cold = openInViewer(big);
    std::printf("first opening in the process: first painted picture %.1f ms\n", cold.firstPaintMs);
    for (int i = 0; i < runs; ++i) {
        dropFromPageCache(big);
        floors.push_back(decodeAloneMs(big));
        dropAll();
        const ViewerRun run = openInViewer(big);
        firsts.push_back(run.firstPaintMs);
        thumbs.push_back(run.allThumbnailsMs);
        stalls.push_back(run.longestStallMs);
        std::printf("run %d: decode alone %.1f ms, first painted picture %.1f ms, all %d "
                    "thumbnails %.0f ms, longest stall while they load %.0f ms\n",
                    i + 1, floors.back(), firsts.back(), photos + 1, thumbs.back(), stalls.back());
    }
    const double floor = median(floors), first = median(firsts);
    std::printf(
        "median: decode alone %.1f ms, first painted picture %.1f ms, ratio %.2f (aim "
        "<= 1.5); all thumbnails %.0f ms (aim <= 10000); longest stall while they load %.0f ms\n",
        floor, first, first / floor, median(thumbs), median(stalls));
    IniOptions = nullptr;
    return 0;
}
