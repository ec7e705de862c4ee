#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class PartEditor;
class QKeyEvent;
class QListWidget;
class QPoint;
class QRect;

// --- Rules of the completer, kept apart so they can be checked on their own -------------------

// The base words that begin with `prefix` (ASCII letters compared without regard to case), in
// their stored order.
QStringList matchingWords(const QStringList& words, const QString& prefix);
// The chosen word as it replaces the typed one: a typed word that began with a capital gives
// the chosen word a capital first letter.
QString completedWord(const QString& chosen, const QString& prefix);
// Where the word list goes: below the caret, or above it when it would reach the bottom strip
// of the main window. All in the main window's coordinates.
QPoint wordListPosition(const QRect& caret, int listHeight, int windowHeight);

// --- The completer ----------------------------------------------------------------------------

// The English auto-complete of the part editors it is attached to: the first letter of a word
// opens a list of the base words that begin with what was typed, the letters that follow narrow
// it, the arrows move in it and Enter puts the chosen word in place of the typed one. The list
// box belongs to the host (it lies in the host's coordinates); the state is shared by all
// attached editors.
class EnglishCompleter : public QObject {
    Q_OBJECT
public:
    enum TKeyState { insNormal, insSelect };

    // `baseWords` gives the words to offer, asked at each fill.
    EnglishCompleter(QListWidget* list, std::function<QStringList()> baseWords,
                     QObject* parent = nullptr);

    // Completes in `editor` from now on (its key presses pass through AutoCompleteKeyDown).
    void attach(PartEditor* editor);

    // The key-down handler: true when the key was used by the list and must not reach the
    // editor.
    bool AutoCompleteKeyDown(PartEditor* editor, QKeyEvent* key);
    void FillWordList(const QString& prefix);
    // Hides the list, as when the host's page changes; the state stays.
    void hideWordList();

    TKeyState mystateP = insNormal;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeWordList(PartEditor* editor);
    void chooseWord(PartEditor* editor, const QString& prefix);

    QListWidget* lstWords;
    std::function<QStringList()> m_baseWords;
};
