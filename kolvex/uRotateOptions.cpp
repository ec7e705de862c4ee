/*
 * Lets the user choose an angle and a direction and try the rotation on a picture before
 * confirming. setPicture gives the same image to the visible imgPreview and the hidden imgO; the
 * preview button turns only the first, and reset copies it back from the second. fitPreview
 * follows each change of picture, because the zoom depends on its size. The dialog hands back no
 * image: RotateDegree reads the controls.
 */
#include "uRotateOptions.h"

#include "ImageTransforms.h"
#include "VectorView.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

TfrmRotateOptions::TfrmRotateOptions(QWidget* AOwner) : QDialog(AOwner) {
    setWindowTitle(QStringLiteral("旋转选项"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    radioGrpRotateDirection = new QGroupBox(QStringLiteral("旋转方向"), this);
    rbCounterClockwise = new QRadioButton(QStringLiteral("逆时针方向"), radioGrpRotateDirection);
    rbClockwise = new QRadioButton(QStringLiteral("顺时针方向"), radioGrpRotateDirection);
    rbCounterClockwise->setChecked(true);
    auto* directions = new QVBoxLayout(radioGrpRotateDirection);
    directions->addWidget(rbCounterClockwise);
    directions->addWidget(rbClockwise);

    spinEdtDegree = new QDoubleSpinBox(this);
    // Both ends are positive, so the sign of the result comes from the direction buttons alone.
    spinEdtDegree->setRange(0.01, 359);
    spinEdtDegree->setDecimals(2);
    spinEdtDegree->setValue(2);

    imgPreview = new imaging::VectorView(this);
    imgPreview->setBackground(Qt::black);
    imgPreview->setMinimumSize(360, 260);
    imgO = new imaging::VectorView(this);
    imgO->hide();

    btnPreview = new QPushButton(QStringLiteral("预览"), this);
    btnReset = new QPushButton(QStringLiteral("重置"), this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOk->setDefault(true);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmRotateOptions::btnPreviewClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmRotateOptions::btnResetClick);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* angle = new QHBoxLayout;
    angle->addWidget(new QLabel(QStringLiteral("旋转角度："), this));
    angle->addWidget(spinEdtDegree);
    auto* side = new QVBoxLayout;
    side->addWidget(radioGrpRotateDirection);
    side->addLayout(angle);
    side->addStretch();
    for (QPushButton* b : {btnPreview, btnReset, btnOk, btnCancel})
        side->addWidget(b);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(imgPreview, 1);
    layout->addLayout(side);
    resize(620, 360);
    // Needs the size set just above: 620 x 360 has its centre at (309, 179), so over a window
    // centred on (800, 450) the dialog's corner goes to (491, 271).
    if (QWidget* main = QApplication::activeWindow())
        move(main->geometry().center() - rect().center());
}

void TfrmRotateOptions::setPicture(const QImage& picture) {
    imgO->setImage(picture);
    imgPreview->setImage(picture);
    fitPreview();
}

// Clockwise 2.5 gives -2, counter-clockwise 3.5 gives 4, and anything up to 0.50 gives 0.
int TfrmRotateOptions::RotateDegree() const {
    // The spin box holds two decimals; rounding its hundredths keeps 2.5 exactly a half.
    const double degrees = std::round(spinEdtDegree->value() * 100) / 100;
    const int whole = int(std::lrint(degrees)); // the default rounding mode: halves to even
    return rbClockwise->isChecked() ? -whole : whole;
}

// Turns what the preview shows now, not imgO, so presses add up: two at 2 degrees
// counter-clockwise show 4.
void TfrmRotateOptions::btnPreviewClick() {
    imgPreview->setImage(imaging::rotateImage(imgPreview->image(), RotateDegree(),
                                              imgPreview->background()));
    fitPreview();
}

void TfrmRotateOptions::btnResetClick() {
    imgPreview->setImage(imgO->image());
    fitPreview();
    spinEdtDegree->setValue(2);
    spinEdtDegree->setFocus();
    spinEdtDegree->selectAll();
}

// The smaller ratio wins, so both sides fit: 1200 x 800 in a 360 x 260 viewport gives 0.3 and
// 0.325, hence 30 percent. Small pictures are enlarged the same way. An empty picture would divide
// by zero.
void TfrmRotateOptions::fitPreview() {
    const QSize picture = imgPreview->imageSize();
    const QSize room = imgPreview->viewport()->size();
    if (picture.isEmpty() || room.isEmpty())
        return;
    imgPreview->setZoom(100.0 * std::min(double(room.width()) / picture.width(),
                                         double(room.height()) / picture.height()));
}
