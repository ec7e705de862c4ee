/*
 * Moves the packs of several ticked categories into one of them and deletes the emptied rows. The
 * grid shows dmMain's shared category query, which is refreshed after a merge. Button clicks go
 * through the actions, so a merge has one entry point, actMergeExecute, which checks the ticks,
 * asks, writes and restores the focus. mergeCategories runs the dialog and ignores its exec
 * result, because dataChanged is what records a committed merge.
 */
#include "uMergeFenLei.h"

#include "GridView.h"
#include "TickListGrid.h"
#include "uDevPublic.h"
#include "uDmMain.h"
#include "uWinPublic.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using dataset::DatabaseError;
using dataset::QueryModel;
using dataset::SqlCondition;
using dataset::Transaction;

TfrmMergeFenLei::TfrmMergeFenLei(QWidget* AOwner) : CenteredToolDialog(AOwner) {
    setObjectName(QStringLiteral("frmMergeFenLei"));
    setWindowTitle(QStringLiteral("分类合并"));
    dsCategory = new QueryModel(dmMain->qryCategory, this);
    tbViewFenLei =
        createTickListGrid(dsCategory, QStringLiteral("title"), QStringLiteral("分类名称"), this);
    actMerge = new QAction(QStringLiteral("合并"), this);
    actClose = new QAction(QStringLiteral("关闭"), this);
    connect(actMerge, &QAction::triggered, this, &TfrmMergeFenLei::actMergeExecute);
    connect(actClose, &QAction::triggered, this, &QDialog::close);
    btnMerge = new QPushButton(actMerge->text(), this);
    btnClose = new QPushButton(actClose->text(), this);
    connect(btnMerge, &QPushButton::clicked, actMerge, &QAction::trigger);
    connect(btnClose, &QPushButton::clicked, actClose, &QAction::trigger);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnMerge);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbViewFenLei, 1);
    layout->addLayout(buttons);
    resize(360, 420);
}

void TfrmMergeFenLei::actMergeExecute() {
    const QStringList ids = GetColumnValues(tbViewFenLei, tbViewFenLei->tickColumn(),
                                            tbViewFenLei->columnOfField(QStringLiteral("id")), true,
                                            false);
    if (ids.size() < 2) {
        ShowWarning(QStringLiteral("请选取两个或两个以上要合并的分类！"));
        return;
    }
    if (AskYesNo(QStringLiteral("当前选定分类的内容将合并到第一个选择项，其余项将被删除。\r确定要继续吗？")) !=
        IDYES)
        return;
    // The first id stays and the rest go: with ids 7, 3, 9 the target is 7, the packs of 3 and 9
    // get CateId 7, and rows 3 and 9 are deleted. The size check above keeps the list of others
    // from being empty.
    const QString target = ids.first();
    QVariantList others;
    for (qsizetype i = 1; i < ids.size(); ++i)
        others.append(ids.at(i));
    try {
        // The packs move and the emptied categories go together, or neither does.
        const SqlCondition merged = SqlCondition::in(QStringLiteral("CateId"), others);
        const SqlCondition removed = SqlCondition::in(QStringLiteral("id"), others);
        Transaction transaction(*dmMain->conMain);
        // The target is bound ahead of the condition's values because its placeholder comes first
        // in the statement.
        ExecSQL(QStringLiteral("update tb_pack set CateId = ? where ") + merged.sql(),
                QVariantList{target} + merged.values());
        ExecSQL(QStringLiteral("delete from tb_Category where ") + removed.sql(), removed.values());
        transaction.commit();
        // Set between commit and refresh, so that an error thrown by the refresh still leaves the
        // merge reported to the owner.
        dataChanged = true;
        dmMain->qryCategory->refresh();
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        return;
    }
    // Deleted rows can shift the target's record number, so it is looked up again by id; -1 leaves
    // the focus alone.
    const int record =
        int(dmMain->qryCategory->texts(QStringLiteral("id")).indexOf(target));
    if (record >= 0)
        tbViewFenLei->setFocusedRecord(record);
}

bool mergeCategories(QWidget* owner) {
    TfrmMergeFenLei dialog(owner);
    dialog.exec();
    return dialog.dataChanged;
}
