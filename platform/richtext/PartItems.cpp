/*
 * Flattens the top level of a document into numbered items and edits it by item number. Each
 * lookup or edit builds the list afresh, so no positions are kept between calls, but an index held
 * by a caller goes stale once items are added or removed. New picture bytes go into the document's
 * PictureStore, and the picture character's format is then rewritten outside the undo history;
 * removing items and setting text are edit blocks on a cursor.
 */
#include "PartItems.h"

#include "PictureStore.h"
#include "RecordId.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

void addBlockItems(const QTextBlock& block, QList<PartItem>& items) {
    auto add = [&](PartItem item) {
        item.index = int(items.size());
        // The block starts a paragraph item when the last item lies before it. With "ab" at 0 and
        // a picture at 2 in one block, the picture's predecessor at 0 is not before block position
        // 0; text in the next block at 4 follows an item at 2 and so starts one.
        item.startsParagraph =
            items.isEmpty() || items.last().table || items.last().position < block.position();
        items << item;
    };
    if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        add({PartItemKind::Break, 0, block.position(), block.length() - 1, false, {}, {}, nullptr});
        return;
    }
    bool any = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QTextCharFormat format = f.charFormat();
        if (format.isImageFormat()) {
            // Neighbouring pictures with equal formats share one fragment, so each character
            // becomes an item of its own.
            for (int i = 0; i < f.length(); ++i)
                add({PartItemKind::Picture, 0, f.position() + i, 1, false, {}, format, nullptr});
        } else {
            add({PartItemKind::Text, 0, f.position(), f.length(), false, f.text(), format,
                 nullptr});
        }
        any = true;
    }
    // An empty paragraph has no fragments; its zero-length item gives setText a place to insert.
    if (!any)
        add({PartItemKind::Text, 0, block.position(), 0, false, {}, block.charFormat(), nullptr});
}

std::optional<PartItem> itemAt(const QTextDocument& doc, int index) {
    const QList<PartItem> items = PartItems::list(doc);
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items[index];
}

// Sets the format of the one picture character at `position` without an undo step.
void setPictureFormat(QTextDocument* doc, int position, const QTextImageFormat& format) {
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    // Replaces the whole format instead of merging, so callers start from the item's present
    // format and change only what they mean to.
    cursor.setCharFormat(format);
    doc->setUndoRedoEnabled(undo);
}

} // namespace

QList<PartItem> PartItems::list(const QTextDocument& doc) {
    QList<PartItem> items;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            // firstPosition() lies just inside the frame and lastPosition() on its closing
            // character: 5 and 9 give start 4 and length 6, both boundaries included.
            const int start = frame->firstPosition() - 1;
            PartItem item{PartItemKind::Table,
                          int(items.size()),
                          start,
                          frame->lastPosition() + 1 - start,
                          true,
                          {},
                          {},
                          frame};
            items << item;
        } else {
            addBlockItems(it.currentBlock(), items);
        }
    }
    return items;
}

std::optional<PartPicture> PartItems::picture(const QTextDocument& doc, int index) {
    const auto item = itemAt(doc, index);
    if (!item || item->kind != PartItemKind::Picture)
        return std::nullopt;
    return pictureAt(&doc, item->format.toImageFormat());
}

bool PartItems::setPicture(QTextDocument* doc, int index, const PartPicture& picture) {
    const auto item = itemAt(*doc, index);
    if (!item || item->kind != PartItemKind::Picture)
        return false;
    QTextImageFormat format = item->format.toImageFormat();
    // The new bytes need a new key, because the document caches the decoded image under the old
    // one.
    format.setName(PictureStore::of(doc)->add(picture.bytes));
    PictureFormat::setAttributes(format, picture);
    setPictureFormat(doc, item->position, format);
    return true;
}

bool PartItems::replaceImage(QTextDocument* doc, int index, const QImage& image) {
    auto current = picture(*doc, index);
    if (!current)
        return false;
    current->bytes = PartPicture::encodePng(image);
    const auto item = itemAt(*doc, index);
    QTextImageFormat format = item->format.toImageFormat();
    format.setName(PictureStore::of(doc)->add(current->bytes));
    setPictureFormat(doc, item->position, format);
    return true;
}

QString PartItems::ensureName(QTextDocument* doc, int index) {
    const auto item = itemAt(*doc, index);
    if (!item || item->kind != PartItemKind::Picture)
        return {};
    QString name = item->format.stringProperty(PictureFormat::Name);
    if (!name.isEmpty())
        return name;
    name = RecordId::next();
    QTextImageFormat format = item->format.toImageFormat();
    format.setProperty(PictureFormat::Name, name);
    setPictureFormat(doc, item->position, format);
    return name;
}

bool PartItems::remove(QTextDocument* doc, int first, int count) {
    const QList<PartItem> items = list(*doc);
    if (first < 0 || count <= 0 || first + count > items.size())
        return false;
    const PartItem& a = items[first];
    const PartItem& b = items[first + count - 1];
    const bool wholeParagraphs = a.startsParagraph && (first + count == items.size() ||
                                                       items[first + count].startsParagraph);
    int start = a.position;
    int end = b.position + b.length;
    // With paragraphs "ab" at 0 and "cd" at 3, removing the first takes 0 to 3 and removing the
    // second takes 2 to 5, so one paragraph break goes in either case.
    if (wholeParagraphs) {
        if (first + count < items.size()) {
            end = items[first + count].position; // up to the next paragraph, its break included
        } else if (first > 0) {
            start = items[first - 1].position + items[first - 1].length; // the break before
        }
    }
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // A document keeps at least one paragraph, so its formats are reset; otherwise the ruler or
    // indent of the removed content would stay on it.
    if (wholeParagraphs && first == 0 && first + count == items.size()) {
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setBlockCharFormat(QTextCharFormat());
    }
    cursor.endEditBlock();
    return true;
}

bool PartItems::setText(QTextDocument* doc, int index, const QString& text) {
    const auto item = itemAt(*doc, index);
    if (!item || item->kind != PartItemKind::Text)
        return false;
    QString run = text;
    // CRLF goes first, or it would become two separators. A line separator stays in the block,
    // whereas insertText starts a new paragraph at a newline.
    run.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    run.replace(QLatin1Char('\r'), QChar::LineSeparator);
    run.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(item->position);
    cursor.setPosition(item->position + item->length, QTextCursor::KeepAnchor);
    cursor.insertText(run, item->format);
    cursor.endEditBlock();
    return true;
}
