/*
 * Measures, hit-tests, moves, stretches and paints the shapes laid over a picture. Bounds, hit
 * tests, resizing and painting split by kind: boxes and text work from `box`, while lines, arrows
 * and polylines work from `points`. Resizing scales points relative to the current bounds, and hit
 * tests on point shapes widen their path into a stroke. Painting changes neither the object nor
 * the painter's lasting state.
 */
#include "VectorObject.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextOption>

#include <cmath>

namespace imaging {

namespace {

QPainterPath outline(const VectorObject& object) {
    QPainterPath path;
    switch (object.kind) {
    case VectorKind::Line:
    case VectorKind::Arrow:
    case VectorKind::Polyline:
        if (!object.points.isEmpty())
            path.addPolygon(object.points);
        break;
    case VectorKind::Box:
    case VectorKind::Text:
        path.addRect(object.box.normalized());
        break;
    }
    return path;
}

// Grows with the pen but never drops below 8: a width of 2 gives 8, a width of 3 gives 12.
double headLength(const VectorObject& object) { return std::max(8.0, object.penWidth * 4); }

void paintArrowHead(QPainter& painter, const VectorObject& object) {
    if (object.points.size() < 2)
        return;
    // Runs backwards, from the tip at the second point to the first, so lines turned 25 degrees to
    // either side of it slope back along the shaft. A zero-length shaft has no direction and gets
    // no head.
    const QLineF shaft(object.points.at(1), object.points.at(0));
    if (shaft.length() <= 0)
        return;
    const double length = headLength(object);
    QLineF left = shaft;
    left.setLength(length);
    left.setAngle(shaft.angle() + 25);
    QLineF right = shaft;
    right.setLength(length);
    right.setAngle(shaft.angle() - 25);
    painter.setBrush(object.hasBrush ? QBrush(object.brushColor) : QBrush(object.penColor));
    painter.drawPolygon(QPolygonF({shaft.p1(), left.p2(), right.p2()}));
}

} // namespace

QFont textBoxFont(int points) {
    // A static initialiser runs once per process, so repeated calls don't register the
    // substitutions again.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("宋体"),
                                   {QStringLiteral("Noto Serif CJK SC"),
                                    QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("WenQuanYi Micro Hei")});
        return true;
    }();
    Q_UNUSED(substituted);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(std::max(1, points));
    font.setBold(true);
    return font;
}

// Covers the geometry alone; the pen's width and an arrow's head can reach outside it.
QRectF VectorObject::bounds() const {
    if (kind == VectorKind::Box || kind == VectorKind::Text)
        return box.normalized();
    return points.boundingRect();
}

bool VectorObject::hits(const QPointF& point, double tolerance) const {
    if (kind == VectorKind::Box || kind == VectorKind::Text)
        return box.normalized().adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point);
    QPainterPathStroker stroker;
    // The stroke is centred on the path, so the tolerance counts once per side: pen 2 with
    // tolerance 3 gives width 8, reaching 4 either way. Pens thinner than 1 count as 1.
    stroker.setWidth(std::max(penWidth, 1.0) + 2 * tolerance);
    return stroker.createStroke(outline(*this)).contains(point);
}

void VectorObject::translate(const QPointF& offset) {
    points.translate(offset);
    box.translate(offset);
}

void VectorObject::resizeTo(const QRectF& target) {
    const QRectF from = bounds();
    if (kind == VectorKind::Box || kind == VectorKind::Text) {
        box = target.normalized();
        return;
    }
    // A flat extent, such as a horizontal line's height, can't be scaled, so factor 1 avoids
    // dividing by zero.
    const double sx = from.width() > 0 ? target.width() / from.width() : 1;
    const double sy = from.height() > 0 ? target.height() / from.height() : 1;
    // With bounds from x = 10, width 20, and a target from x = 100, width 40, the factor is 2 and
    // x = 20 lands on 120.
    for (QPointF& p : points)
        p = target.topLeft() + QPointF((p.x() - from.left()) * sx, (p.y() - from.top()) * sy);
}

void VectorObject::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen = hasPen ? QPen(penColor, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                      : QPen(Qt::NoPen);
    painter.setPen(pen);
    switch (kind) {
    case VectorKind::Line:
        if (points.size() >= 2)
            painter.drawLine(points.at(0), points.at(1));
        break;
    case VectorKind::Arrow:
        if (points.size() >= 2)
            painter.drawLine(points.at(0), points.at(1));
        paintArrowHead(painter, *this);
        break;
    case VectorKind::Polyline:
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(points);
        break;
    case VectorKind::Box:
    case VectorKind::Text:
        painter.setBrush(hasBrush ? QBrush(brushColor) : QBrush(Qt::NoBrush));
        painter.drawRect(box.normalized());
        if (kind == VectorKind::Text && !text.isEmpty()) {
            // The frame's pen may be Qt::NoPen, which would hide the text too, so the text sets
            // its own pen after the rectangle is drawn.
            painter.setPen(textColor);
            painter.setFont(font);
            painter.drawText(box.normalized(), text, QTextOption(Qt::AlignLeft | Qt::AlignTop));
        }
        break;
    }
    painter.restore();
}

} // namespace imaging
