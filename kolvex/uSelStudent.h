#pragma once

#include "CenteredToolDialog.h"

class GridView;
class QLabel;
class QLineEdit;
class QPushButton;
namespace dataset {
class Query;
class QueryModel;
} // namespace dataset

// "选择学生": finds students by a part of the name or of the pinyin initials as the user types.
// Confirming makes the focused student the program's current student.
class TfrmSelStudent : public CenteredToolDialog {
    Q_OBJECT
public:
    explicit TfrmSelStudent(QWidget* AOwner = nullptr);

    // The focused student's Id; empty while the list is empty.
    QString CurUserId() const;
    void GetStudent();

    QLabel* lblHint;
    QLineEdit* txtEdtSearchStr;
    dataset::Query* qrySel;
    dataset::QueryModel* dsSel;
    GridView* tbViewSel;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void showOnlyListColumns();
    void btnOKClick();
};
