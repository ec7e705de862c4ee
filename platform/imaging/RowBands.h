#pragma once

#include <QImage>
#include <QtGlobal>

#include <functional>

namespace imaging {

// Runs `work(firstRow, endRow)` over [0, rows) split into bands on the global thread pool, and
// returns when every band is done. Pictures too small to be worth the hand-over run inline, and so
// does everything when the pool allows one thread.
void forEachRowBand(int rows, qint64 costPerRow, const std::function<void(int, int)>& work);

// The rows of a picture to write on several threads at once: QImage::scanLine() updates the
// picture's bookkeeping on every call, so the band workers take their rows from here instead.
class WritableRows {
public:
    explicit WritableRows(QImage& image) : bits(image.bits()), stride(image.bytesPerLine()) {}
    uchar* operator[](int y) const { return bits + qsizetype(y) * stride; }

private:
    uchar* bits;
    qsizetype stride;
};

} // namespace imaging
