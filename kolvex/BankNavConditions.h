#pragma once

#include "SqlCondition.h"

#include <QStringList>

namespace dataset {
class Connection;
}

// The conditions over tb_Question that the bank navigation hands to the question list, one
// builder per way of choosing questions. An empty condition selects no question. Every value is
// bound; lists too long for one statement go into temporary tables of `connection`.
class BankNavConditions {
public:
    // The focused pack, or with two or more packs selected all of them in the order picked.
    // Sub-packs are not included. Empty without a pack.
    static dataset::SqlCondition packs(const QStringList& selectedInOrder, const QString& focusedId,
                                       dataset::Connection* connection);

    // The question ids that tb_plan.IDS texts hold, each once, in first-seen order. An IDS text
    // is split at commas; an item is a quoted SQL text ('id', with '' inside for a quote), taken
    // without its quotes; an item that is not one is kept whole, so it matches no id.
    static QStringList planQuestionIds(const QStringList& idsTexts);
    static QString planItemValue(const QString& item);
    // The questions of the plans with these ids (the order of their rows in tb_plan counts).
    static dataset::SqlCondition plans(const QStringList& planIds, dataset::Connection& connection);

    static dataset::SqlCondition categories(const QStringList& categoryIds,
                                            dataset::Connection* connection);

    // The pieces of the number box: split at every white space, "|", ",", U+3000, "，" and "、";
    // adjacent separators leave an empty piece. An empty text has no pieces.
    static QStringList numberPieces(const QString& text);
    // The questions whose row number (rowid) is one of the pieces; a piece that is no number
    // matches nothing.
    static dataset::SqlCondition numbers(const QString& text, dataset::Connection* connection);

    // The attribute search: only ticked criteria with a value count; the category comes last
    // and alone starts no search.
    struct Search {
        bool level = false;
        QString levelSymbol = QStringLiteral(">"); // one of ">", "=", "<"
        int levelValue = 1;
        bool description = false;
        QString descriptionText;
        bool examPoint = false;
        QString examPointText;
        bool difficulty = false;
        QString difficultyText;
        bool quesType = false;
        QString quesTypeText;
        QString categoryId; // empty: no category chosen, which matches nothing
    };
    static dataset::SqlCondition search(const Search& criteria);
};
