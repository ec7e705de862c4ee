/*
 * One dialog class covers both finding and replacing; the mode given at construction decides the
 * title, the visible fields and the buttons. The button slots pass the typed texts and ticked
 * options to TextFinder together with the editor given to setEditor(). With no editor or an empty
 * search text they do nothing. Outcomes are shown through MessageService.
 */
#include "FindReplaceDialog.h"

#include "MessageService.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

FindReplaceDialog::FindReplaceDialog(Mode mode, QWidget* parent) : QDialog(parent) {
    setWindowTitle(mode == Find ? QStringLiteral("查找") : QStringLiteral("替换"));
    m_findEdit = new QLineEdit(this);
    m_replaceEdit = new QLineEdit(this);
    m_matchCase = new QCheckBox(QStringLiteral("区分大小写(&C)"), this);
    m_wholeWords = new QCheckBox(QStringLiteral("全字匹配(&W)"), this);
    m_backward = new QCheckBox(QStringLiteral("向上查找(&U)"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容(&N)："), m_findEdit);
    // The replacement field exists in both modes, so the slots can read it without a null check.
    // In find mode it is in no layout and must be hidden, or it would lie over the dialog's
    // corner.
    if (mode == Replace)
        form->addRow(QStringLiteral("替换为(&P)："), m_replaceEdit);
    else
        m_replaceEdit->hide();
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_matchCase);
    checks->addWidget(m_wholeWords);
    checks->addWidget(m_backward);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(checks);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    auto* next = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
    // Pressing Enter in a text field triggers this button.
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    buttons->addWidget(next);
    if (mode == Replace) {
        auto* one = new QPushButton(QStringLiteral("替换(&R)"), this);
        auto* all = new QPushButton(QStringLiteral("全部替换(&A)"), this);
        connect(one, &QPushButton::clicked, this, &FindReplaceDialog::replaceNext);
        connect(all, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
        buttons->addWidget(one);
        buttons->addWidget(all);
    }
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    buttons->addStretch();

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);
}

// Needed before a search can run; passing null turns the search and replace buttons into no-ops.
void FindReplaceDialog::setEditor(QTextEdit* edit) {
    m_edit = edit;
}

void FindReplaceDialog::setFindText(const QString& text) {
    m_findEdit->setText(text);
    // Selected, so that typing replaces the text taken from the editor.
    m_findEdit->selectAll();
}

// Values are matched to the fields of FindOptions by position, so this order must follow their
// declaration.
FindOptions FindReplaceDialog::options() const {
    return {m_matchCase->isChecked(), m_wholeWords->isChecked(), m_backward->isChecked()};
}

void FindReplaceDialog::notFound() {
    MessageService::instance().showInformation(
        QStringLiteral("找不到“%1”。").arg(m_findEdit->text()));
}

void FindReplaceDialog::findNext() {
    // The conditions run left to right: the search starts only with an editor and a text, and the
    // message appears only when a search really ran and failed.
    if (m_edit && !m_findEdit->text().isEmpty() &&
        !TextFinder::findNext(m_edit, m_findEdit->text(), options()))
        notFound();
}

void FindReplaceDialog::replaceNext() {
    if (m_edit && !m_findEdit->text().isEmpty() &&
        !TextFinder::replaceNext(m_edit, m_findEdit->text(), m_replaceEdit->text(), options()))
        notFound();
}

void FindReplaceDialog::replaceAll() {
    if (!m_edit || m_findEdit->text().isEmpty())
        return;
    const int n = TextFinder::replaceAll(m_edit, m_findEdit->text(), m_replaceEdit->text(), options());
    // Zero replacements get the same message as a failed search; otherwise the count is shown.
    if (n == 0)
        notFound();
    else
        MessageService::instance().showInformation(
            QStringLiteral("已完成替换，共替换 %1 处。").arg(n));
}
