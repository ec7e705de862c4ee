/*
 * Keeps the two style lists and turns their entries into Qt formats. The constructor fills entry 0
 * of both and nothing removes entries, so defaultFont() and the clamping in blockFormat() can
 * count on one being there. Changes are announced by a signal; a document takes the styles when
 * applyTo is called on it.
 */
#include "PartStyle.h"

#include "ChineseFontNames.h"

#include <QTextCursor>
#include <QTextDocument>

PartStyle::PartStyle(QObject* parent) : QObject(parent) {
    ChineseFontNames::install(); // 宋体 is drawn in an installed Song face
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(14);
    m_textStyles << PartTextStyle{QStringLiteral("Normal text"), font, Qt::black};
    m_paraStyles << PartParaStyle{QStringLiteral("Normal"), 8, 160, Qt::AlignLeft};
}

int PartStyle::addTextStyle(const PartTextStyle& style) {
    m_textStyles << style;
    emit changed();
    return int(m_textStyles.size() - 1);
}

int PartStyle::addParaStyle(const PartParaStyle& style) {
    m_paraStyles << style;
    emit changed();
    return int(m_paraStyles.size() - 1);
}

void PartStyle::setTextStyle(int index, const PartTextStyle& style) {
    if (index < 0 || index >= m_textStyles.size())
        return;
    m_textStyles[index] = style;
    emit changed();
}

void PartStyle::setParaStyle(int index, const PartParaStyle& style) {
    if (index < 0 || index >= m_paraStyles.size())
        return;
    m_paraStyles[index] = style;
    emit changed();
}

QTextCharFormat PartStyle::charFormat(int textStyle) const {
    QTextCharFormat format;
    // Style 0 and unknown indexes give an empty format, so such text follows the document's
    // default font.
    if (textStyle <= 0 || textStyle >= m_textStyles.size())
        return format;
    const PartTextStyle& s = m_textStyles[textStyle];
    format.setFont(s.font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(s.color);
    return format;
}

QTextBlockFormat PartStyle::blockFormat(int paraStyle) const {
    // Unlike charFormat, this clamps: with two styles, -1 gives style 0 and 5 gives style 1.
    const PartParaStyle& s = m_paraStyles.value(qBound(0, paraStyle, int(m_paraStyles.size()) - 1));
    QTextBlockFormat format;
    format.setLeftMargin(s.leftIndent);
    format.setLineHeight(s.lineSpacingPercent, QTextBlockFormat::ProportionalHeight);
    format.setAlignment(s.alignment);
    return format;
}

void PartStyle::applyTo(QTextDocument* doc) const {
    doc->setDefaultFont(defaultFont());
    // A document with content gets the default font only; its paragraph formats stay as they are.
    if (doc->isEmpty()) {
        QTextCursor cursor(doc);
        cursor.setBlockFormat(blockFormat(0));
        cursor.setBlockCharFormat(charFormat(0));
    }
}
