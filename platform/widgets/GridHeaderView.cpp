/*
 * Draws a header whose sections can carry a tick box or a filter button, and turns clicks on the
 * button into a signal. The setters change the tick and filter state and repaint; drawSection()
 * lays the marks over the base class's section. Painting and mouse handling get the button's place
 * from buttonRectIn(), so the clickable area is the drawn one. A press on a button is remembered
 * until the release, which decides whether it was a click.
 */
#include "GridHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

GridHeaderView::GridHeaderView(QWidget* parent) : CachedHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize GridHeaderView::sizeHint() const {
    // The table asks after every column move and reset; measuring every caption for a height
    // that is fixed anyway made loading a grid several times slower than reading its rows.
    if (minimumHeight() == maximumHeight())
        return QSize(defaultSectionSize(), maximumHeight());
    return QHeaderView::sizeHint();
}

void GridHeaderView::setTickState(bool ticked) {
    m_ticked = ticked;
    viewport()->update();
}

// Turning a section off leaves its active mark stored; the mark has no effect until the section is
// filterable again.
void GridHeaderView::setFilterable(int section, bool on) {
    if (on)
        m_filterable.insert(section);
    else
        m_filterable.remove(section);
    viewport()->update();
}

void GridHeaderView::setFilterActive(int section, bool active) {
    if (active)
        m_filterActive.insert(section);
    else
        m_filterActive.remove(section);
    viewport()->update();
}

// Keeps the button at the right edge and centred in height. For a section 100 wide and 24 high at
// the origin, the side is 14 and the button covers x 82 to 95 and y 4 to 17.
QRect GridHeaderView::buttonRectIn(const QRect& r) const {
    const int side = qMin(14, r.height() - 4);
    return QRect(r.right() - side - 3, r.center().y() - side / 2, side, side);
}

QRect GridHeaderView::filterButtonRect(int section) const {
    const QRect r(sectionViewportPosition(section), 0, sectionSize(section), height());
    return buttonRectIn(r);
}

// Packs the marks drawSection() adds into bits: 1 for a tick box, 2 for ticked, 4 for a filter
// button, 8 for an active filter. A ticked tick section with an active filter gives 3 | 12 = 15.
quint32 GridHeaderView::sectionExtras(int logicalIndex) const {
    quint32 extras = 0;
    if (logicalIndex == m_tickSection)
        extras |= m_ticked ? 3 : 1;
    if (m_filterable.contains(logicalIndex))
        extras |= m_filterActive.contains(logicalIndex) ? 12 : 4;
    return extras;
}

void GridHeaderView::drawSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Restores the painter, so that what the base class sets on it does not carry over into the
    // marks.
    painter->save();
    CachedHeaderView::drawSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex == m_tickSection) {
        QStyleOptionButton box;
        const QSize size = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, this).size();
        box.rect =
            QRect(rect.left() + (rect.width() - size.width()) / 2,
                  rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
        box.state = QStyle::State_Enabled | (m_ticked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
    }
    if (m_filterable.contains(logicalIndex)) {
        const QRect b = buttonRectIn(rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(palette().color(QPalette::Mid));
        painter->setBrush(m_filterActive.contains(logicalIndex)
                              ? palette().color(QPalette::Highlight)
                              : palette().color(QPalette::Button));
        // The outline is drawn one pixel beyond a rectangle's width and height, so the rectangle
        // is shrunk to keep it inside the button.
        painter->drawRoundedRect(b.adjusted(0, 0, -1, -1), 2, 2);
        const QPointF c = b.center();
        // A 14 pixel button gives w = 3.5, so the downward arrow is 7 wide and 4.5 high.
        const qreal w = b.width() / 4.0;
        const QPolygonF arrow{
            {c.x() - w, c.y() - w / 2}, {c.x() + w, c.y() - w / 2}, {c.x(), c.y() + w / 2 + 1}};
        painter->setBrush(palette().color(m_filterActive.contains(logicalIndex)
                                              ? QPalette::HighlightedText
                                              : QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(arrow);
        painter->restore();
    }
}

void GridHeaderView::mousePressEvent(QMouseEvent* event) {
    const int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0 && m_filterable.contains(section) &&
        filterButtonRect(section).contains(event->position().toPoint())) {
        m_pressedFilter = section;
        // The base class does not see this press, so it starts no section click or resize.
        event->accept();
        return;
    }
    m_pressedFilter = -1;
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressedFilter >= 0) {
        const int section = m_pressedFilter;
        // Reset before the signal, so a slot that runs its own event loop finds no button still
        // pressed.
        m_pressedFilter = -1;
        // Letting go outside the button cancels the click. The release is still consumed, since
        // the base class never got the press.
        if (filterButtonRect(section).contains(event->position().toPoint()))
            emit filterButtonClicked(section);
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}
