#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// The number text automatic numbering writes in front of a paragraph: n in the style of
// `styleIndex` ("1、", "1.", "一、", "一." in that order).
QString codeStyleText(int n, int styleIndex);

// "录入窗" of the automatic numbering: the start number and the number style. The caller reads
// spinEdtNo and the combo's index after OK.
class TfrmInput_ImportWord_SetBaseNo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInput_ImportWord_SetBaseNo(QWidget* parent = nullptr);

    void InitCodeStyle();

    QSpinBox* spinEdtNo;
    QComboBox* cbbCodeStyle;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
