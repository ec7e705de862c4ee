// Whitening (local mean threshold, window 30, offset 20) and Lanczos-3 resizing of a
// 4000 x 3000 photo, against OpenCV's adaptiveThreshold (mean) and resize (INTER_LANCZOS4) on
// the same picture in the same run. Prints medians and the ratio ours / OpenCV.
//
//   bench_imaging [photo] [--runs N] [--threads N]
//
// Without a photo a synthetic page is used: paper with a shadow gradient, noise and dark strokes.

#include "LanczosResampler.h"
#include "LocalThreshold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QThreadPool>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

QImage syntheticPage(int width, int height) {
    QImage page(width, height, QImage::Format_RGB32);
    QRandomGenerator random(2026);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int shade = 235 - 90 * x / width - 40 * y / height;
            const bool stroke = ((x / 3 + y / 40) % 37 == 0) || ((y / 2 + x / 50) % 41 == 0);
            const int v = (stroke ? shade - 120 : shade) + int(random.bounded(13)) - 6;
            const int g = std::clamp(v, 0, 255);
            line[x] = qRgb(g, std::clamp(g + 4, 0, 255), std::clamp(g - 6, 0, 255));
        }
    }
    return page;
}

double medianMs(int runs, const std::function<void()>& work) {
    work(); // warm-up: page faults, thread pool start
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ours, double opencv) {
    std::printf("%-50s ours %8.1f ms   OpenCV %8.1f ms   ratio %.2f\n", what, ours, opencv,
                ours / opencv);
}

// Two resized pictures channel by channel (alpha left out): the mean and the largest absolute
// difference in levels.
struct Difference {
    double mean = 0;
    int max = 0;
};
constexpr double kMeanTolerance = 3.0;

Difference difference(const QImage& ours, const cv::Mat& theirs) {
    Difference d;
    const int channels = ours.format() == QImage::Format_Grayscale8 ? 1 : 3;
    double sum = 0;
    for (int y = 0; y < ours.height(); ++y) {
        const uchar* a = ours.constScanLine(y);
        const uchar* b = theirs.ptr<uchar>(y);
        const int step = channels == 1 ? 1 : 4;
        for (int x = 0; x < ours.width(); ++x)
            for (int c = 0; c < channels; ++c) {
                const int delta = std::abs(int(a[x * step + c]) - int(b[x * step + c]));
                sum += delta;
                d.max = std::max(d.max, delta);
            }
    }
    d.mean = sum / (double(ours.width()) * ours.height() * channels);
    return d;
}

cv::Mat matOf(const QImage& image) {
    const int type = image.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC4;
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 7;
    int threads = 0;
    QString path;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--threads" && i + 1 < args.size())
            threads = args[++i].toInt();
        else
            path = args[i];
    }
    if (threads > 0) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        cv::setNumThreads(threads);
    }

    QImage photo = path.isEmpty() ? syntheticPage(4000, 3000) : QImage(path);
    if (photo.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    photo = photo.convertToFormat(QImage::Format_RGB32);
    const QImage grey = imaging::toGrey(photo);
    std::printf("picture %dx%d (%s), %d runs, median; threads: ours %d, OpenCV %d\n", photo.width(),
                photo.height(), path.isEmpty() ? "synthetic page" : qPrintable(path), runs,
                QThreadPool::globalInstance()->maxThreadCount(), cv::getNumThreads());

    // Whitening. OpenCV's block size must be odd, so its window is 31 against our 30
    // (h = 15: 14 before, 15 after); the work per pixel is the same. OpenCV's adaptiveThreshold
    // runs on one thread, ours on the pool: the headline compares one thread with one thread,
    // the threaded line is what a user gains.
    const imaging::WhiteningSettings settings{30, 20};
    const cv::Mat colourMat = matOf(photo);
    const cv::Mat greyMat = matOf(grey);
    cv::Mat cvGrey, cvBw;
    QImage ours;
    const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    const int cvThreads = cv::getNumThreads();
    auto onThreads = [&](int ourThreads, int openCvThreads) {
        QThreadPool::globalInstance()->setMaxThreadCount(ourThreads);
        cv::setNumThreads(openCvThreads);
    };
    auto whitening = [&](const char* what, const std::function<void()>& mine,
                         const std::function<void()>& theirs) {
        onThreads(1, 1);
        const double mineOne = medianMs(runs, mine);
        const double theirsOne = medianMs(runs, theirs);
        onThreads(poolThreads, cvThreads);
        const double mineAll = medianMs(runs, mine);
        const double theirsAll = medianMs(runs, theirs);
        report((std::string(what) + ", 1 thread each").c_str(), mineOne, theirsOne);
        std::printf("  threaded: ours on %d threads %.1f ms, OpenCV %.1f ms: ratio %.2f "
                    "(ours %.1fx faster than on one)\n",
                    poolThreads, mineAll, theirsAll, mineAll / theirsAll, mineOne / mineAll);
    };
    whitening(
        "whiten, colour picture (incl. grey)", [&] { ours = imaging::whiten(photo, settings); },
        [&] {
            cv::cvtColor(colourMat, cvGrey, cv::COLOR_BGRA2GRAY);
            cv::adaptiveThreshold(cvGrey, cvBw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY,
                                  31, 20);
        });
    whitening(
        "whiten, grey picture", [&] { ours = imaging::whiten(grey, settings); },
        [&] {
            cv::adaptiveThreshold(greyMat, cvBw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY,
                                  31, 20);
        });
    {
        // How far the two answers are apart (tie, border and window differ by definition).
        const QImage mine =
            imaging::whiten(grey, settings).convertToFormat(QImage::Format_Grayscale8);
        long differ = 0;
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                differ += (mine.constScanLine(y)[x] != 0) != (cvBw.at<uchar>(y, x) != 0);
        std::printf("  pixels that differ from OpenCV's answer (window 31, replicated border): "
                    "%ld (%.4f %%)\n",
                    differ, 100.0 * differ / (double(grey.width()) * grey.height()));
    }

    // Resizing, both on all their threads. OpenCV's INTER_LANCZOS4 has 4 lobes: 8 x 8 taps at
    // every scale. Ours has 3 lobes, widened by the scale on a downscale: 6 x 6 taps at 150 %,
    // 12 x 12 at 50 %. So the work differs, and the outputs are compared as well.
    const struct {
        const char* name;
        int percent;
        const char* taps;
        bool colour;
    } sizes[] = {{"Lanczos resize 50 % (2000x1500), colour", 50, "12x12", true},
                 {"Lanczos resize 150 % (6000x4500), colour", 150, "6x6", true},
                 {"Lanczos resize 50 %, grey", 50, "12x12", false}};
    bool agree = true;
    for (const auto& s : sizes) {
        const QImage& source = s.colour ? photo : grey;
        const cv::Mat& sourceMat = s.colour ? colourMat : greyMat;
        const QSize target = imaging::percentSize(source.size(), s.percent);
        QImage resized;
        cv::Mat cvResized;
        report(s.name, medianMs(runs, [&] { resized = imaging::resampleLanczos3(source, target); }),
               medianMs(runs, [&] {
                   cv::resize(sourceMat, cvResized, cv::Size(target.width(), target.height()), 0, 0,
                              cv::INTER_LANCZOS4);
               }));
        const Difference d = difference(resized, cvResized);
        std::printf("  taps: ours %s, OpenCV 8x8; outputs differ by %.2f levels on average, "
                    "at most %d\n",
                    s.taps, d.mean, d.max);
        // On a downscale OpenCV's kernel is not widened, so it keeps detail finer than the new
        // pixels (aliasing) that ours filters out: there the check is against OpenCV's area
        // average, which filters too. Upscaling, both interpolate and are compared directly.
        Difference checked = d;
        const char* against = "INTER_LANCZOS4";
        if (s.percent < 100) {
            cv::Mat area;
            cv::resize(sourceMat, area, cv::Size(target.width(), target.height()), 0, 0,
                       cv::INTER_AREA);
            checked = difference(resized, area);
            against = "INTER_AREA";
        }
        const bool close = checked.mean <= kMeanTolerance;
        agree = agree && close;
        std::printf("  against %s: %.2f levels on average, at most %d (%s, tolerance %.1f)\n",
                    against, checked.mean, checked.max, close ? "agree" : "DISAGREE",
                    kMeanTolerance);
    }
    return agree ? 0 : 1;
}
