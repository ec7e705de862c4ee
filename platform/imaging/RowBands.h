#pragma once

#include <QtGlobal>

#include <functional>

namespace imaging {

// Runs `work(firstRow, endRow)` over [0, rows) split into bands on the global thread pool, and
// returns when every band is done. Pictures too small to be worth the hand-over run inline.
void forEachRowBand(int rows, qint64 costPerRow, const std::function<void(int, int)>& work);

} // namespace imaging
