#include "RowButtonsDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

RowButtonsDelegate::RowButtonsDelegate(const QStringList& buttons, QObject* parent)
    : QStyledItemDelegate(parent), m_buttons(buttons) {}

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
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    for (int i = 0; i < m_buttons.size(); ++i) {
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect, i);
        button.text = m_buttons.at(i);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.fontMetrics = option.fontMetrics;
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    }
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
    return false;
}
