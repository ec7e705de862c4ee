/*
 * Checks the common base of the notebook's modules through a small subclass: what a freshly built
 * module holds, that actions added during layout reach the toolbar and wrap there, and that a
 * right click on that toolbar opens no popup. Construction alone adds no actions, so a case that
 * needs them calls InitModuleLayout first. The cases that depend on geometry or events also show
 * the module and wait until it is exposed.
 */
#include "WrappingToolBar.h"
#include "uFraModuleBase.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {
class SampleModule : public TfraModuleBase {
public:
    int layouts = 0;
    void InitModuleLayout() override {
        ++layouts;
        // Thirty labelled actions are far more than one row can take at the 300 pixels the
        // wrapping case sets.
        for (int i = 0; i < 30; ++i)
            addModuleAction(new QAction(QStringLiteral("录题操作%1").arg(i), this));
        auto* layout = new QVBoxLayout(contentArea());
        layout->addWidget(new QLabel(QStringLiteral("模块内容"), contentArea()));
    }
};
} // namespace

class TestModuleBase : public QObject {
    Q_OBJECT
private slots:
    void baseParts() {
        SampleModule module;
        QCOMPARE(module.barModuleBase->windowTitle(), QString("工具栏"));
        QVERIFY(module.actlstModule.isEmpty());
        QCOMPARE(module.propertiesStoreModule.storageName(), QString("propertiesStoreModule"));
        QVERIFY(!module.propertiesStoreModule.isActive());
        QVERIFY(!module.OnChangeCaptureState);
        QVERIFY(!module.OnCallTileItem);
    }

    void moduleAddsItsActionsAndTheToolbarWraps() {
        SampleModule module;
        module.InitModuleLayout();
        QCOMPARE(module.layouts, 1);
        QCOMPARE(module.actlstModule.size(), 30);
        module.resize(300, 400);
        module.show();
        QVERIFY(QTest::qWaitForWindowExposed(&module));
        QVERIFY(module.barModuleBase->lineCount() > 1);
        QCOMPARE(module.barDockCtrlModule->width(), module.width());
        QVERIFY(module.grab().save(QDir::temp().filePath("kx_module_base.png")));
    }

    void rightClickOnTheToolbarOpensNoMenu() {
        SampleModule module;
        module.InitModuleLayout();
        module.show();
        QVERIFY(QTest::qWaitForWindowExposed(&module));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                module.barModuleBase->mapToGlobal(QPoint(5, 5)));
        // sendEvent delivers at once; the processEvents after it lets a menu opened through a
        // queued call appear before the check.
        QApplication::sendEvent(module.barModuleBase, &event);
        QCoreApplication::processEvents();
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }
};

QTEST_MAIN(TestModuleBase)
#include "test_module_base.moc"
