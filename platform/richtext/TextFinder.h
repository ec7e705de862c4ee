#pragma once

#include <QString>
#include <QTextDocument>

class QTextEdit;

// Find and replace in one editor, as the find and replace dialogs drive it.
struct FindOptions {
    bool matchCase = false;
    bool wholeWords = false;
    bool backward = false;
};

class TextFinder {
public:
    // Selects the next match after (or before) the cursor, wrapping round once; false when the
    // text does not occur.
    static bool findNext(QTextEdit* edit, const QString& text, const FindOptions& options);
    // Replaces the selection when it is a match, then finds the next one. False when there is no
    // further match.
    static bool replaceNext(QTextEdit* edit, const QString& text, const QString& replacement,
                            const FindOptions& options);
    // Replaces every match as one undo step; the number of replacements.
    static int replaceAll(QTextEdit* edit, const QString& text, const QString& replacement,
                          const FindOptions& options);

private:
    static QTextDocument::FindFlags flags(const FindOptions& options);
    static bool selectionMatches(const QTextEdit* edit, const QString& text,
                                 const FindOptions& options);
};
