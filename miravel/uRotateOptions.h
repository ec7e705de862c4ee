#pragma once

#include <QDialog>

class PictureView;
class QButtonGroup;
class QDoubleSpinBox;

// The free-rotation dialog: direction, angle and a preview of the picture.
class TfrmRotateOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRotateOptions(QWidget* owner);

    // The picture the dialog is about; shown in the preview, fitted.
    void setFileName(const QString& fileName);
    QString fileName() const { return FFileName; }
    // Whole degrees, positive counter-clockwise.
    int RotateDegree() const;

    // Rounds halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
    static int roundedDegree(double degree, bool clockwise);

private slots:
    void btnPreviewClick();
    void btnResetClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadPreview();

    QString FFileName;
    QButtonGroup* radioGrpRotateDirection;
    QDoubleSpinBox* spinEdtDegree;
    PictureView* imgPreview;
};
