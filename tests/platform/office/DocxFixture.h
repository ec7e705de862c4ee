/*
 * Builds small Word packages on disk from XML fragments, so that tests can state just the markup
 * they care about. The fragment helpers return paragraphs, list items, picture runs and PNG bytes;
 * write() wraps the body, numbering and styles in their root elements, links them through
 * relationships and hands the parts to writeZip(). A picture needs three things that agree: the id
 * in its run, a relationship with that id, and an entry at the relationship's target. Text, ids
 * and fragments go into the XML unescaped, so callers must pass well-formed content.
 */
#pragma once

// Small DOCX packages written by the tests themselves: a document body, optional numbering and
// styles, pictures and relationships, or any raw entries.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

namespace DocxFixture {

// Declared on the root of the document, numbering and styles parts, so fragments may use these
// prefixes without declaring them.
inline const char* kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

using Entries = QList<QPair<QString, QByteArray>>;

// Writes a zip archive of `entries` (deflated) to `path`.
inline bool writeZip(const QString& path, const Entries& entries) {
    QFile::remove(path);
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    // Holding the arrays here keeps their bytes at a fixed address; the list may move its
    // QByteArray objects as it grows, but not the shared data behind them. The final 0 passed to
    // zip_source_buffer tells libzip not to free them.
    QList<QByteArray> keep; // libzip reads the buffers when the archive is closed
    for (const auto& [name, bytes] : entries) {
        keep << bytes;
        zip_source_t* source = zip_source_buffer(archive, keep.last().constData(),
                                                 zip_uint64_t(keep.last().size()), 0);
        // A successful add hands the source to the archive, so it is freed here only on failure.
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing.
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The data is compressed and written only now, so errors such as a full disk show up in this
    // result.
    return zip_close(archive) == 0;
}

// The body goes in as it is and should hold block elements such as the result of paragraph().
inline QByteArray documentXml(const QByteArray& body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") +
           kNamespaces + "><w:body>" + body + "</w:body></w:document>";
}

// The pairs become image relationships; other types go in through extra as finished Relationship
// elements. Targets are relative to the folder of the part they belong to, so media/a.png in the
// document's relationships means word/media/a.png.
inline QByteArray relationships(const QList<QPair<QString, QString>>& idTargets,
                                const QByteArray& extra = {}) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& [id, target] : idTargets)
        xml += "<Relationship Id=\"" + id.toUtf8() +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "image\" Target=\"" + target.toUtf8() + "\"/>";
    xml += extra + "</Relationships>";
    return xml;
}

// The entry point of the package: readers find the main document through this target, so it must
// match the entry name used in write().
inline QByteArray packageRels() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
           "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
}

// Parts get their type by extension unless an Override names them. Pictures should end in .png or
// .jpeg, as .jpg has no default here. The overrides for numbering and styles stay in even when
// those parts are left out.
inline QByteArray contentTypes() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"rels\" ContentType=\"application/"
           "vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
           "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";
}

// A whole package: body, optional numbering.xml and styles.xml, relationships of the document
// and further entries (pictures).
inline bool write(const QString& path, const QByteArray& body, const QByteArray& numbering = {},
                  const QByteArray& styles = {}, const QByteArray& documentRels = {},
                  const Entries& more = {}) {
    Entries entries = {{"[Content_Types].xml", contentTypes()},
                       {"_rels/.rels", packageRels()},
                       {"word/document.xml", documentXml(body)}};
    // An empty fragment leaves the part out altogether, and its relationship below as well.
    if (!numbering.isEmpty())
        entries << qMakePair(QStringLiteral("word/numbering.xml"),
                             QByteArray("<?xml version=\"1.0\"?><w:numbering ") + kNamespaces +
                                 ">" + numbering + "</w:numbering>");
    if (!styles.isEmpty())
        entries << qMakePair(QStringLiteral("word/styles.xml"),
                             QByteArray("<?xml version=\"1.0\"?><w:styles ") + kNamespaces + ">" +
                                 styles + "</w:styles>");
    // The document names its numbering and styles, as Word and LibreOffice expect.
    QByteArray rels = documentRels.isEmpty() ? relationships({}) : documentRels;
    const QByteArray officeRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The new element goes in before the closing tag, which is put back so that the styles step
    // can find it again. Relationships passed in must therefore end with a separate closing tag,
    // and must not use the ids rIdNumbering or rIdStyles themselves.
    if (!numbering.isEmpty())
        rels.replace("</Relationships>", "<Relationship Id=\"rIdNumbering\" Type=\"" + officeRels +
                                             "numbering\" Target=\"numbering.xml\"/></Relationships>");
    if (!styles.isEmpty())
        rels.replace("</Relationships>", "<Relationship Id=\"rIdStyles\" Type=\"" + officeRels +
                                             "styles\" Target=\"styles.xml\"/></Relationships>");
    entries << qMakePair(QStringLiteral("word/_rels/document.xml.rels"), rels);
    // Added last, so an entry with the name of a standard part, such as word/document.xml,
    // replaces it.
    entries << more;
    return writeZip(path, entries);
}

// pPr is the inside of the properties element, without its wrapper, and must come before the run.
// The space attribute keeps leading and trailing blanks of the text.
inline QByteArray paragraph(const QByteArray& text, const QByteArray& pPr = {}) {
    return "<w:p>" + (pPr.isEmpty() ? QByteArray() : "<w:pPr>" + pPr + "</w:pPr>") +
           "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// numId must name a w:num in the numbering given to write(); ilvl counts levels from 0.
inline QByteArray listParagraph(const QByteArray& text, int numId, int ilvl = 0) {
    return paragraph(text, "<w:numPr><w:ilvl w:val=\"" + QByteArray::number(ilvl) +
                               "\"/><w:numId w:val=\"" + QByteArray::number(numId) +
                               "\"/></w:numPr>");
}

// Returns a run, so it has to be placed inside a w:p. Sizes are in EMU, 914400 to the inch: 96
// pixels at 96 dpi are 914400. They set the shown size, independent of the pixels in the file.
inline QByteArray inlinePicture(const QByteArray& relId, int cxEmu, int cyEmu) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"" + QByteArray::number(cxEmu) +
           "\" cy=\"" + QByteArray::number(cyEmu) +
           "\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" + relId +
           "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

inline QByteArray pngBytes(int w, int h, QColor color) {
    // RGB32 has no alpha, so a transparent colour comes out opaque.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace DocxFixture
