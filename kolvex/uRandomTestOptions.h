#pragma once

#include "SqlCondition.h"

#include <QDialog>
#include <QStringList>

class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "随机测试条件设置": the conditions a random test draws its questions under, from one category
// of the public bank. The amount and the category are written to the settings as soon as they
// change, also when the dialog is then cancelled.
class TfrmRandomTestOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRandomTestOptions(QWidget* owner = nullptr);

    void InitLayout();
    // The public bank's categories into the category list.
    void SetPublicCategory();
    // The ticked conditions with the category, values bound; empty when none is ticked (the
    // category alone is no condition).
    dataset::SqlCondition BuildTestCondition() const;
    // The drawn question ids in the draw's random order; empty when nothing matches.
    QStringList GetTestIds() const;

    // The comparison signs of the level, the only ones a condition may use.
    static const QStringList& levelSigns();

    QLabel* lbl1;
    QSpinBox* spinEdtAmount;
    QComboBox* lookupTestCategory;
    QCheckBox* chkLevel;
    QComboBox* cbbSearchSym;
    QSpinBox* spinEdtLevel;
    QCheckBox* chkDescription;
    QLineEdit* txtEdtDescription;
    QCheckBox* chkExamPoint;
    QLineEdit* txtEdtExamPoint;
    QCheckBox* chkDifficulty;
    QComboBox* cbbDifficulty;
    QCheckBox* chkTiXing;
    QComboBox* cbbTiXing;
    QCheckBox* chkCaptureDate;
    DateEdit* dateEdtStart;
    DateEdit* dateEdtEnd;
    QCheckBox* chkReason; // hidden; takes no part in the conditions
    QComboBox* cbbReason;
    QAction* actOK;
    QAction* actCancel;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void FormCreate();
    void actOKExecute();
    void lookupTestCategoryPropertiesEditValueChanged();
    void spinEdtAmountPropertiesChange();
};
