/*
 * Puts pictures into a rich-text document, tells whether it holds one, and empties it. The
 * picture's bytes go into the store belonging to the document, and the text receives an image
 * format made from the key that store returned, so text and store have to be emptied together. The
 * overloads for an editor widget pass on to those for its document.
 */
#include "uRvePublic.h"

#include "PartEditor.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "PictureStore.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>

namespace {

// One paragraph, no table, no text, and its character format that of text style 0.
bool isFreshlyEmptied(const QTextDocument* doc, const PartStyle* style) {
    if (doc->blockCount() != 1 || !doc->rootFrame()->childFrames().isEmpty())
        return false;
    const QTextBlock block = doc->firstBlock();
    // A block's length counts its paragraph separator, so a paragraph without text has length 1.
    if (block.length() != 1)
        return false;
    const QTextCharFormat style0 = style ? style->charFormat(0) : QTextCharFormat();
    QTextCharFormat current = block.charFormat();
    // An object index ties a format to an object of this document and would count as a difference
    // in the comparison.
    current.clearProperty(QTextFormat::ObjectIndex);
    return current == style0;
}

const PartStyle* styleOf(QTextEdit* edit) {
    auto* part = qobject_cast<PartEditor*>(edit);
    return part ? part->partStyle() : nullptr;
}

} // namespace

void InsertPicture(QTextDocument* doc, const QImage& image, const QString& text,
                   const PartStyle* style) {
    const PartPicture picture = PartPicture::fromImage(image, text, PictureVAlign::Baseline);
    const QString key = PictureStore::of(doc)->add(picture.bytes);
    QTextCursor cursor(doc);
    // The new paragraph and the picture become one undo step.
    cursor.beginEditBlock();
    if (!isFreshlyEmptied(doc, style)) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(style ? style->blockFormat(0) : QTextBlockFormat(),
                           style ? style->charFormat(0) : QTextCharFormat());
    }
    cursor.insertImage(PictureFormat::make(key, picture));
    cursor.endEditBlock();
}

void InsertPicture(QTextEdit* edit, const QImage& image, const QString& text) {
    InsertPicture(edit->document(), image, text, styleOf(edit));
}

bool HasPicture(const QTextDocument* doc) {
    for (const PartItem& item : PartItems::list(*doc))
        if (item.kind == PartItemKind::Picture)
            return true;
    return false;
}

bool HasPicture(const QTextEdit* edit) {
    return HasPicture(edit->document());
}

void clearPartDocument(QTextDocument* doc, const PartStyle* style) {
    const bool undo = doc->isUndoRedoEnabled();
    // Switching undo off also discards the recorded steps, which could otherwise bring back
    // pictures whose bytes are forgotten below.
    doc->setUndoRedoEnabled(false);
    doc->clear();
    PictureStore::of(doc)->clear();
    if (style)
        style->applyTo(doc);
    doc->setUndoRedoEnabled(undo);
}
