/*
 * Builds a word-processing package in memory and then zips it. A sink turns the walker's calls
 * into markup in one body buffer, and collects picture files and their relationships on the way.
 * When the walk is over, parts() wraps these results with the fixed package parts and the page
 * set-up, and save() passes the entries to libzip. The markup is joined from strings, so tags
 * close only if the end calls match the begin calls, and child elements must be appended in the
 * order the schema lays down.
 */
#include "DocxWriter.h"

#include "DocumentWalker.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QTextDocument>

#include <zip.h>

namespace {

QByteArray num(qint64 n) {
    return QByteArray::number(n);
}

int twips(qreal docUnits) {
    return PageSetup::docToTwips(docUnits);
}

// English Metric Units of a length in document units (96 per inch).
qint64 emu(qreal docUnits) {
    // At 96 units per inch one unit is 914400 / 96 = 9525 EMU, so a picture 100 units wide gets
    // 952500.
    return qRound64(docUnits * 914400.0 / PageSetup::kDocumentDpi);
}

// Quotes are escaped too, so the result fits both element text and attribute values such as font
// names. Surrogate pairs pass through as two units and become one UTF-8 character at the end.
QByteArray xmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '&')
            out += QLatin1String("&amp;");
        else if (u == '<')
            out += QLatin1String("&lt;");
        else if (u == '>')
            out += QLatin1String("&gt;");
        else if (u == '"')
            out += QLatin1String("&quot;");
        else if (u < 0x20 && u != '\t')
            continue; // not allowed in XML 1.0
        else if (u == 0xfffe || u == 0xffff)
            continue;
        else
            out += c;
    }
    return out.toUtf8();
}

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

class DocxSink : public DocumentSink {
public:
    // These three are the sink's results, to be read once the walk is over: the markup inside
    // w:body, the picture files, and the relationships that tie picture ids to those files.
    QByteArray body;
    QList<DocxWriter::Entry> media;
    QByteArray relations;

    void beginParagraph(const QTextBlockFormat& f, const QString& marker) override {
        body += "<w:p><w:pPr>";
        QByteArray spacing;
        if (f.topMargin() != 0)
            spacing += " w:before=\"" + num(twips(f.topMargin())) + '"';
        if (f.bottomMargin() != 0)
            spacing += " w:after=\"" + num(twips(f.bottomMargin())) + '"';
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // The "auto" rule counts in 240ths of a line, so 150 percent becomes 360. The two
            // rules below take an absolute height in twips instead.
            spacing += " w:line=\"" + num(qRound(240 * f.lineHeight() / 100)) +
                       "\" w:lineRule=\"auto\"";
            break;
        case QTextBlockFormat::FixedHeight:
            spacing += " w:line=\"" + num(twips(f.lineHeight())) + "\" w:lineRule=\"exact\"";
            break;
        case QTextBlockFormat::MinimumHeight:
            spacing += " w:line=\"" + num(twips(f.lineHeight())) + "\" w:lineRule=\"atLeast\"";
            break;
        default:
            break;
        }
        body += "<w:spacing w:before=\"0\" w:after=\"0\"" + spacing + "/>";
        QByteArray ind;
        if (f.leftMargin() != 0)
            ind += " w:left=\"" + num(twips(f.leftMargin())) + '"';
        if (f.rightMargin() != 0)
            ind += " w:right=\"" + num(twips(f.rightMargin())) + '"';
        // The sign picks the attribute, since w:hanging takes a positive amount: an indent of -24
        // units is written as a hanging indent of 24 units in twips.
        if (f.textIndent() > 0)
            ind += " w:firstLine=\"" + num(twips(f.textIndent())) + '"';
        else if (f.textIndent() < 0)
            ind += " w:hanging=\"" + num(twips(-f.textIndent())) + '"';
        if (!ind.isEmpty())
            body += "<w:ind" + ind + "/>";
        // The mask drops vertical flags. Left alignment writes nothing because it is the default.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            body += "<w:jc w:val=\"center\"/>";
        else if (a & Qt::AlignRight)
            body += "<w:jc w:val=\"right\"/>";
        else if (a & Qt::AlignJustify)
            body += "<w:jc w:val=\"both\"/>";
        body += "</w:pPr>";
        // The marker becomes ordinary text in a run of its own, as the package has no numbering
        // part; Word won't renumber such a list. Without xml:space the blank after the marker
        // could be lost.
        if (!marker.isEmpty())
            body += "<w:r><w:t xml:space=\"preserve\">" + xmlText(marker + QLatin1Char(' ')) +
                    "</w:t></w:r>";
    }

    void text(const ExportRun& run) override {
        body += "<w:r><w:rPr>";
        // The family is named for all four script classes. With only the ascii and hAnsi entries,
        // Chinese text would be drawn in another font.
        const QByteArray family = xmlText(run.font.family());
        body += "<w:rFonts w:ascii=\"" + family + "\" w:hAnsi=\"" + family + "\" w:eastAsia=\"" +
                family + "\" w:cs=\"" + family + "\"/>";
        if (run.font.bold())
            body += "<w:b/>";
        if (run.font.italic())
            body += "<w:i/>";
        if (run.font.strikeOut())
            body += "<w:strike/>";
        // The colour name has the form "#ff8000"; the leading sign is cut off to give FF8000.
        if (run.color.isValid())
            body += "<w:color w:val=\"" + run.color.name().mid(1).toUpper().toLatin1() + "\"/>";
        // A font sized in pixels reports no point size, so it is converted: 16 pixels are 16 * 72
        // / 96 = 12 points. w:sz counts half points, which makes that 24, and 10.5 points become
        // 21. If neither size is set, no size is written.
        qreal pt = run.font.pointSizeF();
        if (pt <= 0 && run.font.pixelSize() > 0)
            pt = run.font.pixelSize() * 72.0 / PageSetup::kDocumentDpi;
        if (pt > 0)
            body += "<w:sz w:val=\"" + num(qRound(pt * 2)) + "\"/><w:szCs w:val=\"" +
                    num(qRound(pt * 2)) + "\"/>";
        if (run.font.underline())
            body += "<w:u w:val=\"single\"/>";
        if (run.vAlign == QTextCharFormat::AlignSuperScript)
            body += "<w:vertAlign w:val=\"superscript\"/>";
        else if (run.vAlign == QTextCharFormat::AlignSubScript)
            body += "<w:vertAlign w:val=\"subscript\"/>";
        body += "</w:rPr>";
        // A tab is an element of its own, not a character in w:t. "a", tab, "b" gives text, w:tab,
        // text; a leading tab leaves an empty first part, which writes no w:t.
        const QStringList parts = run.text.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                body += "<w:tab/>";
            if (!parts[i].isEmpty())
                body += "<w:t xml:space=\"preserve\">" + xmlText(parts[i]) + "</w:t>";
        }
        body += "</w:r>";
    }

    void lineBreak() override { body += "<w:r><w:br/></w:r>"; }

    void picture(const ExportPicture& p) override {
        // Bytes are empty when the picture couldn't be turned into PNG. Returning here keeps an
        // empty file and a reference to it out of the package.
        if (p.bytes.isEmpty())
            return;
        const QByteArray rid = mediaFor(p);
        // Counted per drawing, not per file: a picture shown twice shares one relationship id but
        // gets two drawing ids, which should be unique in the document.
        const int id = ++m_drawings;
        // The same extent is written for the inline frame and for the shape within it; the two
        // need to agree.
        const QByteArray cx = num(emu(p.shownDoc.width())), cy = num(emu(p.shownDoc.height()));
        body += "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                "<wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + num(id) +
                "\" name=\"Picture " + num(id) + "\"/><a:graphic><a:graphicData "
                "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
                "<pic:nvPicPr><pic:cNvPr id=\"" + num(id) + "\" name=\"Picture " + num(id) +
                "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + rid +
                "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
                "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy + "\"/></a:xfrm>"
                "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    }

    // The flag isn't needed, because endCell() closes the cell with its own tag.
    void endParagraph(bool) override { body += "</w:p>"; }

    void beginTable(const ExportTable& t) override {
        // Must be stored before border() is called below, which reads the border width from it.
        m_table = t;
        qreal width = 0;
        for (qreal w : t.columnWidthsDoc)
            width += w;
        body += "<w:tbl><w:tblPr><w:tblW w:w=\"" + num(twips(width)) + "\" w:type=\"dxa\"/>";
        // Half the gap, because the cells on both sides of it each add this amount.
        if (t.spacing > 0)
            body += "<w:tblCellSpacing w:w=\"" + num(twips(t.spacing / 2)) + "\" w:type=\"dxa\"/>";
        const QByteArray border = this->border();
        body += "<w:tblBorders>";
        // border() returns the rest of the element from its attributes to the closing slash, so
        // only the side's name is put in front.
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
            body += QByteArray("<w:") + side + border;
        // Fixed layout makes Word keep the measured widths instead of fitting the columns to their
        // content.
        body += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar>";
        const QByteArray pad = num(twips(t.padding));
        for (const char* side : {"top", "left", "bottom", "right"})
            body += QByteArray("<w:") + side + " w:w=\"" + pad + "\" w:type=\"dxa\"/>";
        body += "</w:tblCellMar></w:tblPr><w:tblGrid>";
        // One entry per grid column; the w:gridSpan values of the cells count these entries.
        for (qreal w : t.columnWidthsDoc)
            body += "<w:gridCol w:w=\"" + num(twips(w)) + "\"/>";
        body += "</w:tblGrid>";
    }

    void beginRow(int, const QList<ExportCell>&) override { body += "<w:tr>"; }

    void beginCell(const ExportCell& c) override {
        body += "<w:tc><w:tcPr><w:tcW w:w=\"" + num(twips(c.widthDoc)) + "\" w:type=\"dxa\"/>";
        if (c.columnSpan > 1)
            body += "<w:gridSpan w:val=\"" + num(c.columnSpan) + "\"/>";
        // Rows keep a cell even where one from above covers them. A cell with row span 3 writes
        // "restart" in its first row and a bare w:vMerge in the next two, which continues the
        // merge.
        if (c.continuation)
            body += "<w:vMerge/>";
        else if (c.rowSpan > 1)
            body += "<w:vMerge w:val=\"restart\"/>";
        body += "</w:tcPr>";
    }

    void endCell(const ExportCell&) override { body += "</w:tc>"; }
    void endRow(int) override { body += "</w:tr>"; }
    void endTable() override { body += "</w:tbl>"; }

private:
    // A border of 1 unit gives 1 * 72 / 96 * 8 = 6. The result is held between 2 and 96, so a
    // hairline of 0.2 units, which rounds to 1, is written as 2.
    QByteArray border() const {
        if (m_table.border <= 0)
            return " w:val=\"nil\"/>";
        // Eighths of a point.
        const int size = qBound(2, qRound(m_table.border * 72.0 / PageSetup::kDocumentDpi * 8), 96);
        return " w:val=\"single\" w:sz=\"" + num(size) + "\" w:space=\"0\" w:color=\"000000\"/>";
    }

    // The same picture shown twice is one file of the package.
    QByteArray mediaFor(const ExportPicture& p) {
        // The key is made from the bytes that go into the package, so equal pictures match even
        // when they come from different places in the document.
        const QByteArray hash = QCryptographicHash::hash(p.bytes, QCryptographicHash::Sha1);
        if (const auto it = m_ridByHash.constFind(hash); it != m_ridByHash.cend())
            return *it;
        // Taken before the new entry is appended, so the first picture is image1 with the id
        // rIdImg1. File and id share the number.
        const int n = int(media.size()) + 1;
        // Both extensions need a Default entry in contentTypes(); a new picture type has to be
        // added there as well.
        const QByteArray file = "image" + num(n) + (p.jpeg ? ".jpeg" : ".png");
        media << DocxWriter::Entry{QStringLiteral("word/media/") + QString::fromLatin1(file),
                                  p.bytes, true};
        const QByteArray rid = "rIdImg" + num(n);
        // The target is relative to the folder of document.xml, hence "media/" here and
        // "word/media/" in the entry name.
        relations += "<Relationship Id=\"" + rid +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/image\" Target=\"media/" + file + "\"/>";
        m_ridByHash.insert(hash, rid);
        return rid;
    }

    ExportTable m_table;
    int m_drawings = 0;
    QHash<QByteArray, QByteArray> m_ridByHash;
};

// Declares the type of every part by its extension. The main document needs an override, since the
// xml default says nothing about word processing.
QByteArray contentTypes() {
    return QByteArray(kXmlHead) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "</Types>";
}

// The starting point for a program that opens the package: this relationship leads it to the main
// document.
QByteArray packageRelations() {
    return QByteArray(kXmlHead) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
           "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
}

// Goes last in w:body, where it sets the page for the whole document. All lengths are turned from
// millimetres into twips.
QByteArray sectionProperties(const PageSetup& page) {
    auto tw = [](qreal mm) { return num(PageSetup::mmToTwips(mm)); };
    return "<w:sectPr><w:pgSz w:w=\"" + tw(page.paperMm.width()) + "\" w:h=\"" +
           tw(page.paperMm.height()) + "\"/><w:pgMar w:top=\"" + tw(page.marginsMm.top()) +
           "\" w:right=\"" + tw(page.marginsMm.right()) + "\" w:bottom=\"" +
           tw(page.marginsMm.bottom()) + "\" w:left=\"" + tw(page.marginsMm.left()) +
           "\" w:header=\"" + tw(page.headerMm) + "\" w:footer=\"" + tw(page.footerMm) +
           "\" w:gutter=\"0\"/></w:sectPr>";
}

} // namespace

QList<DocxWriter::Entry> DocxWriter::parts(const QTextDocument& doc, const PageSetup& page) {
    DocxSink sink;
    // The walk has to finish before the strings below are joined, as they copy the sink's body and
    // relationships.
    DocumentWalker::walk(doc, sink);
    const QByteArray document =
        QByteArray(kXmlHead) +
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>" +
        sink.body + sectionProperties(page) + "</w:body></w:document>";
    // The r:embed ids in the body are looked up in this part, so it must be built from the same
    // sink as the body.
    const QByteArray documentRelations =
        QByteArray(kXmlHead) +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
        sink.relations + "</Relationships>";
    // These four leave `store` at false and are compressed; the pictures appended after them are
    // stored as they are.
    QList<Entry> entries{{QStringLiteral("[Content_Types].xml"), contentTypes()},
                         {QStringLiteral("_rels/.rels"), packageRelations()},
                         {QStringLiteral("word/document.xml"), document},
                         {QStringLiteral("word/_rels/document.xml.rels"), documentRelations}};
    entries << sink.media;
    return entries;
}

bool DocxWriter::save(const QTextDocument& doc, const PageSetup& page, const QString& path,
                      QString* error) {
    const QList<Entry> entries = parts(doc, page);
    // Fills in the message if the caller wants one, and returns false so that each error path can
    // end in one statement.
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("无法保存文件“%1”：%2").arg(path, reason);
        return false;
    };
    int code = 0;
    // An archive already at this path is treated as empty, so none of its old entries are carried
    // over.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        // No archive handle exists yet, so the text has to come from the bare code. It is copied
        // into `reason` before the error object that holds it is released.
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        return fail(reason);
    }
    for (const Entry& entry : entries) {
        // The entries' bytes live in `entries` until zip_close has written them.
        zip_source_t* source = zip_source_buffer(zip, entry.data.constData(),
                                                 zip_uint64_t(entry.data.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8)
                   : -1;
        // A source belongs to the archive only after a successful add; until then it has to be
        // freed here. The error text is read before zip_discard, which frees the archive that
        // holds it.
        if (index < 0) {
            if (source)
                zip_source_free(source);
            const QString reason = QString::fromLocal8Bit(zip_strerror(zip));
            zip_discard(zip);
            return fail(reason);
        }
        zip_set_file_compression(zip, zip_uint64_t(index), entry.store ? ZIP_CM_STORE
                                                                       : ZIP_CM_DEFLATE, 0);
    }
    // The file is written here, so a full disk or a missing permission can show up this late.
    // After a failed close the archive is still open and has to be discarded.
    if (zip_close(zip) != 0) {
        const QString reason = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        return fail(reason);
    }
    return true;
}
