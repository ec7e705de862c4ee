#include "KeptLook.h"

#include <QImage>
#include <QPainter>

KeptLook::KeptLook(const QPixmap& pixmap) : m_pixmap(pixmap), m_drawn(drawnPart(pixmap)) {}

void KeptLook::paint(QPainter* painter, const QPoint& at) const {
    // Other modes change what lies beneath even where the look is transparent.
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        painter->drawPixmap(at, m_pixmap);
        return;
    }
    if (m_drawn.isEmpty())
        return;
    const qreal ratio = m_pixmap.devicePixelRatio();
    painter->drawPixmap(QPointF(at) + QPointF(m_drawn.topLeft()) / ratio, m_pixmap, QRectF(m_drawn));
}

// The bounds of the pixels that are not fully transparent, widened to whole logical pixels; the
// whole look where a logical pixel is not a whole number of the pixmap's.
QRect KeptLook::drawnPart(const QPixmap& pixmap) {
    const qreal ratio = pixmap.devicePixelRatio();
    const int step = int(ratio);
    if (!pixmap.hasAlphaChannel() || step != ratio)
        return pixmap.rect();
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    }
    if (right < 0)
        return {};
    left -= left % step;
    top -= top % step;
    right += step - 1 - right % step;
    bottom += step - 1 - bottom % step;
    return QRect(QPoint(left, top), QPoint(right, bottom)) & pixmap.rect();
}
