#pragma once

#include <QDialog>
#include <QPointer>

class TfraModuleExportLocal;

// "打印预览": the export module filling the screen's work area, for one modal showing. Esc
// closes it from any control inside it; closing discards the page without asking.
class TfrmPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintPreview(QWidget* owner = nullptr);

    TfraModuleExportLocal* exportModule() const { return m_module; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormResize();

    TfraModuleExportLocal* m_module = nullptr;
};

// The export module of the preview window created last; null once that window is gone.
extern QPointer<TfraModuleExportLocal> PreviewExportModule;
