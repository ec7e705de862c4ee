#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// "提示窗": a notice the user can confirm or cancel, and switch off for the next time.
class TfrmMyWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMyWarning(QWidget* AOwner = nullptr);

    // Empties the memo and fills it with the lines of the text file (UTF-8). False when the
    // file cannot be read; `error` then holds a message for the user naming the file.
    bool LoadInfo(const QString& path, QString* error = nullptr);

    QPlainTextEdit* mmoInfo;
    QCheckBox* chkNextTime;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
