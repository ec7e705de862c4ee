#pragma once

#include "LayoutStore.h"

#include <QFrame>
#include <QList>
#include <functional>

class QAction;
class WrappingToolBar;

using TChangeCaptureState = std::function<void(int iState)>;
using TCallTileItem = std::function<void(const QString& ItemName, const QString& oParam)>;

// The frame every module page of the main window derives from: a toolbar "工具栏" across the
// top that wraps its buttons, an action list for the module's editing actions, a layout store
// (inactive until the module gives it a file) and the page's content area below the toolbar.
class TfraModuleBase : public QFrame {
    Q_OBJECT
public:
    explicit TfraModuleBase(QWidget* parent = nullptr);

    // Lays the module out once, right after the main window created it.
    virtual void InitModuleLayout() = 0;

    QWidget* contentArea() const { return m_content; }
    // Adds the action to the action list and, when asked, a button for it to the toolbar.
    QAction* addModuleAction(QAction* action, bool onToolbar = true);

    // Asks the host to change the capture state / to open one of its tiles; the host may leave
    // them unset.
    TChangeCaptureState OnChangeCaptureState;
    TCallTileItem OnCallTileItem;

    QWidget* barDockCtrlModule;
    WrappingToolBar* barModuleBase;
    QList<QAction*> actlstModule;
    LayoutStore propertiesStoreModule{QStringLiteral("propertiesStoreModule")};

private:
    QWidget* m_content;
};
