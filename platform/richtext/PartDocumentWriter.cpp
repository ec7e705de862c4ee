/*
 * Serialises a text document into one byte array. The content is encoded first, into a buffer of
 * its own, because that walk fills the tables of formats, lists and pictures, and the output needs
 * those tables ahead of the content. Blocks, tables and frames are written recursively and refer
 * to table entries by index, so entries may be appended during the walk but not moved or removed.
 * The tables belong to one writer object, and each save makes a new one, so indexes start at 0.
 */
#include "PartDocumentWriter.h"

#include "BinaryStream.h"
#include "PartDocumentFormat.h"
#include "PictureStore.h"
#include "TextFormatCodec.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

using namespace PartDocumentFormat;

namespace {
// Properties of a picture's format that the picture table carries instead.
const QList<int> kPictureProperties{QTextFormat::ImageName, PictureFormat::Name, PictureFormat::Tag,
                                    PictureFormat::VAlign};
// The spans of a cell are written with the cell (its format is also the character format of
// its first paragraph).
const QList<int> kCellSpanProperties{QTextFormat::TableCellRowSpan,
                                     QTextFormat::TableCellColumnSpan};
} // namespace

PartDocumentWriter::PartDocumentWriter(const QTextDocument& pictureSource)
    : m_pictureSource(pictureSource) {}

QByteArray PartDocumentWriter::save(const QTextDocument& doc) {
    return PartDocumentWriter(doc).write(doc);
}

// The selection is copied into a temporary document, but pictures are still looked up in the
// cursor's own document, which is why the writer gets that one as its source. The default font is
// copied because write() stores the font of the document it is given.
QByteArray PartDocumentWriter::saveSelection(const QTextCursor& cursor) {
    QTextDocument part;
    part.setDefaultFont(cursor.document()->defaultFont());
    QTextCursor(&part).insertFragment(cursor.selection());
    return PartDocumentWriter(*cursor.document()).write(part);
}

QByteArray PartDocumentWriter::write(const QTextDocument& doc) {
    ByteWriter content;
    // Must run before the tables are written: until it returns, the tables are incomplete and
    // their counts are not known.
    writeContent(content, doc.rootFrame()->begin());

    qsizetype size = content.data().size() + 4096;
    for (const QByteArray& f : m_formats)
        size += f.size();
    for (const PartPicture& p : m_pictures)
        size += p.bytes.size() + p.name.size() * 3 + p.tag.size() * 3 + 16;
    ByteWriter out;
    out.reserve(size); // one allocation: the pictures are most of it
    out.raw(kMagic);
    out.u16(kVersion);
    out.text(doc.defaultFont().toString());
    out.u32(std::uint32_t(m_formats.size()));
    for (const QByteArray& f : m_formats)
        out.raw(f);
    out.u32(std::uint32_t(m_listFormats.size()));
    for (std::uint32_t f : m_listFormats)
        out.u32(f);
    out.u32(std::uint32_t(m_pictures.size()));
    for (const PartPicture& p : m_pictures) {
        out.text(p.name);
        out.text(p.tag);
        out.u8(std::uint8_t(p.vAlign));
        out.bytes(p.bytes);
    }
    out.raw(content.data());
    return out.data();
}

// Walks one level: the root, a nested frame or a table cell. Each level ends with its own EndTag,
// so no count is stored. A paragraph, a table with one cell and a closing paragraph give Block,
// Table, Block, End for the cell, then Block and End for the root.
void PartDocumentWriter::writeContent(ByteWriter& out, QTextFrame::iterator it) {
    for (; !it.atEnd(); ++it) {
        QTextFrame* child = it.currentFrame();
        if (!child) {
            writeBlock(out, it.currentBlock());
        } else if (qobject_cast<QTextTable*>(child)) {
            writeTable(out, child);
        } else {
            out.u8(FrameTag);
            out.u32(formatIndex(child->frameFormat()));
            writeContent(out, child->begin());
        }
    }
    out.u8(EndTag);
}

void PartDocumentWriter::writeBlock(ByteWriter& out, const QTextBlock& block) {
    out.u8(BlockTag);
    out.u32(formatIndex(block.blockFormat()));
    out.u32(formatIndex(block.charFormat(), kCellSpanProperties));
    // A paragraph outside any list has index -1, which is stored as 0xFFFFFFFF.
    out.u32(std::uint32_t(listIndex(block.textList())));
    // The number of items goes before the items but is known only after the loop, so they are
    // collected in a separate buffer. A run of three equal pictures counts as three items.
    ByteWriter fragments;
    std::uint32_t count = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            // A fragment holds a run of equal formats; every picture is an item of its own.
            const std::uint32_t f = formatIndex(format, kPictureProperties);
            for (int i = 0; i < fragment.length(); ++i) {
                fragments.u8(PictureFragment);
                fragments.u32(f);
                fragments.u32(pictureIndex(format));
                ++count;
            }
        } else {
            fragments.u8(TextFragment);
            fragments.u32(formatIndex(format));
            fragments.text(fragment.text());
            ++count;
        }
    }
    out.u32(count);
    out.raw(fragments.data());
}

void PartDocumentWriter::writeTable(ByteWriter& out, QTextFrame* frame) {
    auto* table = static_cast<QTextTable*>(frame);
    out.u8(TableTag);
    out.u32(std::uint32_t(table->rows()));
    out.u32(std::uint32_t(table->columns()));
    out.u32(formatIndex(table->format()));
    QList<QTextTableCell> cells;
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt() returns the same cell for every grid position it covers, so a merged cell
            // is kept only at its top left corner. In a 2 by 2 table with the top row merged,
            // position (0, 1) reports column 0 and is skipped, which leaves three cells.
            if (cell.row() == r && cell.column() == c)
                cells << cell;
        }
    out.u32(std::uint32_t(cells.size()));
    for (const QTextTableCell& cell : cells) {
        out.u32(std::uint32_t(cell.row()));
        out.u32(std::uint32_t(cell.column()));
        out.u32(std::uint32_t(cell.rowSpan()));
        out.u32(std::uint32_t(cell.columnSpan()));
        out.u32(formatIndex(cell.format(), kCellSpanProperties));
        writeContent(out, cell.begin());
    }
}

std::uint32_t PartDocumentWriter::formatIndex(const QTextFormat& format,
                                              const QList<int>& leaveOut) {
    // The encoded bytes are the key. Formats that differ only in the properties left out therefore
    // share one entry, and a repeated format returns the index of its first use.
    ByteWriter record;
    TextFormatCodec::write(record, format, leaveOut);
    const auto found = m_formatIndexes.constFind(record.data());
    if (found != m_formatIndexes.cend())
        return *found;
    const auto index = std::uint32_t(m_formats.size());
    m_formats << record.data();
    m_formatIndexes.insert(record.data(), index);
    return index;
}

int PartDocumentWriter::listIndex(QTextList* list) {
    if (!list)
        return -1;
    // Lists are told apart by pointer, not by format: two lists that look alike keep separate
    // entries, so their paragraphs are not joined into one list.
    int index = int(m_lists.indexOf(list));
    if (index < 0) {
        index = int(m_lists.size());
        m_lists << list;
        m_listFormats << formatIndex(list->format());
    }
    return index;
}

std::uint32_t PartDocumentWriter::pictureIndex(const QTextFormat& format) {
    // Appends on each call without looking for duplicates, so a picture used twice is stored
    // twice.
    m_pictures << pictureAt(&m_pictureSource, format.toImageFormat());
    return std::uint32_t(m_pictures.size() - 1);
}
