#pragma once

#include <QObject>
#include <QPointer>

class PartEditor;
class QAction;

// The editing commands as actions with Chinese captions, for toolbars, menus and shortcut keys;
// they work on the editor they are pointed at (the active part of the active question) and are
// disabled while there is none.
class PartEditActions : public QObject {
    Q_OBJECT
public:
    explicit PartEditActions(QObject* parent = nullptr);

    void setEditor(PartEditor* editor);
    PartEditor* editor() const { return m_editor; }
    QList<QAction*> all() const { return m_all; }

    QAction* undo;
    QAction* redo;
    QAction* find;
    QAction* replace;
    QAction* fontColor;
    QAction* fontBackColor;
    QAction* alignLeft;
    QAction* alignRight;
    QAction* alignCenter;
    QAction* alignJustify;
    QAction* indentMore;
    QAction* indentLess;
    QAction* bullets;
    QAction* numbering;
    QAction* insertSymbol;
    QAction* bold;
    QAction* italic;
    QAction* underline;
    QAction* strikeOut;
    QAction* subscript;
    QAction* superscript;
    QAction* clearFormat;
    QAction* growFont;
    QAction* shrinkFont;

private:
    QAction* add(const QString& text, void (PartEditor::*command)());
    void chooseColor(bool background);

    QPointer<PartEditor> m_editor;
    QList<QAction*> m_all;
};
