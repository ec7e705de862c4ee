#pragma once

#include "CenteredToolDialog.h"
#include "uDevPublic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "批量更改题目属性": the attributes to give every ticked question, each behind its own check box.
// Enter moves on to the next control instead of closing the dialog.
class TfrmBatch_ChangeProperties : public CenteredToolDialog {
    Q_OBJECT
public:
    explicit TfrmBatch_ChangeProperties(QWidget* AOwner = nullptr);

    // The ticked attributes as (column, value) pairs, in the order level, keyword, type, source,
    // exam point, difficulty; a ticked text left empty gives none. Values are kept whole.
    FieldAssignments updateSQLContent() const;

    QCheckBox* chkLevel;
    QSpinBox* spinEdtLevel;
    QCheckBox* chkDescription;
    QLineEdit* txtEdtDescription;
    QCheckBox* chkDifficulty;
    QComboBox* cbbDifficulty;
    QCheckBox* chkSrc;
    QLineEdit* txtEdtSrc;
    QCheckBox* chkExamPoint;
    QLineEdit* txtEdtExamPoint;
    QCheckBox* chkTiXing;
    QComboBox* cbbTiXing;
    QCheckBox* chkReason;
    QComboBox* cbbReason;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
