/*
 * Builds the editing actions and routes each trigger to the current editor. The handlers look up
 * the editor when the action fires, so the actions are connected once and setEditor() alone
 * redirects them. Simple commands go through a member pointer given to add(), while colours and
 * alignments need an argument and get connections of their own.
 */
#include "PartEditActions.h"

#include "PartEditor.h"

#include <QAction>
#include <QColorDialog>

PartEditActions::PartEditActions(QObject* parent) : QObject(parent) {
    undo = add(QStringLiteral("撤消"), &PartEditor::undo);
    redo = add(QStringLiteral("重做"), &PartEditor::redo);
    find = add(QStringLiteral("查找"), &PartEditor::showFind);
    replace = add(QStringLiteral("替换"), &PartEditor::showReplace);
    fontColor = add(QStringLiteral("文字颜色"), nullptr);
    fontBackColor = add(QStringLiteral("文字背景颜色"), nullptr);
    connect(fontColor, &QAction::triggered, this, [this] { chooseColor(false); });
    connect(fontBackColor, &QAction::triggered, this, [this] { chooseColor(true); });
    alignLeft = add(QStringLiteral("左对齐"), nullptr);
    alignRight = add(QStringLiteral("右对齐"), nullptr);
    alignCenter = add(QStringLiteral("居中对齐"), nullptr);
    alignJustify = add(QStringLiteral("两端对齐"), nullptr);
    const QList<QPair<QAction*, Qt::Alignment>> aligns{{alignLeft, Qt::AlignLeft},
                                                       {alignRight, Qt::AlignRight},
                                                       {alignCenter, Qt::AlignHCenter},
                                                       {alignJustify, Qt::AlignJustify}};
    // The init-capture copies the alignment into each handler; a structured binding cannot be
    // captured by plain name in C++17.
    for (const auto& [action, alignment] : aligns)
        connect(action, &QAction::triggered, this, [this, alignment = alignment] {
            if (m_editor)
                m_editor->setParagraphAlignment(alignment);
        });
    indentMore = add(QStringLiteral("增加缩进"), &PartEditor::indentMore);
    indentLess = add(QStringLiteral("减少缩进"), &PartEditor::indentLess);
    bullets = add(QStringLiteral("项目符号"), &PartEditor::toggleBullets);
    numbering = add(QStringLiteral("编号"), &PartEditor::toggleNumbering);
    insertSymbol = add(QStringLiteral("插入符号"), &PartEditor::showInsertSymbol);
    bold = add(QStringLiteral("粗体"), &PartEditor::toggleBold);
    italic = add(QStringLiteral("斜体"), &PartEditor::toggleItalic);
    underline = add(QStringLiteral("下划线"), &PartEditor::toggleUnderline);
    strikeOut = add(QStringLiteral("删除线"), &PartEditor::toggleStrikeOut);
    subscript = add(QStringLiteral("下标"), &PartEditor::toggleSubscript);
    superscript = add(QStringLiteral("上标"), &PartEditor::toggleSuperscript);
    clearFormat = add(QStringLiteral("清除格式"), &PartEditor::clearFormat);
    growFont = add(QStringLiteral("增大字号"), &PartEditor::growFont);
    shrinkFont = add(QStringLiteral("减小字号"), &PartEditor::shrinkFont);
    bold->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    italic->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    underline->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // Has to follow the last add(), since it disables just the actions already in the list.
    setEditor(nullptr);
}

// With a null command the action is created and listed but not connected; the caller connects it.
QAction* PartEditActions::add(const QString& text, void (PartEditor::*command)()) {
    auto* action = new QAction(text, this);
    if (command)
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_editor)
                (m_editor->*command)();
        });
    m_all << action;
    return action;
}

// The enabled state changes only here. If an editor is destroyed without this call, the QPointer
// becomes null while the actions stay enabled, so the handlers check it themselves.
void PartEditActions::setEditor(PartEditor* editor) {
    m_editor = editor;
    for (QAction* a : m_all)
        a->setEnabled(editor != nullptr);
}

void PartEditActions::chooseColor(bool background) {
    if (!m_editor)
        return;
    // A format without a colour returns a default brush, so the dialog then starts at black.
    const QColor start = background ? m_editor->currentCharFormat().background().color()
                                    : m_editor->currentCharFormat().foreground().color();
    const QColor c = QColorDialog::getColor(
        start, m_editor, background ? QStringLiteral("文字背景颜色") : QStringLiteral("文字颜色"));
    // Cancelling the dialog gives an invalid colour, and the text keeps the one it has.
    if (!c.isValid())
        return;
    if (background)
        m_editor->setFontBackColor(c);
    else
        m_editor->setFontColor(c);
}
