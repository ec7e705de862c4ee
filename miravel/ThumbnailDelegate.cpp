/*
 * Draws one cell of the strip and settles how its 158 by 130 pixels are split between picture and
 * name. pictureBox is the shared measure: ThumbnailStrip hands it to ThumbnailModel as the size to
 * reduce pictures to, and paint centres the result in a box of that size without scaling it.
 * Reading the decoration in paint is also what makes the model queue a missing thumbnail.
 */
#include "ThumbnailDelegate.h"

#include "ThumbnailStrip.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kTextMargin = 2;
const QColor kCellColour(Qt::white);
const QColor kSelectedCellColour(218, 234, 252);
const QColor kSelectionColour(125, 162, 206);
const QColor kBorderColour(160, 160, 160);

int textHeight() {
    return QFontMetrics(QApplication::font()).height() + 2 * kTextMargin;
}

} // namespace

ThumbnailDelegate::ThumbnailDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      m_loading(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

// With a font height of 16, textHeight gives 20, so the box is 158 - 4 - 2 = 152 wide and 130 - 20
// - 4 = 106 high.
QSize ThumbnailDelegate::pictureBox() {
    const QSize cell = ThumbnailStrip::kCellSize;
    return QSize(cell.width() - 2 * kTextMargin - 2,
                 cell.height() - textHeight() - 2 * kTextMargin);
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return ThumbnailStrip::kCellSize;
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QRect cell(option.rect.topLeft(), ThumbnailStrip::kCellSize);
    painter->save();
    painter->fillRect(cell, selected ? kSelectedCellColour : kCellColour);
    painter->setPen(selected ? kSelectionColour : kBorderColour);
    // A one-pixel outline extends one pixel beyond the rectangle's width and height, so the
    // rectangle is shrunk to keep it inside the cell.
    painter->drawRect(cell.adjusted(0, 0, -1, -1));

    const QRect pictureArea(cell.left() + 1 + kTextMargin, cell.top() + 1 + kTextMargin,
                            pictureBox().width(), pictureBox().height());
    // The image is null both while the thumbnail is still to be made and when the file could not
    // be read.
    const QImage thumbnail = index.data(Qt::DecorationRole).value<QImage>();
    if (!thumbnail.isNull()) {
        QRect target(QPoint(), thumbnail.size());
        target.moveCenter(pictureArea.center());
        painter->drawImage(target, thumbnail);
    } else {
        m_loading.paint(painter, pictureArea, Qt::AlignCenter);
    }

    const QRect textArea(cell.left() + kTextMargin, pictureArea.bottom() + kTextMargin,
                         cell.width() - 2 * kTextMargin, textHeight());
    const QString name = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideMiddle, textArea.width());
    painter->setPen(Qt::black);
    painter->drawText(textArea, Qt::AlignCenter, name);
    painter->restore();
}
