#pragma once

#include <QColor>
#include <QPointer>
#include <QTextEdit>

#include "PartStyle.h"

#include <array>

class FindReplaceDialog;
class InsertSymbolDialog;

class QMenu;
class SpellChecker;
class SpellHighlighter;

// The editor of one question part, on QTextEdit: the host's shared style object, paragraph marks
// drawn on the view only, the editing commands the input module and the export page bind,
// pictures at their own size and selectable by a click, pasting of pictures, part documents, HTML
// and plain text, and live spelling.
class PartEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit PartEditor(QWidget* parent = nullptr);
    ~PartEditor() override;

    // The sizes the font grows and shrinks through; a host's size box offers the same.
    static constexpr std::array<int, 16> kFontSizeSteps{8,  9,  10, 11, 12, 14, 16, 18,
                                                        20, 22, 24, 26, 28, 36, 48, 72};

    // The host's style object, shared by all editors of the host (not owned).
    void setPartStyle(PartStyle* style);
    PartStyle* partStyle() const { return m_style; }
    // Empties the document (and its undo history) and gives it the host's styles.
    void clearPart();
    QByteArray savePart() const;
    bool loadPart(const QByteArray& blob, QString* error = nullptr);

    // Paragraph and line-break marks, drawn over the view; never part of the document, so they are
    // neither saved, printed nor exported.
    void setShowSpecialCharacters(bool on);
    bool showSpecialCharacters() const { return m_showMarks; }

    // Live spelling: unknown words are marked while `enabled`.
    void setSpellChecker(SpellChecker* checker);
    void setSpellingEnabled(bool enabled);
    bool spellingEnabled() const;
    // When the caret is on a marked word: selects it and gives true.
    bool selectMisspelledWordAtCursor();
    QStringList suggestionsForSelection() const;
    // The part's context menu for spelling: one entry per suggestion in the checker's order (a
    // chosen one replaces the word), "（不需要更正）" disabled when there is none. False (menu
    // left empty) when the caret is not on a marked word.
    bool fillSpellingMenu(QMenu* menu);

    // Editing commands.
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleStrikeOut();
    void setFontColor(const QColor& color);
    void setFontBackColor(const QColor& color);
    void setParagraphAlignment(Qt::Alignment alignment);
    void indentMore();
    void indentLess();
    void toggleBullets();
    void toggleNumbering();
    void toggleSubscript();
    void toggleSuperscript();
    void growFont();
    void shrinkFont();
    // Character formats of the selection (or the whole part) go back to text style 0 and its
    // paragraphs to paragraph style 0 outside any list; pictures, tables and other objects stay.
    void clearFormat();
    // Every line break of the selection (or the whole part) becomes one space, so that its text
    // runs on as one paragraph; pictures and other objects stay, table cells stay apart.
    void joinLines();
    void insertSymbol(const QString& symbol, const QString& fontFamily = QString());
    // The modeless dialogs, in Chinese.
    void showFind();
    void showReplace();
    void showInsertSymbol();

    // Inserts a picture at the caret (stored as PNG, empty name, on the baseline).
    void insertPictureAtCursor(const QImage& image);

    // What a paste or a drop of `source` does, and what a copy of the selection carries.
    void pasteFrom(const QMimeData* source) { insertFromMimeData(source); }
    QMimeData* selectionMimeData() const { return createMimeDataFromSelection(); }

    // The MIME type of copied part content (a part document of the selection).
    static QString partMimeType();
    // Pasted content beyond this size is refused.
    static constexpr qsizetype kMaxPasteBytes = 64 * 1024 * 1024;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void mergeFormat(const QTextCharFormat& format);
    void changeFontSize(int direction);
    void changeIndent(int delta);
    void toggleList(int style);
    void pasteHtml(const QString& html);
    bool selectPictureAt(const QPoint& viewportPos);
    void drawMarks(QPainter& painter);

    QPointer<PartStyle> m_style;
    SpellHighlighter* m_highlighter;
    FindReplaceDialog* m_findDialog = nullptr;
    FindReplaceDialog* m_replaceDialog = nullptr;
    InsertSymbolDialog* m_symbolDialog = nullptr;
    bool m_showMarks = false;
};
