/*
 * Resizes pictures with a separable Lanczos filter in fixed-point arithmetic, using SSE2 where
 * available and plain loops elsewhere. workingCopy first reduces the input to one grey or four
 * colour channels. AxisWeights then prepares the weights of an axis; the first pass changes the
 * width into a 16-bit intermediate and the second changes the height into bytes, and a pass whose
 * side stays the same is left out. The percentage and bold functions are built on
 * resampleLanczos3.
 */
#include "LanczosResampler.h"

#include "LocalThreshold.h"
#include "RowBands.h"

#include <QImageReader>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace imaging {

namespace {

constexpr double kLobes = 3.0;
constexpr int kWeightBits = 14;
// 16384 stands for a weight of 1.0 and still fits the signed 16-bit lanes that the vector code
// multiplies.
constexpr int kWeightOne = 1 << kWeightBits;

double lanczos3(double x) {
    x = std::fabs(x);
    // The formula below would divide zero by zero at the centre, where the limit is 1.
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
    int taps = 0;                      // room for weights per destination pixel
    std::vector<int> first;            // first source pixel of each destination pixel
    std::vector<int> count;            // taps with a weight, from `first` on
    std::vector<std::int16_t> weights; // destination pixel * taps + tap

    // Both lengths must be at least 1; resampleLanczos3 has refused smaller sizes and null
    // pictures before it builds one.
    AxisWeights(int source, int destination) : first(destination), count(destination) {
        const double scale = double(source) / destination;
        // Shrinking widens the filter so that every source pixel still counts; enlarging keeps it
        // at three lobes. From 300 to 100 pixels the scale is 3, the support 9 and the room 24
        // taps; any enlargement has support 3 and room for 8.
        const double stretch = std::max(1.0, scale);
        const double support = kLobes * stretch;
        // Room rounded up to whole vectors of eight; the weights past `count` stay zero.
        taps = (int(std::ceil(support)) * 2 + 1 + 7) / 8 * 8;
        weights.assign(std::size_t(destination) * taps, 0);
        std::vector<double> w(taps);
        for (int i = 0; i < destination; ++i) {
            // Pixel centres lie at half positions. From 300 to 100, destination pixel 50 is
            // centred at 151.5 and takes source pixels 143 to 160, while pixel 0 is centred at 1.5
            // and is cut to pixels 0 to 10.
            const double centre = (i + 0.5) * scale;
            int from = std::max(0, int(centre - support + 0.5));
            const int to = std::min(source, std::max(from + 1, int(centre + support + 0.5)));
            double sum = 0;
            for (int j = from; j < to; ++j)
                sum += w[j - from] = lanczos3((j + 0.5 - centre) / stretch);
            std::vector<int> fixed(to - from);
            int total = 0;
            // Dividing by the sum makes up for taps cut off at the picture's edges.
            for (int j = 0; j < to - from; ++j)
                total += fixed[j] = int(std::lround(w[j] / sum * kWeightOne));
            // Rounding can leave the total a few units off 16384; the largest weight takes the
            // difference, where it matters least.
            fixed[std::max_element(fixed.begin(), fixed.end()) - fixed.begin()] +=
                kWeightOne - total;
            // Taps whose weight rounds to nothing are not read at all.
            int lead = 0, end = int(fixed.size());
            // Both trimming loops stop while one tap is left, so `count` is never 0.
            while (lead < end - 1 && fixed[lead] == 0)
                ++lead;
            while (end > lead + 1 && fixed[end - 1] == 0)
                --end;
            first[i] = from + lead;
            count[i] = end - lead;
            std::int16_t* out = &weights[std::size_t(i) * taps];
            for (int j = lead; j < end; ++j)
                out[j - lead] = std::int16_t(fixed[j]);
        }
    }
    const std::int16_t* of(int i) const { return &weights[std::size_t(i) * taps]; }
};

// Between the passes values keep kFractionBits of fraction and may leave 0..255 (ringing),
// so the second pass sees what a single two-dimensional filter would.
constexpr int kFractionBits = 4;
// A byte times a 14-bit weight, shifted down by 10, keeps 4 bits of fraction: 255 becomes 4080,
// which leaves 16 bits ample room for overshoot and negative values.
constexpr int kFirstPassShift = kWeightBits - kFractionBits;

inline int roundShift(int accumulated, int shift) {
    // Adding half before the shift rounds to nearest, with halves going up: at shift 4, 24 gives 2
    // and -24 gives -1. The shift must be at least 1.
    return (accumulated + (1 << (shift - 1))) >> shift;
}

inline uchar toByte(int accumulated, int shift) {
    const int v = roundShift(accumulated, shift);
    return uchar(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Interleaved channels: `channels` values a pixel, `stride` values a row.
template <typename T> struct Plane {
    // Borrowed memory: the image or buffer behind it must outlive the plane.
    T* values;
    qsizetype stride;
    int width;
    int height;
};

#ifdef __SSE2__
// Two neighbouring 16-bit weights as one 32-bit lane, the layout _mm_madd_epi16 pairs with.
inline __m128i weightPair(const std::int16_t* w) {
    // Copied through memcpy because the address need not be aligned for a 32-bit read.
    std::int32_t pair;
    std::memcpy(&pair, w, sizeof pair);
    return _mm_set1_epi32(pair);
}

inline __m128i weightAlone(std::int16_t w) {
    // The cast to unsigned keeps a negative weight's sign out of the upper half of the lane, which
    // must be zero to match the zero partner of the lone tap.
    return _mm_set1_epi32(std::uint16_t(w));
}

// Channels of pixel p and p + 1, taken as 16-bit values, paired: c0 c0' c1 c1' c2 c2' c3 c3'.
inline __m128i pairPixels(__m128i twoPixels16) {
    return _mm_unpacklo_epi16(twoPixels16, _mm_srli_si128(twoPixels16, 8));
}

// One RGBA destination pixel of the first pass: four 32-bit sums.
inline __m128i dotRgba(const uchar* s, const std::int16_t* w, int n) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    int t = 0;
    // Takes four, then two, then one pixel at a time, so nothing past the n-th pixel is read, even
    // at the end of the last row.
    for (; t + 4 <= n; t += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * t));
        const __m128i a = pairPixels(_mm_unpacklo_epi8(px, zero));
        const __m128i b = pairPixels(_mm_unpackhi_epi8(px, zero));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(a, weightPair(w + t)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(b, weightPair(w + t + 2)));
    }
    if (t + 2 <= n) {
        const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 4 * t));
        acc = _mm_add_epi32(
            acc, _mm_madd_epi16(pairPixels(_mm_unpacklo_epi8(px, zero)), weightPair(w + t)));
        t += 2;
    }
    if (t < n) {
        std::int32_t pixel;
        std::memcpy(&pixel, s + 4 * t, sizeof pixel);
        const __m128i px = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(px, zero), weightAlone(w[t])));
    }
    return acc;
}

// `readable`: source pixels from `s` to the row's end. Where whole vectors fit in the row the
// zero weights past `n` take part instead of a scalar tail.
inline int dotGrey(const uchar* s, const std::int16_t* w, int n, int readable) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    // Six taps are rounded up to eight when the row still has eight pixels to read. The two extra
    // weights exist and are zero, because `taps` is a multiple of eight, so the sum is unchanged.
    const int rounded = (n + 7) / 8 * 8;
    if (rounded <= readable)
        n = rounded;
    int t = 0;
    for (; t + 8 <= n; t += 8) {
        const __m128i px =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + t)), zero);
        acc = _mm_add_epi32(
            acc, _mm_madd_epi16(px, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + t))));
    }
    // Folds the four partial sums into the lowest lane: first the upper half onto the lower, then
    // the second lane onto the first.
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 8));
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 4));
    int sum = _mm_cvtsi128_si32(acc);
    for (; t < n; ++t)
        sum += w[t] * s[t];
    return sum;
}

inline __m128i loadEight(const std::int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i loadEight(const uchar* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}
#endif

template <int Channels>
void firstPassRow(const uchar* src, std::int16_t* dst, int width, int sourceWidth,
                  const AxisWeights& axis) {
    for (int x = 0; x < width; ++x) {
        // `first` counts pixels, so it is multiplied by the channels to reach the first value.
        const uchar* s = src + qsizetype(axis.first[x]) * Channels;
        const std::int16_t* w = axis.of(x);
        const int n = axis.count[x];
#ifdef __SSE2__
        if constexpr (Channels == 4) {
            const __m128i round = _mm_set1_epi32(1 << (kFirstPassShift - 1));
            const __m128i v =
                _mm_srai_epi32(_mm_add_epi32(dotRgba(s, w, n), round), kFirstPassShift);
            // Packing saturates to 16 bits; the low half then holds the four channels of this
            // pixel.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * x), _mm_packs_epi32(v, v));
        } else {
            dst[x] = std::int16_t(
                roundShift(dotGrey(s, w, n, sourceWidth - axis.first[x]), kFirstPassShift));
        }
#else
        int acc[Channels] = {};
        for (int t = 0; t < n; ++t)
            for (int c = 0; c < Channels; ++c)
                acc[c] += w[t] * s[t * Channels + c];
        for (int c = 0; c < Channels; ++c)
            dst[x * Channels + c] = std::int16_t(roundShift(acc[c], kFirstPassShift));
#endif
    }
}

template <int Channels>
void resampleRows(const Plane<const uchar>& in, const Plane<std::int16_t>& out,
                  const AxisWeights& axis) {
    // Bands share the weights read-only and write separate rows, so they need no locking.
    forEachRowBand(in.height, qint64(out.width) * axis.taps * Channels, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            firstPassRow<Channels>(in.values + y * in.stride, out.values + y * out.stride,
                                   out.width, in.width, axis);
    });
}

// One destination row of the second pass from the source rows `rows[0..n)`.
template <typename Source>
void secondPassRow(const Source* const* rows, const std::int16_t* w, int n, uchar* dst, int values,
                   int shift) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    const __m128i shiftBy = _mm_cvtsi32_si128(shift);
    // Works on eight neighbouring values at once. Rows are taken in pairs and interleaved, so one
    // multiply-add covers two taps; an odd last row is paired with zeros.
    for (; i + 8 <= values; i += 8) {
        __m128i lo = zero, hi = zero;
        int t = 0;
        for (; t + 2 <= n; t += 2) {
            const __m128i a = loadEight(rows[t] + i);
            const __m128i b = loadEight(rows[t + 1] + i);
            const __m128i pair = weightPair(w + t);
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pair));
        }
        if (t < n) {
            const __m128i a = loadEight(rows[t] + i);
            const __m128i alone = weightAlone(w[t]);
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), alone));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), alone));
        }
        lo = _mm_sra_epi32(_mm_add_epi32(lo, round), shiftBy);
        hi = _mm_sra_epi32(_mm_add_epi32(hi, round), shiftBy);
        // The two saturating packs clamp to 0..255 just as toByte does, so values finished by the
        // loop below come out the same as those done here.
        const __m128i words = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(words, words));
    }
#endif
    // Finishes the values that did not fill a vector, or handles the whole row without SSE2.
    for (; i < values; ++i) {
        int acc = 0;
        for (int t = 0; t < n; ++t)
            acc += w[t] * rows[t][i];
        dst[i] = toByte(acc, shift);
    }
}

// `Source` is the intermediate (16 bits with fraction) or, when only the height changes, the
// picture's own bytes.
template <typename Source>
void resampleColumns(const Plane<const Source>& in, const Plane<uchar>& out,
                     const AxisWeights& axis, int channels) {
    const int values = out.width * channels;
    // The shift removes the weight bits and any fraction left by the first pass: 14 for bytes, 18
    // for the intermediate.
    const int shift = kWeightBits + (std::is_same_v<Source, uchar> ? 0 : kFractionBits);
    forEachRowBand(out.height, qint64(values) * axis.taps, [&](int first, int end) {
        // Belongs to one band, so bands do not overwrite each other's row pointers. The first
        // `count` entries are refilled for each destination row; the rest are not read.
        std::vector<const Source*> rows(axis.taps);
        for (int y = first; y < end; ++y) {
            const int n = axis.count[y];
            for (int t = 0; t < n; ++t)
                rows[t] = in.values + (axis.first[y] + t) * in.stride;
            secondPassRow(rows.data(), axis.of(y), n, out.values + y * out.stride, values, shift);
        }
    });
}

// Only the width changes: the intermediate rounded straight to bytes.
void intermediateToBytes(const Plane<const std::int16_t>& in, const Plane<uchar>& out,
                         int channels) {
    // The height is unchanged, so rounding away the 4 fraction bits is all that remains: 4080
    // gives 255, and overshoot is clamped.
    for (int y = 0; y < in.height; ++y)
        for (int i = 0; i < in.width * channels; ++i)
            out.values[y * out.stride + i] = toByte(in.values[y * in.stride + i], kFractionBits);
}

Plane<const uchar> constPlaneOf(const QImage& image) {
    return {image.constBits(), image.bytesPerLine(), image.width(), image.height()};
}

bool hasOnlyGreys(const QImage& indexed) {
    const QList<QRgb> table = indexed.colorTable();
    // An empty table is ruled out first, because all_of is true for an empty range.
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
        // Palette indices cannot be averaged, so indexed pictures have to become real values: one
        // grey channel when the palette allows it, otherwise four colour channels.
        if (hasOnlyGreys(picture))
            return toGrey(picture);
        break;
    default:
        break;
    }
    // Premultiplied colours are weighted by their alpha, so the colour stored in transparent
    // pixels does not bleed into visible edges.
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

// Ringing may push a colour channel above its alpha, which premultiplied pixels cannot hold.
void keepPremultipliedValid(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(p[x]);
            // With alpha 100, a red of 104 is lowered to 100; alpha itself stays as it is.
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
    // Even without resizing, the caller gets the working format, which may differ from the
    // input's.
    if (source.size() == size)
        return source;
    QImage result(size, source.format());
    if (result.isNull())
        return {};
    const Plane<uchar> target{result.bits(), result.bytesPerLine(), size.width(), size.height()};
    // Needed in the first branch and in the last one; when just the width changes it goes unused.
    const AxisWeights down(source.height(), size.height());

    if (size.width() == source.width()) {
        resampleColumns<uchar>(constPlaneOf(source), target, down, channels);
    } else {
        // The intermediate already has the new width but still the old height, and its rows are
        // packed without padding.
        const qsizetype stride = qsizetype(size.width()) * channels;
        // Left uninitialised: the first pass writes every value, on all threads at once. Out of
        // memory gives a null picture, as QImage itself does.
        const std::unique_ptr<std::int16_t[]> across(
            new (std::nothrow) std::int16_t[std::size_t(stride) * source.height()]);
        if (!across)
            return {};
        const Plane<std::int16_t> middle{across.get(), stride, size.width(), source.height()};
        const AxisWeights axis(source.width(), size.width());
        if (channels == 1)
            resampleRows<1>(constPlaneOf(source), middle, axis);
        else
            resampleRows<4>(constPlaneOf(source), middle, axis);
        // A read-only view of the same buffer, taken for the second pass once the first has
        // finished.
        const Plane<const std::int16_t> fixedMiddle{across.get(), stride, size.width(),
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
    // Division rounds down but a side never falls below 1: 150 x 3 at 25% gives 37 x 1.
    const qint64 width = qMax<qint64>(1, qint64(size.width()) * percent / 100);
    const qint64 height = qMax<qint64>(1, qint64(size.height()) * percent / 100);
    // The reader's limit is in megabytes of 32-bit pixels; 0 means none, then QImage's own.
    const int limitMb = QImageReader::allocationLimit();
    const qint64 limitBytes = limitMb > 0 ? qint64(limitMb) * 1024 * 1024 : qint64(INT_MAX);
    // Each side is tested alone before the product is formed. With a limit of 256 MB, 8000 x 8000
    // passes at 256000000 bytes and 9000 x 9000 is refused.
    if (width > limitBytes / 4 || height > limitBytes / 4 || width * height * 4 > limitBytes)
        return {};
    return QSize(int(width), int(height));
}

QImage resizeByPercent(const QImage& picture, int percent, QString* error) {
    const QSize size = percentSize(picture.size(), percent);
    // percentSize reports a refusal as a default QSize, whose sides are -1 and which is therefore
    // not valid.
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
    // A 100 x 40 picture goes to 300 x 120 and back to 100 x 40, so the size stays while the
    // strokes are filtered twice. If the enlargement fails, its null picture passes through the
    // outer call and is returned.
    return resampleLanczos3(resampleLanczos3(picture, picture.size() * 3), picture.size());
}

} // namespace imaging
