#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The one-line input dialog: a hint, a text box, "确定" and "取消". Enter confirms and Esc
// cancels wherever the focus is.
class TfrmMyInputBox : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMyInputBox(QWidget* parent = nullptr);

    QLabel* lblHint;
    QLineEdit* txtEdtContent;
    QFrame* bvlLine;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Asks for one line of text through the message service (tests answer it from a script). The
// trimmed text when the user confirmed, empty when cancelled: callers treat empty as cancel.
QString MyInputBox(const QString& ACaption, const QString& AHint, const QString& ADefault);

// Shows the dialog itself, modally; what the desktop message service calls.
QString showMyInputBox(const QString& ACaption, const QString& AHint, const QString& ADefault);
