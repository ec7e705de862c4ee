#include "PartEditor.h"

#include "PartStyle.h"

PartEditor::PartEditor(QWidget* parent) : QTextEdit(parent) {}

void PartEditor::setPartStyle(PartStyle* style) {
    style_ = style;
    if (style_)
        style_->applyTo(document());
}
