#pragma once

#include <QList>
#include <QString>

// One condition of a column's custom filter, over the text a cell shows: an operator and the
// value it compares with. Texts that both read as numbers compare as numbers, others as texts
// without regard to case; "like" takes '_' for any one character and '%' for any run of them.
struct FilterCondition {
    enum Operator {
        None, // no condition: every text passes
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Like,
        NotLike,
        Blank,
        NotBlank,
        BeginsWith,
        NotBeginsWith,
        EndsWith,
        NotEndsWith,
        Contains,
        NotContains,
    };

    Operator op = None;
    QString value;

    bool matches(const QString& text) const;
    // Blank and NotBlank need no value; every other operator but None does.
    bool needsValue() const { return op != None && op != Blank && op != NotBlank; }
    // The operators the custom filter dialog offers, in its order, and their Chinese names.
    static QList<Operator> offered();
    static QString caption(Operator op);
};

// A column's custom filter: one or two conditions, joined by "and" or "or".
struct ColumnCondition {
    FilterCondition first;
    FilterCondition second;
    bool orJoined = false;

    bool isEmpty() const { return first.op == FilterCondition::None && second.op == FilterCondition::None; }
    bool matches(const QString& text) const;
};
