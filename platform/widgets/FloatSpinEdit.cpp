/*
 * Formats a spin box's number without padding zeros and takes its size from a sample text instead
 * of its huge range.
 */
#include "FloatSpinEdit.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <limits>

FloatSpinEdit::FloatSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(6);
    setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    setKeyboardTracking(true);
}

QString FloatSpinEdit::textFromValue(double value) const {
    QLocale numbers = locale();
    numbers.setNumberOptions(numbers.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = numbers.toString(value, 'f', decimals());
    const QString point = numbers.decimalPoint();
    // Zeros are cut only after a decimal point: "90.000000" becomes "90." and then "90", while a
    // "100" shown with no decimals keeps its zeros.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}

QSize FloatSpinEdit::sizeHint() const {
    // The style may change the font, so it must be applied before the text is measured.
    ensurePolished();
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("-99999999.99")) + 4,
                     lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

QSize FloatSpinEdit::minimumSizeHint() const {
    return sizeHint();
}
