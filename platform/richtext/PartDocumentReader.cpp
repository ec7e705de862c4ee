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

struct Fragment {
    bool picture = false;
    std::uint32_t format = 0;
    std::uint32_t pictureIndex = 0;
    QString text;
};

struct Cell;

struct Node {
    std::uint8_t tag = BlockTag;
    std::uint32_t format = 0;
    // block
    std::uint32_t charFormat = 0;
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

class Parser {
public:
    explicit Parser(const QByteArray& blob) : in_(blob) {}

    bool parse(Parsed* out, QString* error) {
        if (in_.raw(Magic.size()) != Magic)
            return fail(error, QStringLiteral("不是本程序的文档格式，无法读取。"));
        const std::uint16_t version = in_.u16();
        if (in_.ok() && version > Version)
            return fail(error, QStringLiteral("文档版本为 %1，本程序只能读取版本 %2 以前的文档。")
                                   .arg(version)
                                   .arg(Version));
        if (version == 0)
            in_.fail();
        parsed_ = out;
        out->defaultFont = in_.text();
        readFormats(out);
        readLists(out);
        readPictures(out);
        if (in_.ok())
            out->content = readContent(0);
        if (!in_.ok() || !in_.atEnd())
            return fail(error, damaged());
        return true;
    }

private:
    bool fail(QString* error, const QString& message) {
        if (error)
            *error = message;
        return false;
    }

    void readFormats(Parsed* out) {
        const std::uint32_t n = in_.count(5);
        out->formats.reserve(n);
        for (std::uint32_t i = 0; i < n && in_.ok(); ++i) {
            QTextFormat f;
            TextFormatCodec::read(in_, &f);
            out->formats << f;
        }
    }

    void readLists(Parsed* out) {
        const std::uint32_t n = in_.count(4);
        for (std::uint32_t i = 0; i < n && in_.ok(); ++i) {
            const std::uint32_t f = in_.u32();
            check(f, QTextFormat::ListFormat);
            out->listFormats << f;
        }
    }

    void readPictures(Parsed* out) {
        const std::uint32_t n = in_.count(13);
        for (std::uint32_t i = 0; i < n && in_.ok(); ++i) {
            PartPicture p;
            p.name = in_.text();
            p.tag = in_.text();
            const std::uint8_t v = in_.u8();
            if (v >= PictureVAlignCount)
                in_.fail();
            p.vAlign = PictureVAlign(v);
            p.bytes = in_.bytes();
            out->pictures << p;
        }
    }

    // A format index that must name a format of `type`.
    void check(std::uint32_t index, int type) {
        if (index >= std::uint32_t(parsed_ ? parsed_->formats.size() : 0)) {
            in_.fail();
            return;
        }
        if (parsed_->formats[index].type() != type)
            in_.fail();
    }

    std::vector<Node> readContent(int depth) {
        std::vector<Node> nodes;
        if (depth > MaxNesting) {
            in_.fail();
            return nodes;
        }
        while (in_.ok()) {
            const std::uint8_t tag = in_.u8();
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
                in_.fail();
            if (in_.ok())
                nodes.push_back(std::move(node));
        }
        return nodes;
    }

    void readBlock(Node& node) {
        node.format = in_.u32();
        check(node.format, QTextFormat::BlockFormat);
        node.charFormat = in_.u32();
        check(node.charFormat, QTextFormat::CharFormat);
        node.list = std::int32_t(in_.u32());
        if (node.list < -1 || node.list >= parsed_->listFormats.size())
            in_.fail();
        const std::uint32_t n = in_.count(9);
        for (std::uint32_t i = 0; i < n && in_.ok(); ++i)
            node.fragments << readFragment();
    }

    Fragment readFragment() {
        Fragment f;
        const std::uint8_t kind = in_.u8();
        f.format = in_.u32();
        check(f.format, QTextFormat::CharFormat);
        if (!in_.ok())
            return f;
        const bool image = parsed_->formats[f.format].isImageFormat();
        if (kind == PictureFragment) {
            f.picture = true;
            f.pictureIndex = in_.u32();
            if (!image || f.pictureIndex >= std::uint32_t(parsed_->pictures.size()))
                in_.fail();
        } else if (kind == TextFragment) {
            f.text = in_.text();
            if (image || !plainRun(f.text))
                in_.fail();
        } else {
            in_.fail();
        }
        return f;
    }

    // Text of one run inside a paragraph: no paragraph or frame boundaries.
    static bool plainRun(const QString& text) {
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xfdd0 || u == 0xfdd1)
                return false;
        }
        return !text.isEmpty();
    }

    void readTable(Node& node, int depth) {
        node.rows = in_.u32();
        node.columns = in_.u32();
        node.format = in_.u32();
        check(node.format, QTextFormat::FrameFormat);
        if (!in_.ok())
            return;
        const quint64 cellCount = quint64(node.rows) * node.columns;
        if (node.rows == 0 || node.columns == 0 || node.rows > MaxTableRows ||
            node.columns > MaxTableColumns || cellCount > MaxTableCells ||
            !parsed_->formats[node.format].toFrameFormat().isTableFormat()) {
            in_.fail();
            return;
        }
        std::vector<bool> taken(cellCount, false);
        const std::uint32_t n = in_.count(21);
        for (std::uint32_t i = 0; i < n && in_.ok(); ++i) {
            Cell cell;
            cell.row = in_.u32();
            cell.column = in_.u32();
            cell.rowSpan = in_.u32();
            cell.columnSpan = in_.u32();
            cell.format = in_.u32();
            check(cell.format, QTextFormat::CharFormat);
            if (!in_.ok() || !claim(taken, node, cell)) {
                in_.fail();
                return;
            }
            cell.content = readContent(depth + 1);
            node.cells.push_back(std::move(cell));
        }
    }

    // Marks the grid places a cell covers; false when it leaves the table or overlaps another.
    static bool claim(std::vector<bool>& taken, const Node& table, const Cell& cell) {
        if (cell.rowSpan == 0 || cell.columnSpan == 0 || cell.row >= table.rows ||
            cell.column >= table.columns || cell.rowSpan > table.rows - cell.row ||
            cell.columnSpan > table.columns - cell.column)
            return false;
        for (std::uint32_t r = cell.row; r < cell.row + cell.rowSpan; ++r)
            for (std::uint32_t c = cell.column; c < cell.column + cell.columnSpan; ++c) {
                const std::size_t at = std::size_t(r) * table.columns + c;
                if (taken[at])
                    return false;
                taken[at] = true;
            }
        return true;
    }

    void readFrame(Node& node, int depth) {
        node.format = in_.u32();
        check(node.format, QTextFormat::FrameFormat);
        if (in_.ok() && parsed_->formats[node.format].toFrameFormat().isTableFormat())
            in_.fail();
        if (in_.ok())
            node.children = readContent(depth + 1);
    }

    ByteReader in_;
    Parsed* parsed_ = nullptr;
};

// Puts a checked document into a QTextDocument through a cursor.
class Builder {
public:
    Builder(const Parsed& parsed, QTextDocument* doc)
        : parsed_(parsed), store_(PictureStore::of(doc)) {}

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
            if (!firstBlock.isValid())
                firstBlock = node.tag == BlockTag ? cursor.block() : QTextBlock();
            first = node.tag == BlockTag ? FirstBlock::New : FirstBlock::Reuse;
        }
        return firstBlock;
    }

private:
    void addBlock(QTextCursor& cursor, const Node& node, FirstBlock first) {
        const QTextBlockFormat blockFormat = parsed_.formats[node.format].toBlockFormat();
        const QTextCharFormat charFormat = parsed_.formats[node.charFormat].toCharFormat();
        if (first == FirstBlock::Reuse) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(withSpansOf(cursor.blockCharFormat(), charFormat));
        } else if (first == FirstBlock::New) {
            cursor.insertBlock(blockFormat, withSpansOf(QTextCharFormat(), charFormat));
        }
        for (const Fragment& f : node.fragments) {
            if (f.picture)
                cursor.insertImage(pictureFormat(f));
            else
                cursor.insertText(f.text, parsed_.formats[f.format].toCharFormat());
        }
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
        const PartPicture& picture = parsed_.pictures[int(f.pictureIndex)];
        QTextImageFormat format = parsed_.formats[f.format].toImageFormat();
        format.setName(store_->add(picture.bytes));
        // The display alignment stays as stored; only the picture's own attributes are set.
        format.setProperty(PictureFormat::Name, picture.name);
        format.setProperty(PictureFormat::Tag, picture.tag);
        format.setProperty(PictureFormat::VAlign, int(picture.vAlign));
        return format;
    }

    void addToList(QTextCursor& cursor, int list) {
        if (QTextList* existing = lists_.value(list)) {
            existing->add(cursor.block());
            return;
        }
        const int formatIndex = int(parsed_.listFormats[list]);
        lists_.insert(list, cursor.createList(parsed_.formats[formatIndex].toListFormat()));
    }

    // Qt keeps a paragraph before every table and frame, so the writer always gave one and the
    // cursor is at its end: the table goes right there.
    void addTable(QTextCursor& cursor, const Node& node) {
        const auto format = parsed_.formats[node.format].toTableFormat();
        QTextTable* table = cursor.insertTable(int(node.rows), int(node.columns), format);
        for (const Cell& cell : node.cells)
            if (cell.rowSpan > 1 || cell.columnSpan > 1)
                table->mergeCells(int(cell.row), int(cell.column), int(cell.rowSpan),
                                  int(cell.columnSpan));
        for (const Cell& cell : node.cells) {
            QTextTableCell target = table->cellAt(int(cell.row), int(cell.column));
            target.setFormat(parsed_.formats[cell.format].toCharFormat());
            QTextCursor inCell = target.firstCursorPosition();
            build(inCell, cell.content, FirstBlock::Reuse);
        }
        cursor.setPosition(table->lastPosition() + 1);
    }

    void addFrame(QTextCursor& cursor, const Node& node) {
        QTextFrame* frame = cursor.insertFrame(parsed_.formats[node.format].toFrameFormat());
        QTextCursor inFrame = frame->firstCursorPosition();
        build(inFrame, node.children, FirstBlock::Reuse);
        cursor.setPosition(frame->lastPosition() + 1);
    }

    const Parsed& parsed_;
    PictureStore* store_;
    QHash<int, QTextList*> lists_;
};

bool parse(const QByteArray& blob, Parsed* parsed, QString* error) {
    return Parser(blob).parse(parsed, error);
}

void applyDefaultFont(const Parsed& parsed, QTextDocument* doc) {
    QFont font;
    if (!parsed.defaultFont.isEmpty() && parsed.defaultFont.size() < 1000 &&
        font.fromString(parsed.defaultFont))
        doc->setDefaultFont(font);
}

} // namespace

bool PartDocumentReader::validate(const QByteArray& blob, QString* error) {
    Parsed parsed;
    return parse(blob, &parsed, error);
}

bool PartDocumentReader::load(const QByteArray& blob, QTextDocument* doc, QString* error) {
    Parsed parsed;
    if (!parse(blob, &parsed, error))
        return false;
    doc->setUndoRedoEnabled(false);
    doc->clear();
    PictureStore::of(doc)->clear();
    applyDefaultFont(parsed, doc);
    QTextCursor cursor(doc);
    Builder(parsed, doc).build(cursor, parsed.content, FirstBlock::Reuse);
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    return true;
}

bool PartDocumentReader::insert(const QByteArray& blob, QTextCursor* cursor, QString* error) {
    Parsed parsed;
    if (!parse(blob, &parsed, error))
        return false;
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
    const FirstBlock first = doc->isEmpty() ? FirstBlock::Reuse : FirstBlock::New;
    QTextBlock block = Builder(parsed, doc).build(cursor, parsed.content, first);
    if (firstParagraph && block.isValid()) {
        QTextCursor at(block);
        QTextBlockFormat format = *firstParagraph;
        if (block.textList())
            format.setObjectIndex(block.textList()->objectIndex());
        at.setBlockFormat(format);
    }
    cursor.endEditBlock();
    return true;
}
