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
    if (bytes.isEmpty() || bytes.contains('\x1a') || bytes.contains('?'))
        return "?";
    return bytes;
}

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

class RtfSink : public DocumentSink {
public:
    explicit RtfSink(const QTextDocument& doc) : doc_(doc) {
        fontIndex(doc.defaultFont().family());
        colors_ << QColor(Qt::black);
    }

    QByteArray document(const PageSetup& page) const {
        QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + num(i) + "\\fnil\\fcharset134 ";
            // Font names are written in the code page, as word processors expect them there.
            int uc = 1;
            const QByteArray name = fallbackBytes(fonts_[i]);
            if (isAscii(fonts_[i]) || name == "?")
                out += escapeText(fonts_[i], &uc);
            else
                appendHexBytes(out, name);
            out += ";}";
        }
        out += "}\n{\\colortbl;";
        for (const QColor& c : colors_)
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
        out += body_;
        out += "}\n";
        return out;
    }

    void beginParagraph(const QTextBlockFormat& f, const QString& marker) override {
        body_ += "\\pard\\plain";
        if (inTable_)
            body_ += "\\intbl";
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        body_ += a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr"
                 : a & Qt::AlignJustify ? "\\qj" : "\\ql";
        if (f.leftMargin() != 0)
            body_ += "\\li" + num(twips(f.leftMargin()));
        if (f.rightMargin() != 0)
            body_ += "\\ri" + num(twips(f.rightMargin()));
        if (f.textIndent() != 0)
            body_ += "\\fi" + num(twips(f.textIndent()));
        if (f.topMargin() != 0)
            body_ += "\\sb" + num(twips(f.topMargin()));
        if (f.bottomMargin() != 0)
            body_ += "\\sa" + num(twips(f.bottomMargin()));
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            if (f.lineHeight() != 100)
                body_ += "\\sl" + num(qRound(240 * f.lineHeight() / 100)) + "\\slmult1";
            break;
        case QTextBlockFormat::FixedHeight:
            body_ += "\\sl-" + num(twips(f.lineHeight())) + "\\slmult0";
            break;
        case QTextBlockFormat::MinimumHeight:
            body_ += "\\sl" + num(twips(f.lineHeight())) + "\\slmult0";
            break;
        default:
            break;
        }
        body_ += ' ';
        if (!marker.isEmpty())
            text({marker + QLatin1Char(' '), doc_.defaultFont(), {}, QTextCharFormat::AlignNormal});
    }

    void text(const ExportRun& run) override {
        body_ += "{\\f" + num(fontIndex(run.font.family()));
        qreal pt = run.font.pointSizeF();
        if (pt <= 0 && run.font.pixelSize() > 0)
            pt = run.font.pixelSize() * 72.0 / PageSetup::DocumentDpi;
        if (pt > 0)
            body_ += "\\fs" + num(qRound(pt * 2));
        if (run.font.bold())
            body_ += "\\b";
        if (run.font.italic())
            body_ += "\\i";
        if (run.font.underline())
            body_ += "\\ul";
        if (run.font.strikeOut())
            body_ += "\\strike";
        if (run.color.isValid())
            body_ += "\\cf" + num(colorIndex(run.color));
        if (run.vAlign == QTextCharFormat::AlignSuperScript)
            body_ += "\\super";
        else if (run.vAlign == QTextCharFormat::AlignSubScript)
            body_ += "\\sub";
        body_ += ' ';
        // The run's group ends the \uc it sets, so each run starts from the document's \uc1.
        int uc = 1;
        body_ += escapeText(run.text, &uc);
        body_ += '}';
    }

    void lineBreak() override { body_ += "\\line "; }

    void picture(const ExportPicture& p) override {
        if (p.bytes.isEmpty())
            return;
        body_ += p.jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
        body_ += "\\picw" + num(p.pixels.width()) + "\\pich" + num(p.pixels.height()) +
                 "\\picwgoal" + num(twips(p.shownDoc.width())) + "\\pichgoal" +
                 num(twips(p.shownDoc.height())) + '\n';
        body_ += p.bytes.toHex();
        body_ += "}";
    }

    void endParagraph(bool lastInCell) override { body_ += lastInCell ? "\\cell\n" : "\\par\n"; }

    void beginTable(const ExportTable& t) override {
        table_ = t;
        inTable_ = true;
    }

    void beginRow(int, const QList<ExportCell>& cells) override {
        const QByteArray pad = num(twips(table_.padding));
        body_ += "\\trowd\\trgaph" + pad + "\\trpaddl" + pad + "\\trpaddr" + pad + "\\trpaddt" +
                 pad + "\\trpaddb" + pad + "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
        if (table_.spacing > 0)
            body_ += "\\trspdl" + num(twips(table_.spacing / 2)) + "\\trspdfl3";
        const QByteArray border = this->border();
        if (!border.isEmpty())
            for (const char* side : {"t", "l", "b", "r", "h", "v"})
                body_ += QByteArray("\\trbrdr") + side + border;
        for (const ExportCell& c : cells) {
            if (c.continuation)
                body_ += "\\clvmrg";
            else if (c.rowSpan > 1)
                body_ += "\\clvmgf";
            if (!border.isEmpty())
                for (const char* side : {"t", "l", "b", "r"})
                    body_ += QByteArray("\\clbrdr") + side + border;
            body_ += "\\cellx" + num(twips(c.leftDoc + c.widthDoc));
        }
        body_ += '\n';
    }

    void beginCell(const ExportCell&) override {}
    void endCell(const ExportCell&) override {}
    void endRow(int) override { body_ += "\\row\n"; }
    void endTable() override {
        inTable_ = false;
        // A paragraph right after a table must not join its last row.
        body_ += "\\pard\\plain ";
    }

private:
    QByteArray border() const {
        if (table_.border <= 0)
            return {};
        return "\\brdrs\\brdrw" + num(qBound(1, twips(table_.border), 75));
    }

    int fontIndex(const QString& family) {
        const qsizetype i = fonts_.indexOf(family);
        if (i >= 0)
            return int(i);
        fonts_ << family;
        return int(fonts_.size() - 1);
    }

    int colorIndex(const QColor& color) {
        const QColor rgb = color.toRgb();
        for (qsizetype i = 0; i < colors_.size(); ++i)
            if (colors_[i].rgb() == rgb.rgb())
                return int(i + 1);
        colors_ << rgb;
        return int(colors_.size());
    }

    const QTextDocument& doc_;
    QByteArray body_;
    QStringList fonts_;
    QList<QColor> colors_;
    ExportTable table_;
    bool inTable_ = false;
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
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(write(doc, page)) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("无法保存文件“%1”：%2").arg(path, file.errorString());
    return false;
}
