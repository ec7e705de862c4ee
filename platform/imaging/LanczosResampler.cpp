#include "LanczosResampler.h"

#include "LocalThreshold.h"
#include "RowBands.h"

#include <QImageReader>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace imaging {

namespace {

constexpr double kLobes = 3.0;
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-12)
        return 1.0;
    if (x >= kLobes)
        return 0.0;
    const double px = M_PI * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// The source taps of every destination pixel along one axis, as fixed-point weights that sum
// to exactly one, so a flat area stays flat to the last bit.
struct AxisWeights {
    int taps = 0;                      // weights per destination pixel (padded with zeros)
    std::vector<int> first;            // first source pixel of each destination pixel
    std::vector<std::int16_t> weights; // destination pixel * taps + tap

    AxisWeights(int source, int destination) : first(destination) {
        const double scale = double(source) / destination;
        const double stretch = std::max(1.0, scale);
        const double support = kLobes * stretch;
        taps = int(std::ceil(support)) * 2 + 1;
        weights.assign(std::size_t(destination) * taps, 0);
        std::vector<double> w(taps);
        for (int i = 0; i < destination; ++i) {
            const double centre = (i + 0.5) * scale;
            const int from = std::max(0, int(centre - support + 0.5));
            const int to = std::min(source, std::max(from + 1, int(centre + support + 0.5)));
            double sum = 0;
            for (int j = from; j < to; ++j)
                sum += w[j - from] = lanczos3((j + 0.5 - centre) / stretch);
            first[i] = from;
            std::int16_t* out = &weights[std::size_t(i) * taps];
            int total = 0;
            int largest = 0;
            for (int j = 0; j < to - from; ++j) {
                out[j] = std::int16_t(std::lround(w[j] / sum * kWeightOne));
                total += out[j];
                if (out[j] > out[largest])
                    largest = j;
            }
            out[largest] = std::int16_t(out[largest] + kWeightOne - total);
        }
    }
    // Taps past the last source pixel carry zero weight but must not be read.
    int usable(int i, int source) const { return std::min(taps, source - first[i]); }
};

// Between the passes values keep kFractionBits of fraction and may leave 0..255 (ringing),
// so the second pass sees what a single two-dimensional filter would.
constexpr int kFractionBits = 4;

inline std::int16_t toIntermediate(int accumulated) {
    constexpr int shift = kWeightBits - kFractionBits;
    return std::int16_t((accumulated + (1 << (shift - 1))) >> shift);
}

inline uchar toByte(int accumulated, int shift) {
    const int v = (accumulated + (1 << (shift - 1))) >> shift;
    return uchar(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Interleaved channels: `channels` values a pixel, `stride` values a row.
template <typename T> struct Plane {
    T* values;
    qsizetype stride;
    int width;
    int height;
};

template <int Channels>
void resampleRows(const Plane<const uchar>& in, const Plane<std::int16_t>& out,
                  const AxisWeights& axis) {
    forEachRowBand(in.height, qint64(out.width) * axis.taps, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const uchar* src = in.values + y * in.stride;
            std::int16_t* dst = out.values + y * out.stride;
            for (int x = 0; x < out.width; ++x) {
                const uchar* s = src + qsizetype(axis.first[x]) * Channels;
                const std::int16_t* w = &axis.weights[std::size_t(x) * axis.taps];
                const int n = axis.usable(x, in.width);
                int acc[Channels] = {};
                for (int t = 0; t < n; ++t)
                    for (int c = 0; c < Channels; ++c)
                        acc[c] += w[t] * s[t * Channels + c];
                for (int c = 0; c < Channels; ++c)
                    dst[x * Channels + c] = toIntermediate(acc[c]);
            }
        }
    });
}

// `Source` is the intermediate (int16 with fraction) or, when only the height changes, the
// picture's own bytes.
template <typename Source>
void resampleColumns(const Plane<const Source>& in, const Plane<uchar>& out,
                     const AxisWeights& axis, int channels) {
    const int rowValues = out.width * channels;
    const int shift = kWeightBits + (std::is_same_v<Source, uchar> ? 0 : kFractionBits);
    forEachRowBand(out.height, qint64(rowValues) * axis.taps, [&](int firstRow, int endRow) {
        std::vector<int> acc(rowValues);
        for (int y = firstRow; y < endRow; ++y) {
            std::fill(acc.begin(), acc.end(), 0);
            const std::int16_t* w = &axis.weights[std::size_t(y) * axis.taps];
            const int n = axis.usable(y, in.height);
            for (int t = 0; t < n; ++t) {
                const Source* src = in.values + (axis.first[y] + t) * in.stride;
                const int weight = w[t];
                for (int i = 0; i < rowValues; ++i)
                    acc[i] += weight * src[i];
            }
            uchar* dst = out.values + y * out.stride;
            for (int i = 0; i < rowValues; ++i)
                dst[i] = toByte(acc[i], shift);
        }
    });
}

// Only the width changes: the intermediate rounded straight to bytes.
void intermediateToBytes(const Plane<const std::int16_t>& in, const Plane<uchar>& out,
                         int channels) {
    for (int y = 0; y < in.height; ++y)
        for (int i = 0; i < in.width * channels; ++i)
            out.values[y * out.stride + i] = toByte(in.values[y * in.stride + i], kFractionBits);
}

Plane<const uchar> constPlaneOf(const QImage& image) {
    return {image.constBits(), image.bytesPerLine(), image.width(), image.height()};
}

bool hasOnlyGreys(const QImage& indexed) {
    const QList<QRgb> table = indexed.colorTable();
    return !table.isEmpty() && std::all_of(table.begin(), table.end(), [](QRgb c) {
        return qAlpha(c) == 255 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
    });
}

QImage workingCopy(const QImage& picture) {
    switch (picture.format()) {
    case QImage::Format_Grayscale8:
        return picture;
    case QImage::Format_Grayscale16:
        return picture.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        if (hasOnlyGreys(picture))
            return toGrey(picture);
        break;
    default:
        break;
    }
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

// Ringing may push a colour channel above its alpha, which premultiplied pixels cannot hold.
void keepPremultipliedValid(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(p[x]);
            p[x] = qRgba(qMin(qRed(p[x]), a), qMin(qGreen(p[x]), a), qMin(qBlue(p[x]), a), a);
        }
    }
}

} // namespace

QImage resampleLanczos3(const QImage& picture, const QSize& size) {
    if (picture.isNull() || size.width() < 1 || size.height() < 1)
        return {};
    const QImage source = workingCopy(picture);
    const int channels = source.format() == QImage::Format_Grayscale8 ? 1 : 4;
    if (source.size() == size)
        return source;
    QImage result(size, source.format());
    if (result.isNull())
        return {};
    const Plane<uchar> target{result.bits(), result.bytesPerLine(), size.width(), size.height()};
    const AxisWeights down(source.height(), size.height());

    if (size.width() == source.width()) {
        resampleColumns<uchar>(constPlaneOf(source), target, down, channels);
    } else {
        const qsizetype stride = qsizetype(size.width()) * channels;
        std::vector<std::int16_t> across(std::size_t(stride) * source.height());
        const Plane<std::int16_t> middle{across.data(), stride, size.width(), source.height()};
        const AxisWeights axis(source.width(), size.width());
        if (channels == 1)
            resampleRows<1>(constPlaneOf(source), middle, axis);
        else
            resampleRows<4>(constPlaneOf(source), middle, axis);
        const Plane<const std::int16_t> fixedMiddle{across.data(), stride, size.width(),
                                                    source.height()};
        if (size.height() == source.height())
            intermediateToBytes(fixedMiddle, target, channels);
        else
            resampleColumns<std::int16_t>(fixedMiddle, target, down, channels);
    }
    if (result.format() == QImage::Format_ARGB32_Premultiplied)
        keepPremultipliedValid(result);
    return result;
}

QSize percentSize(const QSize& size, int percent) {
    if (size.width() < 1 || size.height() < 1 || percent <= 0)
        return {};
    const qint64 width = qMax<qint64>(1, qint64(size.width()) * percent / 100);
    const qint64 height = qMax<qint64>(1, qint64(size.height()) * percent / 100);
    // The reader's limit is in megabytes of 32-bit pixels; 0 means none, then QImage's own.
    const int limitMb = QImageReader::allocationLimit();
    const qint64 limitBytes = limitMb > 0 ? qint64(limitMb) * 1024 * 1024 : qint64(INT_MAX);
    if (width > limitBytes / 4 || height > limitBytes / 4 || width * height * 4 > limitBytes)
        return {};
    return QSize(int(width), int(height));
}

QImage resizeByPercent(const QImage& picture, int percent, QString* error) {
    const QSize size = percentSize(picture.size(), percent);
    if (!size.isValid()) {
        if (error)
            *error = percent <= 0 ? QObject::tr("缩放比例必须大于0%。")
                                  : QObject::tr("按%1%缩放后图片太大，无法处理。").arg(percent);
        return {};
    }
    return resampleLanczos3(picture, size);
}

QImage boldFontResample(const QImage& picture) {
    if (picture.isNull())
        return {};
    return resampleLanczos3(resampleLanczos3(picture, picture.size() * 3), picture.size());
}

} // namespace imaging
