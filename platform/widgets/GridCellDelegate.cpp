/*
 * Paints grid cells through pictures of their finished look. paint() builds a key from the
 * prepared cell option, asks the store of looks for it with drawLook() as the way to make one, and
 * copies the result to the cell's place. Cells that cannot share a picture go straight to the
 * style. The event filter empties the store when the view changes in a way that outdates the
 * pictures.
 */
#include "GridCellDelegate.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {
// Bytes of looks kept per view: a few screens of cells.
constexpr qsizetype kMostLookBytes = 12 * 1024 * 1024;

} // namespace

// Any new input to the drawing must be added here and to the key in paint(); otherwise two cells
// that differ in it would share one picture.
bool GridCellDelegate::Look::operator==(const Look& other) const {
    return size == other.size && state == other.state && features == other.features &&
           alignment == other.alignment && check == other.check && elide == other.elide &&
           direction == other.direction && position == other.position &&
           palette == other.palette && backgroundStyle == other.backgroundStyle &&
           background == other.background && style == other.style && ratio == other.ratio &&
           text == other.text && font == other.font;
}

// Hashes only some of the fields. Looks that differ in the others, such as font or ratio, may
// share a hash and are told apart by operator==.
size_t qHash(const GridCellDelegate::Look& look, size_t seed) {
    return qHashMulti(seed, look.text, look.size.width(), look.size.height(), look.state,
                      look.features, look.check, look.palette, look.alignment);
}

GridCellDelegate::GridCellDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_looks(kMostLookBytes) {
    // Stays null when the parent is no widget; paint() then keeps no looks.
    m_view = qobject_cast<QWidget*>(parent);
    if (m_view)
        m_view->installEventFilter(this);
}

bool GridCellDelegate::eventFilter(QObject* watched, QEvent* event) {
    // The view is watched for its looks only: the base class takes whatever it watches for a
    // cell editor, and would eat the view's Tab and Escape and close it as one when it loses
    // the focus.
    if (watched == m_view) {
        if (KeptLooks<Look>::dropsAll(event->type()))
            m_looks.clear();
        // False lets the view handle the event itself as usual.
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // A palette the cell's own colours changed is new on every paint; such cells and icons are
    // drawn as they are.
    const bool kept = m_view && widget == m_view && !(cell.features & QStyleOptionViewItem::HasDecoration) &&
                      cell.palette.cacheKey() == option.palette.cacheKey() &&
                      isPlainBrush(cell.backgroundBrush) && !cell.rect.isEmpty();
    if (!kept) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        return;
    }
    Look key;
    key.text = cell.text;
    key.font = cell.font;
    key.size = cell.rect.size();
    key.palette = cell.palette.cacheKey();
    key.background = cell.backgroundBrush.color().rgba64();
    key.style = style;
    // The same cell needs a picture with more pixels on a screen with a higher ratio.
    key.ratio = painter->device()->devicePixelRatioF();
    key.state = quint32(cell.state);
    key.features = quint32(cell.features);
    key.alignment = quint32(cell.displayAlignment);
    key.check = quint8(cell.checkState);
    key.elide = quint8(cell.textElideMode);
    key.direction = quint8(cell.direction);
    key.position = quint8(cell.viewItemPosition);
    key.backgroundStyle = quint8(cell.backgroundBrush.style());
    const KeptLook* look = m_looks.look(key, [&] { return drawLook(painter, cell); });
    if (look)
        look->paint(painter, cell.rect.topLeft());
    else
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

bool GridCellDelegate::isPlainBrush(const QBrush& brush) {
    return brush.style() == Qt::NoBrush || brush.style() == Qt::SolidPattern;
}

QPixmap GridCellDelegate::blankCell(const QPainter* painter, const QSize& size) {
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The pixmap is sized in device pixels: a 100 by 20 cell at ratio 1.5 gets 150 by 30. Setting
    // the ratio makes it draw as 100 by 20 again.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap GridCellDelegate::drawnLook(const QPainter* painter, const QSize& size,
                                    const std::function<void(QPainter*)>& draw) {
    QPixmap pixmap = blankCell(painter, size);
    QPainter on(&pixmap);
    on.setFont(painter->font());
    on.setRenderHints(painter->renderHints());
    draw(&on);
    return pixmap;
}

QPixmap GridCellDelegate::drawLook(const QPainter* painter, const QStyleOptionViewItem& option) const {
    QStyleOptionViewItem at = option;
    // The picture's origin is the cell's corner, so the cell's place in the view must be taken out
    // here; paint() adds it back when copying.
    at.rect.moveTo(0, 0);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    return drawnLook(painter, option.rect.size(),
                     [&](QPainter* on) { style->drawControl(QStyle::CE_ItemViewItem, &at, on, widget); });
}
