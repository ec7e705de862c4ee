/*
 * Shows a part read-only and remembers which document it last emptied, so that repeated clearing
 * costs nothing until the content changes.
 */
#include "PartViewer.h"

#include "OpaqueViewport.h"
#include "PartDocumentReader.h"
#include "uRvePublic.h"

PartViewer::PartViewer(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    new OpaqueViewport(this);
    connect(this, &QTextEdit::textChanged, this, [this] { m_blank.clear(); });
}

void PartViewer::clearPart() {
    if (m_blank && m_blank == document())
        return;
    clear();
    // Set after clear(), whose own textChanged signal would reset it.
    m_blank = document();
}

bool PartViewer::showPart(const QByteArray& blob, QString* error) {
    if (PartDocumentReader::load(blob, document(), error))
        return true;
    clearPartDocument(document());
    return false;
}
