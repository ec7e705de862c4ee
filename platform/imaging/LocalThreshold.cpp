#include "LocalThreshold.h"

#include "ImageLayers.h"
#include "RowBands.h"

#include <array>
#include <cstdint>
#include <vector>

namespace imaging {

namespace {

// 0.299 R + 0.587 G + 0.114 B in thousandths, rounded with halves to even. The quotient in
// single precision is exact enough (a true half is representable, anything else lies at least
// 0.001 from one), and adding 1.5 * 2^23 rounds it to an integer the way the FPU rounds: halves
// to even. Written without branches so the loop over a row vectorises.
inline int greyOf(int r, int g, int b) {
    constexpr float kRoundingMagic = 12582912.0f;
    const float quotient = float(299 * r + 587 * g + 114 * b) / 1000.0f;
    return int((quotient + kRoundingMagic) - kRoundingMagic);
}

QImage greyFromTable(const QImage& indexed) {
    std::array<uchar, 256> lut{};
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < table.size() && i < 256; ++i)
        lut[i] = uchar(greyValue(table[i]));
    QImage grey(indexed.size(), QImage::Format_Grayscale8);
    if (indexed.isNull() || grey.isNull())
        return {};
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* in = indexed.constScanLine(y);
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < indexed.width(); ++x)
            out[x] = lut[in[x]];
    }
    return grey;
}

QImage greyFromRgb(const QImage& rgb) {
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    if (rgb.isNull() || grey.isNull())
        return {};
    const WritableRows rows(grey);
    forEachRowBand(rgb.height(), rgb.width(), [&](int first, int end) {
        // A local: stores through `out` could otherwise change a captured bound.
        const int width = rgb.width();
        for (int y = first; y < end; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uchar* out = rows[y];
            for (int x = 0; x < width; ++x)
                out[x] = uchar(greyOf(qRed(in[x]), qGreen(in[x]), qBlue(in[x])));
        }
    });
    return grey;
}

// Pixel count times 255 of the largest window; decides whether 32-bit sums are exact.
// Pixel count of the largest window.
qint64 largestWindow(int width, int height, int half) {
    return qMin<qint64>(2 * qint64(half), width) * qMin<qint64>(2 * qint64(half), height);
}

// The window sums come from a summed-area table built one row at a time: the column sums of the
// window's rows slide down the picture (one row added, one dropped), and their running sum along
// the row gives every window sum by one subtraction. Unsigned arithmetic wraps, but a window sum
// that fits in Acc comes out exact. Cmp holds (grey + offset + 1) * count and the window sum.
template <typename Acc, typename Cmp>
void thresholdBand(const QImage& grey, int half, int offset, const WritableRows& out, int firstRow,
                   int endRow) {
    const int width = grey.width();
    const int height = grey.height();
    std::vector<Acc> column(width, 0);
    std::vector<Acc> prefix(width + 1, 0);
    std::vector<uchar> black(width + 8, 0);

    auto addRow = [&](int y, bool subtract) {
        const uchar* row = grey.constScanLine(y);
        if (subtract)
            for (int x = 0; x < width; ++x)
                column[x] -= row[x];
        else
            for (int x = 0; x < width; ++x)
                column[x] += row[x];
    };
    int top = qMax(0, firstRow - half + 1);
    int bottom = qMin(height - 1, firstRow + half);
    for (int y = top; y <= bottom; ++y)
        addRow(y, false);

    for (int y = firstRow; y < endRow; ++y) {
        const int newTop = qMax(0, y - half + 1);
        const int newBottom = qMin(height - 1, y + half);
        for (; bottom < newBottom; ++bottom)
            addRow(bottom + 1, false);
        for (; top < newTop; ++top)
            addRow(top, true);
        const qint64 rows = bottom - top + 1;

        for (int x = 0; x < width; ++x)
            prefix[x + 1] = prefix[x] + column[x];

        // black when grey < sum / count - offset, that is (grey + offset + 1) * count <= sum
        const uchar* g = grey.constScanLine(y);
        auto decide = [&](int x, int left, int right) {
            const qint64 sum = qint64(Acc(prefix[right + 1] - prefix[left]));
            const qint64 count = rows * (right - left + 1);
            black[x] = (g[x] + offset + 1) * count <= sum;
        };
        const int innerFirst = qMin(width, half - 1);
        const int innerEnd = qMax(innerFirst, width - half);
        for (int x = 0; x < innerFirst; ++x)
            decide(x, 0, qMin(width - 1, x + half));
        const Cmp innerCount = Cmp(rows * 2 * half);
        for (int x = innerFirst; x < innerEnd; ++x) {
            const Cmp sum = Cmp(Acc(prefix[x + half + 1] - prefix[x - half + 1]));
            black[x] = Cmp(g[x] + offset + 1) * innerCount <= sum;
        }
        for (int x = innerEnd; x < width; ++x)
            decide(x, qMax(0, x - half + 1), width - 1);

        // Format_Mono: most significant bit first, 1 = white (colour table entry 1).
        uchar* bits = out[y];
        for (int x = 0, byte = 0; x < width; x += 8, ++byte) {
            uchar packed = 0;
            for (int b = 0; b < 8; ++b)
                packed |= uchar((black[x + b] ^ 1) << (7 - b));
            bits[byte] = packed;
        }
        if (width % 8) // the pad bits past the row's end stay 0
            bits[width / 8] &= uchar(0xff << (8 - width % 8));
    }
}

} // namespace

int greyValue(QRgb colour) {
    return greyOf(qRed(colour), qGreen(colour), qBlue(colour));
}

QImage toGrey(const QImage& picture) {
    if (picture.isNull())
        return {};
    switch (picture.format()) {
    case QImage::Format_Grayscale8:
        return picture;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return greyFromTable(picture.convertToFormat(QImage::Format_Indexed8));
    case QImage::Format_Indexed8:
        return greyFromTable(picture);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return greyFromRgb(picture);
    default:
        return greyFromRgb(picture.convertToFormat(
            picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    }
}

QImage whiten(const QImage& picture, const WhiteningSettings& settings) {
    if (picture.isNull())
        return {};
    const QImage grey = toGrey(picture);
    const int half = qMax(2, settings.windowSize) / 2;
    QImage out(grey.size(), QImage::Format_Mono);
    if (grey.isNull() || out.isNull()) // out of memory
        return {};
    // Beyond +-256 every offset gives the same answer (all white or all black).
    const int offset = qBound(-256, settings.offset, 256);
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // The usual windows (up to about 2000 pixels a side) fit all of the arithmetic in 32 bits.
    const qint64 window = largestWindow(grey.width(), grey.height(), half);
    const WritableRows rows(out);
    const bool sums32 = 255 * window < (qint64(1) << 32);
    const bool products32 = 513 * window < (qint64(1) << 31);
    forEachRowBand(grey.height(), grey.width(), [&](int first, int end) {
        if (products32)
            thresholdBand<std::uint32_t, std::int32_t>(grey, half, offset, rows, first, end);
        else if (sums32)
            thresholdBand<std::uint32_t, qint64>(grey, half, offset, rows, first, end);
        else
            thresholdBand<std::uint64_t, qint64>(grey, half, offset, rows, first, end);
    });
    return out;
}

QImage whitenInside(const QImage& picture, const QRect& area, const WhiteningSettings& settings) {
    const QRect clipped = area.intersected(picture.rect());
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    if (clipped.isEmpty())
        return result;
    return drawOver(result, whiten(picture.copy(clipped), settings), clipped.topLeft());
}

QImage whitenOutside(const QImage& picture, const QRect& area, const WhiteningSettings& settings) {
    const QRect clipped = area.intersected(picture.rect());
    QImage result = whiten(picture, settings).convertToFormat(QImage::Format_RGB32);
    if (clipped.isEmpty())
        return result;
    return drawOver(result, picture.copy(clipped), clipped.topLeft());
}

QImage thresholdManual(const QImage& picture, int gray) {
    if (picture.isNull())
        return {};
    const QImage grey = toGrey(picture);
    QImage out(grey.size(), QImage::Format_RGB888);
    if (grey.isNull() || out.isNull())
        return {};
    const WritableRows rows(out);
    forEachRowBand(grey.height(), grey.width(), [&](int first, int end) {
        const int width = grey.width();
        for (int y = first; y < end; ++y) {
            const uchar* in = grey.constScanLine(y);
            uchar* rgb = rows[y];
            for (int x = 0; x < width; ++x) {
                const uchar v = in[x] > gray ? 255 : 0;
                rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = v;
            }
        }
    });
    return out;
}

} // namespace imaging
