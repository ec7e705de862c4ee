#pragma once

#include "TextFinder.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The find dialog ("查找") and, with its replace row, the replace dialog ("替换") of the part
// editors. Modeless; it works on the editor it was last pointed at.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Find, Replace };
    FindReplaceDialog(Mode mode, QWidget* parent = nullptr);

    void setEditor(QTextEdit* edit);
    void setFindText(const QString& text);

    QLineEdit* findEdit() const { return m_findEdit; }
    QLineEdit* replaceEdit() const { return m_replaceEdit; }
    FindOptions options() const;

public slots:
    void findNext();
    void replaceNext();
    void replaceAll();

private:
    void notFound();

    QPointer<QTextEdit> m_edit;
    QLineEdit* m_findEdit;
    QLineEdit* m_replaceEdit;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWords;
    QCheckBox* m_backward;
};
