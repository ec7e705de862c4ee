/*
 * Searches a QTextEdit's document and moves its cursor to the match. Replacing one match relies on
 * the selection that the previous search left; replacing all works through cursors of its own and
 * leaves the selection logic aside.
 */
#include "TextFinder.h"

#include <QTextCursor>
#include <QTextEdit>

QTextDocument::FindFlags TextFinder::flags(const FindOptions& options) {
    QTextDocument::FindFlags f;
    if (options.matchCase)
        f |= QTextDocument::FindCaseSensitively;
    if (options.wholeWords)
        f |= QTextDocument::FindWholeWords;
    if (options.backward)
        f |= QTextDocument::FindBackward;
    return f;
}

bool TextFinder::findNext(QTextEdit* edit, const QString& text, const FindOptions& options) {
    if (text.isEmpty())
        return false;
    QTextDocument* doc = edit->document();
    // With a selection, the search starts past it in the chosen direction, so the current match is
    // not found again.
    QTextCursor found = doc->find(text, edit->textCursor(), flags(options));
    // The second try starts from the far end: the start of the document, or its end when searching
    // backward.
    if (found.isNull()) {
        QTextCursor from(doc);
        if (options.backward)
            from.movePosition(QTextCursor::End);
        found = doc->find(text, from, flags(options));
    }
    if (found.isNull())
        return false;
    edit->setTextCursor(found);
    return true;
}

bool TextFinder::selectionMatches(const QTextEdit* edit, const QString& text,
                                  const FindOptions& options) {
    const QString selected = edit->textCursor().selectedText();
    return !selected.isEmpty() &&
           selected.compare(text, options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool TextFinder::replaceNext(QTextEdit* edit, const QString& text, const QString& replacement,
                             const FindOptions& options) {
    // When the selection is no match, nothing is replaced and the call only moves to the next
    // match.
    if (selectionMatches(edit, text, options))
        edit->textCursor().insertText(replacement);
    return findNext(edit, text, options);
}

int TextFinder::replaceAll(QTextEdit* edit, const QString& text, const QString& replacement,
                           const FindOptions& options) {
    if (text.isEmpty())
        return 0;
    QTextDocument* doc = edit->document();
    FindOptions forward = options;
    // The search starts at position 0, where a backward one would find nothing.
    forward.backward = false;
    QTextCursor edits(doc);
    edits.beginEditBlock();
    int count = 0;
    QTextCursor at(doc);
    for (;;) {
        at = doc->find(text, at, flags(forward));
        if (at.isNull())
            break;
        // Going on after the inserted text keeps the loop finite: "a" to "aa" turns "aba" into
        // "aabaa" and counts 2.
        at.insertText(replacement); // leaves the cursor after the replacement
        ++count;
    }
    edits.endEditBlock();
    return count;
}
