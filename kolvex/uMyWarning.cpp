/*
 * Shows the content of a text file read-only above a tick box and two buttons. LoadInfo fills the
 * memo and has to succeed before there is a notice to show. The dialog result tells confirm from
 * cancel, and the tick stays in chkNextTime for the caller to read, since no slot is connected to
 * it.
 */
#include "uMyWarning.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMyWarning::TfrmMyWarning(QWidget* AOwner) : QDialog(AOwner) {
    setWindowTitle(QStringLiteral("提示窗"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    mmoInfo = new QPlainTextEdit(this);
    mmoInfo->setReadOnly(true);
    chkNextTime = new QCheckBox(QStringLiteral("下次不再提示"), this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkNextTime);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mmoInfo, 1);
    layout->addLayout(buttons);
    resize(460, 280);
    // Follows resize because rect() must already have its final size. Without an active window the
    // position is left to Qt.
    if (QWidget* main = QApplication::activeWindow())
        move(main->geometry().center() - rect().center());
}

bool TfrmMyWarning::LoadInfo(const QString& path, QString* error) {
    // Cleared before the open, so a failed load leaves an empty memo and not the previous notice.
    mmoInfo->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("无法读取提示文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    // A notice is a page of text; a huge file is no notice.
    constexpr qint64 kMaxNotice = 1 << 20;
    // Reads at most 1 << 20 = 1,048,576 bytes; a longer file is cut there and still counts as
    // loaded.
    mmoInfo->setPlainText(QString::fromUtf8(file.read(kMaxNotice)));
    return true;
}
