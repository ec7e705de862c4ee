/*
 * Sizes the tabs from their level captions and replaces the base class's painting with a shape and
 * a separately drawn text for each tab.
 */
#include "SideTabBar.h"

#include <QStyleOptionTab>
#include <QStylePainter>

SideTabBar::SideTabBar(int tabHeight, QWidget* parent) : QTabBar(parent), m_tabHeight(tabHeight) {
    setShape(QTabBar::RoundedWest);
    setExpanding(false);
}

QSize SideTabBar::tabSizeHint(int index) const {
    const int text = fontMetrics().horizontalAdvance(tabText(index));
    // The width follows the caption but is at least 72: a text of 60 gives 88, one of 30 gives 72.
    return QSize(qMax(72, text + 28), m_tabHeight);
}

void SideTabBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab tab;
        initStyleOption(&tab, i);
        const QString caption = tab.text;
        tab.text.clear(); // the shape is drawn sideways, the caption level
        painter.drawControl(QStyle::CE_TabBarTabShape, tab);
        painter.drawText(tab.rect, Qt::AlignCenter, caption);
    }
}
