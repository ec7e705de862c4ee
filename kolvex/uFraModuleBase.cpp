/*
 * Builds the common frame of a module page, a toolbar above a content area that takes the
 * remaining height, and registers each action in the list, on the widget and, if asked, on the
 * toolbar.
 */
#include "uFraModuleBase.h"

#include "WrappingToolBar.h"

#include <QAction>
#include <QVBoxLayout>

TfraModuleBase::TfraModuleBase(QWidget* parent)
    : QFrame(parent), barDockCtrlModule(new QWidget(this)),
      barModuleBase(new WrappingToolBar(QStringLiteral("工具栏"), barDockCtrlModule)),
      m_content(new QWidget(this)) {
    auto* dock = new QVBoxLayout(barDockCtrlModule);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->addWidget(barModuleBase);
    barDockCtrlModule->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barDockCtrlModule);
    layout->addWidget(m_content, 1);
}

QAction* TfraModuleBase::addModuleAction(QAction* action, bool onToolbar) {
    // An action that already has a parent keeps it, and with it its lifetime.
    if (!action->parent())
        action->setParent(this);
    actlstModule.append(action);
    addAction(action);
    if (onToolbar)
        barModuleBase->addToolAction(action);
    return action;
}
