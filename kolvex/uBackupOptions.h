#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The backup options ("数据备份选项"): the backup folder, automatic backup on or off and every
// how many days. Each change goes into the settings at once and stays, also when the dialog is
// cancelled; "确定" starts the backup.
class TfrmBackupOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackupOptions(QWidget* AOwner = nullptr);

    QPlainTextEdit* mmoDir;
    QPushButton* btnDestDir;
    QCheckBox* chkAutoBackup;
    QSpinBox* spinEdtDaysCount;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void FormCreate();
    void InitLayout();
    void btnDestDirClick();
    void chkAutoBackupPropertiesEditValueChanged();
    void spinEdtDaysCountPropertiesEditValueChanged();
};
