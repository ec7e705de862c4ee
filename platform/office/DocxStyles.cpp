/*
 * Turns styles.xml into a table of styles by id and answers, for a paragraph or run, the format
 * those styles add up to. load makes one pass over the part and stores what each style itself
 * says, with basedOn kept as an unresolved id. The queries then follow those ids through chain at
 * call time, so a style may be based on one that comes later in the part. The two property readers
 * are static and keep no state, so they serve for properties outside styles.xml as well.
 */
#include "DocxStyles.h"

#include "DocxXml.h"

#include <QColor>
#include <QXmlStreamReader>

namespace {

// Styles based on each other in a ring would never reach a root; after this many steps the chain
// is cut and what was gathered so far is used.
constexpr int kMaxStyleChain = 16;
// Twentieths of a point to the document's pixels (96 per inch).
qreal twipsToPixels(int twips) {
    // An inch is 1440 twips and 96 pixels, hence 15 twips to a pixel: an indent of 720 becomes 48.
    return twips / 15.0;
}

} // namespace

void DocxStyles::readRunProperties(QXmlStreamReader& reader, QTextCharFormat* format,
                                   QString* runStyle) {
    // This reads past the closing tag of the element, so load's own loop goes on behind it and
    // does not meet the children again.
    DocxXml::descendants(reader, [&] {
        const auto name = reader.name();
        const QString val = DocxXml::attr(reader, "val");
        if (name == QLatin1String("rPrChange"))
            return false; // an earlier version's format
        // Switches that are off are stored too, as Normal or false, not left unset: only a
        // property that is present can override a bold or italic base style when the formats are
        // merged. Sizes come in half points, so 24 gives 12 pt, and a size outside 1 to 3276 is
        // ignored. The length check on the colour lets "auto" through without setting anything.
        if (name == QLatin1String("rStyle") && runStyle)
            *runStyle = val;
        else if (name == QLatin1String("b"))
            format->setFontWeight(DocxXml::onOff(reader) ? QFont::Bold : QFont::Normal);
        else if (name == QLatin1String("i"))
            format->setFontItalic(DocxXml::onOff(reader));
        else if (name == QLatin1String("u"))
            format->setFontUnderline(!val.isEmpty() && val != QLatin1String("none"));
        else if (name == QLatin1String("strike"))
            format->setFontStrikeOut(DocxXml::onOff(reader));
        else if (name == QLatin1String("vertAlign"))
            format->setVerticalAlignment(val == QLatin1String("superscript") ? QTextCharFormat::AlignSuperScript
                                         : val == QLatin1String("subscript") ? QTextCharFormat::AlignSubScript
                                                                              : QTextCharFormat::AlignNormal);
        else if (name == QLatin1String("sz") && val.toInt() > 0 && val.toInt() <= 3276)
            format->setFontPointSize(val.toInt() / 2.0);
        else if (name == QLatin1String("color") && val.size() == 6)
            format->setForeground(QColor(QLatin1Char('#') + val));
        else if (name == QLatin1String("rFonts")) {
            // The format takes one family for the whole run, so the East Asian font wins and the
            // ascii one is used only without it. With neither given, the family stays unset and
            // the one from the styles below shows through.
            QString family = DocxXml::attr(reader, "eastAsia");
            if (family.isEmpty())
                family = DocxXml::attr(reader, "ascii");
            if (!family.isEmpty())
                format->setFontFamilies({family});
        }
        return true;
    });
}

void DocxStyles::readParagraphProperties(QXmlStreamReader& reader, DocxParagraphProps* props) {
    DocxXml::descendants(reader, [&] {
        const auto name = reader.name();
        const QString val = DocxXml::attr(reader, "val");
        // Not the paragraph mark's own format, a section, nor an earlier version's properties.
        if (name == QLatin1String("rPr") || name == QLatin1String("sectPr") ||
            name == QLatin1String("pPrChange"))
            return false;
        // Only properties that are present are set, which leaves the rest at "not given" and lets
        // the style chain supply them.
        if (name == QLatin1String("pStyle"))
            props->styleId = val;
        else if (name == QLatin1String("numId"))
            props->numId = val.toInt();
        else if (name == QLatin1String("ilvl"))
            props->ilvl = val.toInt();
        else if (name == QLatin1String("jc")) {
            if (val == QLatin1String("center"))
                props->block.setAlignment(Qt::AlignHCenter);
            else if (val == QLatin1String("right") || val == QLatin1String("end"))
                props->block.setAlignment(Qt::AlignRight);
            else if (val == QLatin1String("both") || val == QLatin1String("distribute"))
                props->block.setAlignment(Qt::AlignJustify);
            else
                props->block.setAlignment(Qt::AlignLeft);
        } else if (name == QLatin1String("ind")) {
            // "start" is the other spelling of "left" and is read only when "left" is absent or no
            // number. Values of 31680 twips (22 inches) or more are ignored.
            const int left = DocxXml::intAttr(reader, "left", DocxXml::intAttr(reader, "start", 0));
            if (left > 0 && left < 31680)
                props->block.setLeftMargin(twipsToPixels(left));
            // Both attributes end up in one signed first-line indent, counted from the left
            // margin. With left 720 and hanging 360 the margin is 48 pixels and the indent -24, so
            // the first line starts at 24 and the following ones at 48.
            const int first = DocxXml::intAttr(reader, "firstLine", 0);
            const int hanging = DocxXml::intAttr(reader, "hanging", 0);
            if (qAbs(first - hanging) < 31680)
                props->block.setTextIndent(twipsToPixels(first - hanging));
        }
        return true;
    });
}

bool DocxStyles::load(const QByteArray& xml, QString* error) {
    m_styles.clear();
    // A package without a styles part is valid: there are no styles then, and the chains come out
    // empty.
    if (xml.isEmpty())
        return true;
    QXmlStreamReader reader(xml);
    // Which element an rPr or pPr belongs to is known only from these two: the style being read,
    // or the document defaults. Both are reset at the closing tag.
    Style* style = nullptr;
    bool inDefaults = false;
    while (DocxXml::next(reader)) {
        if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("style"))
                style = nullptr;
            else if (reader.name() == QLatin1String("rPrDefault"))
                inDefaults = false;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        if (name == QLatin1String("rPrDefault")) {
            inDefaults = true;
        } else if (name == QLatin1String("style")) {
            const QString type = DocxXml::attr(reader, "type");
            if (type != QLatin1String("paragraph") && type != QLatin1String("character")) {
                // Table and numbering styles are passed over whole, so that nothing inside them is
                // taken for a paragraph or character style.
                DocxXml::skip(reader);
                continue;
            }
            const QString id = DocxXml::attr(reader, "styleId");
            // The pointer goes into the hash and would dangle if a later insertion made it grow.
            // That holds here because the only insertion is this one, which replaces the pointer
            // at the same time.
            style = &m_styles[id];
            const QString isDefault = DocxXml::attr(reader, "default");
            if (type == QLatin1String("paragraph") &&
                (isDefault == QLatin1String("1") || isDefault == QLatin1String("true")))
                m_defaultParagraphStyle = id;
        } else if (name == QLatin1String("basedOn") && style) {
            style->basedOn = DocxXml::attr(reader, "val");
        } else if (name == QLatin1String("rPr")) {
            // An rPr outside both a style and the defaults is not stored.
            if (style)
                readRunProperties(reader, &style->chars);
            else if (inDefaults)
                readRunProperties(reader, &m_defaults);
        } else if (name == QLatin1String("pPr") && style) {
            readParagraphProperties(reader, &style->paragraph);
        } else if (name == QLatin1String("tblPr") || name == QLatin1String("tblStylePr") ||
                   name == QLatin1String("pPrDefault") || name == QLatin1String("latentStyles")) {
            // Conditional table formats carry rPr and pPr elements of their own; unless skipped,
            // they would be read as the properties of the enclosing style.
            DocxXml::skip(reader);
        }
    }
    // The loop ends in the same way at the end of the part and on an error, so only this check
    // tells a complete table from a broken one.
    if (reader.hasError()) {
        *error = DocxXml::damaged(QStringLiteral("styles.xml"), reader);
        return false;
    }
    return true;
}

// Goes from the style to its root, so the most specific style comes first. An empty or unknown id
// ends the chain without an error. The pointers are into m_styles and hold only until the next
// load.
QList<const DocxStyles::Style*> DocxStyles::chain(const QString& styleId) const {
    QList<const Style*> found;
    QString id = styleId;
    while (!id.isEmpty() && found.size() < kMaxStyleChain) {
        const auto it = m_styles.constFind(id);
        if (it == m_styles.constEnd())
            break;
        found << &*it;
        id = it->basedOn;
    }
    return found;
}

QTextCharFormat DocxStyles::charFormat(const QString& paragraphStyle, const QString& runStyle) const {
    // Later merges win, so the order sets the precedence: document defaults, the paragraph style's
    // chain, then the character style's chain. Each chain is applied from its root down, so that a
    // derived style overrides its base: a bold base with a derived style that switches bold off
    // gives normal weight.
    QTextCharFormat format = m_defaults;
    const auto apply = [&format](const QList<const Style*>& styles) {
        for (auto it = styles.crbegin(); it != styles.crend(); ++it)
            format.merge((*it)->chars);
    };
    apply(chain(paragraphStyle.isEmpty() ? m_defaultParagraphStyle : paragraphStyle));
    // There is no fallback to a default here: an empty runStyle gives an empty chain and changes
    // nothing.
    apply(chain(runStyle));
    return format;
}

QTextBlockFormat DocxStyles::blockFormat(const QString& paragraphStyle) const {
    QTextBlockFormat format;
    const auto styles = chain(paragraphStyle.isEmpty() ? m_defaultParagraphStyle : paragraphStyle);
    // Root first, as in charFormat, but starting from an empty format, since load keeps no
    // paragraph defaults.
    for (auto it = styles.crbegin(); it != styles.crend(); ++it)
        format.merge((*it)->paragraph.block);
    return format;
}

void DocxStyles::numbering(const QString& paragraphStyle, int* numId, int* ilvl) const {
    // Fills in only what the caller left negative, so the paragraph's own values take precedence,
    // and then those of the nearest style. The two are looked up separately: with ilvl 1 in the
    // style and numId 3 in its base, the result is list 3, level 1. A numId of 0 counts as given,
    // so a style can switch off the numbering of its base.
    for (const Style* s : chain(paragraphStyle.isEmpty() ? m_defaultParagraphStyle : paragraphStyle)) {
        if (*ilvl < 0 && s->paragraph.ilvl >= 0)
            *ilvl = s->paragraph.ilvl;
        if (*numId < 0 && s->paragraph.numId >= 0)
            *numId = s->paragraph.numId;
    }
}
