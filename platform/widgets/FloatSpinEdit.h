#pragma once

#include <QDoubleSpinBox>

// A spin edit for a floating-point value without bounds that shows the value as it would be
// typed: 92.5 stays "92.5", 90 is "90" (a plain QDoubleSpinBox pads to its decimals). Its size
// hint is that of an ordinary number, not of the largest double.
class FloatSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit FloatSpinEdit(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
