/*
 * Maintains the list of classes over the data module's shared class query and lets the user pick
 * one. Grid buttons and push buttons trigger the same actions, which work on the focused record,
 * or the first one when none is focused. The grid focus and the query's current record are
 * separate, so focusRecord sets both, and methods that change a row position the query first.
 * Students refer to their class by name, so renaming and deleting also change the student table,
 * in one transaction with the class row.
 */
#include "uBanJi_Mgr.h"

#include "GridView.h"
#include "uDevPublic.h"
#include "QueryRoutines.h"
#include "ShortDateFormat.h"
#include "uCLS_Student.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uMyInputBox.h"
#include "uWinPublic.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

using dataset::DatabaseError;
using dataset::Query;
using dataset::QueryModel;
using dataset::Transaction;

namespace {
const QString kBanJi = QStringLiteral("BanJi");

QString today() {
    return dateToText(QDate::currentDate());
}

QPushButton* actionButton(QAction* action, QWidget* parent) {
    auto* button = new QPushButton(action->text(), parent);
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then
    // trigger one of them.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}
} // namespace

TfrmBanJi_Mgr::TfrmBanJi_Mgr(QWidget* AOwner) : CenteredToolDialog(AOwner) {
    setWindowTitle(QStringLiteral("班级维护"));
    Query* qryBan = dmMain->qryBan;
    // The query is shared and may already be open; reopening is avoided.
    if (!qryBan->isOpen())
        qryBan->open();
    dsBan = new QueryModel(qryBan, this);
    dsBan->setReadOnly(true);
    dsBan->setHeaderLabel(kBanJi, QStringLiteral("班级"));
    dsBan->setHeaderLabel(QStringLiteral("RiQi_Update"), QStringLiteral("更新日期"));

    tbViewBan = new GridView(this);
    tbViewBan->setDataModel(dsBan);
    tbViewBan->setHeaderSorting(false);
    tbViewBan->setOperationsColumn({QStringLiteral("重命名"), QStringLiteral("删除")},
                                   QStringLiteral("*"));
    tbViewBan->setColumnHidden(tbViewBan->columnOfField(QStringLiteral("Id")), true);
    tbViewBan->horizontalHeader()->setSectionResizeMode(tbViewBan->columnOfField(kBanJi),
                                                       QHeaderView::Stretch);
    tbViewBan->setColumnWidth(tbViewBan->columnOfField(QStringLiteral("RiQi_Update")), 150);
    tbViewBan->setColumnWidth(tbViewBan->operationsColumn(), 130);

    actBan_Add = new QAction(QStringLiteral("新增班级"), this);
    actBan_Rename = new QAction(QStringLiteral("重命名"), this);
    actBan_Del = new QAction(QStringLiteral("删除"), this);
    actCancel = new QAction(QStringLiteral("关闭"), this);
    actOK = new QAction(QStringLiteral("确定"), this);
    connect(actBan_Add, &QAction::triggered, this, [this] { actBan_AddExecute(0); });
    connect(actBan_Rename, &QAction::triggered, this, [this] { actBan_AddExecute(1); });
    connect(actBan_Del, &QAction::triggered, this, &TfrmBanJi_Mgr::actBan_DelExecute);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    connect(actOK, &QAction::triggered, this, &TfrmBanJi_Mgr::actOKExecute);
    // The button index follows the captions given to setOperationsColumn: 0 renames, 1 deletes.
    // The clicked row is focused first because both actions work on the focused record.
    connect(tbViewBan, &GridView::rowButtonClicked, this, [this](int record, int button) {
        focusRecord(record);
        (button == 0 ? actBan_Rename : actBan_Del)->trigger();
    });

    btnAdd = actionButton(actBan_Add, this);
    btnCancel = actionButton(actCancel, this);
    // Changes the button only; the action keeps its own text.
    btnCancel->setText(QStringLiteral("取消"));
    btnOK = actionButton(actOK, this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbViewBan, 1);
    layout->addLayout(buttons);
    resize(420, 360);
    // Starts on the record the shared query already stands on.
    focusRecord(qryBan->recNo());
}

int TfrmBanJi_Mgr::focusedClass() const {
    return focusedOrFirstRecord(tbViewBan);
}

// Empty when the list holds no class.
QString TfrmBanJi_Mgr::BanJi() const {
    const int record = focusedClass();
    return record < 0 ? QString() : tbViewBan->value(record, tbViewBan->columnOfField(kBanJi)).toString();
}

// Moves the grid focus and the query together. Records out of range are ignored, so callers may
// pass the -1 that an empty list produces.
void TfrmBanJi_Mgr::focusRecord(int record) {
    if (record < 0 || record >= dmMain->qryBan->recordCount())
        return;
    tbViewBan->setFocusedRecord(record);
    dmMain->qryBan->setRecNo(record);
}

int TfrmBanJi_Mgr::recordOfName(const QString& name) const {
    // Exact and case-sensitive: "Class1" and "class1" are two classes.
    return int(dmMain->qryBan->texts(kBanJi).indexOf(name));
}

bool TfrmBanJi_Mgr::AddBanJi(const QString& name) {
    // A duplicate is not added; the focus moves to the existing class so that the user sees it.
    const int existing = recordOfName(name);
    if (existing >= 0) {
        focusRecord(existing);
        ShowWarning(QStringLiteral("当前班级已经存在，操作失败！"));
        return false;
    }
    Query* qryBan = dmMain->qryBan;
    try {
        qryBan->append();
        qryBan->setValue(QStringLiteral("Id"), NewId());
        qryBan->setValue(kBanJi, name);
        qryBan->setValue(QStringLiteral("RiQi_Update"), today());
        qryBan->post();
    } catch (const DatabaseError& error) {
        // Drops the row begun by append, so the query is not left in the middle of an edit.
        qryBan->cancel();
        ShowError(error.message());
        return false;
    }
    focusRecord(qryBan->recNo());
    return true;
}

bool TfrmBanJi_Mgr::RenameBanJi(const QString& name) {
    const int record = focusedClass();
    if (record < 0)
        return false;
    Query* qryBan = dmMain->qryBan;
    // The grid focus alone does not move the query, and the reads and writes below use its current
    // row.
    qryBan->setRecNo(record);
    const QString oldName = qryBan->text(kBanJi);
    // Must come before the duplicate check, which would find the class itself and report it as
    // already existing.
    if (name == oldName) {
        ShowWarning(QStringLiteral("班级名称没有变化啊？！"));
        return false;
    }
    const int existing = recordOfName(name);
    if (existing >= 0) {
        focusRecord(existing);
        ShowWarning(QStringLiteral("当前班级已经存在，操作失败！"));
        return false;
    }
    // Students belong to a class by its name: they move with it, in the same transaction.
    try {
        // The student update is given this same connection, otherwise it would run outside the
        // transaction. An exception destroys the transaction object before the handler below runs,
        // so refresh reads the rows after it has ended.
        Transaction transaction(*qryBan->connection());
        ExecSQL(QStringLiteral("update tb_XueSheng set BanJi=? where BanJi=?"), {name, oldName},
                qryBan->connection());
        qryBan->setValue(kBanJi, name);
        qryBan->setValue(QStringLiteral("RiQi_Update"), today());
        qryBan->post();
        transaction.commit();
    } catch (const DatabaseError& error) {
        qryBan->cancel();
        qryBan->refresh();
        focusRecord(record);
        ShowError(error.message());
        return false;
    }
    // The settings and the current student also hold the class by name. They follow only after the
    // commit, so a failed rename leaves them on the old name.
    if (IniOptions->ConstCurBanJi == oldName)
        IniOptions->ConstCurBanJi = name;
    if (CurStudent && CurStudent->BanJi() == oldName)
        CurStudent->SetBanJi(name);
    focusRecord(record);
    return true;
}

bool TfrmBanJi_Mgr::deleteBanJi() {
    const int record = focusedClass();
    if (record < 0)
        return false;
    if (AskYesNo(QStringLiteral("确认要删除当前记录吗？")) != IDYES)
        return false;
    Query* qryBan = dmMain->qryBan;
    qryBan->setRecNo(record);
    try {
        Transaction transaction(*qryBan->connection());
        // Deleting a class deletes its students too. They go first, because the class name is read
        // from the row that deleteCurrent removes.
        ExecSQL(QStringLiteral("delete from tb_XueSheng where BanJi=?"), {qryBan->text(kBanJi)},
                qryBan->connection());
        qryBan->deleteCurrent();
        transaction.commit();
    } catch (const DatabaseError& error) {
        qryBan->refresh();
        focusRecord(record);
        ShowError(error.message());
        return false;
    }
    // Keeps the focus at the same position or on the new last row: deleting record 2 of three
    // leaves two rows, and min(2, 1) focuses record 1. After the last class is gone this gives -1,
    // which focusRecord ignores.
    focusRecord(qMin(record, qryBan->recordCount() - 1));
    return true;
}

// Tag 0 adds a class and 1 renames the focused one. A rename without any class ends before the
// user is asked for a name.
void TfrmBanJi_Mgr::actBan_AddExecute(int Tag) {
    if (Tag == 1 && focusedClass() < 0)
        return;
    const QString name =
        MyInputBox(QStringLiteral("录入窗"), QStringLiteral("请输入班级名称"), QStringLiteral("新班级"));
    if (name.isEmpty())
        return;
    if (Tag == 0)
        AddBanJi(name);
    else
        RenameBanJi(name);
}

void TfrmBanJi_Mgr::actBan_DelExecute() {
    deleteBanJi();
}

void TfrmBanJi_Mgr::actOKExecute() {
    const int record = focusedClass();
    if (record < 0) {
        ShowWarning(QStringLiteral("请指定1个班级！"));
        return;
    }
    // The caller finds the chosen class as the query's current record, so the query must be
    // positioned before the dialog closes.
    dmMain->qryBan->setRecNo(record);
    accept();
}

// Shows the students of one class, matched by its exact name. The labels are applied after the
// refresh, when the query has the fields of the new statement.
void OpenBanJiStudents(const QString& className) {
    if (!dmMain->qryBan->isOpen())
        dmMain->qryBan->open();
    RefreshQuery(*dmMain->qryXueSheng, QStringLiteral("select * from tb_XueSheng where BanJi=?"),
                 {className});
    SetFieldLabels(*dmMain->dsXueSheng, FieldLabels);
}
