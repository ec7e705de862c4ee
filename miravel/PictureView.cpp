/*
 * Shows one image on black in a scroll area, scaled by a single zoom factor that size, scroll
 * ranges and painting are derived from. Zoom requests from the wheel, a caller or a fit meet in
 * applyZoom, which limits the factor, resets the ranges, scrolls and reports the new percentage. A
 * new picture keeps the present zoom, so fitToView has to come after setPicture to have an effect
 * on it. A fitted view refits itself on resize until setZoom or another picture ends that.
 */
#include "PictureView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Each wheel step changes the zoom by 8 % of the present one, in and out alike.
constexpr double kWheelStep = 0.08;
constexpr double kMinZoom = PictureView::kMinZoomPercent / 100.0;
constexpr double kMaxZoom = PictureView::kMaxZoomPercent / 100.0;

} // namespace

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::Base, Qt::black);
    setPalette(black);
    // paintEvent fills the whole viewport itself, so Qt need not fill it first.
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::OpenHandCursor);
}

void PictureView::setPicture(const QImage& picture) {
    m_picture = picture;
    m_message.clear();
    m_keepFitted = false;
    m_reduced = QImage();
    // The zoom never goes below 0.01, so 0 matches none and makes reducedPicture() rebuild.
    // Without this reset the old picture would be painted again at an unchanged zoom.
    m_reducedZoom = 0;
    updateScrollBars();
    viewport()->update();
}

void PictureView::clear() {
    setPicture(QImage());
}

void PictureView::showMessage(const QString& text) {
    // Must come first, because setPicture() wipes the message too.
    clear();
    m_message = text;
    viewport()->update();
}

void PictureView::fitToView() {
    if (isEmpty())
        return;
    // The smaller ratio wins: 1600x900 in an 800x600 view gives min(0.5, 0.67) = 0.5, so 800x450.
    const QSize room = viewport()->size();
    applyZoom(std::min(double(room.width()) / m_picture.width(),
                       double(room.height()) / m_picture.height()));
    // Set here and not in applyZoom, which setZoom() shares after switching the flag off.
    m_keepFitted = true;
}

void PictureView::setZoom(double zoom) {
    m_keepFitted = false;
    applyZoom(zoom);
}

void PictureView::applyZoom(double zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Keep the point at the view's centre where it is.
    const QSize before = zoomedSize();
    // The centre as a fraction of the zoomed width, taken before m_zoom changes. With a 400 wide
    // view scrolled to 300 over 1000 pixels it is 500 / 1000 = 0.5; at 2000 pixels the new value
    // is 0.5 * 2000 - 200 = 800.
    const double cx =
        before.width() > 0
            ? (horizontalScrollBar()->value() + viewport()->width() / 2.0) / before.width()
            : 0.5;
    const double cy =
        before.height() > 0
            ? (verticalScrollBar()->value() + viewport()->height() / 2.0) / before.height()
            : 0.5;
    m_zoom = zoom;
    // The new ranges must be in place before the values, since a scroll bar clamps a value to its
    // range.
    updateScrollBars();
    const QSize after = zoomedSize();
    horizontalScrollBar()->setValue(qRound(cx * after.width() - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(qRound(cy * after.height() - viewport()->height() / 2.0));
    viewport()->update();
    emit zoomChanged(zoomPercent());
}

QSize PictureView::zoomedSize() const {
    if (isEmpty())
        return {};
    // At least one pixel each way: 30 pixels at zoom 0.01 would round to 0.
    return QSize(qMax(1, qRound(m_picture.width() * m_zoom)),
                 qMax(1, qRound(m_picture.height() * m_zoom)));
}

void PictureView::updateScrollBars() {
    const QSize size = zoomedSize();
    const QSize room = viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, size.width() - room.width()));
    verticalScrollBar()->setRange(0, qMax(0, size.height() - room.height()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setPageStep(room.height());
}

const QImage& PictureView::reducedPicture() {
    // Smooth scaling is costly, so the copy is kept across repaints and scrolling and remade only
    // when the zoom differs.
    if (m_reducedZoom != m_zoom) {
        m_reduced = m_picture.scaled(zoomedSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_reducedZoom = m_zoom;
    }
    return m_reduced;
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::black);
    if (isEmpty()) {
        if (!m_message.isEmpty()) {
            painter.setPen(QColor(0xe8, 0xe8, 0xe8));
            painter.drawText(viewport()->rect().adjusted(16, 16, -16, -16),
                             Qt::AlignCenter | Qt::TextWordWrap, m_message);
        }
        return;
    }
    const QSize size = zoomedSize();
    const QSize room = viewport()->size();
    // A picture smaller than the view sits in its middle.
    const QPoint origin(size.width() < room.width() ? (room.width() - size.width()) / 2
                                                    : -horizontalScrollBar()->value(),
                        size.height() < room.height() ? (room.height() - size.height()) / 2
                                                      : -verticalScrollBar()->value());
    if (m_zoom < 1.0) {
        painter.drawImage(origin, reducedPicture());
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Translating before scaling keeps the origin in view pixels, not multiplied by the zoom.
        painter.translate(origin);
        painter.scale(m_zoom, m_zoom);
        painter.drawImage(0, 0, m_picture);
    }
    // The painter is finished before the signal, so slots run with no painter active on the
    // viewport.
    painter.end();
    emit picturePainted();
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_keepFitted)
        fitToView();
    else
        updateScrollBars();
}

void PictureView::wheelEvent(QWheelEvent* event) {
    // Whole steps only: a delta of -240 gives -2 and a factor of 1.08 squared, about 1.17. A
    // result of 0 leaves the zoom and the fitted state alone.
    const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (!isEmpty() && steps != 0)
        // Turning the wheel toward the user (a negative delta) enlarges.
        setZoom(m_zoom * std::pow(steps < 0 ? 1 + kWheelStep : 1 - kWheelStep, std::abs(steps)));
    event->accept();
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragStart = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        const QPoint now = event->position().toPoint();
        const QPoint moved = now - m_dragStart;
        // Each move counts from the previous one. Moving 12 pixels right takes a scroll value of
        // 300 to 288, so the picture follows the hand.
        m_dragStart = now;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        viewport()->setCursor(Qt::OpenHandCursor);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}
