#include "PartStyle.h"

#include "ChineseFontNames.h"

#include <QTextCursor>
#include <QTextDocument>

PartStyle::PartStyle(QObject* parent) : QObject(parent) {
    ChineseFontNames::install(); // 宋体 is drawn in an installed Song face
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(14);
    textStyles_ << PartTextStyle{QStringLiteral("Normal text"), font, Qt::black};
    paraStyles_ << PartParaStyle{QStringLiteral("Normal"), 8, 160, Qt::AlignLeft};
}

int PartStyle::addTextStyle(const PartTextStyle& style) {
    textStyles_ << style;
    emit changed();
    return int(textStyles_.size() - 1);
}

int PartStyle::addParaStyle(const PartParaStyle& style) {
    paraStyles_ << style;
    emit changed();
    return int(paraStyles_.size() - 1);
}

void PartStyle::setTextStyle(int index, const PartTextStyle& style) {
    if (index < 0 || index >= textStyles_.size())
        return;
    textStyles_[index] = style;
    emit changed();
}

void PartStyle::setParaStyle(int index, const PartParaStyle& style) {
    if (index < 0 || index >= paraStyles_.size())
        return;
    paraStyles_[index] = style;
    emit changed();
}

QTextCharFormat PartStyle::charFormat(int textStyle) const {
    QTextCharFormat format;
    if (textStyle <= 0 || textStyle >= textStyles_.size())
        return format;
    const PartTextStyle& s = textStyles_[textStyle];
    format.setFont(s.font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(s.color);
    return format;
}

QTextBlockFormat PartStyle::blockFormat(int paraStyle) const {
    const PartParaStyle& s = paraStyles_.value(qBound(0, paraStyle, int(paraStyles_.size()) - 1));
    QTextBlockFormat format;
    format.setLeftMargin(s.leftIndent);
    format.setLineHeight(s.lineSpacingPercent, QTextBlockFormat::ProportionalHeight);
    format.setAlignment(s.alignment);
    return format;
}

void PartStyle::applyTo(QTextDocument* doc) const {
    doc->setDefaultFont(defaultFont());
    if (doc->isEmpty()) {
        QTextCursor cursor(doc);
        cursor.setBlockFormat(blockFormat(0));
        cursor.setBlockCharFormat(charFormat(0));
    }
}
