#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QXmlStreamReader;

// What a paragraph's own properties (w:pPr) say, before its style is taken into account.
struct DocxParagraphProps {
    QString styleId;
    int numId = -1; // -1: not given here, 0: numbering switched off
    int ilvl = -1;
    QTextBlockFormat block;
};

// The paragraph and character styles of a DOCX package (styles.xml), each with the formats of
// the styles it is based on, and the document defaults.
class DocxStyles {
public:
    bool load(const QByteArray& xml, QString* error);

    // The character format a run starts from in a paragraph of `paragraphStyle` (the default
    // paragraph style when empty), with the character style `runStyle` on top.
    QTextCharFormat charFormat(const QString& paragraphStyle, const QString& runStyle = {}) const;
    QTextBlockFormat blockFormat(const QString& paragraphStyle) const;
    // The list a paragraph style puts its paragraphs in: numId and level (-1 when none).
    void numbering(const QString& paragraphStyle, int* numId, int* ilvl) const;

    // Reads a w:rPr / w:pPr element (the reader on its start) into `format` / `props`.
    static void readRunProperties(QXmlStreamReader& reader, QTextCharFormat* format,
                                  QString* runStyle = nullptr);
    static void readParagraphProperties(QXmlStreamReader& reader, DocxParagraphProps* props);

private:
    struct Style {
        QString basedOn;
        QTextCharFormat chars;
        DocxParagraphProps paragraph;
    };
    // The chain from the style itself up to its root, bounded against loops.
    QList<const Style*> chain(const QString& styleId) const;

    QHash<QString, Style> m_styles;
    QString m_defaultParagraphStyle;
    QTextCharFormat m_defaults;
};
