#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

// "修改连接密码及端口": the password and TCP port of this machine's data service. OK moves the
// service to the new port first; only when that works are the password and port stored (the
// settings file is written at exit), otherwise the reason is shown and nothing changes.
class TfrmChangePWD_Port : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangePWD_Port(QWidget* parent = nullptr);

    QString NewPWD() const;
    void setNewPWD(const QString& password);
    int NewPort() const;
    void setNewPort(int port);

    void FormCreate();
    void btnOKClick();

    QLineEdit* txtEdtPWD;
    QSpinBox* spinEdtPort;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
