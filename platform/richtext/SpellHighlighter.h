#pragma once

#include <QPointer>
#include <QSyntaxHighlighter>

class SpellChecker;

// Marks unknown English words with a wavy underline while spelling is switched on. The marks
// live in the view's layout only, never in the document, so they are not saved or printed.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SpellHighlighter(QTextDocument* doc);

    void setChecker(SpellChecker* checker);
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    SpellChecker* checker() const { return m_checker; }

    // Where the words of a text start and how long they are (Latin letters and inner apostrophes).
    struct Word {
        int start;
        int length;
    };
    static QList<Word> words(const QString& text);
    bool isMisspelled(const QString& word) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    QPointer<SpellChecker> m_checker;
    bool m_enabled = false;
};
