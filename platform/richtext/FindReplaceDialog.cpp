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
    findEdit_ = new QLineEdit(this);
    replaceEdit_ = new QLineEdit(this);
    matchCase_ = new QCheckBox(QStringLiteral("区分大小写(&C)"), this);
    wholeWords_ = new QCheckBox(QStringLiteral("全字匹配(&W)"), this);
    backward_ = new QCheckBox(QStringLiteral("向上查找(&U)"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容(&N)："), findEdit_);
    if (mode == Replace)
        form->addRow(QStringLiteral("替换为(&P)："), replaceEdit_);
    else
        replaceEdit_->hide();
    auto* checks = new QVBoxLayout;
    checks->addWidget(matchCase_);
    checks->addWidget(wholeWords_);
    checks->addWidget(backward_);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(checks);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    auto* next = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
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

void FindReplaceDialog::setEditor(QTextEdit* edit) {
    edit_ = edit;
}

void FindReplaceDialog::setFindText(const QString& text) {
    findEdit_->setText(text);
    // Selected, so that typing replaces the text taken from the editor.
    findEdit_->selectAll();
}

FindOptions FindReplaceDialog::options() const {
    return {matchCase_->isChecked(), wholeWords_->isChecked(), backward_->isChecked()};
}

void FindReplaceDialog::notFound() {
    MessageService::instance().showInformation(
        QStringLiteral("找不到“%1”。").arg(findEdit_->text()));
}

void FindReplaceDialog::findNext() {
    if (edit_ && !findEdit_->text().isEmpty() &&
        !TextFinder::findNext(edit_, findEdit_->text(), options()))
        notFound();
}

void FindReplaceDialog::replaceNext() {
    if (edit_ && !findEdit_->text().isEmpty() &&
        !TextFinder::replaceNext(edit_, findEdit_->text(), replaceEdit_->text(), options()))
        notFound();
}

void FindReplaceDialog::replaceAll() {
    if (!edit_ || findEdit_->text().isEmpty())
        return;
    const int n = TextFinder::replaceAll(edit_, findEdit_->text(), replaceEdit_->text(), options());
    if (n == 0)
        notFound();
    else
        MessageService::instance().showInformation(
            QStringLiteral("已完成替换，共替换 %1 处。").arg(n));
}
