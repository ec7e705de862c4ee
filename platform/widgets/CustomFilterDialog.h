#pragma once

#include "FilterCondition.h"

#include <QDialog>

class QComboBox;
class QRadioButton;

// The custom filter of one grid column: up to two conditions, joined by "and" or "or", with
// the column's values offered in the value boxes. A condition that needs a value and has none
// is refused with "输入值非法" and the dialog stays open.
class CustomFilterDialog : public QDialog {
    Q_OBJECT
public:
    CustomFilterDialog(const QString& columnCaption, const QStringList& values,
                       QWidget* parent = nullptr);

    void setCondition(const ColumnCondition& condition);
    ColumnCondition condition() const;

    void accept() override;

private:
    struct Row {
        QComboBox* op;
        QComboBox* value;
    };
    Row makeRow(const QStringList& values);
    static FilterCondition conditionOf(const Row& row);
    static void showCondition(const Row& row, const FilterCondition& c);

    Row m_first;
    Row m_second;
    QRadioButton* m_and;
    QRadioButton* m_or;
};
