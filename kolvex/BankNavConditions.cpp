/*
 * Turns the ways of choosing questions into SQL conditions with bound values. Builders that take a
 * list pass it to SqlCondition::in along with the connection, while the plan builder first queries
 * tb_plan and parses the stored id texts. Missing input yields an empty condition, which differs
 * from a condition that is false for every row.
 */
#include "BankNavConditions.h"

#include "DatabaseError.h"
#include "Query.h"

#include <QRegularExpression>
#include <QSet>

using dataset::Connection;
using dataset::Query;
using dataset::SqlCondition;

namespace {
QVariantList toValues(const QStringList& texts) {
    QVariantList values;
    values.reserve(texts.size());
    for (const QString& text : texts)
        values.append(text);
    return values;
}

// The column contains `text` literally: its "%" and "_" are no wildcards.
SqlCondition like(const QString& column, const QString& text) {
    QString escaped = text;
    // The backslash goes first; done later, it would double the ones just added before "%" and
    // "_". For example, 50%_a becomes 50\%\_a and is bound as %50\%\_a%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return SqlCondition(column + QStringLiteral(" like ? escape '\\'"),
                        {QLatin1Char('%') + escaped + QLatin1Char('%')});
}
} // namespace

SqlCondition BankNavConditions::packs(const QStringList& selectedInOrder, const QString& focusedId,
                                      Connection* connection) {
    // A selection of one is not looked at: the focused pack decides, and without a focused id the
    // result is empty.
    if (selectedInOrder.size() >= 2)
        return SqlCondition::in(QStringLiteral("packId"), toValues(selectedInOrder), connection);
    if (focusedId.isEmpty())
        return {};
    return SqlCondition::equals(QStringLiteral("packId"), focusedId);
}

QString BankNavConditions::planItemValue(const QString& item) {
    const QString literal = item.trimmed();
    const QChar quote = QLatin1Char('\'');
    // The length test stops a single quote character from counting as both opening and closing
    // quote. Text without any quote is returned trimmed; with a stray one the item comes back
    // untouched, spaces included.
    if (literal.size() < 2 || !literal.startsWith(quote) || !literal.endsWith(quote))
        return literal.contains(quote) ? item : literal;
    const QString inner = literal.mid(1, literal.size() - 2);
    // Inside a literal every quote is doubled; a lone one means the item is no literal at all.
    QString value;
    for (int i = 0; i < inner.size(); ++i) {
        if (inner.at(i) != quote) {
            value.append(inner.at(i));
            continue;
        }
        if (i + 1 >= inner.size() || inner.at(i + 1) != quote)
            return item;
        // One quote is kept for each pair and the extra step skips its twin: 'O''K' has the inner
        // text O''K and gives O'K.
        value.append(quote);
        ++i;
    }
    return value;
}

QStringList BankNavConditions::planQuestionIds(const QStringList& idsTexts) {
    QStringList ids;
    QSet<QString> seen;
    for (const QString& text : idsTexts) {
        // Splitting an empty text would give one empty item, which would then count as an id.
        if (text.isEmpty())
            continue;
        for (const QString& item : text.split(QLatin1Char(','))) {
            const QString value = planItemValue(item);
            // The set answers the lookup while the list keeps the order: 'a','b' followed by
            // 'b','c' gives a, b, c.
            if (!seen.contains(value)) {
                seen.insert(value);
                ids.append(value);
            }
        }
    }
    return ids;
}

SqlCondition BankNavConditions::plans(const QStringList& planIds, Connection& connection) {
    if (planIds.isEmpty())
        return {};
    Query rows(&connection);
    rows.openWhere(QStringLiteral("select IDS from tb_plan where %s order by rowid"),
                   SqlCondition::in(QStringLiteral("id"), toValues(planIds), &connection));
    // The plan rows are read in rowid order, so the order of planIds has no influence on the order
    // of the question ids.
    const QStringList ids = planQuestionIds(rows.texts(QStringLiteral("IDS")));
    if (ids.isEmpty())
        return {};
    return SqlCondition::in(QStringLiteral("Id"), toValues(ids), &connection);
}

SqlCondition BankNavConditions::categories(const QStringList& categoryIds,
                                           Connection* connection) {
    if (categoryIds.isEmpty())
        return {};
    // A question is tied to its category through its pack, so the list condition on cateId is
    // placed inside a subquery on tb_pack.
    return SqlCondition::in(QStringLiteral("cateId"), toValues(categoryIds), connection)
        .embeddedIn(QStringLiteral("packId in (select id from tb_pack where %1)"));
}

QStringList BankNavConditions::numberPieces(const QString& text) {
    if (text.isEmpty())
        return {};
    static const QRegularExpression separators(QStringLiteral("[\\s|,|\u3000|\uFF0C|\u3001]"));
    return text.split(separators);
}

SqlCondition BankNavConditions::numbers(const QString& text, Connection* connection) {
    const QStringList pieces = numberPieces(text);
    if (pieces.isEmpty())
        return {};
    // Row numbers are integers; a piece that is none stays text and so equals no row number.
    QVariantList values;
    values.reserve(pieces.size());
    for (const QString& piece : pieces) {
        bool isNumber = false;
        // Conversion also fails for an empty piece or a number beyond 64 bits. "1,,3" therefore
        // binds the integer 1, an empty text and the integer 3.
        const qlonglong number = piece.toLongLong(&isNumber);
        values.append(isNumber ? QVariant(number) : QVariant(piece));
    }
    return SqlCondition::in(QStringLiteral("rowId"), values, connection);
}

SqlCondition BankNavConditions::search(const Search& c) {
    static const QStringList symbols{QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<")};
    SqlCondition condition;
    // The symbol becomes part of the SQL text and cannot be bound, so one outside the list drops
    // the level criterion.
    if (c.level && symbols.contains(c.levelSymbol))
        condition &= SqlCondition(QStringLiteral("lvl") + c.levelSymbol + QStringLiteral("?"),
                                  {c.levelValue});
    if (c.description && !c.descriptionText.isEmpty())
        condition &= like(QStringLiteral("Description"), c.descriptionText);
    if (c.examPoint && !c.examPointText.isEmpty())
        condition &= like(QStringLiteral("examPoint"), c.examPointText);
    if (c.difficulty && !c.difficultyText.isEmpty())
        condition &= SqlCondition::equals(QStringLiteral("difficulty"), c.difficultyText);
    if (c.quesType && !c.quesTypeText.isEmpty())
        condition &= SqlCondition::equals(QStringLiteral("quesType"), c.quesTypeText);
    // Tested before the category is added; afterwards a category alone would make the condition
    // non-empty and start a search.
    if (condition.isEmpty())
        return {};
    if (c.categoryId.isEmpty())
        return condition && SqlCondition(QStringLiteral("0 = 1"));
    return condition &&
           SqlCondition(QStringLiteral("packId in (select id from tb_pack where cateId = ?)"),
                        {c.categoryId});
}
