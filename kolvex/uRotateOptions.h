#pragma once

#include <QDialog>
#include <QImage>

class QButtonGroup;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace imaging {
class VectorView;
}

// "旋转选项": the angle and direction of a rotation, tried on a preview first.
class TfrmRotateOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRotateOptions(QWidget* AOwner = nullptr);

    // The picture to rotate: shown in the preview, kept unrotated for "重置".
    void setPicture(const QImage& picture);
    // The angle rounded to a whole degree (halves to the even neighbour), negative for
    // clockwise. Positive angles turn counter-clockwise.
    int RotateDegree() const;

    QGroupBox* radioGrpRotateDirection;
    QRadioButton* rbCounterClockwise;
    QRadioButton* rbClockwise;
    QDoubleSpinBox* spinEdtDegree;
    imaging::VectorView* imgPreview;
    imaging::VectorView* imgO;
    QPushButton* btnPreview;
    QPushButton* btnReset;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void btnPreviewClick();
    void btnResetClick();
    void fitPreview();
};
