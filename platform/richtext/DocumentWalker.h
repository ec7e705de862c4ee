#pragma once

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextBlock;
class QTextDocument;
class QTextFrame;
class QTextTable;

// One picture as a file writer puts it out: its bytes exactly as stored when they are PNG or JPEG
// (other pictures are turned into PNG), its pixel size and the size it is shown at.
struct ExportPicture {
    QByteArray bytes;
    bool jpeg = false;
    QSize pixels;
    QSizeF shownDoc; // document units (PageSetup)
};

// A run of text with everything a file writer needs resolved against the document's font.
struct ExportRun {
    QString text;
    QFont font;
    QColor color; // invalid: the writer's default
    QTextCharFormat::VerticalAlignment vAlign = QTextCharFormat::AlignNormal;
};

// One table cell in the order a file writer needs them: row by row, each grid column once. A cell
// covered by the row span of a cell above comes as a continuation without content.
struct ExportCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    bool continuation = false;
    qreal leftDoc = 0;  // left edge from the table's left edge
    qreal widthDoc = 0; // spanned columns together
};

struct ExportTable {
    int rows = 0;
    int columns = 0;
    qreal border = 0;
    qreal padding = 0;
    qreal spacing = 0;
    QList<qreal> columnWidthsDoc;
};

// What the RTF and DOCX writers receive while a document is walked once in reading order. Tables
// inside table cells come as paragraphs of the outer cell: neither writer nests them.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    // `marker`: the number or bullet of a list item, put before its text; empty for others.
    virtual void beginParagraph(const QTextBlockFormat& format, const QString& marker) = 0;
    virtual void text(const ExportRun& run) = 0;
    virtual void lineBreak() = 0;
    virtual void picture(const ExportPicture& picture) = 0;
    // `lastInCell`: the paragraph that ends a table cell.
    virtual void endParagraph(bool lastInCell) = 0;
    virtual void beginTable(const ExportTable& table) = 0;
    virtual void beginRow(int row, const QList<ExportCell>& cells) = 0;
    virtual void beginCell(const ExportCell& cell) = 0;
    virtual void endCell(const ExportCell& cell) = 0;
    virtual void endRow(int row) = 0;
    virtual void endTable() = 0;
};

class DocumentWalker {
public:
    static void walk(const QTextDocument& doc, DocumentSink& sink);
    // The picture of a picture format of `doc` with its shown size.
    static ExportPicture picture(const QTextDocument& doc, const QTextImageFormat& format);

private:
    DocumentWalker(const QTextDocument& doc, DocumentSink& sink) : m_doc(doc), m_sink(sink) {}
    void walkFrame(QTextFrame* frame);
    void walkBlock(const QTextBlock& block, bool lastInCell);
    void walkTable(QTextTable* table);
    void walkCellContent(int first, int last);
    ExportTable describe(QTextTable* table) const;

    const QTextDocument& m_doc;
    DocumentSink& m_sink;
};
