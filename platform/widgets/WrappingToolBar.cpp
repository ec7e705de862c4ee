/*
 * Lays actions and widgets out through a FlowLayout, so the number of lines follows from the
 * width, and lineCount() reads that number back from where the layout put the widgets.
 */
#include "WrappingToolBar.h"

#include "FlowLayout.h"

#include <QAction>
#include <QSizePolicy>
#include <QToolButton>

WrappingToolBar::WrappingToolBar(const QString& title, QWidget* parent)
    : QWidget(parent), m_flow(new FlowLayout(this)) {
    setWindowTitle(title);
    setAccessibleName(title);
    setContextMenuPolicy(Qt::PreventContextMenu);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QToolButton* WrappingToolBar::addToolAction(QAction* action) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setContextMenuPolicy(Qt::PreventContextMenu);
    m_flow->addWidget(button);
    return button;
}

void WrappingToolBar::addToolWidget(QWidget* widget) {
    // The bar becomes the parent here, so Qt deletes the widget along with it.
    widget->setParent(this);
    m_flow->addWidget(widget);
}

int WrappingToolBar::lineCount() const {
    QList<int> tops;
    for (int i = 0; i < m_flow->count(); ++i) {
        QWidget* w = m_flow->itemAt(i)->widget();
        // Distinct top edges count as lines: tops 0, 0 and 30 give 2. Hidden widgets are left out,
        // as an old position could add a line.
        if (w && !w->isHidden() && !tops.contains(w->y()))
            tops.append(w->y());
    }
    return int(tops.size());
}
