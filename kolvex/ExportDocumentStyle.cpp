/*
 * Builds the one style set of the exported documents. Styles are picked by number, so the order of
 * the calls is tied to the ExportStyle constants.
 */
#include "ExportDocumentStyle.h"

#include "PartStyle.h"

namespace {

PartTextStyle textStyle(const char* name, const QString& family, int points, QColor color,
                        bool bold = false, bool italic = false, bool underline = false) {
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return PartTextStyle{QString::fromLatin1(name), font, color};
}

} // namespace

PartStyle* createExportDocumentStyle(QObject* parent) {
    auto* style = new PartStyle(parent);
    const QString song = QStringLiteral("宋体"), arial = QStringLiteral("Arial");
    const QColor green(0, 128, 0);
    // Number 0 is set in place and the others are added after it: Heading becomes 1 and Keywords
    // 3. A style inserted between them would shift the later numbers away from the constants, so a
    // new one belongs at the end.
    style->setTextStyle(0, textStyle("Normal text", song, 12, Qt::black));
    style->addTextStyle(textStyle("Heading", arial, 10, Qt::black, true));
    style->addTextStyle(textStyle("Subheading", arial, 10, QColor(0, 0, 128), true));
    style->addTextStyle(textStyle("Keywords", arial, 12, Qt::black, false, true));
    style->addTextStyle(textStyle("Jump 1", arial, 10, green, false, false, true));
    style->addTextStyle(textStyle("Jump 2", arial, 10, green, false, false, true));
    style->addTextStyle(textStyle("tableHeader", song, 10, Qt::black, true));
    style->setParaStyle(0, PartParaStyle{QStringLiteral("Paragraph Style"), 0, 100, Qt::AlignLeft});
    // Added after paragraph style 0, this one gets number 1, which kCenteredParagraph relies on.
    style->addParaStyle(PartParaStyle{QStringLiteral("Centered"), 0, 100, Qt::AlignHCenter});
    return style;
}
