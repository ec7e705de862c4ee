#pragma once

#include "CenteredToolDialog.h"

class GridView;
class QPushButton;
namespace dataset {
class QueryModel;
}

// "计划管理": the plans (test papers) of tb_plan through the data module's shared plan query,
// newest first; the user adds, renames and deletes them and picks one.
class TfrmJiHuaMgr : public CenteredToolDialog {
    Q_OBJECT
public:
    explicit TfrmJiHuaMgr(QWidget* AOwner = nullptr);

    // The chosen plan's Id, set on OK.
    QString JiHuaID;

    // The focused plan's Id; empty without plans.
    QString focusedPlanId() const;
    void btnJiHua_NewClick();
    void btnJiHua_DelClick();
    void btnJiHua_RenameClick();

    QPushButton* btnJiHua_New;
    QPushButton* btnJiHua_Del;
    QPushButton* btnJiHua_Rename;
    GridView* tbViewJiHua;
    dataset::QueryModel* dsPlan;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    int focusedPlan() const;
    void btnOKClick();
};
