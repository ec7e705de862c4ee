#include "OpaqueViewport.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// What Qt paints of a widget's own background before its paint event: the background role's
// brush when it fills its background, then the style's background when it has a styled one.
void paintOwnBackground(QPainter& painter, QWidget* widget) {
    if (widget->testAttribute(Qt::WA_NoSystemBackground))
        return;
    if (widget->autoFillBackground())
        painter.fillRect(widget->rect(), widget->palette().brush(widget->backgroundRole()));
    if (widget->testAttribute(Qt::WA_StyledBackground)) {
        QStyleOption option;
        option.initFrom(widget);
        widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
    }
}

bool isOneOpaqueColour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    if (qAlpha(first) != 255)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

// The changes of the area or the viewport after which what Qt draws behind the content may be
// different: each arrives once the widget has taken on the new state.
bool mayChangeBackground(QEvent::Type type) {
    switch (type) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::Resize:
    case QEvent::EnabledChange:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::ActivationChange:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        return true;
    default:
        return false;
    }
}

} // namespace

OpaqueViewport::OpaqueViewport(QAbstractScrollArea* area)
    : QObject(area), m_area(area), m_viewport(area->viewport()),
      m_declaredElsewhere(m_viewport->testAttribute(Qt::WA_OpaquePaintEvent)) {
    // Filters run latest first: this one paints the background before the area's own filter
    // hands the viewport's paint event to the view.
    m_area->installEventFilter(this);
    m_viewport->installEventFilter(this);
    decide();
}

OpaqueViewport::~OpaqueViewport() {
    // An area being destroyed has deleted its viewport already.
    if (m_opaque && m_viewport) {
        m_viewport->setAttribute(Qt::WA_OpaquePaintEvent, false);
        m_viewport->update();
    }
}

bool OpaqueViewport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::Paint) {
        if (m_opaque) {
            QPainter painter(m_viewport);
            paintBackground(painter);
        }
    } else if (mayChangeBackground(event->type())) {
        decide();
    }
    return false;
}

void OpaqueViewport::decide() {
    if (!m_area || !m_viewport || m_declaredElsewhere)
        return;
    const bool opaque = backgroundIsOneOpaqueColour();
    if (opaque == m_opaque)
        return;
    m_opaque = opaque;
    m_viewport->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    m_viewport->update();
}

bool OpaqueViewport::backgroundIsOneOpaqueColour() const {
    // An area that paints over its whole self leaves nothing of it to tell.
    if (m_viewport->size().isEmpty() || m_area->testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    QImage image(m_viewport->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBackground(painter);
    painter.end();
    return isOneOpaqueColour(image);
}

void OpaqueViewport::paintBackground(QPainter& painter) const {
    painter.save();
    painter.translate(-m_viewport->mapTo(m_area, QPoint()));
    paintOwnBackground(painter, m_area);
    painter.restore();
    paintOwnBackground(painter, m_viewport);
}
