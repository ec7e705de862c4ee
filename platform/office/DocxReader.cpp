/*
 * Turns a DOCX package into a QTextDocument. DocxReader::read() finds the main part through the
 * package relationships and lets a DocxBuilder walk its XML, inserting paragraphs, runs, pictures,
 * formulas and tables at one moving cursor with formats from DocxStyles and labels from
 * DocxNumbering. Windows metafiles first go in as placeholder pictures; once the text stands,
 * drawMetafiles() swaps them in one go. An error raised anywhere in the walk ends it, and read()
 * then leaves the document empty with a message.
 */
#include "DocxReader.h"

#include "DocxNumbering.h"
#include "DocxPackage.h"
#include "DocxStyles.h"
#include "DocxXml.h"
#include "MetafileRasteriser.h"
#include "OfficeFormat.h"
#include "PartPicture.h"
#include "PictureStore.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QXmlStreamReader>

namespace {

// One entry of a relationships part. For an external one the target is left empty and only the
// flag is set.
struct Relationship {
    QString type;
    QString target; // a part name; empty when the target lies outside the package
    bool external = false;
};

// A relationships part: id -> relationship, relative targets resolved from `source`.
bool readRelationships(DocxPackage& package, const QString& source, QHash<QString, Relationship>* out,
                       QString* error) {
    // An empty source is the package itself.
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    // The relationships of "word/document.xml" lie in "word/_rels/document.xml.rels". For the
    // empty source no slash is found, both pieces are empty, and the name is "_rels/.rels".
    const QString relsName = source.left(slash + 1) + QStringLiteral("_rels/") +
                             source.mid(slash + 1) + QStringLiteral(".rels");
    // A part without relationships simply has no such file, so this is success with nothing added
    // to out.
    if (!package.contains(relsName))
        return true;
    QByteArray xml;
    if (!package.read(relsName, &xml, error))
        return false;
    QXmlStreamReader reader(xml);
    while (DocxXml::next(reader)) {
        if (!reader.isStartElement() || reader.name() != QLatin1String("Relationship"))
            continue;
        Relationship rel;
        rel.type = DocxXml::attr(reader, "Type");
        rel.external = DocxXml::attr(reader, "TargetMode").compare(QLatin1String("External"),
                                                                  Qt::CaseInsensitive) == 0;
        if (!rel.external)
            rel.target = DocxPackage::resolveTarget(source, DocxXml::attr(reader, "Target"));
        out->insert(DocxXml::attr(reader, "Id"), rel);
    }
    if (reader.hasError()) {
        *error = DocxXml::damaged(relsName, reader);
        return false;
    }
    return true;
}

// Compares just the end of the type, because the transitional and strict forms of the format use
// different URI prefixes before the same last word. The fallback is the usual part name; callers
// check whether it exists.
QString partOfType(const QHash<QString, Relationship>& rels, const char* typeEnd,
                   const QString& fallback) {
    for (const Relationship& rel : rels)
        if (!rel.external && !rel.target.isEmpty() && rel.type.endsWith(QLatin1String(typeEnd)))
            return rel.target;
    return fallback;
}

// What stands in for a picture that cannot be shown here (a Windows metafile, damaged bytes).
QByteArray placeholderPicture(const QString& kind) {
    QImage image(220, 48, QImage::Format_RGB32);
    image.fill(QColor(0xf2, 0xf2, 0xf2));
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // One pixel less on the right and bottom, since drawRect draws those edges one pixel beyond
    // the rectangle and they would fall outside the image.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("［无法显示的图片：%1］").arg(kind));
    painter.end();
    return PartPicture::encodePng(image);
}

// EMU (914400 an inch) and points to the document's pixels (96 an inch).
qreal emuToPixels(qint64 emu) {
    // 914400 / 96 = 9525 EMU a pixel, so 1905000 EMU give 200 pixels.
    return emu / 9525.0;
}

// Sizes come from the document and may be absent, zero or huge. When this says no, callers set no
// size on the picture.
bool plausibleSize(QSizeF size) {
    return size.width() >= 1 && size.height() >= 1 && size.width() < 20000 && size.height() < 20000;
}

qreal cssLengthToPixels(const QString& style, const char* property) {
    // The property must follow the start or a semicolon, so that "width" does not match inside
    // "stroke-width". A negative value does not match and gives 0, like a missing one.
    const QRegularExpression rx(QStringLiteral("(?:^|;)\\s*%1\\s*:\\s*([0-9.]+)\\s*(pt|px|in|cm|mm)?")
                                    .arg(QLatin1String(property)));
    const auto m = rx.match(style);
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("px"))
        return v;
    if (unit == QLatin1String("in"))
        return v * 96;
    if (unit == QLatin1String("cm"))
        return v * 96 / 2.54;
    if (unit == QLatin1String("mm"))
        return v * 96 / 25.4;
    // 36pt becomes 48 pixels.
    return v * 96 / 72; // points, also when no unit is given
}

// The Windows metafiles of a document, while placeholders stand in for them.
struct Metafile {
    QByteArray bytes;
    QSizeF size; // as the document shows it; empty when it gives none
};

// Walks the main part by recursive descent. Each handler is entered with the reader on its
// element's start and must leave it on the matching end, because nextChild() takes the next end
// element as the end of the parent. A handler that returns early or forgets skip() would shift the
// levels for its callers. The exception is after fail(), when the walk is over anyway.
class DocxBuilder {
public:
    DocxBuilder(DocxPackage& package, QTextDocument* doc, QStringList* notes)
        : m_package(package), m_doc(doc), m_notes(notes), m_cursor(doc) {}

    bool build(const QString& mainPart, QString* error);
    // The position in this list is the number that the placeholder in the document carries as
    // MetafileIndex.
    const QList<Metafile>& metafiles() const { return m_metafiles; }

private:
    bool nextChild();
    void skip();
    void fail(const QString& message);
    bool enter();
    void leave() { --m_depth; }

    void body();
    void paragraph();
    void beginParagraph(const DocxParagraphProps& props);
    void inlineElement();
    void run();
    void alternateContent(const QTextCharFormat& format);
    void drawing(const QTextCharFormat& format);
    void vml(const QTextCharFormat& format);
    void insertPicture(const QString& embedId, const QString& linkId, QSizeF size,
                       const QTextCharFormat& format);
    void math(const QTextCharFormat& format);
    void table();
    void cellContent();

    DocxPackage& m_package;
    QTextDocument* m_doc;
    QStringList* m_notes;
    // Where the next content goes. table() moves it into the cells and finally behind the table.
    QTextCursor m_cursor;
    QXmlStreamReader m_reader;
    QHash<QString, Relationship> m_rels;
    QString m_mainPart;
    DocxStyles m_styles;
    DocxNumbering m_numbering;
    // Kept for run(), which has to work out the character format again when a run names a style of
    // its own.
    QString m_paragraphStyle;
    QTextCharFormat m_paragraphChars;
    bool m_blockFresh = true; // the cursor's block is empty and not yet taken by a paragraph
    QList<Metafile> m_metafiles;
    // Shared by body(), inlineElement(), math() and table(), so that mixed nesting counts against
    // one limit and cannot exhaust the stack.
    int m_depth = 0;
    QString m_error;
};

// Moves to the next child element of the current one, passing over text. False at the parent's end
// element, and also when reading ends, so the loops of all handlers unwind after an error without
// checks of their own.
bool DocxBuilder::nextChild() {
    while (DocxXml::next(m_reader)) {
        if (m_reader.isStartElement())
            return true;
        if (m_reader.isEndElement())
            return false;
    }
    return false;
}

void DocxBuilder::skip() {
    DocxXml::skip(m_reader);
}

// Keeps the first message, as later ones may just follow from it, and puts the reader into its
// error state, which build() checks at the end.
void DocxBuilder::fail(const QString& message) {
    if (m_error.isEmpty())
        m_error = message;
    m_reader.raiseError(message);
}

// Pairs with leave() on success. When it returns false the error is already raised and the caller
// returns at once, without leave().
bool DocxBuilder::enter() {
    if (++m_depth > DocxReader::kMaxDepth) {
        fail(QStringLiteral("Word文档的嵌套层次过深，文件可能已损坏。"));
        return false;
    }
    return true;
}

bool DocxBuilder::build(const QString& mainPart, QString* error) {
    m_mainPart = mainPart;
    QByteArray xml;
    QByteArray stylesXml;
    QByteArray numberingXml;
    // The relationships are read before the styles and the numbering because they name those two
    // parts.
    if (!readRelationships(m_package, mainPart, &m_rels, error) ||
        !m_package.read(mainPart, &xml, error))
        return false;
    const QString stylesPart = partOfType(m_rels, "/styles", QStringLiteral("word/styles.xml"));
    const QString numberingPart = partOfType(m_rels, "/numbering", QStringLiteral("word/numbering.xml"));
    // Both parts are optional, and read() treats a missing part as an error, hence the contains()
    // checks. A missing part leaves its text empty, which load() then receives.
    if ((m_package.contains(stylesPart) && !m_package.read(stylesPart, &stylesXml, error)) ||
        (m_package.contains(numberingPart) && !m_package.read(numberingPart, &numberingXml, error)) ||
        !m_styles.load(stylesXml, error) || !m_numbering.load(numberingXml, error))
        return false;

    m_paragraphChars = m_styles.charFormat(QString());
    m_reader.addData(xml);
    while (DocxXml::next(m_reader)) {
        if (m_reader.isStartElement() && m_reader.name() == QLatin1String("body"))
            body();
    }
    // m_error holds the message of a handler; without one the XML itself is at fault and the
    // reader's error is reported.
    if (m_reader.hasError()) {
        *error = m_error.isEmpty() ? DocxXml::damaged(mainPart, m_reader) : m_error;
        return false;
    }
    return true;
}

// Reads block content. Content controls and customXml are mere wrappers, so their children are
// read by calling body() again and land in the document as if the wrapper were not there.
void DocxBuilder::body() {
    if (!enter())
        return;
    while (nextChild()) {
        const auto name = m_reader.name();
        if (name == QLatin1String("p"))
            paragraph();
        else if (name == QLatin1String("tbl"))
            table();
        else if (name == QLatin1String("sdt") || name == QLatin1String("sdtContent") ||
                 name == QLatin1String("customXml"))
            body();
        else
            skip();
    }
    leave();
}

// Starts the block for a paragraph and counts it in its list. It must run exactly once per
// paragraph: a second call would add a block and use up a list number.
void DocxBuilder::beginParagraph(const DocxParagraphProps& props) {
    QTextBlockFormat format = m_styles.blockFormat(props.styleId);
    // The paragraph's own properties are merged over those of its style, so they win where both
    // set one.
    format.merge(props.block);
    int numId = props.numId;
    int ilvl = props.ilvl;
    // A Word paragraph can get its numbering from its style, so the styles see both values before
    // they are used.
    m_styles.numbering(props.styleId, &numId, &ilvl);
    if (numId > 0) {
        // An ilvl beyond the nine levels is pulled to the nearest one, as next() would give no
        // label for it.
        const int level = qBound(0, ilvl, 8);
        const QString label = m_numbering.next(numId, level);
        if (!label.isEmpty()) {
            // Level 0 is indented by one step, level 2 by three. The label is stored as a block
            // property, not as text, and the added part of the margin is kept beside it so that it
            // can be told from the paragraph's own margin.
            const qreal added = OfficeBlock::kIndentPerLevel * (level + 1);
            format.setProperty(OfficeBlock::ListString, label);
            format.setProperty(OfficeBlock::ListLevel, level);
            format.setProperty(OfficeBlock::ListIndent, added);
            format.setLeftMargin(format.leftMargin() + added);
        }
    }
    m_paragraphStyle = props.styleId;
    m_paragraphChars = m_styles.charFormat(props.styleId);
    // A new document, a new table cell and the place behind a table already offer an empty block.
    // Using it avoids a blank line before the paragraph.
    if (m_blockFresh) {
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(m_paragraphChars);
    } else {
        m_cursor.insertBlock(format, m_paragraphChars);
    }
    m_blockFresh = false;
}

// The block cannot begin before its properties are known, so beginParagraph() waits for the first
// child that is not pPr.
void DocxBuilder::paragraph() {
    DocxParagraphProps props;
    bool begun = false;
    while (nextChild()) {
        if (m_reader.name() == QLatin1String("pPr") && !begun) {
            DocxStyles::readParagraphProperties(m_reader, &props);
            continue;
        }
        if (!begun) {
            beginParagraph(props);
            begun = true;
        }
        inlineElement();
    }
    // A paragraph without content still takes its block and, in a list, its number.
    if (!begun)
        beginParagraph(props);
}

// Handles one child of a paragraph. Links, insertions, simple fields and content controls are
// opened and their children handled in place, so their text stays while the wrapper itself is
// dropped.
void DocxBuilder::inlineElement() {
    const auto name = m_reader.name();
    if (name == QLatin1String("r")) {
        run();
    } else if (name == QLatin1String("hyperlink") || name == QLatin1String("ins") ||
               name == QLatin1String("smartTag") || name == QLatin1String("customXml") ||
               name == QLatin1String("fldSimple") || name == QLatin1String("moveTo") ||
               name == QLatin1String("sdt") || name == QLatin1String("sdtContent")) {
        if (!enter())
            return;
        while (nextChild())
            inlineElement();
        leave();
    } else if (name == QLatin1String("oMath") || name == QLatin1String("oMathPara")) {
        math(m_paragraphChars);
    } else {
        skip(); // deleted text, bookmarks, proofing marks, properties of a content control
    }
}

void DocxBuilder::run() {
    // Holds for a run without rPr. Where there is one, it stands first in the run, so the content
    // after it gets the new format.
    QTextCharFormat format = m_paragraphChars;
    while (nextChild()) {
        const auto name = m_reader.name();
        if (name == QLatin1String("rPr")) {
            QTextCharFormat own;
            QString runStyle;
            DocxStyles::readRunProperties(m_reader, &own, &runStyle);
            // Built again from paragraph style and run style, then the run's direct formatting
            // goes on top, so the order of precedence is paragraph style, run style, own
            // properties.
            format = m_styles.charFormat(m_paragraphStyle, runStyle);
            format.merge(own);
        } else if (name == QLatin1String("t")) {
            // readElementText() itself moves on to the end element, which is why this branch has
            // no skip() while the ones for empty elements do.
            m_cursor.insertText(m_reader.readElementText(), format);
        } else if (name == QLatin1String("tab")) {
            m_cursor.insertText(QStringLiteral("\t"), format);
            skip();
        } else if (name == QLatin1String("br") || name == QLatin1String("cr")) {
            // A line separator breaks the line inside the same block; a new block would split the
            // paragraph and its list label. The type of the break is not read, so a page break
            // also becomes a line break.
            m_cursor.insertText(QString(QChar::LineSeparator), format);
            skip();
        } else if (name == QLatin1String("noBreakHyphen")) {
            m_cursor.insertText(QStringLiteral("-"), format);
            skip();
        } else if (name == QLatin1String("sym")) {
            bool ok = false;
            const uint code = DocxXml::attr(m_reader, "char").toUInt(&ok, 16);
            // Control characters and codes that do not fit one QChar are left out, as is an
            // attribute that is no hexadecimal number.
            if (ok && code > 0x1f && code < 0x10000)
                m_cursor.insertText(QString(QChar(char16_t(code))), format);
            skip();
        } else if (name == QLatin1String("drawing")) {
            drawing(format);
        } else if (name == QLatin1String("pict") || name == QLatin1String("object")) {
            // An embedded object is shown by its VML preview picture, so it takes the same path as
            // pict.
            vml(format);
        } else if (name == QLatin1String("AlternateContent")) {
            alternateContent(format);
        } else {
            skip();
        }
    }
}

// The same content is offered in several forms, typically a Choice for newer programs and a
// Fallback. Just the first Choice is read; taking the others too would insert the picture twice.
void DocxBuilder::alternateContent(const QTextCharFormat& format) {
    bool taken = false;
    while (nextChild()) {
        if (m_reader.name() != QLatin1String("Choice") || taken) {
            skip();
            continue;
        }
        taken = true;
        while (nextChild()) {
            if (m_reader.name() == QLatin1String("drawing"))
                drawing(format);
            else if (m_reader.name() == QLatin1String("pict"))
                vml(format);
            else
                skip();
        }
    }
}

void DocxBuilder::drawing(const QTextCharFormat& format) {
    QString embed;
    QString link;
    QSizeF size;
    DocxXml::descendants(m_reader, [&] {
        // The first extent with a real area counts; later ones inside the same drawing do not
        // change it.
        if (m_reader.name() == QLatin1String("extent") && size.isEmpty()) {
            size = QSizeF(emuToPixels(DocxXml::attr(m_reader, "cx").toLongLong()),
                          emuToPixels(DocxXml::attr(m_reader, "cy").toLongLong()));
        } else if (m_reader.name() == QLatin1String("blip") && embed.isEmpty() && link.isEmpty()) {
            embed = DocxXml::attr(m_reader, "embed");
            link = DocxXml::attr(m_reader, "link");
        }
        return true;
    });
    // A drawing without a picture, such as a plain shape, inserts nothing.
    if (!embed.isEmpty() || !link.isEmpty())
        insertPicture(embed, link, size, format);
}

void DocxBuilder::vml(const QTextCharFormat& format) {
    QString id;
    QSizeF size;
    DocxXml::descendants(m_reader, [&] {
        const auto name = m_reader.name();
        // Goes on looking while the size is empty, so a shape whose style lacks width or height
        // leaves the choice to a later one.
        if ((name == QLatin1String("shape") || name == QLatin1String("rect")) && size.isEmpty()) {
            const QString style = DocxXml::attr(m_reader, "style");
            size = QSizeF(cssLengthToPixels(style, "width"), cssLengthToPixels(style, "height"));
        } else if (name == QLatin1String("imagedata") && id.isEmpty()) {
            id = DocxXml::attr(m_reader, "id");
            if (id.isEmpty())
                id = DocxXml::attr(m_reader, "relid");
        }
        return true;
    });
    if (!id.isEmpty())
        insertPicture(id, QString(), size, format);
}

void DocxBuilder::insertPicture(const QString& embedId, const QString& linkId, QSizeF size,
                                const QTextCharFormat& format) {
    // The embedded copy is preferred; the link is looked up just when there is no embedded id.
    const auto found = m_rels.constFind(embedId.isEmpty() ? linkId : embedId);
    // An unknown id is treated like a linked picture: the document still opens and the picture is
    // left out with a note.
    if (embedId.isEmpty() || found == m_rels.constEnd() || found->external) {
        // A picture linked from outside the package is never fetched.
        if (m_notes)
            *m_notes << QStringLiteral("文档中链接的外部图片未载入。");
        return;
    }
    // resolveTarget() gave no name for this target. Unlike a linked picture this fails the whole
    // document.
    if (found->target.isEmpty()) {
        fail(QStringLiteral("Word文档中的图片指向文档包以外的位置，文件可能被篡改，已拒绝打开。"));
        return;
    }
    QByteArray bytes;
    QString error;
    if (!m_package.read(found->target, &bytes, &error)) {
        fail(error);
        return;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader probe(&buffer);
    int metafile = -1;
    // Decided by the bytes, not by the suffix of the part name. What Qt cannot read is replaced by
    // a placeholder, so the document still opens.
    if (!probe.canRead()) {
        if (MetafileRasteriser::isMetafile(bytes)) {
            metafile = int(m_metafiles.size());
            // The original bytes and the size are put aside before both are overwritten below;
            // drawMetafiles() needs them later.
            m_metafiles << Metafile{bytes, size};
        }
        const QString suffix = QFileInfo(found->target).suffix().toUpper();
        bytes = placeholderPicture(suffix.isEmpty() ? QStringLiteral("未知格式") : suffix);
        // The placeholder keeps its own 220 by 48 pixels, as its text would be unreadable when
        // stretched to the size of a small picture.
        size = QSizeF();
    }
    PartPicture picture;
    picture.bytes = bytes;
    QTextImageFormat image = PictureFormat::make(PictureStore::of(m_doc)->add(bytes), picture);
    if (metafile >= 0)
        image.setProperty(OfficeImage::MetafileIndex, metafile);
    // Without a plausible size no width or height is set here.
    if (plausibleSize(size)) {
        image.setWidth(size.width());
        image.setHeight(size.height());
    }
    image.setFontPointSize(format.fontPointSize() > 0 ? format.fontPointSize() : 12);
    m_cursor.insertImage(image);
}

// Writes a formula as one line of text: a over b becomes "a/b", and x with exponent 2 becomes x
// and a raised 2. Elements without a case of their own, such as runs and numerators, are just
// opened and their children read.
void DocxBuilder::math(const QTextCharFormat& format) {
    if (!enter())
        return;
    while (nextChild()) {
        const auto name = m_reader.name();
        if (name == QLatin1String("t")) {
            m_cursor.insertText(m_reader.readElementText(), format);
        } else if (name == QLatin1String("sup") || name == QLatin1String("sub")) {
            // The changed format is handed down, so everything nested inside the script is raised
            // or lowered, while the caller's format stays as it was.
            QTextCharFormat script = format;
            script.setVerticalAlignment(name == QLatin1String("sup") ? QTextCharFormat::AlignSuperScript
                                                                     : QTextCharFormat::AlignSubScript);
            math(script);
        } else if (name == QLatin1String("den")) {
            m_cursor.insertText(QStringLiteral("/"), format);
            math(format);
        } else if (name == QLatin1String("rad")) {
            m_cursor.insertText(QStringLiteral("√"), format);
            math(format);
        } else if (name == QLatin1String("d")) {
            // Round brackets are written for every delimiter, since the properties that name the
            // actual characters are skipped below.
            m_cursor.insertText(QStringLiteral("("), format);
            math(format);
            m_cursor.insertText(QStringLiteral(")"), format);
        } else if (name.endsWith(QLatin1String("Pr")) || name == QLatin1String("deg")) {
            // Property elements hold no formula text. The degree of a root is dropped as well, so
            // a cube root shows the same sign as a square root.
            skip();
        } else {
            math(format);
        }
    }
    leave();
}

// Builds a table row by row while reading, since the number of rows is not known beforehand.
// Nested tables come back here through the cells, which is why the state is local apart from the
// cursor and m_blockFresh.
void DocxBuilder::table() {
    if (!enter())
        return;
    // Created at the first row, when tblGrid has been counted; a table without rows therefore
    // inserts nothing.
    QTextTable* grid = nullptr;
    int columns = 0;
    int row = -1;
    while (nextChild()) {
        const auto name = m_reader.name();
        if (name == QLatin1String("tblGrid")) {
            while (nextChild()) {
                columns += m_reader.name() == QLatin1String("gridCol") ? 1 : 0;
                skip();
            }
            continue;
        }
        if (name != QLatin1String("tr")) {
            skip();
            continue;
        }
        // row counts from 0, so the check refuses the row after the last allowed one before it is
        // added to the grid.
        if (++row >= DocxReader::kMaxTableRows) {
            fail(QStringLiteral("Word文档中的表格过大，文件可能已损坏。"));
            break;
        }
        if (!grid) {
            QTextTableFormat format;
            format.setBorder(1);
            format.setBorderBrush(Qt::black);
            format.setBorderCollapse(true);
            format.setCellPadding(3);
            format.setCellSpacing(0);
            // When the current block already belongs to a paragraph, the table gets a new one, so
            // it does not end up in that paragraph.
            if (!m_blockFresh)
                m_cursor.insertBlock(QTextBlockFormat(), m_paragraphChars);
            // The bound gives at least one column when tblGrid is missing or empty; wider rows add
            // columns later.
            grid =
                m_cursor.insertTable(1, qBound(1, columns, DocxReader::kMaxTableColumns), format);
        } else {
            grid->appendRows(1);
        }
        int column = 0;
        while (nextChild()) {
            if (m_reader.name() != QLatin1String("tc")) {
                skip();
                continue;
            }
            if (column >= DocxReader::kMaxTableColumns) {
                // break leaves just this row's loop. The raised error then ends the outer loops
                // through nextChild().
                fail(QStringLiteral("Word文档中的表格过大，文件可能已损坏。"));
                break;
            }
            if (column >= grid->columns())
                grid->appendColumns(1);
            // A new cell holds one empty block, so the flag lets the cell's first paragraph use it
            // instead of adding a second.
            m_cursor = grid->cellAt(row, column).firstCursorPosition();
            m_blockFresh = true;
            int span = 1;
            while (nextChild()) {
                const auto inner = m_reader.name();
                if (inner == QLatin1String("tcPr")) {
                    DocxXml::descendants(m_reader, [&] {
                        if (m_reader.name() == QLatin1String("gridSpan"))
                            span = qBound(1, DocxXml::intAttr(m_reader, "val", 1),
                                          DocxReader::kMaxTableColumns);
                        return true;
                    });
                } else if (inner == QLatin1String("p")) {
                    paragraph();
                } else if (inner == QLatin1String("tbl")) {
                    table();
                } else {
                    skip();
                }
            }
            // column counts grid columns, not cells, so a merged cell moves it on by its span.
            // With two columns, a cell at column 1 with span 2 needs 1 + 2 = 3, so one is appended
            // before merging. The span is cut at the column limit.
            const int spanned = qMin(span, DocxReader::kMaxTableColumns - column);
            if (column + spanned > grid->columns())
                grid->appendColumns(column + spanned - grid->columns());
            if (spanned > 1)
                grid->mergeCells(row, column, 1, spanned);
            column += spanned;
        }
    }
    // From the end of the last cell the next block is the one behind the table, or, for a nested
    // table, the one after it in the outer cell. It is empty, so the next paragraph takes it over.
    if (grid) {
        m_cursor = grid->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_blockFresh = true;
    }
    leave();
}

// Puts LibreOffice's drawings of the metafiles in place of their placeholders; a placeholder
// stays where it could not draw one.
void drawMetafiles(QTextDocument* doc, const QList<Metafile>& metafiles, DocConverter* converter,
                   QStringList* notes) {
    // The places are collected first and changed afterwards, because a changed format can split or
    // join the fragments this loop walks over.
    QList<QPair<int, QTextImageFormat>> placeholders;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().hasProperty(OfficeImage::MetafileIndex))
                for (int i = 0; i < f.length(); ++i)
                    placeholders << qMakePair(f.position() + i, f.charFormat().toImageFormat());
        }
    // Without a converter this stays a list of empty pictures, and each placeholder counts as
    // missing below.
    QList<QByteArray> pictures(metafiles.size());
    QString error;
    if (converter) {
        QList<QByteArray> bytes;
        for (const Metafile& m : metafiles)
            bytes << m.bytes;
        // The metafiles go over together, in list order, so that a result is found again by its
        // index.
        pictures = MetafileRasteriser(*converter).toPng(bytes, &error);
    }
    int missing = 0;
    QTextCursor cursor(doc);
    for (auto [position, format] : placeholders) {
        const int index = format.intProperty(OfficeImage::MetafileIndex);
        // Cleared whether or not a picture came back, so the finished document carries no index
        // into a list that is gone.
        format.clearProperty(OfficeImage::MetafileIndex);
        const QByteArray png = pictures.value(index);
        if (png.isEmpty()) {
            ++missing;
        } else {
            format.setName(PictureStore::of(doc)->add(png));
            // The size the document asked for, put aside by insertPicture(). Width and height of
            // the placeholder are removed first, so that an implausible size does not leave them
            // on the new picture.
            const QSizeF size = metafiles.value(index).size;
            format.clearProperty(QTextFormat::ImageWidth);
            format.clearProperty(QTextFormat::ImageHeight);
            if (plausibleSize(size)) {
                format.setWidth(size.width());
                format.setHeight(size.height());
            }
        }
        // Just the format of the one picture character is replaced, so the text keeps its length
        // and the positions collected above stay right. setCharFormat() replaces rather than
        // merges, which makes the cleared properties really disappear.
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    if (missing > 0 && notes)
        *notes << (error.isEmpty() ? QStringLiteral("文档中有%1幅WMF/EMF图片无法显示，以占位图代替。").arg(missing)
                                   : QStringLiteral("文档中的WMF/EMF图片无法显示，以占位图代替：%1").arg(error));
}

} // namespace

// Replaces the content of doc. error, notes, notPackage and metafiles may be null; without a
// converter the placeholders stay. Where notPackage becomes true, the file is no DOCX at all, as
// opposed to a damaged one.
bool DocxReader::read(const QString& fileName, QTextDocument* doc, QString* error,
                      QStringList* notes, bool* notPackage, DocConverter* metafiles) {
    QString message;
    if (notPackage)
        *notPackage = false;
    // The shared way out for failures: the document and its picture store are emptied, so a
    // half-read text is never left behind.
    const auto failed = [&] {
        doc->clear();
        PictureStore::of(doc)->clear();
        if (error)
            *error = message;
        return false;
    };
    DocxPackage package;
    if (!package.open(fileName, &message)) {
        if (notPackage)
            *notPackage = package.isNotZip();
        return failed();
    }
    QHash<QString, Relationship> packageRels;
    if (!readRelationships(package, QString(), &packageRels, &message))
        return failed();
    const QString mainPart = partOfType(packageRels, "/officeDocument", QStringLiteral("word/document.xml"));
    // A zip archive of another kind also opens without error; the missing main part gives it away,
    // and it is reported like a file that is no zip.
    if (!package.contains(mainPart)) {
        if (notPackage)
            *notPackage = true;
        message = QStringLiteral("文件不是有效的Word文档（docx），或已损坏。");
        return failed();
    }

    // Filling the document should not become a series of undo steps. The caller's setting is put
    // back below, on success and failure alike.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    PictureStore::of(doc)->clear();
    DocxBuilder builder(package, doc, notes);
    const bool ok = builder.build(mainPart, &message);
    // Done after the walk, so the converter is called once for the whole document, and not at all
    // when it has no metafiles or could not be read.
    if (ok && !builder.metafiles().isEmpty())
        drawMetafiles(doc, builder.metafiles(), metafiles, notes);
    doc->setUndoRedoEnabled(undo);
    if (!ok)
        return failed();
    // Each linked picture adds the same note, so ten of them would otherwise repeat it ten times.
    if (notes)
        notes->removeDuplicates();
    return true;
}
