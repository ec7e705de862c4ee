/*
 * Paints header sections from kept pictures where it can. For each section paintSection fills a
 * style option, asks isKeepable whether that option and the header's settings describe the section
 * fully, and looks up the picture under the key made by lookOf; a missing one is drawn through
 * drawLook. Everything else goes straight to drawSection, which is also what drawLook calls, so
 * both ways give the same drawing.
 */
#include "CachedHeaderView.h"

#include "GridCellDelegate.h"

#include <QPainter>
#include <QStyleOptionHeaderV2>

namespace {
// Bytes of looks kept per header: the captions, and the numbers of a few thousand rows.
constexpr qsizetype kMostLookBytes = 8 * 1024 * 1024;
} // namespace

// Every field of Look has to be compared here: one left out would let a section be painted with
// the picture of a different look. The costlier text and font come last.
bool CachedHeaderView::Look::operator==(const Look& other) const {
    return size == other.size && section == other.section && state == other.state &&
           alignment == other.alignment && extras == other.extras &&
           position == other.position && selectedPosition == other.selectedPosition &&
           sortIndicator == other.sortIndicator && orientation == other.orientation &&
           direction == other.direction && elide == other.elide &&
           dragTarget == other.dragTarget && palette == other.palette && style == other.style &&
           ratio == other.ratio && text == other.text && font == other.font;
}

// Hashes only part of the key. Looks that differ just in font or palette share a hash and are told
// apart by the comparison; a field hashed here must also be compared there.
size_t qHash(const CachedHeaderView::Look& look, size_t seed) {
    return qHashMulti(seed, look.text, look.section, look.size.width(), look.size.height(),
                      look.state, look.extras, look.sortIndicator, look.position);
}

CachedHeaderView::CachedHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent), m_looks(kMostLookBytes) {}

void CachedHeaderView::setKeepingLooks(bool on) {
    m_keeping = on;
    m_looks.clear();
    viewport()->update();
}

bool CachedHeaderView::event(QEvent* event) {
    // The pictures go before the base class handles the event, so nothing it triggers can paint
    // from old ones.
    if (KeptLooks<Look>::dropsAll(event->type()))
        m_looks.clear();
    return QHeaderView::event(event);
}

// A subclass that draws more in drawSection has to report it here as well, or sections differing
// only in that addition would share a picture.
quint32 CachedHeaderView::sectionExtras(int) const {
    return 0;
}

void CachedHeaderView::drawSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
}

bool CachedHeaderView::isKeepable(int logicalIndex, const QStyleOptionHeaderV2& option) const {
    // A palette key unlike the header's own means the option was given colours for this section.
    if (!m_keeping || !option.icon.isNull() || option.palette.cacheKey() != palette().cacheKey() ||
        !GridCellDelegate::isPlainBrush(option.palette.button()) ||
        !GridCellDelegate::isPlainBrush(option.palette.window()))
        return false;
    // The model is asked directly because lookOf records the painter's font, not one the model
    // sets for a section.
    for (int role : {int(Qt::FontRole), int(Qt::ForegroundRole), int(Qt::BackgroundRole),
                     int(Qt::DecorationRole)})
        if (model()->headerData(logicalIndex, orientation(), role).isValid())
            return false;
    return true;
}

CachedHeaderView::Look CachedHeaderView::lookOf(const QPainter* painter,
                                                const QStyleOptionHeaderV2& option,
                                                int logicalIndex) const {
    Look look;
    look.text = option.text;
    look.font = painter->font();
    look.size = option.rect.size();
    look.palette = option.palette.cacheKey();
    look.style = style();
    // A picture drawn for one pixel ratio does not fit a screen with another.
    look.ratio = painter->device()->devicePixelRatioF();
    look.section = logicalIndex;
    look.state = quint32(option.state);
    look.alignment = quint32(option.textAlignment);
    look.extras = sectionExtras(logicalIndex);
    look.position = quint8(option.position);
    look.selectedPosition = quint8(option.selectedPosition);
    look.sortIndicator = quint8(option.sortIndicator);
    look.orientation = quint8(option.orientation);
    look.direction = quint8(option.direction);
    look.elide = quint8(option.textElideMode);
    look.dragTarget = option.isSectionDragTarget;
    return look;
}

void CachedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    // initStyleOption leaves the whole widget's rectangle in the option, while the key needs the
    // section's size.
    option.rect = rect;
    // The model is tested first because isKeepable calls it without a check.
    if (!model() || !isKeepable(logicalIndex, option)) {
        drawSection(painter, rect, logicalIndex);
        return;
    }
    const KeptLook* look =
        m_looks.look(lookOf(painter, option, logicalIndex),
                     [&] { return drawLook(painter, rect, logicalIndex); });
    if (look)
        look->paint(painter, rect.topLeft());
    else
        drawSection(painter, rect, logicalIndex);
}

QPixmap CachedHeaderView::drawLook(const QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Drawn at the origin, since the key holds the section's size but not its place; paintSection
    // puts the picture at the section's corner.
    return GridCellDelegate::drawnLook(painter, rect.size(), [&](QPainter* on) {
        drawSection(on, QRect(QPoint(0, 0), rect.size()), logicalIndex);
    });
}
