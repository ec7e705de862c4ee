#include "CommaText.h"

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kDelimiter = u',';

// Blanks and control characters separate items outside quotes and are skipped around them.
bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

bool needsQuotes(const QString& item) {
    if (item.isEmpty())
        return true;
    for (QChar c : item) {
        if (c.unicode() <= u' ' || c == kDelimiter || c == kQuote)
            return true;
    }
    return false;
}

void skipBlanks(const QString& text, qsizetype& pos) {
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

// Reads a quoted item starting at the opening quote; a doubled quote stands for one quote.
// An item whose closing quote is missing runs to the end of the text.
QString readQuoted(const QString& text, qsizetype& pos) {
    QString item;
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
                item += kQuote;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        item += text[pos++];
    }
    return item;
}

QString readPlain(const QString& text, qsizetype& pos) {
    const qsizetype start = pos;
    while (pos < text.size() && !isBlank(text[pos]) && text[pos] != kDelimiter)
        ++pos;
    return text.mid(start, pos - start);
}

} // namespace

namespace CommaText {

QStringList split(const QString& text) {
    QStringList items;
    qsizetype pos = 0;
    skipBlanks(text, pos);
    while (pos < text.size()) {
        items << (text[pos] == kQuote ? readQuoted(text, pos) : readPlain(text, pos));
        skipBlanks(text, pos);
        if (pos < text.size() && text[pos] == kDelimiter) {
            // A comma at the very end still closes an (empty) item.
            if (pos + 1 == text.size())
                items << QString();
            ++pos;
            skipBlanks(text, pos);
        }
    }
    return items;
}

QString quoteItem(const QString& item) {
    if (!needsQuotes(item))
        return item;
    QString quoted = item;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

QString join(const QStringList& items) {
    QStringList written;
    written.reserve(items.size());
    for (const QString& item : items)
        written << quoteItem(item);
    return written.join(kDelimiter);
}

} // namespace CommaText
