/*
 * Turns a text document into RTF bytes in one pass. DocumentWalker::walk calls back into RtfSink,
 * which appends paragraphs, runs, pictures and table rows to one body buffer and meanwhile
 * collects the fonts and colours it meets. The header is built only after the walk, because the
 * font and colour tables must stand before the body yet are complete only once the body exists.
 * The body refers to both tables by number, so entries are only ever appended.
 */
#include "RtfWriter.h"

#include "DocumentWalker.h"

#include <QSaveFile>
#include <QStringEncoder>
#include <QTextDocument>

namespace {

QByteArray num(qint64 n) {
    return QByteArray::number(n);
}

int twips(qreal docUnits) {
    return PageSetup::docToTwips(docUnits);
}

// The encoder remembers errors between calls, so each thread has its own. Stateless makes each
// call complete in itself, with nothing carried over from the character before.
QStringEncoder& gbkEncoder() {
    static thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder;
}

// The code page 936 bytes of one character (or surrogate pair); "?" when it has none.
QByteArray fallbackBytes(QStringView chars) {
    QStringEncoder& encoder = gbkEncoder();
    if (!encoder.isValid())
        return "?";
    const QByteArray bytes = encoder.encode(chars);
    if (encoder.hasError()) {
        // A converter keeps its error; the next character gets a fresh one.
        encoder = QStringEncoder("GBK", QStringConverter::Flag::Stateless);
        return "?";
    }
    // A converter may put in a substitute instead of reporting an error. The second byte of a GBK
    // pair starts at 0x40, so neither 0x1a nor '?' can be half of a real character.
    if (bytes.isEmpty() || bytes.contains('\x1a') || bytes.contains('?'))
        return "?";
    return bytes;
}

// Byte 0xd6 becomes \'d6. The cast to uchar matters because char may be signed.
void appendHexBytes(QByteArray& out, const QByteArray& bytes) {
    static const char digits[] = "0123456789abcdef";
    for (char b : bytes) {
        out += "\\'";
        out += digits[(uchar(b) >> 4) & 0xf];
        out += digits[uchar(b) & 0xf];
    }
}

QByteArray escapeText(const QString& text, int* uc) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0xa0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else if (u < 0x20) {
            // Tab was handled above; the other control characters, line feeds included, are
            // dropped.
            continue;
        } else {
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            QByteArray fallback = fallbackBytes(QStringView(text).mid(i, pair ? 2 : 1));
            QList<char16_t> units{u};
            if (pair) {
                units << text[++i].unicode();
                // Each half gets a \u of its own; the whole fallback goes after the second.
            }
            for (int k = 0; k < units.size(); ++k) {
                const QByteArray bytes = k + 1 < units.size() ? QByteArray() : fallback;
                if (bytes.size() != *uc) {
                    *uc = int(bytes.size());
                    out += "\\uc" + num(*uc) + ' ';
                }
                out += "\\u" + num(qint16(units[k]));
                if (bytes == "?")
                    out += '?';
                else
                    appendHexBytes(out, bytes);
            }
        }
    }
    return out;
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Must see the whole walk before document() is called. It keeps a reference to the document, which
// has to outlive it.
class RtfSink : public DocumentSink {
public:
    // The default font has to be entry 0, the one \deff0 names. Black becomes \cf1.
    explicit RtfSink(const QTextDocument& doc) : m_doc(doc) {
        fontIndex(doc.defaultFont().family());
        m_colors << QColor(Qt::black);
    }

    QByteArray document(const PageSetup& page) const {
        QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i) {
            out += "{\\f" + num(i) + "\\fnil\\fcharset134 ";
            // Font names are written in the code page, as word processors expect them there.
            int uc = 1;
            // A name with code page bytes is written as those bytes. A plain ASCII name, or one
            // the code page lacks, goes through escapeText; its count starts at 1 each time
            // because each name sits in a group of its own.
            const QByteArray name = fallbackBytes(m_fonts[i]);
            if (isAscii(m_fonts[i]) || name == "?")
                out += escapeText(m_fonts[i], &uc);
            else
                appendHexBytes(out, name);
            out += ";}";
        }
        // The lone semicolon is entry 0, the reader's automatic colour. It is why colorIndex
        // returns list positions plus one.
        out += "}\n{\\colortbl;";
        for (const QColor& c : m_colors)
            out += "\\red" + num(c.red()) + "\\green" + num(c.green()) + "\\blue" + num(c.blue()) + ';';
        out += "}\n";
        out += "\\paperw" + num(PageSetup::mmToTwips(page.paperMm.width())) + "\\paperh" +
               num(PageSetup::mmToTwips(page.paperMm.height())) + "\\margl" +
               num(PageSetup::mmToTwips(page.marginsMm.left())) + "\\margr" +
               num(PageSetup::mmToTwips(page.marginsMm.right())) + "\\margt" +
               num(PageSetup::mmToTwips(page.marginsMm.top())) + "\\margb" +
               num(PageSetup::mmToTwips(page.marginsMm.bottom())) + "\\headery" +
               num(PageSetup::mmToTwips(page.headerMm)) + "\\footery" +
               num(PageSetup::mmToTwips(page.footerMm)) + "\\sectd\n";
        out += m_body;
        out += "}\n";
        return out;
    }

    // \pard\plain clears what the previous paragraph set, so only values other than zero need
    // writing. It clears the table flag too, hence \intbl again for each paragraph inside a table.
    void beginParagraph(const QTextBlockFormat& f, const QString& marker) override {
        m_body += "\\pard\\plain";
        if (m_inTable)
            m_body += "\\intbl";
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        m_body += a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr"
                 : a & Qt::AlignJustify ? "\\qj" : "\\ql";
        if (f.leftMargin() != 0)
            m_body += "\\li" + num(twips(f.leftMargin()));
        if (f.rightMargin() != 0)
            m_body += "\\ri" + num(twips(f.rightMargin()));
        if (f.textIndent() != 0)
            m_body += "\\fi" + num(twips(f.textIndent()));
        if (f.topMargin() != 0)
            m_body += "\\sb" + num(twips(f.topMargin()));
        if (f.bottomMargin() != 0)
            m_body += "\\sa" + num(twips(f.bottomMargin()));
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // With \slmult1 the number counts 240ths of a line: 150 percent gives \sl360. 100
            // percent is the default and is left out.
            if (f.lineHeight() != 100)
                m_body += "\\sl" + num(qRound(240 * f.lineHeight() / 100)) + "\\slmult1";
            break;
        case QTextBlockFormat::FixedHeight:
            // A negative \sl means exactly this height, a positive one, as in the next case, at
            // least this height.
            m_body += "\\sl-" + num(twips(f.lineHeight())) + "\\slmult0";
            break;
        case QTextBlockFormat::MinimumHeight:
            m_body += "\\sl" + num(twips(f.lineHeight())) + "\\slmult0";
            break;
        default:
            break;
        }
        // The space ends the last control word and is not shown; without it, text that follows
        // could be read as part of that word.
        m_body += ' ';
        // The list marker is ordinary text in the default font, with no colour of its own.
        if (!marker.isEmpty())
            text({marker + QLatin1Char(' '), m_doc.defaultFont(), {}, QTextCharFormat::AlignNormal});
    }

    void text(const ExportRun& run) override {
        m_body += "{\\f" + num(fontIndex(run.font.family()));
        // A font sized in pixels reports no point size, so it is converted through the document's
        // resolution. \fs counts half points: 10.5 pt becomes \fs21.
        qreal pt = run.font.pointSizeF();
        if (pt <= 0 && run.font.pixelSize() > 0)
            pt = run.font.pixelSize() * 72.0 / PageSetup::kDocumentDpi;
        if (pt > 0)
            m_body += "\\fs" + num(qRound(pt * 2));
        if (run.font.bold())
            m_body += "\\b";
        if (run.font.italic())
            m_body += "\\i";
        if (run.font.underline())
            m_body += "\\ul";
        if (run.font.strikeOut())
            m_body += "\\strike";
        if (run.color.isValid())
            m_body += "\\cf" + num(colorIndex(run.color));
        if (run.vAlign == QTextCharFormat::AlignSuperScript)
            m_body += "\\super";
        else if (run.vAlign == QTextCharFormat::AlignSubScript)
            m_body += "\\sub";
        m_body += ' ';
        // The run's group ends the \uc it sets, so each run starts from the document's \uc1.
        int uc = 1;
        m_body += escapeText(run.text, &uc);
        m_body += '}';
    }

    void lineBreak() override { m_body += "\\line "; }

    void picture(const ExportPicture& p) override {
        if (p.bytes.isEmpty())
            return;
        m_body += p.jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
        m_body += "\\picw" + num(p.pixels.width()) + "\\pich" + num(p.pixels.height()) +
                 "\\picwgoal" + num(twips(p.shownDoc.width())) + "\\pichgoal" +
                 num(twips(p.shownDoc.height())) + '\n';
        // The newline just written ends \pichgoal; otherwise the first hex digits would join its
        // number.
        m_body += p.bytes.toHex();
        m_body += "}";
    }

    // \cell ends the paragraph as well as the cell, so a \par before it would add an empty line.
    void endParagraph(bool lastInCell) override { m_body += lastInCell ? "\\cell\n" : "\\par\n"; }

    void beginTable(const ExportTable& t) override {
        m_table = t;
        m_inTable = true;
    }

    // Writes the row's definition, which has to come before the text of its cells. Half the
    // spacing goes to the cell's side, as the neighbour brings the other half.
    void beginRow(int, const QList<ExportCell>& cells) override {
        const QByteArray pad = num(twips(m_table.padding));
        m_body += "\\trowd\\trgaph" + pad + "\\trpaddl" + pad + "\\trpaddr" + pad + "\\trpaddt" +
                 pad + "\\trpaddb" + pad + "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
        if (m_table.spacing > 0)
            m_body += "\\trspdl" + num(twips(m_table.spacing / 2)) + "\\trspdfl3";
        const QByteArray border = this->border();
        if (!border.isEmpty())
            for (const char* side : {"t", "l", "b", "r", "h", "v"})
                m_body += QByteArray("\\trbrdr") + side + border;
        for (const ExportCell& c : cells) {
            // A cell spanning rows is marked as the start of a merge, and its place in each row
            // below as a continuation. Those places must be in `cells`, or the columns would
            // shift.
            if (c.continuation)
                m_body += "\\clvmrg";
            else if (c.rowSpan > 1)
                m_body += "\\clvmgf";
            if (!border.isEmpty())
                for (const char* side : {"t", "l", "b", "r"})
                    m_body += QByteArray("\\clbrdr") + side + border;
            // \cellx gives the right edge, not the width: a cell at 200 that is 100 wide writes
            // the twips of 300. It also closes the cell's definition, so merge and border words
            // come first.
            m_body += "\\cellx" + num(twips(c.leftDoc + c.widthDoc));
        }
        m_body += '\n';
    }

    // Nothing to write here: the \cell comes from the last paragraph of the cell.
    void beginCell(const ExportCell&) override {}
    void endCell(const ExportCell&) override {}
    void endRow(int) override { m_body += "\\row\n"; }
    void endTable() override {
        m_inTable = false;
        // A paragraph right after a table must not join its last row.
        m_body += "\\pard\\plain ";
    }

private:
    QByteArray border() const {
        if (m_table.border <= 0)
            return {};
        // A border so thin that it rounds to 0 twips still gets 1, and a wide one stops at 75.
        return "\\brdrs\\brdrw" + num(qBound(1, twips(m_table.border), 75));
    }

    int fontIndex(const QString& family) {
        const qsizetype i = m_fonts.indexOf(family);
        if (i >= 0)
            return int(i);
        m_fonts << family;
        return int(m_fonts.size() - 1);
    }

    // Colours are compared as opaque RGB, so alpha makes no new entry. The first colour other than
    // black is appended at position 1 and returned as 2.
    int colorIndex(const QColor& color) {
        const QColor rgb = color.toRgb();
        for (qsizetype i = 0; i < m_colors.size(); ++i)
            if (m_colors[i].rgb() == rgb.rgb())
                return int(i + 1);
        m_colors << rgb;
        return int(m_colors.size());
    }

    const QTextDocument& m_doc;
    QByteArray m_body;
    QStringList m_fonts;
    QList<QColor> m_colors;
    ExportTable m_table;
    bool m_inTable = false;
};

} // namespace

QByteArray RtfWriter::escape(const QString& text) {
    int uc = 1;
    return escapeText(text, &uc);
}

QByteArray RtfWriter::write(const QTextDocument& doc, const PageSetup& page) {
    RtfSink sink(doc);
    DocumentWalker::walk(doc, sink);
    return sink.document(page);
}

bool RtfWriter::save(const QTextDocument& doc, const PageSetup& page, const QString& path,
                     QString* error) {
    // Until commit() succeeds the target is untouched; on an earlier failure the temporary file is
    // dropped with `file`.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(write(doc, page)) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("无法保存文件“%1”：%2").arg(path, file.errorString());
    return false;
}
