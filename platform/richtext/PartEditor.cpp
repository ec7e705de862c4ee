/*
 * A rich text edit widget that loads and saves its document as a blob and adds formatting,
 * spelling, picture and clipboard commands. Toggles read the current format, then merge a format
 * holding just the changed property, so other properties stay. Commands over several paragraphs
 * collect the blocks first and work inside one edit block, which makes one undo step. Pasted part
 * blobs and HTML enter through PartDocumentReader, while single images and plain text are inserted
 * directly. Paragraph marks are painted over the viewport and do not enter the document.
 */
#include "PartEditor.h"

#include "FindReplaceDialog.h"
#include "InsertSymbolDialog.h"
#include "MessageService.h"
#include "PartDocumentReader.h"
#include "PartDocumentWriter.h"
#include "PartStyle.h"
#include "PictureStore.h"
#include "SpellChecker.h"
#include "SpellHighlighter.h"
#include "uRvePublic.h"

#include <QAbstractTextDocumentLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextList>

#include <algorithm>

namespace {

// The binary searches in nextFontSize() need these steps in ascending order.
constexpr const auto& kFontSteps = PartEditor::kFontSizeSteps;

// Moves to the neighbouring step, also from a size between two steps. Past the last step growing
// adds 10, and at or below the first step shrinking takes off 1 but stops at 1. If the steps ended
// in 48 and 72, 72 would grow to 82 and shrink to 48, and 82 would shrink back to 72.
int nextFontSize(int size, int direction) {
    if (direction > 0) {
        const auto it = std::upper_bound(kFontSteps.begin(), kFontSteps.end(), size);
        return it == kFontSteps.end() ? size + 10 : *it;
    }
    const auto it = std::lower_bound(kFontSteps.begin(), kFontSteps.end(), size);
    if (it == kFontSteps.begin())
        return std::max(1, size - 1);
    return *(it - 1);
}

bool isObject(const QTextCharFormat& format) {
    return format.isImageFormat() || format.objectType() != QTextFormat::NoObject;
}

// The blocks touched by a cursor's selection (or its block), first to last.
QList<QTextBlock> selectedBlocks(const QTextCursor& cursor) {
    // Without a selection both ends lie in the same block, so the list holds that one block. A
    // selection that ends at the very start of a paragraph still includes that paragraph.
    QList<QTextBlock> blocks;
    const QTextDocument* doc = cursor.document();
    QTextBlock b = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        blocks << b;
        if (b == last)
            break;
    }
    return blocks;
}

// Turns the pictures of pasted HTML into pictures of our own: pictures given inline as data
// (what other editors put on the clipboard) keep their bytes; any other picture source (files,
// web addresses) is dropped, so pasting never reads a file or the network.
void adoptHtmlPictures(QTextDocument* doc) {
    // Positions are collected before anything is changed, because edits would disturb the
    // iterators. A fragment can hold several pictures of equal format: one at position 5 with
    // length 2 gives entries 5 and 6.
    QList<QPair<int, QTextImageFormat>> pictures;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    pictures << qMakePair(it.fragment().position() + i,
                                          it.fragment().charFormat().toImageFormat());
    PictureStore* store = PictureStore::of(doc);
    // From last to first, since removing a picture moves the positions behind it but not those
    // still to be handled.
    for (auto p = pictures.crbegin(); p != pictures.crend(); ++p) {
        QTextCursor c(doc);
        c.setPosition(p->first);
        c.setPosition(p->first + 1, QTextCursor::KeepAnchor);
        const QString src = p->second.name();
        const int comma = int(src.indexOf(u','));
        QByteArray bytes;
        // Accepts a source such as "data:image/png;base64," followed by the data. Without the
        // base64 marker right before the first comma the bytes stay empty and the picture is
        // removed below.
        if (src.startsWith(QLatin1String("data:image/")) && comma > 0 &&
            src.left(comma).endsWith(QLatin1String(";base64")))
            bytes = QByteArray::fromBase64(src.mid(comma + 1).toLatin1());
        // The bytes must decode as an image, not just be present, before they reach the store.
        if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
            c.removeSelectedText();
            continue;
        }
        QTextImageFormat format = p->second;
        // From here on the picture's name is its key in the store, which replaces the inline data.
        format.setName(store->add(bytes));
        PictureFormat::setAttributes(format, PartPicture{});
        c.setCharFormat(format);
    }
}

// Calls `work` with a cursor over each text run of `block` inside [start, end); pictures and
// other objects are left out.
template <typename Work>
void forEachTextRun(QTextDocument* doc, const QTextBlock& block, int start, int end, Work work) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        // Clips the run to the wanted range: a run covering 10 to 20 with a range of 15 to 40 is
        // handled as 15 to 20. A run outside the range ends up with from >= to and is skipped.
        const int from = std::max(start, frag.position());
        const int to = std::min(end, frag.position() + frag.length());
        if (from >= to || isObject(frag.charFormat()))
            continue;
        QTextCursor run(doc);
        run.setPosition(from);
        run.setPosition(to, QTextCursor::KeepAnchor);
        work(run, frag.charFormat());
    }
}

// Whether the paragraph break at `at` joins two paragraphs of one frame outside any table, so
// that removing it keeps tables and frames as they are.
bool joinsPlainBlocks(QTextDocument* doc, int at) {
    QTextCursor before(doc), after(doc);
    before.setPosition(at);
    after.setPosition(at + 1);
    return !before.currentTable() && !after.currentTable() &&
           before.currentFrame() == after.currentFrame() &&
           doc->findBlock(at) != doc->findBlock(at + 1);
}

} // namespace

PartEditor::PartEditor(QWidget* parent)
    : QTextEdit(parent), m_highlighter(new SpellHighlighter(document())) {
    setAcceptRichText(true);
}

PartEditor::~PartEditor() = default;

void PartEditor::setPartStyle(PartStyle* style) {
    // Without this, a style that was replaced would go on changing the default font of this
    // editor.
    if (m_style)
        disconnect(m_style, nullptr, this, nullptr);
    m_style = style;
    if (!m_style)
        return;
    m_style->applyTo(document());
    // Later changes of the style update only the default font; applyTo() runs just once, when the
    // style is set.
    connect(m_style, &PartStyle::changed, this,
            [this] { document()->setDefaultFont(m_style->defaultFont()); });
}

void PartEditor::clearPart() {
    clearPartDocument(document(), m_style);
}

QByteArray PartEditor::savePart() const {
    return PartDocumentWriter::save(*document());
}

bool PartEditor::loadPart(const QByteArray& blob, QString* error) {
    return PartDocumentReader::load(blob, document(), error);
}

void PartEditor::setShowSpecialCharacters(bool on) {
    m_showMarks = on;
    // The marks are drawn in paintEvent() and are not part of the text, so a repaint is enough to
    // show or hide them.
    viewport()->update();
}

// --- spelling ---------------------------------------------------------------------------------

void PartEditor::setSpellChecker(SpellChecker* checker) {
    m_highlighter->setChecker(checker);
}

void PartEditor::setSpellingEnabled(bool enabled) {
    m_highlighter->setEnabled(enabled);
}

bool PartEditor::spellingEnabled() const {
    return m_highlighter->isEnabled();
}

bool PartEditor::selectMisspelledWordAtCursor() {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    // Word positions count from the start of the block, so the cursor position is converted here
    // and converted back for the selection.
    const int at = cursor.position() - block.position();
    const QString text = block.text();
    for (const SpellHighlighter::Word& w : SpellHighlighter::words(text)) {
        // Both ends count as touching: for a word starting at 3 with length 4, offsets 3 to 7
        // match, so a cursor right behind the word finds it too.
        if (at < w.start || at > w.start + w.length)
            continue;
        // Only the first word that touches the cursor is tested; if it is spelled correctly, the
        // selection stays as it was.
        if (!m_highlighter->isMisspelled(text.mid(w.start, w.length)))
            return false;
        cursor.setPosition(block.position() + w.start);
        cursor.setPosition(block.position() + w.start + w.length, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        return true;
    }
    return false;
}

QStringList PartEditor::suggestionsForSelection() const {
    const SpellChecker* checker = m_highlighter->checker();
    return checker ? checker->suggestions(textCursor().selectedText()) : QStringList();
}

// Returns false, with the menu left empty, when there is no misspelled word at the cursor. A
// misspelled word without suggestions still gives true and a disabled entry. On success the word
// is left selected.
bool PartEditor::fillSpellingMenu(QMenu* menu) {
    menu->clear();
    if (!selectMisspelledWordAtCursor())
        return false;
    const QStringList suggestions = suggestionsForSelection();
    if (suggestions.isEmpty()) {
        menu->addAction(QStringLiteral("（不需要更正）"))->setEnabled(false);
        return true;
    }
    // The chosen word replaces the selection made above, so that selection must still stand when
    // the action fires.
    for (const QString& s : suggestions)
        connect(menu->addAction(s), &QAction::triggered, this,
                [this, s] { textCursor().insertText(s); });
    return true;
}

// --- character and paragraph commands -----------------------------------------------------------

// On the selection when there is one, else on what is typed next; one undo step.
void PartEditor::mergeFormat(const QTextCharFormat& format) {
    mergeCurrentCharFormat(format);
}

void PartEditor::toggleBold() {
    QTextCharFormat f;
    // The current format decides for the whole selection, so mixed text becomes uniform instead of
    // each run being flipped. Weights of Bold and above count as bold and go to Normal; DemiBold
    // lies below and goes to Bold.
    f.setFontWeight(currentCharFormat().fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    mergeFormat(f);
}

void PartEditor::toggleItalic() {
    QTextCharFormat f;
    f.setFontItalic(!currentCharFormat().fontItalic());
    mergeFormat(f);
}

void PartEditor::toggleUnderline() {
    QTextCharFormat f;
    f.setFontUnderline(!currentCharFormat().fontUnderline());
    mergeFormat(f);
}

void PartEditor::toggleStrikeOut() {
    QTextCharFormat f;
    f.setFontStrikeOut(!currentCharFormat().fontStrikeOut());
    mergeFormat(f);
}

void PartEditor::setFontColor(const QColor& color) {
    QTextCharFormat f;
    f.setForeground(color);
    mergeFormat(f);
}

void PartEditor::setFontBackColor(const QColor& color) {
    QTextCharFormat f;
    f.setBackground(color);
    mergeFormat(f);
}

void PartEditor::toggleSubscript() {
    QTextCharFormat f;
    // Subscript and superscript are values of one property, so switching one on replaces the
    // other.
    f.setVerticalAlignment(currentCharFormat().verticalAlignment() ==
                                   QTextCharFormat::AlignSubScript
                               ? QTextCharFormat::AlignNormal
                               : QTextCharFormat::AlignSubScript);
    mergeFormat(f);
}

void PartEditor::toggleSuperscript() {
    QTextCharFormat f;
    f.setVerticalAlignment(currentCharFormat().verticalAlignment() ==
                                   QTextCharFormat::AlignSuperScript
                               ? QTextCharFormat::AlignNormal
                               : QTextCharFormat::AlignSuperScript);
    mergeFormat(f);
}

void PartEditor::changeFontSize(int direction) {
    // A run without a point size of its own reports 0 and is taken to have the size of the default
    // font. Fractions are cut before stepping, so 10.5 is treated as 10.
    const int fallback = document()->defaultFont().pointSize();
    auto sizeOf = [fallback](const QTextCharFormat& f) {
        const int size = int(f.fontPointSize());
        return size > 0 ? size : fallback;
    };
    QTextCursor cursor = textCursor();
    // With nothing selected only the format for the text typed next changes.
    if (!cursor.hasSelection()) {
        QTextCharFormat f;
        f.setFontPointSize(nextFontSize(sizeOf(currentCharFormat()), direction));
        mergeCurrentCharFormat(f);
        return;
    }
    // Every run of the selection grows from its own size.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    cursor.beginEditBlock();
    for (const QTextBlock& b : selectedBlocks(cursor))
        forEachTextRun(document(), b, start, end,
                       [&](QTextCursor& run, const QTextCharFormat& current) {
                           QTextCharFormat f;
                           f.setFontPointSize(nextFontSize(sizeOf(current), direction));
                           run.mergeCharFormat(f);
                       });
    cursor.endEditBlock();
}

void PartEditor::growFont() {
    changeFontSize(+1);
}

void PartEditor::shrinkFont() {
    changeFontSize(-1);
}

void PartEditor::setParagraphAlignment(Qt::Alignment alignment) {
    setAlignment(alignment);
}

void PartEditor::changeIndent(int delta) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    for (const QTextBlock& b : selectedBlocks(cursor)) {
        QTextCursor at(b);
        QTextBlockFormat f = b.blockFormat();
        // Each paragraph moves from its own level and stops at 0: levels 0 and 2 reduced by one
        // become 0 and 1. The format is a copy of the paragraph's own, so its other settings
        // survive setBlockFormat().
        f.setIndent(std::max(0, f.indent() + delta));
        at.setBlockFormat(f);
    }
    cursor.endEditBlock();
}

void PartEditor::indentMore() {
    changeIndent(+1);
}

void PartEditor::indentLess() {
    changeIndent(-1);
}

void PartEditor::toggleList(int style) {
    QTextCursor cursor = textCursor();
    const QList<QTextBlock> blocks = selectedBlocks(cursor);
    // The list at the cursor position decides for all selected paragraphs. If it already has the
    // wanted style, they leave whatever list they are in; otherwise they all go into one new list.
    QTextList* current = cursor.currentList();
    cursor.beginEditBlock();
    if (current && current->format().style() == QTextListFormat::Style(style)) {
        for (const QTextBlock& b : blocks)
            if (QTextList* list = b.textList())
                list->remove(b);
    } else {
        QTextListFormat format;
        format.setStyle(QTextListFormat::Style(style));
        QTextCursor first(blocks.first());
        // Only the first paragraph creates the list; the others are added to it, so that numbering
        // runs on through them instead of restarting at each.
        QTextList* list = first.createList(format);
        for (int i = 1; i < blocks.size(); ++i)
            list->add(blocks[i]);
    }
    cursor.endEditBlock();
}

void PartEditor::toggleBullets() {
    toggleList(QTextListFormat::ListDisc);
}

void PartEditor::toggleNumbering() {
    toggleList(QTextListFormat::ListDecimal);
}

void PartEditor::clearFormat() {
    QTextCursor cursor = textCursor();
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    if (!cursor.hasSelection()) {
        start = 0;
        // characterCount() includes the final paragraph separator, which is not text, hence the
        // -1.
        end = document()->characterCount() - 1;
        // selectedBlocks() reads the cursor, so the cursor has to cover the document as well;
        // start and end alone limit only the text runs.
        cursor.select(QTextCursor::Document);
    }
    const QTextCharFormat plain = m_style ? m_style->charFormat(0) : QTextCharFormat();
    const QTextBlockFormat para = m_style ? m_style->blockFormat(0) : QTextBlockFormat();
    cursor.beginEditBlock();
    for (const QTextBlock& b : selectedBlocks(cursor)) {
        if (QTextList* list = b.textList())
            list->remove(b);
        QTextBlockFormat f = para;
        // A horizontal rule is a paragraph with this property. It is carried over because
        // setBlockFormat() replaces the whole format and would otherwise delete the rule.
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                          b.blockFormat().property(QTextFormat::BlockTrailingHorizontalRulerWidth));
        QTextCursor at(b);
        at.setBlockFormat(f);
        // Paragraph settings are reset for whole paragraphs, character settings only inside the
        // range. Pictures are skipped and keep their format.
        forEachTextRun(document(), b, start, end,
                       [&](QTextCursor& run, const QTextCharFormat&) { run.setCharFormat(plain); });
    }
    cursor.endEditBlock();
}

void PartEditor::joinLines() {
    const QTextCursor selection = textCursor();
    const int start = selection.hasSelection() ? selection.selectionStart() : 0;
    // For the whole document the last paragraph separator is left out, as it has no paragraph
    // after it to join.
    const int end =
        selection.hasSelection() ? selection.selectionEnd() : document()->characterCount() - 1;
    QTextDocument* doc = document();
    QTextCursor edit(doc);
    edit.beginEditBlock();
    // Backwards, so that the positions still to be looked at do not move.
    for (int at = end - 1; at >= start; --at) {
        const QChar c = doc->characterAt(at);
        const bool lineBreak = c == QChar::LineSeparator;
        const bool paragraphBreak = c == QChar::ParagraphSeparator && joinsPlainBlocks(doc, at);
        if (!lineBreak && !paragraphBreak)
            continue;
        edit.setPosition(at);
        edit.setPosition(at + 1, QTextCursor::KeepAnchor);
        // Each break becomes one space, so "a", an empty paragraph and "b" end up with two spaces
        // between the letters. Putting one character in place of another also keeps the range the
        // same length.
        edit.insertText(QStringLiteral(" "));
    }
    edit.endEditBlock();
}

void PartEditor::insertSymbol(const QString& symbol, const QString& fontFamily) {
    QTextCharFormat f = currentCharFormat();
    // An empty family keeps the font in use at the cursor; the other character settings are kept
    // in either case.
    if (!fontFamily.isEmpty())
        f.setFontFamilies({fontFamily});
    textCursor().insertText(symbol, f);
}

void PartEditor::showFind() {
    // The dialog is created on first use and then reused. Its search text is replaced only when
    // something is selected.
    if (!m_findDialog)
        m_findDialog = new FindReplaceDialog(FindReplaceDialog::Find, this);
    m_findDialog->setEditor(this);
    if (textCursor().hasSelection())
        m_findDialog->setFindText(textCursor().selectedText());
    m_findDialog->show();
    m_findDialog->raise();
}

void PartEditor::showReplace() {
    if (!m_replaceDialog)
        m_replaceDialog = new FindReplaceDialog(FindReplaceDialog::Replace, this);
    m_replaceDialog->setEditor(this);
    if (textCursor().hasSelection())
        m_replaceDialog->setFindText(textCursor().selectedText());
    m_replaceDialog->show();
    m_replaceDialog->raise();
}

void PartEditor::showInsertSymbol() {
    if (!m_symbolDialog) {
        m_symbolDialog = new InsertSymbolDialog(this);
        // Connected only when the dialog is created; connecting on each opening would insert a
        // chosen symbol several times.
        connect(m_symbolDialog, &InsertSymbolDialog::symbolChosen, this, &PartEditor::insertSymbol);
    }
    m_symbolDialog->show();
    m_symbolDialog->raise();
}

// --- pictures and the clipboard -----------------------------------------------------------------

void PartEditor::insertPictureAtCursor(const QImage& image) {
    const PartPicture picture = PartPicture::fromImage(image, QString());
    // The bytes go into this document's store first, because the inserted picture refers to them
    // by the key that add() returns.
    const QString key = PictureStore::of(document())->add(picture.bytes);
    textCursor().insertImage(PictureFormat::make(key, picture));
}

QString PartEditor::partMimeType() {
    return QStringLiteral("application/x-kolvex-part-document");
}

QMimeData* PartEditor::createMimeDataFromSelection() const {
    // Other programs get HTML and plain text; the part editors take the part document, which
    // alone carries the pictures' bytes and attributes.
    const QTextDocumentFragment fragment = textCursor().selection();
    auto* mime = new QMimeData;
    mime->setHtml(fragment.toHtml());
    // In plain text each picture would show up as an object replacement character, so these are
    // removed.
    mime->setText(fragment.toPlainText().remove(QChar::ObjectReplacementCharacter));
    mime->setData(partMimeType(), PartDocumentWriter::saveSelection(textCursor()));
    return mime;
}

bool PartEditor::canInsertFromMimeData(const QMimeData* source) const {
    // Our own format and images are accepted in addition to what the base class takes;
    // insertFromMimeData() handles both.
    return source->hasFormat(partMimeType()) || source->hasImage() ||
           QTextEdit::canInsertFromMimeData(source);
}

// Tries the richest format first: the part document, then an image, HTML and plain text. A source
// that fails as a part document or an image falls through to the formats after it.
void PartEditor::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    if (source->hasFormat(partMimeType())) {
        const QByteArray blob = source->data(partMimeType());
        if (blob.size() <= kMaxPasteBytes && PartDocumentReader::insert(blob, &cursor)) {
            setTextCursor(cursor);
            return;
        }
    }
    // Some programs offer a picture of copied text next to the text itself. The image is used only
    // when there is no text beyond white space, so such text stays editable.
    const bool textToo = source->hasText() && !source->text().trimmed().isEmpty();
    if (source->hasImage() && !textToo) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            insertPictureAtCursor(image);
            return;
        }
    }
    if (source->hasHtml()) {
        pasteHtml(source->html());
        return;
    }
    if (source->hasText())
        insertPlainText(source->text());
}

void PartEditor::pasteHtml(const QString& html) {
    // The limit counts UTF-16 units here, but bytes for a part document. This is the one refusal
    // that the user is told about.
    if (html.size() > kMaxPasteBytes) {
        MessageService::instance().showWarning(QStringLiteral("粘贴的内容太大，无法粘贴。"));
        return;
    }
    // The HTML is read into a document of its own, so unwanted pictures are gone before the
    // editor's text is touched. The pictures must be adopted before save(), since the writer
    // fetches them from that document.
    QTextDocument pasted;
    pasted.setHtml(html);
    adoptHtmlPictures(&pasted);
    QTextCursor cursor = textCursor();
    if (PartDocumentReader::insert(PartDocumentWriter::save(pasted), &cursor))
        setTextCursor(cursor);
}

bool PartEditor::selectPictureAt(const QPoint& viewportPos) {
    const QPoint docPos =
        viewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int hit = document()->documentLayout()->hitTest(docPos, Qt::FuzzyHit);
    // hitTest() returns a position between characters. A click on the right half of a picture can
    // give the position behind it, so the character before the hit is tried as well.
    for (int at : {hit, hit - 1}) {
        if (at < 0)
            continue;
        QTextCursor probe(document());
        probe.setPosition(at);
        probe.setPosition(at + 1, QTextCursor::KeepAnchor);
        if (probe.selectedText() != QString(QChar::ObjectReplacementCharacter) ||
            !probe.charFormat().isImageFormat())
            continue;
        QTextCursor left(document()), right(document());
        left.setPosition(at);
        right.setPosition(at + 1);
        // A fuzzy hit also reports the nearest position for clicks beside the picture. The area
        // between the cursor places before and behind it settles whether it was really hit;
        // cursorRect() uses viewport coordinates, so the unscrolled point is compared.
        const QRect r = cursorRect(left).united(cursorRect(right));
        if (!r.contains(viewportPos))
            continue;
        const QTextCursor current = textCursor();
        if (current.selectionStart() == at && current.selectionEnd() == at + 1)
            return false; // already selected: a press may start dragging it
        setTextCursor(probe);
        return true;
    }
    return false;
}

void PartEditor::mousePressEvent(QMouseEvent* event) {
    // When a picture gets selected, the base class must not see the press, since it would place
    // the cursor and drop the selection. Presses with a modifier key keep their usual meaning.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        selectPictureAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

// --- paragraph marks
// ------------------------------------------------------------------------------

void PartEditor::paintEvent(QPaintEvent* event) {
    // The text is painted first so that the marks lie on top of it.
    QTextEdit::paintEvent(event);
    if (!m_showMarks)
        return;
    QPainter painter(viewport());
    drawMarks(painter);
}

void PartEditor::drawMarks(QPainter& painter) {
    // The offset turns document coordinates into viewport coordinates, and the visible area is
    // moved the other way. Scrolled down by 200 with a viewport 300 high, the visible part of the
    // document runs from 200 to 500.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRectF visible = QRectF(viewport()->rect()).translated(-offset);
    painter.setPen(QColor(0, 0, 255, 140));
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QRectF box = layout->blockBoundingRect(b);
        // Blocks out of sight are skipped, as are those without laid out lines, because lineAt()
        // needs a line to return.
        if (!box.intersects(visible) || !b.layout() || b.layout()->lineCount() == 0)
            continue;
        const QTextLayout* textLayout = b.layout();
        const QString text = b.text();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const bool last = i + 1 == textLayout->lineCount();
            // Index within the block of the line's last character. For an empty paragraph it is
            // -1, which the check below catches.
            const int end = line.textStart() + line.textLength() - 1;
            const bool lineBreak =
                end >= 0 && end < text.size() && text[end] == QChar::LineSeparator;
            // A line that ends only because the text wraps gets no mark. A paragraph with one
            // manual break shows ↵ on its first part and ¶ at its end.
            if (!last && !lineBreak)
                continue;
            QFont font = b.charFormat().font();
            painter.setFont(font);
            // drawText() takes the baseline, so the line's ascent is added to its top. The mark
            // sits 2 units to the right of the text.
            const QPointF at =
                box.topLeft() + offset +
                QPointF(line.x() + line.naturalTextWidth() + 2, line.y() + line.ascent());
            painter.drawText(at, last ? QStringLiteral("¶") : QStringLiteral("↵"));
        }
    }
}
