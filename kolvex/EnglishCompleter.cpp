/*
 * Follows the key presses of the attached editors and keeps a list box of words in step with the
 * word at the caret. A key press goes from the event filter to AutoCompleteKeyDown, which works
 * out what the word will be once the key has acted, then fills, moves in or hides the list.
 * mystateP tells whether a word has been started (insSelect) or not (insNormal). The state and the
 * list are shared, so one completion runs at a time whichever editor has the caret.
 */
#include "EnglishCompleter.h"

#include "PartEditor.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QTextBlock>

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Words of English text: ASCII letters and digits. Everything else (blanks, punctuation, Chinese
// text, pictures) delimits them, so a word typed right after Chinese text still completes.
bool isWordCharacter(QChar c) {
    return isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The word at the caret: the characters of its paragraph on both sides of it up to the nearest
// delimiters, selected on the returned cursor.
QTextCursor wordAtCaret(const QTextCursor& caret) {
    const QTextBlock block = caret.block();
    const QString text = block.text();
    // Caret positions count from the start of the document, while the text is indexed from the
    // start of its block. With a block at 120 holding "see cat" and the caret at 125, `at` is 5,
    // the word runs from 4 to 7, and the cursor selects 124 to 127.
    const int at = caret.position() - block.position();
    int begin = at;
    while (begin > 0 && isWordCharacter(text.at(begin - 1)))
        --begin;
    int end = at;
    while (end < text.size() && isWordCharacter(text.at(end)))
        ++end;
    QTextCursor word(caret);
    // The first call drops the caret's own selection and sets the anchor; the second extends from
    // it. With no word at the caret both land on one spot and the selected text is empty.
    word.setPosition(block.position() + begin);
    word.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    return word;
}

// The keys that end a word (the comma and period keys also when Shift gives their other sign).
bool closesWordList(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_Tab:
    case Qt::Key_Comma:
    case Qt::Key_Less:
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return true;
    default:
        // Control alone with any other key ends the word too. The keypad flag is masked out, so a
        // keypad key with Control counts as well, but Control with Shift does not.
        return (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    }
}

} // namespace

QStringList matchingWords(const QStringList& words, const QString& prefix) {
    QStringList matches;
    // Every string begins with an empty prefix, so an empty one would return the whole list; the
    // key handler fills the list only for a prefix of at least one character.
    for (const QString& word : words)
        if (word.startsWith(prefix, Qt::CaseInsensitive))
            matches << word;
    return matches;
}

QString completedWord(const QString& chosen, const QString& prefix) {
    // The empty checks come first because at(0) needs a character. Typed "Ca" turns "cat" into
    // "Cat"; typed "ca" leaves the chosen word as it is stored.
    if (prefix.isEmpty() || chosen.isEmpty() || !isAsciiLetter(prefix.at(0)) ||
        !prefix.at(0).isUpper())
        return chosen;
    QString word = chosen;
    if (isAsciiLetter(word.at(0)))
        word[0] = word.at(0).toUpper();
    return word;
}

QPoint wordListPosition(const QRect& caret, int listHeight, int windowHeight) {
    QPoint place(caret.left(), caret.bottom() + 1);
    // With a caret 20 high at top 400, the list would start at 420. A list 150 high ends at 570:
    // in a window of 600 that is below 578 and stays, in one of 580 it passes 558 and the list
    // moves up to 250.
    if (place.y() + listHeight >= windowHeight - 22)
        place.setY(caret.top() - listHeight);
    return place;
}

EnglishCompleter::EnglishCompleter(QListWidget* list, std::function<QStringList()> baseWords,
                                   QObject* parent)
    : QObject(parent), lstWords(list), m_baseWords(std::move(baseWords)) {}

void EnglishCompleter::attach(PartEditor* editor) {
    // An event filter sees the key before the editor does, so returning true from it keeps the key
    // from the editor.
    editor->installEventFilter(this);
}

bool EnglishCompleter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        if (auto* editor = qobject_cast<PartEditor*>(watched))
            return AutoCompleteKeyDown(editor, static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

void EnglishCompleter::hideWordList() {
    lstWords->hide();
}

void EnglishCompleter::FillWordList(const QString& prefix) {
    // Hidden first, so that a prefix without matches leaves no list on show.
    hideWordList();
    lstWords->clear();
    const QStringList words = matchingWords(m_baseWords(), prefix);
    if (words.isEmpty())
        return;
    lstWords->addItems(words);
    // The first row becomes current at once, so Enter can choose it without an arrow key.
    lstWords->setCurrentRow(0);
    lstWords->show();
    lstWords->raise();
}

void EnglishCompleter::placeWordList(PartEditor* editor) {
    QWidget* host = lstWords->parentWidget();
    QWidget* top = host->window();
    const QRect caret = editor->cursorRect();
    // The fit is judged in window coordinates, but move() takes those of the list's parent, hence
    // the mapping there and back.
    const QRect inWindow(editor->viewport()->mapTo(top, caret.topLeft()), caret.size());
    const QPoint place = wordListPosition(inWindow, lstWords->height(), top->height());
    lstWords->move(host->mapFrom(top, place));
}

// Inserting over the selection replaces the whole word, also the part after the caret. The caller
// must have checked that there is a current item.
void EnglishCompleter::chooseWord(PartEditor* editor, const QString& prefix) {
    QTextCursor word = wordAtCaret(editor->textCursor());
    word.insertText(completedWord(lstWords->currentItem()->text(), prefix));
    editor->setTextCursor(word);
}

bool EnglishCompleter::AutoCompleteKeyDown(PartEditor* editor, QKeyEvent* key) {
    if (closesWordList(key)) {
        hideWordList();
        mystateP = insNormal;
        return false;
    }
    // The editor has not handled the key yet, so this is the word before it; the code below
    // applies the key's effect to `prefix`.
    QString prefix = wordAtCaret(editor->textCursor()).selectedText();
    const int code = key->key();
    if (code == Qt::Key_Backspace) {
        // "cat" is looked up as "ca", while a lone "c" becomes empty and closes the list.
        prefix.chop(1);
        if (prefix.isEmpty()) {
            hideWordList();
            mystateP = insNormal;
        } else {
            FillWordList(prefix);
        }
        return false;
    }
    const bool letter = code >= Qt::Key_A && code <= Qt::Key_Z;
    // The key codes of A to Z are the capital letters, whatever Shift says; the lookup ignores
    // case, so this does no harm to the matches.
    if (letter)
        prefix += QChar(code);
    if (prefix.isEmpty())
        mystateP = insNormal;
    // Only a word of exactly one character opens the list, and it is placed only then. After
    // Escape in the middle of a word, further letters therefore leave it closed.
    if (mystateP == insNormal) {
        if (prefix.size() == 1) {
            placeWordList(editor);
            FillWordList(prefix);
            mystateP = insSelect;
        }
        return false;
    }
    // Choosing from the list.
    switch (code) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter is used up only when a word was really put in; otherwise it reaches the editor as
        // usual.
        const bool chosen = lstWords->isVisible() && lstWords->currentItem();
        if (chosen)
            chooseWord(editor, prefix);
        mystateP = insNormal;
        hideWordList();
        return chosen;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Arrows move in the list while it is shown, and the caret otherwise.
        if (!lstWords->isVisible())
            return false;
        // At either end the row stays put, but the key is still consumed, so the caret does not
        // leave the word being completed.
        const int row = lstWords->currentRow() + (code == Qt::Key_Up ? -1 : 1);
        if (row >= 0 && row < lstWords->count())
            lstWords->setCurrentRow(row);
        return true;
    }
    default:
        if (letter)
            FillWordList(prefix);
        return false;
    }
}
