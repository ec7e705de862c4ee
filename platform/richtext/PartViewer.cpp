#include "PartViewer.h"

#include "PartDocumentReader.h"
#include "uRvePublic.h"

PartViewer::PartViewer(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool PartViewer::showPart(const QByteArray& blob, QString* error) {
    if (PartDocumentReader::load(blob, document(), error))
        return true;
    clearPartDocument(document());
    return false;
}
