/*
 * Turns a text document into one ordered stream of calls on a DocumentSink. Frames are walked
 * recursively; each block becomes a paragraph of runs, line breaks and pictures, and each table is
 * measured first and then sent row by row. Cell text takes the same block path as body text. Begin
 * and end calls are paired, so a sink can write its output while it receives them.
 */
#include "DocumentWalker.h"

#include "PageSetup.h"
#include "PictureStore.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace {

bool isJpeg(const QByteArray& bytes) {
    return bytes.startsWith("\xff\xd8\xff");
}

// The image reader takes the size without a full decode; unreadable bytes give an invalid size of
// -1 by -1.
QSize pixelSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

ExportRun runOf(const QTextDocument& doc, const QString& text, const QTextCharFormat& format) {
    ExportRun run;
    run.text = text;
    // Attributes set in the run's own format win; the document's default font fills in the rest.
    run.font = format.font().resolve(doc.defaultFont());
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        run.color = format.foreground().color();
    run.vAlign = format.verticalAlignment();
    return run;
}

// Qt draws bullets itself, so their list gives no text for them.
QString listMarker(const QTextBlock& block) {
    QTextList* list = block.textList();
    if (!list)
        return {};
    switch (list->format().style()) {
    case QTextListFormat::ListDisc:
        return QStringLiteral("\u2022");
    case QTextListFormat::ListCircle:
        return QStringLiteral("\u25e6");
    case QTextListFormat::ListSquare:
        return QStringLiteral("\u25aa");
    default:
        return list->itemText(block);
    }
}

} // namespace

ExportPicture DocumentWalker::picture(const QTextDocument& doc, const QTextImageFormat& format) {
    ExportPicture out;
    out.bytes = pictureAt(&doc, format).bytes;
    out.jpeg = isJpeg(out.bytes);
    // Conversion comes before pixelSize(), so the pixel size describes the bytes that are handed
    // out, not the ones that were stored.
    if (!out.jpeg && !out.bytes.startsWith("\x89PNG\r\n\x1a\n"))
        out.bytes = PartPicture::encodePng(QImage::fromData(out.bytes));
    out.pixels = pixelSize(out.bytes);
    QSizeF shown(format.width(), format.height());
    const QSizeF natural(out.pixels);
    // With both sides missing, one pixel counts as one document unit. With one side missing, it
    // follows the proportions of the picture: 400 by 200 pixels shown at width 100 gets the height
    // 100 * 200 / 400 = 50. An unreadable size gives 0 for the missing side instead of a division
    // by zero.
    if (shown.width() <= 0 && shown.height() <= 0)
        shown = natural;
    else if (shown.height() <= 0)
        shown.setHeight(natural.width() > 0 ? shown.width() * natural.height() / natural.width()
                                            : 0);
    else if (shown.width() <= 0)
        shown.setWidth(natural.height() > 0 ? shown.height() * natural.width() / natural.height()
                                            : 0);
    out.shownDoc = shown;
    return out;
}

void DocumentWalker::walk(const QTextDocument& doc, DocumentSink& sink) {
    DocumentWalker(doc, sink).walkFrame(doc.rootFrame());
}

void DocumentWalker::walkFrame(QTextFrame* frame) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            // A table is also a frame, so it has to be recognised before the general case;
            // otherwise its cells would come out as plain paragraphs.
            if (auto* table = qobject_cast<QTextTable*>(child))
                walkTable(table);
            else
                walkFrame(child);
        } else {
            walkBlock(it.currentBlock(), false);
        }
    }
}

void DocumentWalker::walkBlock(const QTextBlock& block, bool lastInCell) {
    m_sink.beginParagraph(block.blockFormat(), listMarker(block));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            const ExportPicture p = picture(m_doc, format.toImageFormat());
            // Equal neighbouring pictures share one fragment, with one character for each, so the
            // fragment's length is the number of pictures to send.
            for (int i = 0; i < fragment.length(); ++i)
                m_sink.picture(p);
            continue;
        }
        // Forced line breaks are characters inside the fragment: "a", separator, "b" gives a run,
        // a line break and a run. An empty piece sends no run, but its break is still sent.
        const QStringList lines = fragment.text().split(QChar::LineSeparator);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                m_sink.lineBreak();
            QString text = lines[i];
            text.remove(QChar::ObjectReplacementCharacter);
            if (!text.isEmpty())
                m_sink.text(runOf(m_doc, text, format));
        }
    }
    m_sink.endParagraph(lastInCell);
}

ExportTable DocumentWalker::describe(QTextTable* table) const {
    const QTextTableFormat format = table->format();
    ExportTable t;
    t.rows = table->rows();
    t.columns = table->columns();
    t.border = format.border();
    t.padding = format.cellPadding();
    t.spacing = format.cellSpacing();
    // Column edges as the layout placed them, from the first paragraph of an unspanned cell of
    // each column; what cannot be measured shares the text width evenly.
    QAbstractTextDocumentLayout* layout = m_doc.documentLayout();
    const QRectF frame = layout ? layout->frameBoundingRect(table) : QRectF();
    // One left text edge per column, with -1 where no row has an unspanned cell in that column. A
    // single -1 makes the whole table use even widths.
    QList<qreal> edges;
    for (int c = 0; layout && c < t.columns; ++c) {
        qreal edge = -1;
        for (int r = 0; r < t.rows && edge < 0; ++r) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.column() == c && cell.columnSpan() == 1)
                edge = layout->blockBoundingRect(cell.firstCursorPosition().block()).left();
        }
        edges << edge;
    }
    bool measured = edges.size() == t.columns && frame.width() > 0 && !edges.contains(-1);
    // Edges must rise strictly, or a column would get a zero or negative width.
    for (int c = 1; measured && c < edges.size(); ++c)
        measured = edges[c] > edges[c - 1];
    if (measured) {
        // Edges are those of the text, which lies inside the cell, so the last column ends at the
        // frame's right side plus the same inset. With edges 10 and 110 in a frame from 5 to 205,
        // the inset is 5 and the widths are 100 and 210 - 110 = 100, together the frame's width.
        const qreal inset = edges[0] - frame.left();
        for (int c = 0; c < t.columns; ++c) {
            const qreal right = c + 1 < t.columns ? edges[c + 1] : frame.right() + inset;
            t.columnWidthsDoc << right - edges[c];
        }
    } else {
        const qreal width = PageSetup::of(&m_doc).textWidthDoc() / qMax(1, t.columns);
        for (int c = 0; c < t.columns; ++c)
            t.columnWidthsDoc << width;
    }
    return t;
}

void DocumentWalker::walkTable(QTextTable* table) {
    const ExportTable t = describe(table);
    m_sink.beginTable(t);
    for (int r = 0; r < t.rows; ++r) {
        // The row is collected in full before anything is sent, because beginRow() hands the sink
        // all its cells at once.
        QList<ExportCell> cells;
        for (int c = 0; c < t.columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            ExportCell e;
            e.row = r;
            e.column = c;
            e.rowSpan = cell.rowSpan();
            e.columnSpan = qMax(1, cell.columnSpan());
            // For a grid position covered from above, cellAt() returns the cell that starts in the
            // earlier row, so a different row number marks a continuation.
            e.continuation = cell.row() != r;
            // With column widths 50, 60 and 70, a cell at column 1 spanning two columns gets
            // leftDoc 50 and widthDoc 130.
            for (int i = 0; i < c; ++i)
                e.leftDoc += t.columnWidthsDoc[i];
            for (int i = c; i < c + e.columnSpan && i < t.columns; ++i)
                e.widthDoc += t.columnWidthsDoc[i];
            cells << e;
            c += e.columnSpan;
        }
        m_sink.beginRow(r, cells);
        for (const ExportCell& e : cells) {
            m_sink.beginCell(e);
            // A continuation still gets one empty paragraph, so every cell the sink sees has a
            // closing paragraph. Walking the real cell here would repeat its text in each row it
            // covers.
            if (e.continuation) {
                m_sink.beginParagraph(QTextBlockFormat(), QString());
                m_sink.endParagraph(true);
            } else {
                const QTextTableCell cell = table->cellAt(r, e.column);
                walkCellContent(cell.firstPosition(), cell.lastPosition());
            }
            m_sink.endCell(e);
        }
        m_sink.endRow(r);
    }
    m_sink.endTable();
}

// Every paragraph of a cell, those of tables nested in it included, in reading order.
void DocumentWalker::walkCellContent(int first, int last) {
    QTextBlock block = m_doc.findBlock(first);
    // The end position is inclusive: in an empty cell first and last are equal, and its one block
    // is still sent. Only the block with no successor inside the range is reported as last in the
    // cell.
    while (block.isValid() && block.position() <= last) {
        const QTextBlock next = block.next();
        walkBlock(block, !next.isValid() || next.position() > last);
        block = next;
    }
}
