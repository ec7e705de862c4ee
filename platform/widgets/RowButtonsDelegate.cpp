/*
 * Paints a cell's buttons from one kept pixmap and turns mouse releases into button numbers.
 * Painting compares the present look with the one last drawn and redraws only on a difference.
 * Drawing and hit testing both take their geometry from buttonRect(), so a change there moves the
 * picture and the clickable area together.
 */
#include "RowButtonsDelegate.h"

#include "GridCellDelegate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

RowButtonsDelegate::RowButtonsDelegate(const QStringList& buttons, QObject* parent)
    : QStyledItemDelegate(parent), m_buttons(buttons) {}

// Splits the cell evenly with gaps of 3 around the buttons: a width of 100 with two buttons gives
// (100 - 9) / 2 = 45, at offsets 3 and 51. The division rounds down, so spare pixels stay at the
// right. The minimum of 1 avoids dividing by zero with no buttons.
QRect RowButtonsDelegate::buttonRect(const QRect& cell, int button) const {
    const int n = qMax<int>(1, m_buttons.size());
    const int gap = 3;
    const int width = (cell.width() - gap * (n + 1)) / n;
    return QRect(cell.left() + gap + button * (width + gap), cell.top() + 2, width,
                 cell.height() - 4);
}

QSize RowButtonsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    int width = 6;
    for (const QString& b : m_buttons)
        width += option.fontMetrics.horizontalAdvance(b) + 16 + 3;
    return QSize(width, option.fontMetrics.height() + 8);
}

void RowButtonsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex&) const {
    const Look look{option.rect.size(), painter->device()->devicePixelRatioF(),
                    QGuiApplication::palette().cacheKey(), painter->font(),
                    option.widget ? option.widget->style() : QApplication::style()};
    // The initial look has a ratio of 0, so the first paint draws. Only one pixmap is held; a cell
    // of another size replaces it.
    if (look != m_drawnLook) {
        m_drawn = drawButtons(painter, option);
        m_drawnLook = look;
    }
    painter->drawPixmap(option.rect.topLeft(), m_drawn);
}

QPixmap RowButtonsDelegate::drawButtons(const QPainter* painter,
                                        const QStyleOptionViewItem& option) const {
    QPixmap pixmap = GridCellDelegate::blankCell(painter, option.rect.size());
    QPainter on(&pixmap);
    on.setFont(painter->font());
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The pixmap has its own origin, so the cell starts at 0,0 here, while editorEvent() passes
    // the cell's place in the view.
    const QRect cell(QPoint(0, 0), option.rect.size());
    for (int i = 0; i < m_buttons.size(); ++i) {
        QStyleOptionButton button;
        button.rect = buttonRect(cell, i);
        button.text = m_buttons.at(i);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.fontMetrics = option.fontMetrics;
        style->drawControl(QStyle::CE_PushButton, &button, &on, option.widget);
    }
    return pixmap;
}

bool RowButtonsDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (buttonRect(option.rect, i).contains(pos)) {
            emit buttonClicked(index, i);
            return true;
        }
    }
    // A release in a gap or margin hits no button and is left unhandled.
    return false;
}
