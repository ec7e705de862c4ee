/*
 * Lists the bank's questions in a grid above a preview of the focused question's parts, and runs
 * batch, row and print commands on them. GetQuestions puts a condition into one fixed select and
 * refreshes the data module's shared qryBankQuestions, which the grid shows; a change of focus
 * then loads the whole question through qryBankSingleQuestion into the preview tabs. Batch
 * commands take the ticked rows, and after a store change the rows are either updated in place or
 * reloaded through OnGetNavData. dmMain must exist before construction, and InitListLayout, which
 * reads IniOptions, comes after it. The On... callbacks may be left unset, as they are tested
 * before each call.
 */
#include "uFraBank_List.h"

#include "GridView.h"
#include "LayoutFile.h"
#include "PartPreviewTabs.h"
#include "PartViewer.h"
#include "PickListDelegate.h"
#include "PickListModel.h"
#include "PlanRoutines.h"
#include "QueryRoutines.h"
#include "SpinBoxDelegate.h"
#include "uBatch_ChangeProperties.h"
#include "uConst.h"
#include "uDevPublic.h"
#include "uDmMain.h"
#include "uFraModuleExportLocal.h"
#include "uFraRTFDoc.h"
#include "uIniOptions.h"
#include "uPrintPreview.h"
#include "uWinPublic.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

using dataset::Query;
using dataset::QueryModel;
using dataset::SqlCondition;
using dataset::Transaction;
using dataset::appendRows;

// The constructor does not set this pointer. The destructor clears it if it still points at the
// object being destroyed.
TfraBank_List* fraBank_List = nullptr;

namespace {
// One key names the grid both in the stored layout file and in m_keptLayout, the copy held in
// memory across statements.
const QString kGridSection = QStringLiteral("bandViewTiMuList");
const QString kSplitter = QStringLiteral("splitBankList");

// "%s" takes the text of a condition, whose values are bound separately. The five large part
// columns are left out on purpose of size: PreviewQuestion reads them for one question at a time.
// Rows with the same PosID fall back to rowid, so their order stays the same from one refresh to
// the next. Fields named in kShownColumns must appear here, because setupColumns looks each one
// up.
const QString kSelectQuestions = QStringLiteral(
    "select a.rowid as rowid, a.id, a.originalCode, a.lvl, a.description, a.captureDate,"
    " a.packId, a.posId, a.quesType, a.reason, a.remark, a.examCount, a.examPoint, a.src,"
    " a.difficulty from tb_question a where %s order by a.PosID, a.rowid");

// The columns the user sees, in order, with their captions.
const struct {
    const char* field;
    const char* caption;
} kShownColumns[] = {
    {"lvl", "层级"},         {"quesType", "题型"},    {"src", "来源"},
    {"difficulty", "难度"},  {"examPoint", "考点"},   {"originalCode", "题号"},
    {"description", "关键字"},
};
// Hidden columns the user cannot show; "编号" (rowid) is hidden but may be shown.
const char* const kFixedHiddenColumns[] = {"id",     "packId", "posId",    "reason",
                                           "remark", "captureDate", "examCount"};

// The five parts in page order, with their output settings.
const struct {
    // An entry's index is shared by the check boxes, the viewers, the settings in
    // bindExportSettings and the bits built in actPrintExecute. A change of order here has to be
    // made in all of those arrays as well.
    const char* caption;
    const char* field;
} kParts[] = {
    {"题干", "question"},      {"答案", "answer"},        {"错误", "annex"},
    {"同类题", "similarQuestion"}, {"提高题", "improveQuestion"},
};

// These are the button ids in rgExportRange and also the numbers kept in IniOptions->ExportRange,
// so changing them changes the meaning of settings already saved. A stored value other than
// kRangeChecked is shown as "all".
constexpr int kRangeAll = 10;
constexpr int kRangeChecked = 11;

// Builds a condition on the plain column "id", with the ids as bound values. It suits statements
// that read or change one table without an alias.
SqlCondition idsCondition(const QStringList& ids) {
    QVariantList values;
    values.reserve(ids.size());
    for (const QString& id : ids)
        values.append(id);
    return SqlCondition::in(QStringLiteral("id"), values, dmMain->conMain);
}

// Runs `sql` (with "%s" for the id list) on the ids.
void execOnIds(const QString& sql, const QVariantList& leading, const QStringList& ids) {
    // The "?" are filled from left to right, so the values of the set clause must come before the
    // ids. For "set packId = ? where %s" with two ids, the pack is bound first and then the two
    // ids.
    const SqlCondition condition = idsCondition(ids);
    ExecSQL(QString(sql).replace(QLatin1String("%s"), condition.sql()), leading + condition.values());
}
} // namespace

// The order of the build steps matters: the options bar and the grid use actions made by
// buildActions, and the splitter takes the panels made by buildGrid and buildPreview.
TfraBank_List::TfraBank_List(QWidget* AOwner) : QWidget(AOwner) {
    setObjectName(QStringLiteral("fraBank_List"));
    // Both pickers are held as callable members, so another function can take the place of the
    // dialog. An empty result means that nothing was chosen, and the callers then stop.
    selectPackId = [] { return SelectPackId(); };
    selectJiHuaId = [] { return SelectJiHuaId(); };
    buildActions();
    buildOptionsBar();
    buildGrid();
    buildPreview();

    splitBankList = new QSplitter(Qt::Vertical, this);
    splitBankList->setObjectName(kSplitter);
    splitBankList->addWidget(pnlGrid);
    splitBankList->addWidget(pcPreview);
    splitBankList->setChildrenCollapsible(false);
    // Index 0 is the grid, so it takes the extra height when the window grows.
    splitBankList->setStretchFactor(0, 1);
    // The preview's five side tabs need about 320 pixels.
    splitBankList->setSizes({380, 320});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bank module takes the operations bar's items into its own toolbar and hides this one;
    // laid out here, it never lies over the options bar wherever the list stands.
    layout->addWidget(barBankListOperate);
    layout->addWidget(barMgrBankListBar1);
    layout->addWidget(splitBankList, 1);
}

// Clears the shared pointer only when it refers to this object, so destroying a second list leaves
// the first one reachable.
TfraBank_List::~TfraBank_List() {
    if (fraBank_List == this)
        fraBank_List = nullptr;
}

// The tag is kept twice: the lambda passes it to the handler, and the action's data holds it for
// the object names set in buildActions. The member pointer lets batch and row actions share this
// code.
QAction* TfraBank_List::makeAction(const QString& caption, int Tag,
                                   void (TfraBank_List::*handler)(int)) {
    auto* action = new QAction(caption, this);
    action->setData(Tag);
    connect(action, &QAction::triggered, this, [this, handler, Tag] { (this->*handler)(Tag); });
    return action;
}

// The tags here must match the cases in actBatchExecute (0 to 8) and actRecordExecute (0 to 3).
// The two series are separate: tag 0 is "edit" for a batch but "move up" for a row.
void TfraBank_List::buildActions() {
    actBatch_Edit = makeAction(QStringLiteral("编辑"), 0, &TfraBank_List::actBatchExecute);
    actBatch_Del = makeAction(QStringLiteral("删除"), 1, &TfraBank_List::actBatchExecute);
    actBatch_ChangeDir = makeAction(QStringLiteral("更改目录"), 2, &TfraBank_List::actBatchExecute);
    actBatch_ChangeProperties =
        makeAction(QStringLiteral("修改属性"), 3, &TfraBank_List::actBatchExecute);
    actBatch_SaveAs = makeAction(QStringLiteral("另存"), 4, &TfraBank_List::actBatchExecute);
    actBatch_UpLvl = makeAction(QStringLiteral("提升1级"), 5, &TfraBank_List::actBatchExecute);
    actBatch_DownLvl = makeAction(QStringLiteral("降低1级"), 6, &TfraBank_List::actBatchExecute);
    actBatch_Add2Plan = makeAction(QStringLiteral("添加到计划"), 7, &TfraBank_List::actBatchExecute);
    actBatch_Remove4Plan =
        makeAction(QStringLiteral("从计划中移除"), 8, &TfraBank_List::actBatchExecute);
    actRecord_Up = makeAction(QStringLiteral("上移"), 0, &TfraBank_List::actRecordExecute);
    actRecord_Down = makeAction(QStringLiteral("下移"), 1, &TfraBank_List::actRecordExecute);
    actEditCurTiMu = makeAction(QStringLiteral("编辑当前题目"), 2, &TfraBank_List::actRecordExecute);
    actDelCurTiMu = makeAction(QStringLiteral("删除当前题目"), 3, &TfraBank_List::actRecordExecute);
    actPrint = new QAction(QStringLiteral("输出题目"), this);
    connect(actPrint, &QAction::triggered, this, &TfraBank_List::actPrintExecute);
    // Object names come from the tags, so the edit action is actBatch_0 and the one that removes
    // from plans is actBatch_8.
    for (QAction* action : batchActions())
        action->setObjectName(QStringLiteral("actBatch_%1").arg(action->data().toInt()));
    actPrint->setObjectName(QStringLiteral("actPrint"));

    barBankListOperate = new QToolBar(QStringLiteral("列表操作"), this);
    barBankListOperate->addWidget(new QLabel(QStringLiteral("批量处理勾选题目："), barBankListOperate));
    // The toolbar and the context menu hold the same action objects, so enabling or disabling an
    // action shows in both.
    barBankListOperate->addActions(batchActions());

    pmList = new QMenu(this);
    pmList->addActions({actBatch_Edit, actBatch_SaveAs});
    pmList->addSeparator();
    pmList->addAction(actBatch_Del);
    pmList->addSeparator();
    pmList->addAction(actBatch_ChangeDir);
    pmList->addSeparator();
    pmList->addAction(actBatch_ChangeProperties);
    pmList->addSeparator();
    pmList->addActions({actBatch_UpLvl, actBatch_DownLvl});
    pmList->addSeparator();
    pmList->addActions({actBatch_Add2Plan, actBatch_Remove4Plan});
}

// Gives the toolbar order, which is also the tag order. It can be used only after buildActions has
// created the actions.
QList<QAction*> TfraBank_List::batchActions() const {
    return {actBatch_Edit,   actBatch_Del,     actBatch_ChangeDir,
            actBatch_ChangeProperties, actBatch_SaveAs, actBatch_UpLvl,
            actBatch_DownLvl, actBatch_Add2Plan, actBatch_Remove4Plan};
}

void TfraBank_List::buildOptionsBar() {
    barMgrBankListBar1 = new QToolBar(QStringLiteral("选项"), this);
    barMgrBankListBar1->setMovable(false);
    barMgrBankListBar1->addWidget(new QLabel(QStringLiteral("输出内容："), barMgrBankListBar1));
    // The array holds the addresses of the members, so the loop can create each box and store it
    // in its field. The order follows kParts.
    QCheckBox** boxes[] = {&chkExportQuestion, &chkExportAnswer, &chkExportAnnex,
                           &chkExportSimilar, &chkExportImprove};
    for (int i = 0; i < 5; ++i) {
        *boxes[i] = new QCheckBox(QString::fromUtf8(kParts[i].caption), barMgrBankListBar1);
        barMgrBankListBar1->addWidget(*boxes[i]);
    }
    barMgrBankListBar1->addSeparator();
    barMgrBankListBar1->addWidget(new QLabel(QStringLiteral("输出范围："), barMgrBankListBar1));
    // The group makes the two buttons exclusive, and the ids given here are the values that
    // bindExportSettings stores.
    rgExportRange = new QButtonGroup(this);
    rbRangeAll = new QRadioButton(QStringLiteral("全部题目"), barMgrBankListBar1);
    rbRangeChecked = new QRadioButton(QStringLiteral("勾选题目"), barMgrBankListBar1);
    rgExportRange->addButton(rbRangeAll, kRangeAll);
    rgExportRange->addButton(rbRangeChecked, kRangeChecked);
    barMgrBankListBar1->addWidget(rbRangeAll);
    barMgrBankListBar1->addWidget(rbRangeChecked);
    barMgrBankListBar1->addSeparator();
    barMgrBankListBar1->addAction(actPrint);
}

// Sets up what does not depend on the statement's columns. The model gets its columns only when a
// query opens, so the column layout is left to the modelReset handler below.
void TfraBank_List::buildGrid() {
    pnlGrid = new QWidget(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    bandViewTiMuList = new GridView(pnlGrid);
    bandViewTiMuList->setObjectName(QStringLiteral("bandViewTiMuList"));
    QueryModel* model = dmMain->dsBankQuestions;
    for (const auto& column : kShownColumns)
        model->setHeaderLabel(QString::fromLatin1(column.field), QString::fromUtf8(column.caption));
    model->setHeaderLabel(QStringLiteral("reason"), QStringLiteral("出错原因"));
    model->setHeaderLabel(QStringLiteral("rowid"), QStringLiteral("编号"));
    model->setColumnReadOnly(QStringLiteral("rowid"));
    bandViewTiMuList->setDataModel(model);
    bandViewTiMuList->setTickColumn(true);
    bandViewTiMuList->setOperationsColumn({QStringLiteral("编辑"), QStringLiteral("删除"),
                                           QStringLiteral("上移"), QStringLiteral("下移")},
                                          QStringLiteral("操作"));
    bandViewTiMuList->setMultiSelect(true);
    bandViewTiMuList->setFixedRowHeight(28);
    bandViewTiMuList->setHeaderHeight(46);
    bandViewTiMuList->setEditTriggers(QAbstractItemView::DoubleClicked |
                                      QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::SelectedClicked);
    // The row number ("#") is the record's index + 1, shown in the row header.
    bandViewTiMuList->verticalHeader()->setVisible(true);
    bandViewTiMuList->setCornerButtonEnabled(false);
    bandViewTiMuList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in the coordinates of its viewport, so the viewport and
    // not the grid maps it to the screen.
    connect(bandViewTiMuList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        pmList->popup(bandViewTiMuList->viewport()->mapToGlobal(pos));
    });
    for (const char* field : kFixedHiddenColumns)
        bandViewTiMuList->setColumnCustomizable(QString::fromLatin1(field), false);
    // The order must match the captions given to setOperationsColumn: button 0 edits, 1 deletes, 2
    // moves up and 3 moves down.
    QAction* const rowActions[] = {actEditCurTiMu, actDelCurTiMu, actRecord_Up, actRecord_Down};
    connect(bandViewTiMuList, &GridView::rowButtonClicked, this, [this, rowActions](int record, int button) {
        // The row actions work on the focused record, so the clicked row has to get the focus
        // before the action is triggered.
        bandViewTiMuList->setFocusedRecord(record);
        if (button >= 0 && button < 4)
            rowActions[button]->trigger();
    });
    // These connections must follow setDataModel, because a view gets a new selection model when
    // its model is set.
    connect(bandViewTiMuList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfraBank_List::focusedRecordChanged);
    connect(bandViewTiMuList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfraBank_List::selectionChanged);
    connect(model, &QueryModel::postFailed, this, [](const QString& message) { ShowError(message); });

    // A new statement resets the grid's columns; the user's layout is carried across it.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Remembered so that the modelReset handler can tell whether the new statement has other
        // columns.
        m_columnsBeforeReset = dmMain->qryBankQuestions->columnNames();
        // Closing the query leaves the grid without columns; that is no layout to keep.
        if (bandViewTiMuList->columnOfField(QStringLiteral("id")) >= 0)
            bandViewTiMuList->saveLayout(m_keptLayout, kGridSection);
    });
    // After a reset there are four cases. Without an id column nothing is done, and the kept
    // layout waits for the next statement. With the same columns the header is left alone. With
    // other columns the kept layout is restored if there is one. Otherwise this is the first
    // statement with columns, which gets the default layout and then the stored one over it.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (bandViewTiMuList->columnOfField(QStringLiteral("id")) < 0)
            return;
        // The header keeps its sections across a reset that leaves their number as it was, so
        // the same columns again still have the user's layout.
        if (dmMain->qryBankQuestions->columnNames() == m_columnsBeforeReset)
            return;
        if (m_keptLayout.hasSection(kGridSection)) {
            bandViewTiMuList->restoreLayout(m_keptLayout, kGridSection);
        } else {
            // The first statement with columns: the default layout, then the stored one.
            setupColumns();
            propertiesStoreBankList.restore();
        }
    });

    auto* layout = new QVBoxLayout(pnlGrid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bandViewTiMuList);
}

// Builds the default layout: all data columns are hidden, then those in kShownColumns are shown
// and put in order. Without an id column there is no statement to lay out, and nothing changes.
void TfraBank_List::setupColumns() {
    GridView* view = bandViewTiMuList;
    if (view->columnOfField(QStringLiteral("id")) < 0)
        return;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isUnboundColumn(c))
            view->setColumnHidden(c, true);
    QHeaderView* header = view->horizontalHeader();
    // Visual position 0 is left as it is. The operations column goes to 1, lvl to 2, and so on up
    // to description at 8.
    int position = 1;
    // moveSection works with visual positions while the grid's lookups give logical columns, so
    // each column is converted just before its move; earlier moves may have shifted it.
    header->moveSection(header->visualIndex(view->operationsColumn()), position++);
    for (const auto& shown : kShownColumns) {
        const int c = view->columnOfField(QString::fromLatin1(shown.field));
        view->setColumnHidden(c, false);
        header->moveSection(header->visualIndex(c), position++);
    }
    view->setColumnWidth(view->operationsColumn(), 200);
    // The view does not take ownership of a column delegate, so the view is passed as the parent
    // that deletes it.
    view->setItemDelegateForColumn(view->columnOfField(QStringLiteral("lvl")),
                                   new SpinBoxDelegate(1, 1000, view));
    view->setItemDelegateForColumn(view->columnOfField(QStringLiteral("quesType")),
                                   new PickListDelegate(dmMain->cbbItemQuesTypes, view));
}

// Looks the field up at each call, since column numbers depend on the current statement. A
// negative result means the statement lacks the field.
int TfraBank_List::column(const QString& field) const {
    return bandViewTiMuList->columnOfField(field);
}

// Pages are added in kParts order, the same order in which PreviewQuestion hands over the parts.
void TfraBank_List::buildPreview() {
    pcPreview = new PartPreviewTabs(this);
    pcPreview->setTabPosition(QTabWidget::West);
    pcPreview->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 32px; }"));
    PartViewer** viewers[] = {&rvQuestion, &rvAnswer, &rvAnnex, &rvSimilar, &rvImprove};
    for (int i = 0; i < 5; ++i)
        *viewers[i] = pcPreview->addPartPage(QString::fromUtf8(kParts[i].caption));
    pcPreview->setCurrentIndex(0);
}

// Shows the saved settings first and connects the signals afterwards, so loading does not write
// anything back. It should run once for each list, because a second call would connect every
// signal again.
void TfraBank_List::bindExportSettings() {
    bool* settings[] = {&IniOptions->ExportQuestion, &IniOptions->ExportAnswer,
                        &IniOptions->ExportAnnex, &IniOptions->ExportSimilar,
                        &IniOptions->ExportImprove};
    QCheckBox* boxes[] = {chkExportQuestion, chkExportAnswer, chkExportAnnex, chkExportSimilar,
                          chkExportImprove};
    for (int i = 0; i < 5; ++i) {
        boxes[i]->setChecked(*settings[i]);
        // The lambda keeps only the index and goes through IniOptions at each toggle, so no
        // address inside the settings object is held.
        const int part = i;
        connect(boxes[i], &QCheckBox::toggled, this, [part](bool on) {
            bool* targets[] = {&IniOptions->ExportQuestion, &IniOptions->ExportAnswer,
                               &IniOptions->ExportAnnex, &IniOptions->ExportSimilar,
                               &IniOptions->ExportImprove};
            *targets[part] = on;
        });
    }
    (IniOptions->ExportRange == kRangeChecked ? rbRangeChecked : rbRangeAll)->setChecked(true);
    // A switch of range reports two toggles, one button going off and the other on. Only the one
    // going on carries the new value.
    connect(rgExportRange, &QButtonGroup::idToggled, this, [](int id, bool on) {
        if (on)
            IniOptions->ExportRange = id;
    });
}

// The grid and the splitter are registered before restore, which needs to know them. The empty
// condition then opens a statement with columns but no rows, and the resulting model reset applies
// the default and the stored grid layout.
void TfraBank_List::InitListLayout() {
    bindExportSettings();
    propertiesStoreBankList.setFileName(AppPath + QStringLiteral("LayoutQuestionBankList"));
    propertiesStoreBankList.addGrid(kGridSection, bandViewTiMuList);
    propertiesStoreBankList.addSplitter(kSplitter, splitBankList);
    propertiesStoreBankList.setActive(true);
    propertiesStoreBankList.restore();
    // The grid gets its columns, and with them the stored layout, from the first statement; an
    // empty one gives them at once where the store is there.
    if (dmMain->conMain->isOpen())
        GetQuestions({});
    // Switched off here for both the toolbar and the menu, until other code enables it for a list
    // that belongs to plans.
    actBatch_Remove4Plan->setEnabled(false);
}

// Rows and preview ----------------------------------------------------------------------------

void TfraBank_List::GetQuestions(const SqlCondition& condition) {
    // While this is false, focusedRecordChanged does nothing. The reset and the focus change below
    // would otherwise each load a question; now the preview is loaded once, at the end.
    m_focusAttached = false;
    // No rows for an empty condition. "a.id is null" says the same but, on a column that can
    // never be null, makes SQLite read (and decrypt) every question to find none; a constant
    // false condition is decided before any row is read.
    const SqlCondition where =
        condition.isEmpty() ? SqlCondition(QStringLiteral("0 = 1")) : condition;
    showingStoreErrors([&] {
        RefreshQuery(*dmMain->qryBankQuestions, QString(kSelectQuestions).replace(QLatin1String("%s"), where.sql()),
                     where.values());
    });
    // The first shown row need not be record 0 when the grid is sorted or filtered, so the row is
    // translated into a record number.
    if (bandViewTiMuList->recordCount() > 0)
        bandViewTiMuList->setFocusedRecord(bandViewTiMuList->recordOfShownRow(0));
    PreviewQuestion();
    m_focusAttached = true;
}

// Reads the id from the grid's focused record and gives an empty string when no record has the
// focus.
QString TfraBank_List::currentId() const {
    const int record = bandViewTiMuList->focusedRecord();
    return record < 0 ? QString() : bandViewTiMuList->value(record, column(QStringLiteral("id"))).toString();
}

// Loads the whole question, including the parts that the list's select leaves out. setParts is
// called in every case: if loading failed or no row matched, it gets an empty list and not the
// parts of the previous question.
void TfraBank_List::PreviewQuestion() {
    Query* single = dmMain->qryBankSingleQuestion;
    const bool loaded = showingStoreErrors([&] {
        RefreshQuery(*single, QStringLiteral("select * from tb_Question where id = ?"), {currentId()});
    });
    QList<QByteArray> parts;
    if (loaded && !single->isEmpty())
        for (const auto& p : kParts)
            parts.append(single->value(0, single->fieldIndex(QString::fromLatin1(p.field))).toByteArray());
    pcPreview->setParts(parts);
}

// GetQuestions and moveRecord hold this back while they move the focus themselves, and each calls
// PreviewQuestion once when done.
void TfraBank_List::focusedRecordChanged() {
    if (m_focusAttached)
        PreviewQuestion();
}

// Selecting two or more rows ticks them for the batch commands, while a single selected row is
// left as it is. Ticks are only added: if one of three selected rows is already ticked, the other
// two get a tick, and deselecting removes none.
void TfraBank_List::selectionChanged() {
    const QList<int> selected = bandViewTiMuList->selectedRecords();
    if (selected.size() < 2)
        return;
    for (int record : selected)
        if (!bandViewTiMuList->isTicked(record))
            bandViewTiMuList->setTicked(record, true);
}

// The fourth argument limits the result to ticked rows; actPrintExecute passes the state of its
// range button in the same place.
QStringList TfraBank_List::checkedIds() const {
    GridView* view = bandViewTiMuList;
    return GetColumnValues(view, view->tickColumn(), column(QStringLiteral("id")), true, false);
}

// Batch actions ---------------------------------------------------------------------------

void TfraBank_List::actBatchExecute(int Tag) {
    // Finishes a cell edit that is still open, so that its value is posted before the command
    // reads the rows or changes the store.
    bandViewTiMuList->postEdit();
    const QStringList ids = checkedIds();
    if (ids.isEmpty()) {
        ShowWarning(QStringLiteral("请选择要处理的题目!"));
        return;
    }
    switch (Tag) {
    case 0:
        if (OnEditQuestions)
            OnEditQuestions(ids);
        break;
    case 1:
        deleteQuestions(ids);
        break;
    case 2:
        changePack(ids);
        break;
    case 3:
        changeProperties(ids);
        break;
    case 4:
        copyToPack(ids);
        break;
    case 5:
        changeLevel(ids, 1);
        break;
    case 6:
        changeLevel(ids, -1);
        break;
    case 7:
        addToPlan(ids);
        break;
    case 8:
        removeFromPlans(ids);
        break;
    default:
        break;
    }
}

// Works from the tick column itself and not from the id list, which is why the parameter has no
// name.
void TfraBank_List::deleteQuestions(const QStringList&) {
    if (AskYesNo(QStringLiteral("确认要删除选中的记录吗？")) != IDYES)
        return;
    // Exactly the ticked rows shown go, in one transaction; a ticked row a filter hides stays.
    GridView* view = bandViewTiMuList;
    DeleteCheckedRecords(view, view->tickColumn());
}

// Reloading may bring other rows and drops the marks, so the ticks are set again by id. An id that
// is no longer listed simply has no row to tick.
void TfraBank_List::reloadAndTick(const QStringList& ids) {
    if (OnGetNavData)
        OnGetNavData();
    GridView* view = bandViewTiMuList;
    SetCheckColumn(view, view->tickColumn(), true, column(QStringLiteral("id")), &ids);
}

// Only the chosen id leaves this method. Both settings are put back whether or not a pack was
// chosen, and callers take an empty id as a cancel.
QString TfraBank_List::pickTargetPack() {
    // The picker makes the chosen pack the current one; the list goes on showing the questions
    // the user is working on, so the navigation keeps its place.
    const QString category = IniOptions->ConstCurFenLeiID;
    const QString pack = IniOptions->ConstCurMuLuID;
    const QString target = selectPackId();
    IniOptions->ConstCurFenLeiID = category;
    IniOptions->ConstCurMuLuID = pack;
    return target;
}

void TfraBank_List::changePack(const QStringList& ids) {
    const QString pack = pickTargetPack();
    if (pack.isEmpty())
        return;
    const bool moved = showingStoreErrors([&] {
        // If the update throws, the block is left before commit and the transaction is rolled
        // back. showingStoreErrors then returns false, and the list is not reloaded.
        Transaction transaction(*dmMain->conMain);
        execOnIds(QStringLiteral("update tb_question set packId = ? where %s"), {pack}, ids);
        transaction.commit();
    });
    if (moved)
        reloadAndTick(ids);
}

void TfraBank_List::changeProperties(const QStringList& ids) {
    FieldAssignments assignments;
    {
        TfrmBatch_ChangeProperties dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        assignments = dialog.updateSQLContent();
    }
    if (assignments.isEmpty())
        return;
    // Builds the set clause and its values side by side, so they stay in the same order.
    // Assignments for src and remark, for example, give "src = ?,remark = ?" with two values.
    // Field names go into the statement as text and therefore have to be column names.
    QStringList sets;
    QVariantList values;
    for (const auto& [field, value] : assignments) {
        sets << field + QStringLiteral(" = ?");
        values << value;
    }
    GridView* view = bandViewTiMuList;
    // arg fills in %1 and leaves "%s" alone, which execOnIds later replaces with the id condition.
    updateAndShow(QStringLiteral("update tb_question set %1 where %s").arg(sets.join(QLatin1Char(','))),
                  values, ids,
                  [&] { return SetCheckedRecordsFields(view, view->tickColumn(), assignments); });
}

// Changes the store and the grid as one unit. The grid is updated inside the transaction, which is
// committed only if showInGrid returns true. An exception or a false result leaves the store as it
// was, and the refresh then removes from the grid whatever had already been changed there.
void TfraBank_List::updateAndShow(const QString& sql, const QVariantList& leading,
                                  const QStringList& ids, const std::function<bool()>& showInGrid) {
    // Stays false if the statement throws before the grid is reached.
    bool shown = false;
    const bool stored = showingStoreErrors([&] {
        Transaction transaction(*dmMain->conMain);
        execOnIds(sql, leading, ids);
        shown = showInGrid();
        if (shown)
            transaction.commit();
    });
    // Whatever failed was rolled back (and shown); the rows show the store again.
    if (!stored || !shown)
        showingStoreErrors([] { dmMain->qryBankQuestions->refresh(); });
}

// Copies whole questions into another pack. Each copy gets a new id and the target pack, and every
// other column that "select *" returns, such as the position, keeps its value.
void TfraBank_List::copyToPack(const QStringList& ids) {
    const QString pack = pickTargetPack();
    if (pack.isEmpty())
        return;
    const bool copied = showingStoreErrors([&] {
        const SqlCondition condition = idsCondition(ids);
        const auto source = OpenSQL(QStringLiteral("select * from tb_Question where ") + condition.sql(),
                                    condition.values());
        const QStringList columns = source->columnNames();
        const int idColumn = source->fieldIndex(QStringLiteral("Id"));
        const int packColumn = source->fieldIndex(QStringLiteral("packId"));
        QList<QVariantList> rows;
        rows.reserve(source->recordCount());
        for (int r = 0; r < source->recordCount(); ++r) {
            QVariantList row = source->row(r);
            row[idColumn] = NewId();
            row[packColumn] = pack;
            rows.append(row);
        }
        // All rows are read and changed before the transaction opens, so it covers the insert
        // alone, and either all copies are stored or none.
        Transaction transaction(*dmMain->conMain);
        appendRows(columns, rows, *dmMain->conMain, QStringLiteral("tb_question"));
        transaction.commit();
    });
    // These are the ids of the originals, so the ticks return to them and not to the copies.
    if (copied)
        reloadAndTick(ids);
}

// The change is relative, so each question moves from its own level: with amount 1, levels 2 and 5
// become 3 and 6. The grid adds the same amount to the ticked rows, which saves a reload.
void TfraBank_List::changeLevel(const QStringList& ids, int amount) {
    GridView* view = bandViewTiMuList;
    updateAndShow(QStringLiteral("update tb_question set Lvl = lvl + ? where %s"), {amount}, ids, [&] {
        return AddToCheckedRecordsField(view, view->tickColumn(), column(QStringLiteral("lvl")), amount);
    });
}

void TfraBank_List::addToPlan(const QStringList& ids) {
    const QString plan = selectJiHuaId();
    if (plan.isEmpty())
        return;
    // The last argument selects adding; removeFromPlans passes false to take the ids out.
    showingStoreErrors([&] { updatePlanIds(*dmMain->conMain, plan, ids, true); });
}

void TfraBank_List::removeFromPlans(const QStringList& ids) {
    if (AskYesNo(QStringLiteral("确认要从试卷中移除上述题目吗？")) != IDYES)
        return;
    // Without the callback there are no plans, and the loop below changes nothing.
    const QStringList plans = OnGetPlanIds ? OnGetPlanIds() : QStringList();
    const bool removed = showingStoreErrors([&] {
        // One transaction covers all the plans, so a failure at the second plan also undoes the
        // removal from the first.
        Transaction transaction(*dmMain->conMain);
        for (const QString& plan : plans)
            updatePlanIds(*dmMain->conMain, plan, ids, false);
        transaction.commit();
    });
    if (removed && OnGetNavData)
        OnGetNavData();
}

// Row actions -----------------------------------------------------------------------------

void TfraBank_List::actRecordExecute(int Tag) {
    // Row actions need a focused record. The row buttons set it just before they trigger an
    // action.
    if (bandViewTiMuList->focusedRecord() < 0)
        return;
    switch (Tag) {
    case 0:
    case 1:
        // The tag serves as the direction: 0 moves up, 1 moves down.
        moveRecord(Tag);
        break;
    case 2:
        if (OnEditQuestions)
            OnEditQuestions({currentId()});
        break;
    case 3:
        deleteCurrent();
        break;
    default:
        break;
    }
}

// Moves a question by swapping its PosID with that of its neighbour, since the list is ordered by
// PosID. With positions 3 and 5, moving the second row up gives it 3 and the other 5. The
// neighbour is the next row shown, so rows hidden by a filter are passed over. At the first or
// last shown row nothing happens.
void TfraBank_List::moveRecord(int direction) {
    GridView* view = bandViewTiMuList;
    const int record = view->focusedRecord();
    const int row = view->shownRowOfRecord(record);
    const int neighbourRow = direction == 0 ? row - 1 : row + 1;
    if (row < 0 || neighbourRow < 0 || neighbourRow >= view->shownRowCount())
        return;
    const int neighbour = view->recordOfShownRow(neighbourRow);
    const int idColumn = column(QStringLiteral("id"));
    const int posColumn = column(QStringLiteral("posId"));
    // Ids and positions are read before anything is written, because record numbers may stand for
    // other questions after the refresh.
    const QString id = view->value(record, idColumn).toString();
    const QVariant position = view->value(record, posColumn);
    const QString neighbourId = view->value(neighbour, idColumn).toString();
    const QVariant neighbourPosition = view->value(neighbour, posColumn);
    // Painting is held back until the last line, so the user sees only the final order. An early
    // return added in between would leave the grid frozen.
    view->setUpdatesEnabled(false);
    showingStoreErrors([&] {
        Transaction transaction(*dmMain->conMain);
        ExecSQL(QStringLiteral("update tb_question set PosID = ? where id = ?"), {neighbourPosition, id});
        ExecSQL(QStringLiteral("update tb_question set PosID = ? where id = ?"), {position, neighbourId});
        transaction.commit();
    });
    // Keeps the refresh and the new focus from loading the preview; the single call at the end
    // does that.
    m_focusAttached = false;
    showingStoreErrors([] { dmMain->qryBankQuestions->refresh(); });
    // The place of the id in the refreshed rows is its new record number. If the id is not found,
    // the focus is left alone.
    const int moved = int(dmMain->qryBankQuestions->texts(QStringLiteral("id")).indexOf(id));
    if (moved >= 0)
        view->setFocusedRecord(moved);
    m_focusAttached = true;
    PreviewQuestion();
    view->setUpdatesEnabled(true);
}

void TfraBank_List::deleteCurrent() {
    if (AskYesNo(QStringLiteral("确定要删除当前记录吗？")) != IDYES)
        return;
    Query* rows = dmMain->qryBankQuestions;
    // The query has its own current record, which need not be the grid's focused one. setRecNo
    // moves it there first, so the row deleted is the one the user was asked about.
    const int record = bandViewTiMuList->focusedRecord();
    showingStoreErrors([&] {
        rows->setRecNo(record);
        rows->deleteCurrent();
    });
}

// Output ----------------------------------------------------------------------------------

void TfraBank_List::actPrintExecute() {
    const QCheckBox* boxes[] = {chkExportQuestion, chkExportAnswer, chkExportAnnex,
                                chkExportSimilar, chkExportImprove};
    TExportOptions options;
    // Each part sets the bit of its index: question 1, answer 2, annex 4, similar 8 and improve
    // 16. Question and annex together give 5. The values of TExportAllOption must follow this
    // order.
    for (int i = 0; i < 5; ++i)
        if (boxes[i]->isChecked())
            options |= TExportAllOption(1 << i);
    if (!options) {
        ShowWarning(QStringLiteral("请指定要输出的内容！（题目、答案、附加内容？）"));
        return;
    }
    GridView* view = bandViewTiMuList;
    // The range button decides between ticked rows and all rows. With no ids the method ends
    // without a message.
    const QStringList ids = GetColumnValues(view, view->tickColumn(), column(QStringLiteral("id")),
                                            rbRangeChecked->isChecked(), false);
    if (ids.isEmpty())
        return;
    // The order counts: the dialog is constructed, the document is filled through
    // PreviewExportModule, and exec then shows it and waits until it is closed.
    TfrmPrintPreview preview(this);
    PreviewExportModule->CreateRTFDoc()->DisplayQuestions(ids, options);
    preview.exec();
}
