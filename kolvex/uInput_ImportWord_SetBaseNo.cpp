/*
 * Turns a number and a style index into question number text, and builds the small dialog where
 * the start number and that style are picked. The dialog only collects the two values: OK and
 * Cancel just close it, and the index chosen in the combo is what codeStyleText expects.
 */
#include "uInput_ImportWord_SetBaseNo.h"

#include "CommaText.h"
#include "uNumeric_C_Operate.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// The index carries two choices: 2 and above takes Chinese numerals, and even or odd picks "、" or
// "." as the ending. So n = 1 with index 3 gives "一.", and with index 0 "1、".
QString codeStyleText(int n, int styleIndex) {
    const QString number = styleIndex >= 2 ? NumberToChinese(n) : QString::number(n);
    return number + (styleIndex % 2 == 0 ? QStringLiteral("、") : QStringLiteral("."));
}

TfrmInput_ImportWord_SetBaseNo::TfrmInput_ImportWord_SetBaseNo(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("录入窗"));
    spinEdtNo = new QSpinBox(this);
    spinEdtNo->setObjectName(QStringLiteral("spinEdtNo"));
    spinEdtNo->setRange(1, 1000);
    spinEdtNo->setValue(1);
    cbbCodeStyle = new QComboBox(this);
    cbbCodeStyle->setObjectName(QStringLiteral("cbbCodeStyle"));
    cbbCodeStyle->setEditable(false);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("起始题号"), this), 0, 0);
    grid->addWidget(spinEdtNo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("题号样式"), this), 1, 0);
    grid->addWidget(cbbCodeStyle, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    InitCodeStyle();
}

void TfrmInput_ImportWord_SetBaseNo::InitCodeStyle() {
    cbbCodeStyle->clear();
    // The order of these entries must match the arithmetic in codeStyleText, since the position is
    // passed on and not the text.
    cbbCodeStyle->addItems(CommaText::split(QStringLiteral("1、,1.,一、,一.")));
    cbbCodeStyle->setCurrentIndex(0);
}
