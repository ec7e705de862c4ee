/*
 * Answers Word-style range questions over a QTextDocument it does not own, and edits that document
 * in place. Ranges are plain Qt character positions, in which a block separator takes one place
 * just as Word's paragraph mark does. Paragraph numbers start at 1 for callers and become Qt's
 * block numbers from 0 inside. Nothing is cached, so a range taken before insertBefore() no longer
 * fits the text behind the insertion.
 */
#include "WordDocument.h"

#include "OfficeFormat.h"
#include "PartDocumentWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

WordRange WordDocument::range() const {
    return {0, m_doc->characterCount()};
}

// characterCount() includes the last paragraph's mark, and no cursor can stand behind it: a
// document "ab" counts 3, so 2 is the highest position.
int WordDocument::clamp(int position) const {
    return qBound(0, position, m_doc->characterCount() - 1);
}

int WordDocument::paragraphCount() const {
    return m_doc->blockCount();
}

// block.length() includes the separator, so one range ends where the next begins. An n without a
// paragraph gives the empty range {0, 0}.
WordRange WordDocument::paragraph(int n) const {
    const QTextBlock block = m_doc->findBlockByNumber(n - 1);
    if (!block.isValid())
        return {};
    return {block.position(), block.position() + block.length()};
}

int WordDocument::paragraphAt(int position) const {
    const QTextBlock block = m_doc->findBlock(clamp(position));
    return block.isValid() ? block.blockNumber() + 1 : paragraphCount();
}

int WordDocument::paragraphCountOf(const WordRange& r) const {
    if (r.isEmpty())
        return 1;
    // The paragraph mark that ends a range belongs to the paragraph before it.
    return paragraphAt(r.end - 1) - paragraphAt(r.start) + 1;
}

QString WordDocument::text(const WordRange& r) const {
    QTextCursor cursor(m_doc);
    cursor.setPosition(clamp(r.start));
    cursor.setPosition(clamp(r.end), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    // The last paragraph's mark lies beyond the cursor positions; Word counts it.
    if (r.end >= m_doc->characterCount() && r.end > r.start)
        text += QLatin1Char('\r');
    return text;
}

QList<int> WordDocument::listParagraphs() const {
    QList<int> found;
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next())
        if (block.blockFormat().hasProperty(OfficeBlock::ListString))
            found << block.blockNumber() + 1;
    return found;
}

QString WordDocument::listString(int n) const {
    return m_doc->findBlockByNumber(n - 1).blockFormat().stringProperty(OfficeBlock::ListString);
}

void WordDocument::resetList(int n) {
    const QTextBlock block = m_doc->findBlockByNumber(n - 1);
    QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(OfficeBlock::ListString))
        return;
    // The margin is reduced while ListIndent is still there to tell by how much.
    format.setLeftMargin(qMax(0.0, format.leftMargin() - format.doubleProperty(OfficeBlock::ListIndent)));
    format.clearProperty(OfficeBlock::ListString);
    format.clearProperty(OfficeBlock::ListLevel);
    format.clearProperty(OfficeBlock::ListIndent);
    // setBlockFormat() replaces the whole format; merging would leave the cleared properties in
    // the block.
    QTextCursor(block).setBlockFormat(format);
}

void WordDocument::insertBefore(int position, const QString& text) {
    QTextCursor cursor(m_doc);
    cursor.setPosition(clamp(position));
    // The format of the character after the position, not the one before it (the previous
    // paragraph's last run).
    QTextCursor next = cursor;
    QTextCharFormat format = cursor.block().charFormat();
    if (!next.atBlockEnd()) {
        next.movePosition(QTextCursor::NextCharacter);
        format = next.charFormat();
    }
    // A picture's format describes an object, not letters, so text put before a picture takes the
    // block's own character format.
    if (format.isImageFormat())
        format = cursor.block().charFormat();
    cursor.insertText(text, format);
}

QByteArray WordDocument::fragment(const WordRange& r) const {
    QTextCursor cursor(m_doc);
    cursor.setPosition(clamp(r.start));
    cursor.setPosition(clamp(r.end), QTextCursor::KeepAnchor);
    return PartDocumentWriter::saveSelection(cursor);
}
