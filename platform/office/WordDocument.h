#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QTextDocument;

// A stretch of a document between two character positions, as Word's ranges count them: a
// paragraph's range ends after its paragraph mark.
struct WordRange {
    int start = 0;
    int end = 0;
    bool isEmpty() const { return end <= start; }
};

// The members of Word's document model that the Word import uses, over a read document: its
// paragraphs (numbered from 1, table cells included, in document order) with their ranges and
// texts, the list paragraphs with the label Word shows and the reset that takes them out of their
// list, inserting text before a position, and a piece of the document handed on as a part
// document (pictures included), so the system clipboard is never needed.
class WordDocument {
public:
    explicit WordDocument(QTextDocument* doc) : m_doc(doc) {}
    QTextDocument* document() const { return m_doc; }

    WordRange range() const;
    int paragraphCount() const;
    WordRange paragraph(int n) const;
    // The paragraph holding `position` (1-based); the last one for a position at the end.
    int paragraphAt(int position) const;
    // The paragraphs a range touches: an empty range touches the paragraph it lies in.
    int firstParagraphOf(const WordRange& r) const { return paragraphAt(r.start); }
    int paragraphCountOf(const WordRange& r) const;

    // The text of a range; paragraph marks read "\r", pictures and other objects U+FFFC.
    QString text(const WordRange& r) const;
    QString paragraphText(int n) const { return text(paragraph(n)); }

    // The paragraphs that carry a list label, in document order.
    QList<int> listParagraphs() const;
    QString listString(int n) const;
    // Takes paragraph n out of its list: the label and the margin the list gave it go.
    void resetList(int n);
    // Inserts plain text at `position`, in the format of the text that follows it.
    void insertBefore(int position, const QString& text);

    // The range as a part document of its own.
    QByteArray fragment(const WordRange& r) const;

private:
    int clamp(int position) const;
    QTextDocument* m_doc;
};
