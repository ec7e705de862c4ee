#pragma once

#include <QColor>
#include <QFont>
#include <QPolygonF>
#include <QRectF>
#include <QString>

class QPainter;

namespace imaging {

// The kinds of drawing that float above a picture until it is flattened.
enum class VectorKind : int { Line = 0, Arrow = 1, Polyline = 2, Box = 3, Text = 4 };
constexpr int kVectorKindCount = 5;

// The font of text boxes: "宋体", bold, `points` points. "宋体" is found through font
// substitution on the installed CJK serif (or sans) fonts.
QFont textBoxFont(int points);

// One vector object in picture coordinates. Lines and arrows use the first two points, curves all
// of them; boxes and text boxes use `box`.
struct VectorObject {
    VectorKind kind = VectorKind::Line;
    QPolygonF points;
    QRectF box;
    bool hasPen = true;
    QColor penColor = Qt::red;
    double penWidth = 2;
    bool hasBrush = false;
    QColor brushColor = Qt::white;
    QFont font = textBoxFont(19);
    QString text;
    QColor textColor = Qt::black;
    bool selected = false;

    QRectF bounds() const;
    // The point lies on the object, within `tolerance` picture pixels of a line.
    bool hits(const QPointF& point, double tolerance) const;
    void translate(const QPointF& offset);
    // Stretches the object so that its bounds become `target`.
    void resizeTo(const QRectF& target);
    void paint(QPainter& painter) const;
};

} // namespace imaging
