/*
 * Turns a stored part document back into rich text in a QTextDocument, in two steps. Parser first
 * reads the whole blob into a Parsed tree, checking indexes, spans and nesting; Builder then
 * replays that tree through a text cursor and indexes the tables without checks of its own. A blob
 * that fails the first step therefore leaves the document untouched. Formats are read before
 * lists, pictures and content, because those refer to them by index. The entry points share the
 * parse and differ mainly in how the first stored paragraph meets the text already there.
 */
#include "PartDocumentReader.h"

#include "BinaryStream.h"
#include "PartDocumentFormat.h"
#include "PictureStore.h"
#include "TextFormatCodec.h"

#include <QFont>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <memory>
#include <vector>

using namespace PartDocumentFormat;

namespace {

// One run of a paragraph. Only one of pictureIndex and text is filled, as `picture` tells;
// `format` is an index into Parsed::formats in both cases.
struct Fragment {
    bool picture = false;
    std::uint32_t format = 0;
    std::uint32_t pictureIndex = 0;
    QString text;
};

// Node and Cell contain each other through vectors, so one of them has to be declared ahead.
struct Cell;

// One element of a content, with the fields of all three kinds side by side. Only those belonging
// to `tag` are filled, the others keep their defaults. `format` names a block, table or frame
// format depending on the tag.
struct Node {
    std::uint8_t tag = BlockTag;
    std::uint32_t format = 0;
    // block
    std::uint32_t charFormat = 0;
    // Index into Parsed::listFormats, not into formats; -1 means the paragraph is in no list.
    std::int32_t list = -1;
    QList<Fragment> fragments;
    // table
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::vector<Cell> cells;
    // frame
    std::vector<Node> children;
};

struct Cell {
    std::uint32_t row = 0, column = 0, rowSpan = 1, columnSpan = 1, format = 0;
    std::vector<Node> content;
};

// The whole blob in memory. The indexes in it are proven only when Parser::parse returned true;
// after a failure it may be half filled and must not reach Builder.
struct Parsed {
    QString defaultFont;
    QList<QTextFormat> formats;
    QList<std::uint32_t> listFormats;
    QList<PartPicture> pictures;
    std::vector<Node> content;
};

// How the first paragraph of a content meets the paragraph the cursor is in.
enum class FirstBlock {
    Reuse,  // the cursor's paragraph is empty and becomes the first one
    Inline, // the first paragraph's text joins the cursor's paragraph
    New,    // the first paragraph starts after the cursor's one
};

QString damaged() {
    return QStringLiteral("文档已损坏，无法读取。");
}

// Reads the blob front to back, once. Errors are not returned step by step: any failure is
// recorded in m_in, the loops stop on ok(), and parse() turns the state into one result at the
// end.
class Parser {
public:
    explicit Parser(const QByteArray& blob) : m_in(blob) {}

    bool parse(Parsed* out, QString* error) {
        if (m_in.raw(kMagic.size()) != kMagic)
            return fail(error, QStringLiteral("不是本程序的文档格式，无法读取。"));
        const std::uint16_t version = m_in.u16();
        // A version number is judged only if it could be read, so a blob cut off here is reported
        // as damaged and not as too new.
        if (m_in.ok() && version > kVersion)
            return fail(error, QStringLiteral("文档版本为 %1，本程序只能读取版本 %2 以前的文档。")
                                   .arg(version)
                                   .arg(kVersion));
        // Version 0 passes the test above but is not valid. Failing the reader here stops the
        // loops below and ends in the damaged message.
        if (version == 0)
            m_in.fail();
        // check() looks formats up through this pointer, so it has to be set before lists and
        // content are read.
        m_parsed = out;
        out->defaultFont = m_in.text();
        readFormats(out);
        readLists(out);
        readPictures(out);
        if (m_in.ok())
            out->content = readContent(0);
        // Bytes left over after the root content's end tag count as damage too, so a blob must be
        // used up exactly.
        if (!m_in.ok() || !m_in.atEnd())
            return fail(error, damaged());
        return true;
    }

private:
    // Always returns false so callers can return it directly; `error` may be null when the caller
    // wants no message.
    bool fail(QString* error, const QString& message) {
        if (error)
            *error = message;
        return false;
    }

    void readFormats(Parsed* out) {
        const std::uint32_t n = m_in.count(5);
        out->formats.reserve(n);
        for (std::uint32_t i = 0; i < n && m_in.ok(); ++i) {
            QTextFormat f;
            TextFormatCodec::read(m_in, &f);
            out->formats << f;
        }
    }

    void readLists(Parsed* out) {
        const std::uint32_t n = m_in.count(4);
        for (std::uint32_t i = 0; i < n && m_in.ok(); ++i) {
            const std::uint32_t f = m_in.u32();
            check(f, QTextFormat::ListFormat);
            out->listFormats << f;
        }
    }

    void readPictures(Parsed* out) {
        // The argument is the least a picture can take: two empty texts of 4 bytes each, 1
        // placement byte and a 4-byte length, 13 in all.
        const std::uint32_t n = m_in.count(13);
        for (std::uint32_t i = 0; i < n && m_in.ok(); ++i) {
            PartPicture p;
            p.name = m_in.text();
            p.tag = m_in.text();
            const std::uint8_t v = m_in.u8();
            // The byte becomes an enum value below. An unknown one is still cast, but the failed
            // reader makes parse() reject the result.
            if (v >= kPictureVAlignCount)
                m_in.fail();
            p.vAlign = PictureVAlign(v);
            p.bytes = m_in.bytes();
            out->pictures << p;
        }
    }

    // A format index that must name a format of `type`.
    void check(std::uint32_t index, int type) {
        // Returns at once on a bad index, because the type test below would read past the list.
        if (index >= std::uint32_t(m_parsed ? m_parsed->formats.size() : 0)) {
            m_in.fail();
            return;
        }
        // This type is coarse: pictures also count as CharFormat and tables as FrameFormat.
        // Callers that need the difference test isImageFormat() or isTableFormat() themselves.
        if (m_parsed->formats[index].type() != type)
            m_in.fail();
    }

    std::vector<Node> readContent(int depth) {
        std::vector<Node> nodes;
        // The root is depth 0 and each cell or frame adds one, so depths 0 to 8 pass and 9 fails.
        // This bounds the recursion here and in Builder::build.
        if (depth > kMaxNesting) {
            m_in.fail();
            return nodes;
        }
        // Only an end tag finishes a content normally. If the data runs out first, the reader
        // fails and the loop ends that way.
        while (m_in.ok()) {
            const std::uint8_t tag = m_in.u8();
            if (tag == EndTag)
                break;
            Node node;
            node.tag = tag;
            if (tag == BlockTag)
                readBlock(node);
            else if (tag == TableTag)
                readTable(node, depth);
            else if (tag == FrameTag)
                readFrame(node, depth);
            else
                m_in.fail();
            // A node that failed halfway is dropped, so its unchecked indexes never enter the
            // tree.
            if (m_in.ok())
                nodes.push_back(std::move(node));
        }
        return nodes;
    }

    void readBlock(Node& node) {
        node.format = m_in.u32();
        check(node.format, QTextFormat::BlockFormat);
        node.charFormat = m_in.u32();
        check(node.charFormat, QTextFormat::CharFormat);
        node.list = std::int32_t(m_in.u32());
        // The stored u32 is read as signed: 0xFFFFFFFF becomes -1, no list, while other values
        // from 0x80000000 up fall below -1 and are refused.
        if (node.list < -1 || node.list >= m_parsed->listFormats.size())
            m_in.fail();
        // The smallest fragment is 9 bytes: kind, format index, and a text length or picture
        // index.
        const std::uint32_t n = m_in.count(9);
        for (std::uint32_t i = 0; i < n && m_in.ok(); ++i)
            node.fragments << readFragment();
    }

    Fragment readFragment() {
        Fragment f;
        const std::uint8_t kind = m_in.u8();
        f.format = m_in.u32();
        check(f.format, QTextFormat::CharFormat);
        // The format index may be out of range after a failed check, so it must not be used below.
        if (!m_in.ok())
            return f;
        const bool image = m_parsed->formats[f.format].isImageFormat();
        if (kind == PictureFragment) {
            f.picture = true;
            f.pictureIndex = m_in.u32();
            // Kind and format have to agree: a picture needs an image format, and a text run must
            // not have one.
            if (!image || f.pictureIndex >= std::uint32_t(m_parsed->pictures.size()))
                m_in.fail();
        } else if (kind == TextFragment) {
            f.text = m_in.text();
            if (image || !plainRun(f.text))
                m_in.fail();
        } else {
            m_in.fail();
        }
        return f;
    }

    // Text of one run inside a paragraph: no paragraph or frame boundaries.
    static bool plainRun(const QString& text) {
        // QTextCursor::insertText starts a new paragraph at these characters, which would give the
        // document more paragraphs than the stored form has. Empty runs are refused as well.
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xfdd0 || u == 0xfdd1)
                return false;
        }
        return !text.isEmpty();
    }

    void readTable(Node& node, int depth) {
        node.rows = m_in.u32();
        node.columns = m_in.u32();
        node.format = m_in.u32();
        check(node.format, QTextFormat::FrameFormat);
        if (!m_in.ok())
            return;
        // Multiplied in 64 bits so that huge stored numbers cannot wrap to a small product. The
        // product has its own limit: 1000 rows allow 20 columns, since 1000 × 21 is already over
        // 20000.
        const quint64 cellCount = quint64(node.rows) * node.columns;
        if (node.rows == 0 || node.columns == 0 || node.rows > kMaxTableRows ||
            node.columns > kMaxTableColumns || cellCount > kMaxTableCells ||
            !m_parsed->formats[node.format].toFrameFormat().isTableFormat()) {
            m_in.fail();
            return;
        }
        // One flag for each grid place, row by row; allocated only after the size limits have
        // passed.
        std::vector<bool> taken(cellCount, false);
        // The smallest cell is 21 bytes: five u32 numbers and the end tag of an empty content.
        const std::uint32_t n = m_in.count(21);
        for (std::uint32_t i = 0; i < n && m_in.ok(); ++i) {
            Cell cell;
            cell.row = m_in.u32();
            cell.column = m_in.u32();
            cell.rowSpan = m_in.u32();
            cell.columnSpan = m_in.u32();
            cell.format = m_in.u32();
            check(cell.format, QTextFormat::CharFormat);
            if (!m_in.ok() || !claim(taken, node, cell)) {
                m_in.fail();
                return;
            }
            cell.content = readContent(depth + 1);
            node.cells.push_back(std::move(cell));
        }
    }

    // Marks the grid places a cell covers; false when it leaves the table or overlaps another.
    static bool claim(std::vector<bool>& taken, const Node& table, const Cell& cell) {
        // The spans are compared with the room left, not added to the position, so a huge span
        // cannot overflow. The position is tested first, which keeps the subtraction from
        // wrapping. With 3 rows, a cell at row 2 with row span 2 fails, as 2 > 3 - 2.
        if (cell.rowSpan == 0 || cell.columnSpan == 0 || cell.row >= table.rows ||
            cell.column >= table.columns || cell.rowSpan > table.rows - cell.row ||
            cell.columnSpan > table.columns - cell.column)
            return false;
        for (std::uint32_t r = cell.row; r < cell.row + cell.rowSpan; ++r)
            for (std::uint32_t c = cell.column; c < cell.column + cell.columnSpan; ++c) {
                // With 3 columns, row 1 and column 2 give place 5.
                const std::size_t at = std::size_t(r) * table.columns + c;
                if (taken[at])
                    return false;
                taken[at] = true;
            }
        return true;
    }

    void readFrame(Node& node, int depth) {
        node.format = m_in.u32();
        check(node.format, QTextFormat::FrameFormat);
        // A table format is refused here: a table has its own tag, with a grid and cells.
        if (m_in.ok() && m_parsed->formats[node.format].toFrameFormat().isTableFormat())
            m_in.fail();
        if (m_in.ok())
            node.children = readContent(depth + 1);
    }

    ByteReader m_in;
    Parsed* m_parsed = nullptr;
};

// Puts a checked document into a QTextDocument through a cursor.
class Builder {
public:
    Builder(const Parsed& parsed, QTextDocument* doc)
        : m_parsed(parsed), m_store(PictureStore::of(doc)) {}

    // Returns the first paragraph it filled (for the caller's paragraph format).
    QTextBlock build(QTextCursor& cursor, const std::vector<Node>& content, FirstBlock first) {
        QTextBlock firstBlock;
        for (const Node& node : content) {
            if (node.tag == BlockTag)
                addBlock(cursor, node, first);
            else if (node.tag == TableTag)
                addTable(cursor, node);
            else
                addFrame(cursor, node);
            // Stays invalid while only tables or frames have come, so the result is the first
            // paragraph at this level, or an invalid block if there is none.
            if (!firstBlock.isValid())
                firstBlock = node.tag == BlockTag ? cursor.block() : QTextBlock();
            // After a paragraph the next one needs a block of its own. After a table or frame the
            // cursor already stands in the paragraph Qt keeps behind it, and a new block would
            // leave that one empty.
            first = node.tag == BlockTag ? FirstBlock::New : FirstBlock::Reuse;
        }
        return firstBlock;
    }

private:
    void addBlock(QTextCursor& cursor, const Node& node, FirstBlock first) {
        const QTextBlockFormat blockFormat = m_parsed.formats[node.format].toBlockFormat();
        const QTextCharFormat charFormat = m_parsed.formats[node.charFormat].toCharFormat();
        // Inline takes neither branch, so the cursor's paragraph keeps its own format. Inserting
        // paragraphs X and Y between ab and cd gives abX and Ycd: the second insertBlock splits
        // the paragraph, and the rest moves along with Y.
        if (first == FirstBlock::Reuse) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(withSpansOf(cursor.blockCharFormat(), charFormat));
        } else if (first == FirstBlock::New) {
            // An empty current format has no spans, so both span properties are removed from the
            // stored one.
            cursor.insertBlock(blockFormat, withSpansOf(QTextCharFormat(), charFormat));
        }
        for (const Fragment& f : node.fragments) {
            if (f.picture)
                cursor.insertImage(pictureFormat(f));
            else
                cursor.insertText(f.text, m_parsed.formats[f.format].toCharFormat());
        }
        // An inline first paragraph is the user's own, so it does not join the stored list.
        if (node.list >= 0 && first != FirstBlock::Inline)
            addToList(cursor, node.list);
    }

    // The character format of a paragraph's start is, in the first paragraph of a table cell, the
    // cell's own format: its spans belong to the table (set by merging cells) and are never taken
    // from stored data.
    static QTextCharFormat withSpansOf(const QTextCharFormat& current, QTextCharFormat format) {
        for (int span :
             {int(QTextFormat::TableCellRowSpan), int(QTextFormat::TableCellColumnSpan)}) {
            if (current.hasProperty(span))
                format.setProperty(span, current.property(span));
            else
                format.clearProperty(span);
        }
        return format;
    }

    QTextImageFormat pictureFormat(const Fragment& f) {
        const PartPicture& picture = m_parsed.pictures[int(f.pictureIndex)];
        QTextImageFormat format = m_parsed.formats[f.format].toImageFormat();
        // The image name inside the stored format is replaced by the one the document's picture
        // store returns for these bytes; the picture's own name goes into a separate property
        // below.
        format.setName(m_store->add(picture.bytes));
        // The display alignment stays as stored; only the picture's own attributes are set.
        format.setProperty(PictureFormat::Name, picture.name);
        format.setProperty(PictureFormat::Tag, picture.tag);
        format.setProperty(PictureFormat::VAlign, int(picture.vAlign));
        return format;
    }

    void addToList(QTextCursor& cursor, int list) {
        // The first paragraph of a list creates it and later ones join the same QTextList, so they
        // count as one list even with other content between them or inside cells.
        if (QTextList* existing = m_lists.value(list)) {
            existing->add(cursor.block());
            return;
        }
        // Two lookups: with listFormats {7, 4}, list 1 uses formats[4].
        const int formatIndex = int(m_parsed.listFormats[list]);
        m_lists.insert(list, cursor.createList(m_parsed.formats[formatIndex].toListFormat()));
    }

    // Qt keeps a paragraph before every table and frame, so the writer always gave one and the
    // cursor is at its end: the table goes right there.
    void addTable(QTextCursor& cursor, const Node& node) {
        const auto format = m_parsed.formats[node.format].toTableFormat();
        QTextTable* table = cursor.insertTable(int(node.rows), int(node.columns), format);
        // All merging is done while the cells are still empty. mergeCells joins the contents of
        // the cells it covers, and cellAt below should find the final grid.
        for (const Cell& cell : node.cells)
            if (cell.rowSpan > 1 || cell.columnSpan > 1)
                table->mergeCells(int(cell.row), int(cell.column), int(cell.rowSpan),
                                  int(cell.columnSpan));
        for (const Cell& cell : node.cells) {
            QTextTableCell target = table->cellAt(int(cell.row), int(cell.column));
            target.setFormat(m_parsed.formats[cell.format].toCharFormat());
            QTextCursor inCell = target.firstCursorPosition();
            // A fresh cell already has one empty paragraph, which the first stored one takes over.
            build(inCell, cell.content, FirstBlock::Reuse);
        }
        // lastPosition() is still inside the table; one further is the paragraph after it, where
        // build() goes on.
        cursor.setPosition(table->lastPosition() + 1);
    }

    void addFrame(QTextCursor& cursor, const Node& node) {
        QTextFrame* frame = cursor.insertFrame(m_parsed.formats[node.format].toFrameFormat());
        QTextCursor inFrame = frame->firstCursorPosition();
        build(inFrame, node.children, FirstBlock::Reuse);
        cursor.setPosition(frame->lastPosition() + 1);
    }

    // Only a reference: the Parsed object must outlive the Builder, as the local ones in the
    // functions below do.
    const Parsed& m_parsed;
    PictureStore* m_store;
    // Lists made so far, by their index in Parsed::listFormats. One Builder serves all nesting
    // levels, so they share this map.
    QHash<int, QTextList*> m_lists;
};

bool parse(const QByteArray& blob, Parsed* parsed, QString* error) {
    return Parser(blob).parse(parsed, error);
}

// Leaves the document's font as it is when the stored text is empty, has 1000 characters or more,
// or is not accepted by QFont.
void applyDefaultFont(const Parsed& parsed, QTextDocument* doc) {
    QFont font;
    if (!parsed.defaultFont.isEmpty() && parsed.defaultFont.size() < 1000 &&
        font.fromString(parsed.defaultFont))
        doc->setDefaultFont(font);
}

} // namespace

// Runs the same parse as the loading functions and drops the result, so both accept the same
// blobs.
bool PartDocumentReader::validate(const QByteArray& blob, QString* error) {
    Parsed parsed;
    return parse(blob, &parsed, error);
}

bool PartDocumentReader::load(const QByteArray& blob, QTextDocument* doc, QString* error) {
    Parsed parsed;
    if (!parse(blob, &parsed, error))
        return false;
    // Turning undo off also clears the history, so after loading the user cannot undo back into
    // the previous document.
    doc->setUndoRedoEnabled(false);
    // One edit for the emptying and the whole content: a view lays the document out once, where
    // every paragraph, format and run put in would otherwise lay it out again.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    doc->clear();
    PictureStore::of(doc)->clear();
    applyDefaultFont(parsed, doc);
    // The emptied document still has one paragraph, which the first stored one reuses; otherwise
    // the text would start with a blank line.
    Builder(parsed, doc).build(cursor, parsed.content, FirstBlock::Reuse);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(true);
    // Has to come last, since filling the document marks it as modified.
    doc->setModified(false);
    return true;
}

bool PartDocumentReader::insert(const QByteArray& blob, QTextCursor* cursor, QString* error) {
    Parsed parsed;
    if (!parse(blob, &parsed, error))
        return false;
    // The removal of the selection and the insertion form one undo step. The caller's own cursor
    // does the work, so it ends up behind the inserted content.
    cursor->beginEditBlock();
    cursor->removeSelectedText();
    Builder(parsed, cursor->document()).build(*cursor, parsed.content, FirstBlock::Inline);
    cursor->endEditBlock();
    return true;
}

bool PartDocumentReader::append(const QByteArray& blob, QTextDocument* doc,
                                const QTextBlockFormat* firstParagraph, QString* error) {
    Parsed parsed;
    if (!parse(blob, &parsed, error))
        return false;
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Asked before anything is built: an empty document gives its only paragraph to the content,
    // any other gets a new one after its end.
    const FirstBlock first = doc->isEmpty() ? FirstBlock::Reuse : FirstBlock::New;
    QTextBlock block = Builder(parsed, doc).build(cursor, parsed.content, first);
    if (firstParagraph && block.isValid()) {
        QTextCursor at(block);
        QTextBlockFormat format = *firstParagraph;
        // setBlockFormat replaces the whole format, and list membership is its object index.
        // Without copying the index, the paragraph would drop out of the list it was just put in.
        if (block.textList())
            format.setObjectIndex(block.textList()->objectIndex());
        at.setBlockFormat(format);
    }
    cursor.endEditBlock();
    return true;
}
