/*
 * Hosts the export module in a dialog sized to the available area of a screen. FormCreate builds
 * the module, publishes it through PreviewExportModule and lets a margin-free layout stretch it
 * over the window. Each resize then has the module redo its own layout.
 */
#include "uPrintPreview.h"

#include "uFraModuleExportLocal.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

QPointer<TfraModuleExportLocal> PreviewExportModule;

TfrmPrintPreview::TfrmPrintPreview(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmPrintPreview"));
    FormCreate();
}

void TfrmPrintPreview::FormCreate() {
    setWindowTitle(QStringLiteral("打印预览"));
    const QWidget* owner = parentWidget();
    // The owner's screen is preferred, so the preview opens on the monitor the user is working on.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    m_module = new TfraModuleExportLocal(this);
    // The dialog owns the module as its parent; the QPointer does not, and turns null when the
    // module is destroyed.
    PreviewExportModule = m_module;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_module);
    // Esc closes the window whichever control has the focus.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QDialog::reject);
}

void TfrmPrintPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmPrintPreview::FormResize() {
    // The geometry is set before the module exists, so a resize handled that early must find null
    // and do nothing.
    if (m_module)
        m_module->InitModulelayout();
}
