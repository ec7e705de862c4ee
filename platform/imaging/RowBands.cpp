#include "RowBands.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <vector>

namespace imaging {

namespace {
// Below this much work (about a quarter of a megapixel) threads cost more than they save.
constexpr qint64 kMinCostPerBand = 256 * 1024;
} // namespace

void forEachRowBand(int rows, qint64 costPerRow, const std::function<void(int, int)>& work) {
    if (rows <= 0)
        return;
    const qint64 total = qMax<qint64>(1, costPerRow) * rows;
    const int threads = qMax(1, QThreadPool::globalInstance()->maxThreadCount());
    const int byCost = int(qMin<qint64>(rows, qMax<qint64>(1, total / kMinCostPerBand)));
    // A few bands per thread even out bands that cost more than others.
    const int bands = qMin(byCost, threads * 4);
    // A pool of one thread runs the work on the caller alone: waiting for the pool's thread
    // would let the caller take bands too, and two threads would work where one was allowed.
    if (bands <= 1 || threads == 1) {
        work(0, rows);
        return;
    }
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(bands);
    for (int i = 0; i < bands; ++i) {
        const int first = int(qint64(rows) * i / bands);
        const int end = int(qint64(rows) * (i + 1) / bands);
        if (end > first)
            ranges.emplace_back(first, end);
    }
    QtConcurrent::blockingMap(ranges,
                              [&work](const std::pair<int, int>& r) { work(r.first, r.second); });
}

} // namespace imaging
