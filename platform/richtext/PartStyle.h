#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextDocument;

struct PartTextStyle {
    QString name;
    QFont font;
    QColor color = Qt::black;
};

struct PartParaStyle {
    QString name;
    qreal leftIndent = 0;
    int lineSpacingPercent = 100;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// The host's style object shared by all part editors of one host: the text styles and paragraph
// styles new text is written in. Text style 0 is the documents' default font (so its character
// format sets nothing of its own); the other styles set their font explicitly.
class PartStyle : public QObject {
    Q_OBJECT
public:
    // Text style 0 "Normal text" in 宋体 14 pt; paragraph style 0 with a left indent of 8 and a
    // line spacing of 160 %.
    explicit PartStyle(QObject* parent = nullptr);

    const QList<PartTextStyle>& textStyles() const { return m_textStyles; }
    const QList<PartParaStyle>& paraStyles() const { return m_paraStyles; }
    int addTextStyle(const PartTextStyle& style);
    int addParaStyle(const PartParaStyle& style);
    void setTextStyle(int index, const PartTextStyle& style);
    void setParaStyle(int index, const PartParaStyle& style);

    QFont defaultFont() const { return m_textStyles.first().font; }
    QTextCharFormat charFormat(int textStyle) const;
    QTextBlockFormat blockFormat(int paraStyle) const;

    // Gives an emptied document the default font and paragraph style 0.
    void applyTo(QTextDocument* doc) const;

signals:
    void changed();

private:
    QList<PartTextStyle> m_textStyles;
    QList<PartParaStyle> m_paraStyles;
};
