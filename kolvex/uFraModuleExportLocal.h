#pragma once

#include "uFraModuleBase.h"

#include <QString>

#include <functional>

class PartStyle;
class QTabWidget;
class TfraRTFDoc;

// The export module: the page document on a page control of its own (one document at most,
// its tab hidden), with "打印", "页面设置", "存成文档" (RTF) and "存为Word文档" on the toolbar and
// the editing commands of the page on their shortcut keys.
class TfraModuleExportLocal : public TfraModuleBase {
    Q_OBJECT
public:
    explicit TfraModuleExportLocal(QWidget* parent = nullptr);

    void InitModuleLayout() override { InitModulelayout(); }
    // The page control fills the module; its tabs are hidden.
    void InitModulelayout();

    // Replaces the page document by a new, prepared one ("未命名1") and returns it.
    TfraRTFDoc* CreateRTFDoc();
    // The document on the first tab, or null.
    TfraRTFDoc* CurRTFDoc() const;

    void actMySaveExecute();
    void actSaveDocXExecute();
    // Asks before tab `index` closes; true when it may.
    bool pcExportCanClose(int index);
    void pcExportChange();
    // Closes tab `index` after asking.
    void closeTab(int index);

    // Fired when the last document has gone.
    std::function<void()> OnDocCleared;

    QTabWidget* pcExport;
    PartStyle* rvStyleMain;
    QAction* actPrint1;
    QAction* actPageSetup1;
    QAction* actMySave;
    QAction* actSaveDocX;
    QList<QAction*> actlstRV;

private:
    void createEditingActions();
    QAction* editingAction(const char* name, const QString& text, const QKeySequence& key,
                           std::function<void(TfraRTFDoc*)> command);
    void openPartDocument(TfraRTFDoc* doc);
    void savePartDocument(TfraRTFDoc* doc, bool askName);
    void findText(TfraRTFDoc* doc, bool replace);

    QString m_partFile; // where "保存文档" writes; chosen the first time
};
