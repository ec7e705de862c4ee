/*
 * Decides whether a cell's text passes a column's custom filter, and supplies the operator list
 * and captions for the dialog. A ColumnCondition asks its two FilterConditions and joins the
 * answers; each FilterCondition turns its operator into a number-or-text comparison, a pattern
 * match or a plain text search. One table ties the offered operators to their caption keys and
 * fixes their order. Matching changes no state.
 */
#include "FilterCondition.h"

#include "ComponentTexts.h"

#include <QRegularExpression>

namespace {

// Negative, zero or positive, as the two texts order.
int compareTexts(const QString& a, const QString& b) {
    bool aNumber = false;
    bool bNumber = false;
    // Spaces around a number do not matter: " 10 " equals "10.0", and "9" comes before "10". An
    // empty text is no number, so it goes to the text comparison.
    const double x = a.trimmed().toDouble(&aNumber);
    const double y = b.trimmed().toDouble(&bNumber);
    if (aNumber && bNumber)
        return x < y ? -1 : (x > y ? 1 : 0);
    // The texts are compared untrimmed here, so a leading space counts. A number against a word
    // also ends up here: "10" orders before "abc".
    return a.compare(b, Qt::CaseInsensitive);
}

// Translates the pattern into a regular expression, so "a_c%" becomes "a.c.*". Other characters
// are escaped: the dot in "1.5" matches only a dot.
bool matchesLike(const QString& text, const QString& pattern) {
    QString rx;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else if (c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the pattern cover the whole text: "bc" does not match "abc", "%bc" does. The
    // dot option lets '%' run across line breaks.
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

struct OperatorName {
    FilterCondition::Operator op;
    const char* english;
};

// The data filter's own names of the operators, in the order the dialog lists them.
const OperatorName kOperators[] = {
    {FilterCondition::Equal, "equals"},
    {FilterCondition::NotEqual, "does not equal"},
    {FilterCondition::Less, "is less than"},
    {FilterCondition::LessOrEqual, "is less than or equal to"},
    {FilterCondition::Greater, "is greater than"},
    {FilterCondition::GreaterOrEqual, "is greater than or equal to"},
    {FilterCondition::Like, "like"},
    {FilterCondition::NotLike, "not like"},
    {FilterCondition::Blank, "is blank"},
    {FilterCondition::NotBlank, "is not blank"},
    {FilterCondition::BeginsWith, "begins with"},
    {FilterCondition::NotBeginsWith, "does not begin with"},
    {FilterCondition::EndsWith, "ends with"},
    {FilterCondition::NotEndsWith, "does not end with"},
    {FilterCondition::Contains, "contains"},
    {FilterCondition::NotContains, "does not contain"},
};

} // namespace

bool FilterCondition::matches(const QString& text) const {
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    switch (op) {
    case None: return true;
    case Equal: return compareTexts(text, value) == 0;
    case NotEqual: return compareTexts(text, value) != 0;
    case Less: return compareTexts(text, value) < 0;
    case LessOrEqual: return compareTexts(text, value) <= 0;
    case Greater: return compareTexts(text, value) > 0;
    case GreaterOrEqual: return compareTexts(text, value) >= 0;
    case Like: return matchesLike(text, value);
    case NotLike: return !matchesLike(text, value);
    case Blank: return text.trimmed().isEmpty();
    case NotBlank: return !text.trimmed().isEmpty();
    case BeginsWith: return text.startsWith(value, cs);
    case NotBeginsWith: return !text.startsWith(value, cs);
    case EndsWith: return text.endsWith(value, cs);
    case NotEndsWith: return !text.endsWith(value, cs);
    case Contains: return text.contains(value, cs);
    case NotContains: return !text.contains(value, cs);
    }
    return true;
}

QList<FilterCondition::Operator> FilterCondition::offered() {
    QList<Operator> ops;
    for (const OperatorName& o : kOperators)
        ops.append(o.op);
    return ops;
}

QString FilterCondition::caption(Operator op) {
    for (const OperatorName& o : kOperators)
        if (o.op == op)
            return Texts::dataFilter(QString::fromLatin1(o.english));
    // None is not in the table, so its caption is empty.
    return {};
}

bool ColumnCondition::matches(const QString& text) const {
    const bool hasFirst = first.op != FilterCondition::None;
    const bool hasSecond = second.op != FilterCondition::None;
    if (hasFirst && hasSecond)
        return orJoined ? first.matches(text) || second.matches(text)
                        : first.matches(text) && second.matches(text);
    // A side that is None passes every text, so "and" leaves the decision to the other side even
    // when orJoined is set; "or" would let every row through.
    return first.matches(text) && second.matches(text);
}
