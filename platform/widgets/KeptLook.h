#pragma once

#include <QPixmap>
#include <QRect>

class QPainter;
class QPoint;

// A look and the part of it anything was drawn in. The rest is transparent and, drawn over what
// lies beneath, changes nothing; most of a cell is, and blending all of it costs more than the
// rest of painting the cell.
class KeptLook {
public:
    explicit KeptLook(const QPixmap& pixmap);

    // Draws the look with its top left corner at `at`.
    void paint(QPainter* painter, const QPoint& at) const;
    qsizetype bytes() const { return qsizetype(m_pixmap.width()) * m_pixmap.height() * 4; }
    // In the pixmap's own pixels; empty when nothing was drawn.
    QRect drawnPart() const { return m_drawn; }

private:
    static QRect drawnPart(const QPixmap& pixmap);

    QPixmap m_pixmap;
    QRect m_drawn;
};
