/*
 * Splits each text block into Latin words and underlines those the checker does not know. Changing
 * the checker or the switch, or the end of a dictionary load, runs the whole document through
 * highlightBlock again.
 */
#include "SpellHighlighter.h"

#include "SpellChecker.h"

namespace {
bool isWordChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}

void SpellHighlighter::setChecker(SpellChecker* checker) {
    // Otherwise the old checker's ready signal would still cause rehighlighting.
    if (m_checker)
        disconnect(m_checker, nullptr, this, nullptr);
    m_checker = checker;
    if (m_checker)
        connect(m_checker, &SpellChecker::ready, this, &SpellHighlighter::rehighlight);
    rehighlight();
}

void SpellHighlighter::setEnabled(bool on) {
    if (m_enabled == on)
        return;
    m_enabled = on;
    rehighlight();
}

QList<SpellHighlighter::Word> SpellHighlighter::words(const QString& text) {
    QList<Word> out;
    int i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        // An apostrophe belongs to a word only with a letter after it: "don't 'go'" gives {0, 5}
        // and {7, 2}, without the quotes.
        while (i < text.size() &&
               (isWordChar(text[i]) ||
                (text[i] == u'\'' && i + 1 < text.size() && isWordChar(text[i + 1]))))
            ++i;
        out << Word{start, i - start};
    }
    return out;
}

bool SpellHighlighter::isMisspelled(const QString& word) const {
    return m_enabled && m_checker && SpellChecker::isCheckable(word) && !m_checker->isKnown(word);
}

void SpellHighlighter::highlightBlock(const QString& text) {
    // Leaving early sets no format, which also removes earlier marks when spelling is switched
    // off.
    if (!m_enabled || !m_checker || !m_checker->isReady())
        return;
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    for (const Word& w : words(text))
        if (isMisspelled(text.mid(w.start, w.length)))
            setFormat(w.start, w.length, mark);
}
