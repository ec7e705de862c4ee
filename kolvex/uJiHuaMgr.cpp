/*
 * Lists the plans of the shared query dmMain->qryPlan by name and lets the user add, rename,
 * delete or choose one. The grid shows the query through a read-only model, while the buttons
 * change the query itself through storePlan and deletePlan. OK leaves the Id of the chosen plan in
 * JiHuaID; Cancel only closes the dialog and does not undo changes already made with the other
 * buttons.
 */
#include "uJiHuaMgr.h"

#include "GridView.h"
#include "uDevPublic.h"
#include "PlanRoutines.h"
#include "uDmMain.h"
#include "uMyInputBox.h"
#include "uWinPublic.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

using dataset::Query;
using dataset::QueryModel;

TfrmJiHuaMgr::TfrmJiHuaMgr(QWidget* AOwner) : CenteredToolDialog(AOwner) {
    setWindowTitle(QStringLiteral("计划管理"));
    Query* qryPlan = dmMain->qryPlan;
    // The query belongs to dmMain and may already be open; it is opened only when needed and not
    // closed here.
    if (!qryPlan->isOpen())
        qryPlan->open();
    dsPlan = new QueryModel(qryPlan, this);
    dsPlan->setReadOnly(true);
    dsPlan->setHeaderLabel(QStringLiteral("MingCheng"), QStringLiteral("计划名称"));

    btnJiHua_New = new QPushButton(QStringLiteral("新增"), this);
    btnJiHua_Del = new QPushButton(QStringLiteral("删除"), this);
    btnJiHua_Rename = new QPushButton(QStringLiteral("重命名"), this);
    tbViewJiHua = new GridView(this);
    tbViewJiHua->setDataModel(dsPlan);
    tbViewJiHua->setMultiSelect(true);
    // Only the name column is visible. The others are hidden, not removed, because focusedPlanId
    // still reads Id from the grid.
    for (int column = 0; column < tbViewJiHua->model()->columnCount(); ++column) {
        const bool name = tbViewJiHua->fieldName(column).compare(QStringLiteral("MingCheng"),
                                                                 Qt::CaseInsensitive) == 0;
        tbViewJiHua->setColumnHidden(column, !name);
        tbViewJiHua->setColumnFilterable(column, true);
    }
    tbViewJiHua->horizontalHeader()->setStretchLastSection(true);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // Push buttons in a dialog are auto-default and would take Enter when focused; switching that
    // off keeps Enter on OK.
    for (QPushButton* button : {btnJiHua_New, btnJiHua_Del, btnJiHua_Rename, btnCancel})
        button->setAutoDefault(false);
    btnOK->setDefault(true);
    connect(btnJiHua_New, &QPushButton::clicked, this, &TfrmJiHuaMgr::btnJiHua_NewClick);
    connect(btnJiHua_Del, &QPushButton::clicked, this, &TfrmJiHuaMgr::btnJiHua_DelClick);
    connect(btnJiHua_Rename, &QPushButton::clicked, this, &TfrmJiHuaMgr::btnJiHua_RenameClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmJiHuaMgr::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* tools = new QHBoxLayout;
    tools->addWidget(btnJiHua_New);
    tools->addWidget(btnJiHua_Del);
    tools->addWidget(btnJiHua_Rename);
    tools->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(tbViewJiHua, 1);
    layout->addLayout(buttons);
    resize(380, 440);
    // Starts on the query's current record; a negative recNo is raised to 0, the first row.
    if (!qryPlan->isEmpty())
        tbViewJiHua->setFocusedRecord(qMax(0, qryPlan->recNo()));
}

int TfrmJiHuaMgr::focusedPlan() const {
    return focusedOrFirstRecord(tbViewJiHua);
}

// Gives an empty string when there is no record to take the Id from.
QString TfrmJiHuaMgr::focusedPlanId() const {
    const int record = focusedPlan();
    return record < 0 ? QString()
                      : tbViewJiHua->value(record, tbViewJiHua->columnOfField(QStringLiteral("Id")))
                            .toString();
}

void TfrmJiHuaMgr::btnJiHua_NewClick() {
    const QString name = MyInputBox(QStringLiteral("输入框"), QStringLiteral("请输入试卷名称"),
                                    QStringLiteral("新试卷") + planDateText());
    if (name.isEmpty())
        return;
    // Record -1 asks for a new plan, where renaming passes an existing record. An empty id back
    // means nothing was stored, so the focus stays where it was.
    const QString id = storePlan(*dmMain->qryPlan, -1, name);
    if (!id.isEmpty())
        tbViewJiHua->setFocusedRecord(dmMain->qryPlan->recNo());
}

void TfrmJiHuaMgr::btnJiHua_RenameClick() {
    // The record is fixed before the input box opens, so the name goes to the plan that was
    // focused at the click.
    const int record = focusedPlan();
    if (record < 0)
        return;
    const QString name = MyInputBox(QStringLiteral("输入框"), QStringLiteral("请输入试卷名称"),
                                    QStringLiteral("新试卷") + planDateText());
    if (name.isEmpty())
        return;
    if (!storePlan(*dmMain->qryPlan, record, name).isEmpty())
        tbViewJiHua->setFocusedRecord(dmMain->qryPlan->recNo());
}

void TfrmJiHuaMgr::btnJiHua_DelClick() {
    const int record = focusedPlan();
    if (record < 0)
        return;
    // Any answer but yes leaves the plan in place.
    if (AskYesNo(QStringLiteral("删除试卷不会删除试卷中包含的题目") + QLatin1Char('\r') +
                 QStringLiteral("是否确认要删除当前试卷？")) != IDYES)
        return;
    deletePlan(*dmMain->qryPlan, record);
}

void TfrmJiHuaMgr::btnOKClick() {
    // Without plans there is nothing to choose, so the dialog stays open after the message.
    if (dmMain->qryPlan->isEmpty()) {
        ShowError(QStringLiteral("请指定计划！"));
        return;
    }
    // Set before accept, so the caller finds the Id once the dialog has closed.
    JiHuaID = focusedPlanId();
    accept();
}
