#pragma once

#include "CenteredToolDialog.h"

class GridView;
class QAction;
class QPushButton;
namespace dataset {
class QueryModel;
}

// "分类合并": merges the ticked categories of the current owner into the first one ticked (in
// the grid's order). The dialog stays open for further merges; dataChanged tells the owner to
// reload once one was written.
class TfrmMergeFenLei : public CenteredToolDialog {
    Q_OBJECT
public:
    explicit TfrmMergeFenLei(QWidget* AOwner = nullptr);

    bool dataChanged = false;

    GridView* tbViewFenLei;
    dataset::QueryModel* dsCategory;
    QAction* actMerge;
    QAction* actClose;
    QPushButton* btnMerge;
    QPushButton* btnClose;

private:
    void actMergeExecute();
};

// Shows the merge dialog modally over `owner`; true when categories were merged.
bool mergeCategories(QWidget* owner);
