/*
 * Edits the password and port of the data server connection. The constructor builds the form and
 * FormCreate fills it from IniOptions; OK restarts the server on the new port and stores both
 * values only if that succeeds. Both IniOptions and dmMain must therefore exist while the dialog
 * is in use.
 */
#include "uChangePWD_Port.h"

#include "uDmMain.h"
#include "uIniOptions.h"
#include "uPinYinOperate.h"
#include "uWinPublic.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmChangePWD_Port::TfrmChangePWD_Port(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      txtEdtPWD(new QLineEdit(this)), spinEdtPort(new QSpinBox(this)),
      btnOK(new QPushButton(QStringLiteral("确定"), this)),
      btnCancel(new QPushButton(QStringLiteral("取消"), this)) {
    txtEdtPWD->setObjectName(QStringLiteral("txtEdtPWD"));
    spinEdtPort->setObjectName(QStringLiteral("spinEdtPort"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    txtEdtPWD->setEchoMode(QLineEdit::Password);
    spinEdtPort->setRange(1, 65535);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("新密码"), txtEdtPWD);
    fields->addRow(QStringLiteral("新端口"), spinEdtPort);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    btnOK->setDefault(true);

    connect(btnOK, &QPushButton::clicked, this, &TfrmChangePWD_Port::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it writes into the fields created above.
    FormCreate();
}

QString TfrmChangePWD_Port::NewPWD() const {
    return txtEdtPWD->text();
}

void TfrmChangePWD_Port::setNewPWD(const QString& password) {
    txtEdtPWD->setText(password);
}

int TfrmChangePWD_Port::NewPort() const {
    return spinEdtPort->value();
}

void TfrmChangePWD_Port::setNewPort(int port) {
    spinEdtPort->setValue(port);
}

void TfrmChangePWD_Port::FormCreate() {
    setWindowTitle(QStringLiteral("修改连接密码及端口"));
    resize(320, 120);
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    const QString stored = IniOptions->serverConPassword();
    // The marker means that no password was stored, so it is shown as an empty field and not
    // decoded.
    setNewPWD(stored == TIniOptions::unsetMarker() ? QString() : DecodePassword(stored));
    setNewPort(IniOptions->DSServerPort);
}

void TfrmChangePWD_Port::btnOKClick() {
    // The restart comes before any setting is changed: on an error the dialog stays open with the
    // entries intact and the stored values untouched.
    const QString error = dmMain->restartDSServer(NewPort());
    if (!error.isEmpty()) {
        ShowError(QStringLiteral("%1。\r原来的端口和密码都没有改变。").arg(error));
        return;
    }
    // Must stay the counterpart of the DecodePassword call in FormCreate.
    IniOptions->setServerConPassword(EncodePassword(NewPWD()));
    IniOptions->DSServerPort = NewPort();
    accept();
}
