/*
 * Lets the user pick an angle and a direction and try the turn on a preview, without writing to
 * the picture's file. setFileName has to come first, since it loads the preview that the Preview
 * button then turns and the Reset button loads again. OK and Cancel just end the dialog. The
 * chosen angle is read through RotateDegree, which works from the current state of the controls
 * and not from what the preview shows.
 */
#include "uRotateOptions.h"

#include "ImageTransforms.h"
#include "PictureFile.h"
#include "PictureView.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// In pixels. It fixes the size of the view, and loadPreview derives its limit for the reduced copy
// from it, so both change together.
const QSize kPreviewSize(441, 417);

} // namespace

TfrmRotateOptions::TfrmRotateOptions(QWidget* owner)
    : QDialog(owner, Qt::Tool), radioGrpRotateDirection(new QButtonGroup(this)),
      spinEdtDegree(new QDoubleSpinBox(this)), imgPreview(new PictureView(this)) {
    setObjectName(QStringLiteral("frmRotateOptions"));
    setWindowTitle(QStringLiteral("旋转选项"));

    auto* direction = new QGroupBox(QStringLiteral("旋转方向"), this);
    direction->setObjectName(QStringLiteral("radioGrpRotateDirection"));
    auto* directionLayout = new QVBoxLayout(direction);
    const QStringList directions{QStringLiteral("逆时针方向"), QStringLiteral("顺时针方向")};
    // The index becomes the button's id in the group, and RotateDegree takes id 1 as clockwise.
    // Reordering the captions without changing that test would reverse the turn.
    for (int i = 0; i < directions.size(); ++i) {
        auto* item = new QRadioButton(directions[i], direction);
        radioGrpRotateDirection->addButton(item, i);
        directionLayout->addWidget(item);
    }
    radioGrpRotateDirection->button(0)->setChecked(true);

    spinEdtDegree->setObjectName(QStringLiteral("spinEdtDegree"));
    // The value stays positive because the sign comes from the direction buttons. Entries up to
    // 0.50 round to 0, so RotateDegree can return 0.
    spinEdtDegree->setRange(0.01, 359);
    spinEdtDegree->setDecimals(2);
    spinEdtDegree->setValue(3);
    auto* degreeRow = new QHBoxLayout;
    degreeRow->addWidget(new QLabel(QStringLiteral("旋转角度："), this));
    degreeRow->addWidget(spinEdtDegree);

    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setFixedSize(kPreviewSize);

    auto addButton = [this](const char* name, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press whichever has the focus. With this off, Enter in the angle box goes to the default
        // button, OK.
        button->setAutoDefault(false);
        return button;
    };
    QPushButton* btnPreview = addButton("btnPreview", QStringLiteral("预览"));
    QPushButton* btnReset = addButton("btnReset", QStringLiteral("重置"));
    QPushButton* btnOK = addButton("btnOK", QStringLiteral("确定"));
    QPushButton* btnCancel = addButton("btnCancel", QStringLiteral("取消"));
    btnOK->setDefault(true);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmRotateOptions::btnPreviewClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmRotateOptions::btnResetClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* controls = new QVBoxLayout;
    controls->addWidget(direction);
    controls->addLayout(degreeRow);
    controls->addStretch();
    for (QPushButton* button : {btnPreview, btnReset, btnOK, btnCancel})
        controls->addWidget(button);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(imgPreview);
    layout->addLayout(controls);
}

void TfrmRotateOptions::setFileName(const QString& fileName) {
    FFileName = fileName;
    loadPreview();
}

int TfrmRotateOptions::roundedDegree(double degree, bool clockwise) {
    // nearbyint follows the default rounding mode, which sends halves to the even neighbour.
    const int whole = int(std::nearbyint(degree));
    // 3.5 clockwise gives -4, and 2.5 counter-clockwise gives 2.
    return clockwise ? -whole : whole;
}

int TfrmRotateOptions::RotateDegree() const {
    return roundedDegree(spinEdtDegree->value(), radioGrpRotateDirection->checkedId() == 1);
}

// The sum of the turns lives in the preview picture alone. After two presses at 3 degrees it shows
// 6, while RotateDegree still returns 3.
void TfrmRotateOptions::btnPreviewClick() {
    // Each press turns what the preview shows now, so the turns add up.
    imgPreview->setPicture(imaging::rotateImage(imgPreview->picture(), RotateDegree()));
    imgPreview->fitToView();
}

void TfrmRotateOptions::btnResetClick() {
    loadPreview();
}

void TfrmRotateOptions::loadPreview() {
    // Reading the file again is what drops the turns made so far, so Reset needs no undo of its
    // own.
    QImage picture = PictureFile::load(FFileName);
    // The preview only ever shows the picture small; turning a reduced copy keeps it quick.
    const QSize room = kPreviewSize * 2;
    // The limit is 882 x 834, so a 4000 x 3000 picture shrinks to about 882 x 661. Smaller
    // pictures keep their size, and a null one, with width and height 0, skips the scaling.
    if (picture.width() > room.width() || picture.height() > room.height())
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgPreview->setPicture(picture);
    imgPreview->fitToView();
}

void TfrmRotateOptions::showEvent(QShowEvent* event) {
    // Centres the dialog over its owner each time it is shown. The frame geometry is used on both
    // sides because move() places the frame's corner, not that of the area inside it.
    QDialog::showEvent(event);
    if (QWidget* owner = parentWidget()) {
        QRect placed = frameGeometry();
        placed.moveCenter(owner->frameGeometry().center());
        move(placed.topLeft());
    }
}
