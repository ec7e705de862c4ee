/*
 * Reads numbering.xml into lists of levels, then hands out paragraph labels one at a time. load()
 * fills two tables: the levels of an abstract list, and the lists that point to one by its id and
 * keep their own counters. next() moves a counter and writes the label from the level's pattern,
 * with formatNumber() turning counters into text. Since the counters are the state between calls,
 * next() has to be called once per numbered paragraph, in document order, after load().
 */
#include "DocxNumbering.h"

#include "DocxXml.h"
#include "uNumeric_C_Operate.h"

#include <QXmlStreamReader>

namespace {

// Word lists have nine levels, ilvl 0 to 8. The level lists and the counters are both sized with
// this, so an index that level() accepts also fits the counters.
constexpr int kLevels = 9;

// Lower-case Roman numerals; formatNumber() makes the upper-case ones from them. Values outside 1
// to 3999 come out in plain digits.
QString Roman(int n) {
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const struct {
        int value;
        const char* text;
    } steps[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
                 {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    QString text;
    // Takes the largest step that still fits, and the pairs such as cm and iv are steps of their
    // own, so no subtraction rule is needed. 1994 gives m (994 left), cm (94), xc (4), iv:
    // "mcmxciv".
    for (const auto& step : steps)
        for (; n >= step.value; n -= step.value)
            text += QLatin1String(step.text);
    return text;
}

// a .. z, then aa .. zz, aaa ..., as Word and LibreOffice count letters.
QString Letters(int n) {
    if (n <= 0)
        return QString::number(n);
    // The letter repeats instead of counting like spreadsheet columns: 28 gives 27 % 26 = 1, so b,
    // and 27 / 26 + 1 = 2 times, so "bb".
    const QChar letter(QLatin1Char(char('a' + (n - 1) % 26)));
    return QString((n - 1) / 26 + 1, letter);
}

// Bullets in symbol fonts are private-use characters; they are shown as the usual dot.
QString bulletText(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("•");
    // The first character decides for the whole text; U+F0B7, for example, lies in the range and
    // becomes the dot.
    const ushort c = text.at(0).unicode();
    if (c >= 0xF000 && c <= 0xF0FF)
        return QStringLiteral("•");
    return text;
}

} // namespace

// A format not named here falls through to plain decimal, so an unusual numFmt still gives a
// number.
QString DocxNumbering::formatNumber(int n, const QString& format) {
    if (format == QLatin1String("lowerLetter"))
        return Letters(n);
    if (format == QLatin1String("upperLetter"))
        return Letters(n).toUpper();
    if (format == QLatin1String("lowerRoman"))
        return Roman(n);
    if (format == QLatin1String("upperRoman"))
        return Roman(n).toUpper();
    if (format == QLatin1String("chineseCounting") ||
        format == QLatin1String("chineseCountingThousand") ||
        format == QLatin1String("taiwaneseCounting") ||
        format == QLatin1String("taiwaneseCountingThousand") ||
        format == QLatin1String("japaneseCounting"))
        return NumberToChinese(n);
    if (format == QLatin1String("decimalZero"))
        return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n);
    if (format == QLatin1String("none"))
        return {};
    return QString::number(n);
}

// Both tables are emptied first, so a second load() replaces the first and also restarts the
// counters.
bool DocxNumbering::load(const QByteArray& xml, QString* error) {
    m_abstracts.clear();
    m_lists.clear();
    if (xml.isEmpty())
        return true;
    QXmlStreamReader reader(xml);
    // These point into m_abstracts, one of its level lists and m_lists. An insert can move the
    // entries of a hash, so each pointer is set anew at its start element and dropped at its end
    // element, and must not be kept longer.
    QList<Level>* levels = nullptr;
    Level* current = nullptr;
    List* list = nullptr;
    int overrideLevel = -1;
    while (DocxXml::next(reader)) {
        if (reader.isEndElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("abstractNum"))
                levels = nullptr;
            else if (name == QLatin1String("lvl"))
                current = nullptr;
            else if (name == QLatin1String("num"))
                list = nullptr;
            else if (name == QLatin1String("lvlOverride"))
                overrideLevel = -1;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        const QString val = DocxXml::attr(reader, "val");
        if (name == QLatin1String("abstractNum")) {
            levels = &m_abstracts[DocxXml::intAttr(reader, "abstractNumId", -1)];
            *levels = QList<Level>(kLevels);
        } else if (name == QLatin1String("lvl") && levels && overrideLevel < 0) {
            // With ilvl missing or outside 0 to 8, current stays null and the child elements of
            // this level are passed over.
            const int ilvl = DocxXml::intAttr(reader, "ilvl", -1);
            current = ilvl >= 0 && ilvl < kLevels ? &(*levels)[ilvl] : nullptr;
        } else if (current && name == QLatin1String("start")) {
            current->start = val.toInt();
        } else if (current && name == QLatin1String("numFmt")) {
            current->format = val;
        } else if (current && name == QLatin1String("lvlText")) {
            current->text = val;
        } else if (current && name == QLatin1String("lvlRestart")) {
            current->restartAfter = val.toInt() - 1;
        } else if (current && name == QLatin1String("isLgl")) {
            // The element without a val attribute already means on.
            current->legal = val.isEmpty() || val == QLatin1String("1") || val == QLatin1String("true");
        } else if (name == QLatin1String("num")) {
            list = &m_lists[DocxXml::intAttr(reader, "numId", -1)];
            // next() indexes the counters without checking their size, so they get their nine
            // zeros as soon as the list exists.
            list->counters = QList<int>(kLevels, 0);
        } else if (list && name == QLatin1String("abstractNumId")) {
            list->abstractId = val.toInt();
        } else if (list && name == QLatin1String("lvlOverride")) {
            overrideLevel = DocxXml::intAttr(reader, "ilvl", -1);
        } else if (list && overrideLevel >= 0 && name == QLatin1String("startOverride")) {
            // Kept per list, not in the abstract level, so two lists sharing an abstract list can
            // start at different numbers.
            list->startOverrides.insert(overrideLevel, val.toInt());
        }
    }
    if (reader.hasError()) {
        *error = DocxXml::damaged(QStringLiteral("numbering.xml"), reader);
        return false;
    }
    return true;
}

// Null when the list's abstract list is unknown or ilvl is out of range. The pointer leads into
// m_abstracts and holds until the next load().
const DocxNumbering::Level* DocxNumbering::level(const List& list, int ilvl) const {
    const auto it = m_abstracts.constFind(list.abstractId);
    if (it == m_abstracts.constEnd() || ilvl < 0 || ilvl >= it->size())
        return nullptr;
    return &it->at(ilvl);
}

QString DocxNumbering::next(int numId, int ilvl) {
    const auto found = m_lists.find(numId);
    if (numId == 0 || found == m_lists.end())
        return {};
    List& list = *found;
    const Level* here = level(list, ilvl);
    if (!here)
        return {};
    // The list's own override comes before the start of the abstract level. level() is not checked
    // for null here, so k must be a level already looked up, as here and ref below are.
    const auto startOf = [&](int k) {
        const auto o = list.startOverrides.constFind(k);
        return o != list.startOverrides.constEnd() ? *o : level(list, k)->start;
    };
    // The first use takes the start value and later ones add one: a start of 3 gives 3, 4, 5.
    list.counters[ilvl] = list.counters[ilvl] == 0 ? startOf(ilvl) : list.counters[ilvl] + 1;
    // A paragraph restarts the levels below it: after 1, 1.1, 1.2 and 2 comes 2.1. With
    // restartAfter 0 on level 2, a paragraph on level 0 resets that level, but one on level 1
    // leaves it counting.
    for (int deeper = ilvl + 1; deeper < kLevels; ++deeper) {
        const Level* d = level(list, deeper);
        if (d && (d->restartAfter < 0 || d->restartAfter >= ilvl))
            list.counters[deeper] = 0;
    }
    if (here->format == QLatin1String("bullet"))
        return bulletText(here->text);

    QString label;
    const QString& pattern = here->text;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A percent sign and one digit stand for the number of a level, counted from 1: "%1.%2"
        // with counters 2 and 3 gives "2.3". Other characters are copied, and a digit that names
        // no level, such as 0, adds nothing.
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            const int k = pattern.at(++i).digitValue() - 1;
            const Level* ref = level(list, k);
            if (!ref)
                continue;
            // A level not used yet shows its start value, so a list that begins on its second
            // level reads "1.1". The counter itself stays 0, and the first paragraph on the upper
            // level still gets the start value.
            const int n = list.counters[k] == 0 ? startOf(k) : list.counters[k];
            // With legal set, numbers from higher levels turn decimal: an upperRoman II above
            // shows as 2 in "2.3".
            label += formatNumber(n, here->legal && k < ilvl ? QStringLiteral("decimal") : ref->format);
        } else {
            label += c;
        }
    }
    return label;
}
