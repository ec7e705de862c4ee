#pragma once

#include <QRegularExpression>
#include <QString>

// The question numbers the Word import cuts by. Every pattern is anchored at the very start of
// the text (never at a line start inside it), \d takes only the ASCII digits, and the "|" inside
// the brackets is one of the delimiters, as in the patterns the import has always used.
namespace QuestionNumberPattern {
// The batch cut: one to three digits, or with the number format "一" one to three of
// 一二三四五六七八九零十, followed by ".", "|", "、" or "．".
QRegularExpression batch(bool chinese);
// The single cut: one or two Chinese numerals followed by "." "|" or "、", or one to three
// digits followed by a delimiter.
QRegularExpression single();
// The question number at the start of `text` without its delimiter; empty when there is none.
QString numberOf(const QString& text, const QRegularExpression& pattern);
} // namespace QuestionNumberPattern
