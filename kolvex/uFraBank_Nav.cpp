/*
 * Builds the question bank's navigation pane, five tabbed pages that each offer another way to
 * choose questions, and turns the active page's state into a SqlCondition. User changes arrive in
 * handlers that end in fireQuestions, which has pageCondition read the current page's widgets and
 * emits the result through OnGetQuestions. Handlers stay silent while m_attached is false, so
 * loads run under a NavChangeLock and fire once themselves when they are done. The current
 * category and pack live in IniOptions and are shared by the loading, deleting and ranking code.
 * Categories must be loaded before packs, because the packs are those of the category the combo
 * then shows.
 */
#include "uFraBank_Nav.h"

#include "BankNavConditions.h"
#include "GridView.h"
#include "IdTreeModel.h"
#include "LookupCombo.h"
#include "PackTree.h"
#include "PickListModel.h"
#include "PlanRoutines.h"
#include "QueryRoutines.h"
#include "TickListGrid.h"
#include "TreeList.h"
#include "uConst.h"
#include "uDevPublic.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uMyInputBox.h"
#include "uWinPublic.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

using dataset::Connection;
using dataset::Query;
using dataset::QueryModel;
using dataset::SqlCondition;
using dataset::Transaction;

TfraBank_Nav* fraBank_Nav = nullptr;

namespace {
// Dynamic property in which addPage stores a page's identity, read back by activePageTag and
// pageOfTag.
const char* kTag = "Tag";

// Makes a button that triggers the action and follows its enabled state through QAction::changed.
// The caption is copied once, so a later change of the action's text does not reach the button.
QPushButton* actionButton(QAction* action, QWidget* parent) {
    auto* button = new QPushButton(action->text(), parent);
    // An auto-default button would react to Enter if the frame ever sat inside a dialog.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

// The separator is a lone carriage return, not a line feed; it splits a message into two parts.
QString crJoined(const QString& first, const QString& second) {
    return first + QLatin1Char('\r') + second;
}

QString today() {
    return planDateText();
}
} // namespace

// Detaches the change handlers for the scope of a load and attaches them again afterwards, also
// when the load fails.
class NavChangeLock {
public:
    // Locks do not nest: LockChangeEvent sets a plain flag, not a count, so the end of an inner
    // lock attaches the handlers while an outer one is still in scope. Check what a method calls
    // before adding a lock to it.
    explicit NavChangeLock(TfraBank_Nav* nav) : m_nav(nav) { m_nav->LockChangeEvent(1); }
    ~NavChangeLock() { m_nav->LockChangeEvent(0); }
    // Not copyable, since a copy going out of scope would attach the handlers too early.
    NavChangeLock(const NavChangeLock&) = delete;
    NavChangeLock& operator=(const NavChangeLock&) = delete;

private:
    TfraBank_Nav* m_nav;
};

// dmMain and its connection must exist before the frame is created, because the pack tree is built
// on conMain in the initializer list and the pages use dmMain's queries. Actions come first, since
// the page builders put them into menus and buttons.
TfraBank_Nav::TfraBank_Nav(QWidget* AOwner)
    : QWidget(AOwner), packTree(new PackTree(*dmMain->conMain, this)) {
    setObjectName(QStringLiteral("fraBank_Nav"));
    // The number is the case actCateExecute switches on and must match it; 2 has no case there.
    actCate_Merge = makeAction(QStringLiteral("合并分类"), 0, &TfraBank_Nav::actCateExecute);
    actCate_Del = makeAction(QStringLiteral("删除分类"), 1, &TfraBank_Nav::actCateExecute);
    actPack_Rename = makeAction(QStringLiteral("重命名目录"), 3, &TfraBank_Nav::actCateExecute);
    actPack_Export = makeAction(QStringLiteral("导出目录题目"), 4, &TfraBank_Nav::actCateExecute);
    actPack_Import = makeAction(QStringLiteral("导入目录题目"), 5, &TfraBank_Nav::actCateExecute);
    actPack_Del = makeAction(QStringLiteral("删除目录"), 6, &TfraBank_Nav::actCateExecute);
    actPack_Mgr = makeAction(QStringLiteral("设置分类与目录"), 7, &TfraBank_Nav::actCateExecute);
    actPack_Reg = new QAction(QStringLiteral("快速登记错题"), this);
    actPack_ScoreRank = new QAction(QStringLiteral("查看班级排名"), this);
    connect(actPack_Reg, &QAction::triggered, this, &TfraBank_Nav::actPack_RegExecute);
    connect(actPack_ScoreRank, &QAction::triggered, this, &TfraBank_Nav::actPack_ScoreRankExecute);
    actPlan_New = makeAction(QStringLiteral("新建"), 0, &TfraBank_Nav::actPlanExecute);
    actPlan_Del = makeAction(QStringLiteral("删除"), 1, &TfraBank_Nav::actPlanExecute);
    actPlan_Rename = makeAction(QStringLiteral("重命名"), 2, &TfraBank_Nav::actPlanExecute);
    actBianHao_Find = makeAction(QStringLiteral("检索（Ctrl+F）"), 0, &TfraBank_Nav::actBianHaoExecute);
    actBianHao_Clear = makeAction(QStringLiteral("清空（Ctrl+D）"), 1, &TfraBank_Nav::actBianHaoExecute);
    actBianHao_Find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actBianHao_Clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QAction* action : {actBianHao_Find, actBianHao_Clear}) {
        // The shortcuts work while the focus is in this frame or one of its children. This context
        // depends on the widget owning the action, hence addAction on the frame.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // Starts with no plugin, which disables the five actions that depend on one until setPlugins
    // is called with real functions.
    setPlugins({});

    pcNav = new QTabWidget(this);
    pcNav->setTabPosition(QTabWidget::South);
    // The user can drag tabs to another place, so a tab index says nothing about which page it is;
    // use the page's tag.
    pcNav->setMovable(true);
    pcNav->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 28px; width: 38px; padding: 0px; }"));
    buildMuLuPage();
    buildJiHuaPage();
    buildFenLeiPage();
    buildBianHaoPage();
    buildCustomFindPage();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcNav);

    // Connected after all pages are built. QTabWidget emits currentChanged as soon as the first
    // page is added, and pcNavChange uses lookupExtSearchCategory, which is created with the last
    // page.
    connect(pcNav, &QTabWidget::currentChanged, this, &TfraBank_Nav::pcNavChange);
    connect(lookupExtCategory, &QComboBox::currentIndexChanged, this,
            &TfraBank_Nav::lookupExtCategoryChange);
    // A click moves the focus before it changes the selection; both are handed over as one.
    connect(treeLstMuLu->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfraBank_Nav::treeLstMuLuFocusedNodeChanged);
    connect(treeLstMuLu->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfraBank_Nav::treeLstMuLuFocusedNodeChanged);
    connect(tbViewJiHua, &GridView::ticksChanged, this, &TfraBank_Nav::checkColumnChanged);
    connect(tbViewFenLei, &GridView::ticksChanged, this, &TfraBank_Nav::checkColumnChanged);
    connect(btnOK, &QPushButton::clicked, this, &TfraBank_Nav::fireQuestions);
}

TfraBank_Nav::~TfraBank_Nav() {
    // Clears the global pointer if it names this frame, so destroying another instance leaves it
    // alone.
    if (fraBank_Nav == this)
        fraBank_Nav = nullptr;
}

QAction* TfraBank_Nav::makeAction(const QString& caption, int Tag,
                                  void (TfraBank_Nav::*handler)(int)) {
    auto* action = new QAction(caption, this);
    action->setData(Tag);
    // The handler receives the tag captured here; changing the action's data later does not change
    // what it runs.
    connect(action, &QAction::triggered, this, [this, handler, Tag] { (this->*handler)(Tag); });
    return action;
}

// Replaces the whole set, so a function left empty in the new set disables its action even if an
// earlier set had one. The menus hold the same action objects and follow at once.
void TfraBank_Nav::setPlugins(const Plugins& plugins) {
    m_plugins = plugins;
    actCate_Merge->setEnabled(bool(plugins.mergeCategories));
    actPack_Export->setEnabled(bool(plugins.exportPack));
    actPack_Import->setEnabled(bool(plugins.importPack));
    actPack_Reg->setEnabled(bool(plugins.registerWrongQuestions));
    actPack_ScoreRank->setEnabled(bool(plugins.scoreRank));
}

// Adds a tab whose page carries its tag as a property; pageCondition expects one of these tags.
QWidget* TfraBank_Nav::addPage(int Tag, const QString& caption) {
    auto* page = new QWidget(pcNav);
    page->setProperty(kTag, Tag);
    pcNav->addTab(page, caption);
    return page;
}

void TfraBank_Nav::buildMuLuPage() {
    tsMuLu = addPage(MuLuPage, QStringLiteral("目录"));
    tsMuLu->setObjectName(QStringLiteral("tsMuLu"));
    lookupExtCategory = new GridLookupCombo(tsMuLu);
    pmAll = new QMenu(this);
    pmAll->addAction(actPack_Mgr);
    pmAll->addSeparator();
    pmAll->addActions({actCate_Merge, actCate_Del});
    pmAll->addSeparator();
    pmAll->addActions({actPack_Rename, actPack_Del});
    pmAll->addSeparator();
    pmAll->addActions({actPack_Import, actPack_Export});
    btnNavOperate = new QToolButton(tsMuLu);
    btnNavOperate->setText(QStringLiteral("操作"));
    btnNavOperate->setMenu(pmAll);
    btnNavOperate->setPopupMode(QToolButton::InstantPopup);

    btnEdtFindMuLu = new QLineEdit(tsMuLu);
    actFindMuLuClear = btnEdtFindMuLu->addAction(
        style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    actFindMuLuClear->setToolTip(QStringLiteral("清空"));
    actFindMuLu = btnEdtFindMuLu->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                            QLineEdit::TrailingPosition);
    actFindMuLu->setToolTip(QStringLiteral("查找"));
    // The index tells btnEdtFindMuLuButtonClick what to do: 0 clears the text, 1 searches. Enter
    // in the edit takes the same path as the search icon.
    connect(actFindMuLuClear, &QAction::triggered, this, [this] { btnEdtFindMuLuButtonClick(0); });
    connect(actFindMuLu, &QAction::triggered, this, [this] { btnEdtFindMuLuButtonClick(1); });
    connect(btnEdtFindMuLu, &QLineEdit::returnPressed, this, [this] { btnEdtFindMuLuButtonClick(1); });
    // New text starts a new search, so the state that findNextTreeNode was given for the previous
    // text is dropped.
    connect(btnEdtFindMuLu, &QLineEdit::textChanged, this, [this] { finding = false; });

    treeLstMuLu = new TreeList(tsMuLu);
    // The model has to be in place before the constructor connects to selectionModel(), since a Qt
    // view gets a new selection model when its model is set.
    treeLstMuLu->setTreeModel(packTree->model());
    treeLstMuLu->setHeaderHidden(true);
    // Several packs can be selected at once; pageCondition passes them on in selection order.
    treeLstMuLu->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pmPack = new QMenu(this);
    pmPack->addAction(actPack_Mgr);
    pmPack->addSeparator();
    // Registration and ranking have entries here that stay hidden; hiding an action itself
    // would disable it everywhere, so the entries stand in for them.
    for (QAction* action : {actPack_Reg, actPack_ScoreRank}) {
        QAction* entry = pmPack->addAction(action->text());
        connect(entry, &QAction::triggered, action, &QAction::trigger);
        entry->setVisible(false);
    }
    pmPack->addSeparator()->setVisible(false);
    pmPack->addActions({actPack_Rename, actPack_Del});
    pmPack->addSeparator();
    pmPack->addActions({actPack_Import, actPack_Export});
    treeLstMuLu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeLstMuLu, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A scroll area reports the position in viewport coordinates, so it is mapped through the
        // viewport and not through the tree itself.
        pmPack->popup(treeLstMuLu->viewport()->mapToGlobal(pos));
    });

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("分类"), tsMuLu), 0, 0);
    top->addWidget(lookupExtCategory, 0, 1);
    top->addWidget(btnNavOperate, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("检索"), tsMuLu), 1, 0);
    top->addWidget(btnEdtFindMuLu, 1, 1, 1, 2);
    top->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(tsMuLu);
    layout->addLayout(top);
    layout->addWidget(treeLstMuLu, 1);
}

void TfraBank_Nav::buildJiHuaPage() {
    tsJiHua = addPage(JiHuaPage, QStringLiteral("计划"));
    btnPlan_New = actionButton(actPlan_New, tsJiHua);
    btnPlan_Del = actionButton(actPlan_Del, tsJiHua);
    btnPlan_Rename = actionButton(actPlan_Rename, tsJiHua);
    // The grid shows the shared plan query, which is not opened here; pageCondition and
    // actPlanExecute open it when they first need it.
    dsPlan = new QueryModel(dmMain->qryPlan, this);
    tbViewJiHua = createTickListGrid(dsPlan, QStringLiteral("MingCheng"), QStringLiteral("计划名称"), tsJiHua);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPlan_New);
    buttons->addWidget(btnPlan_Del);
    buttons->addWidget(btnPlan_Rename);
    auto* layout = new QVBoxLayout(tsJiHua);
    layout->addLayout(buttons);
    layout->addWidget(tbViewJiHua, 1);
}

void TfraBank_Nav::buildFenLeiPage() {
    tsFenLei = addPage(FenLeiPage, QStringLiteral("分类"));
    // This grid and the category combos share qryCategory, so the refresh in GetCategoryData
    // supplies both.
    dsCategory = new QueryModel(dmMain->qryCategory, this);
    tbViewFenLei = createTickListGrid(dsCategory, QStringLiteral("title"), QStringLiteral("分类名称"), tsFenLei);
    auto* layout = new QVBoxLayout(tsFenLei);
    layout->addWidget(tbViewFenLei);
}

void TfraBank_Nav::buildBianHaoPage() {
    tsBianHao = addPage(BianHaoPage, QStringLiteral("编号"));
    btnBianHao_Find = actionButton(actBianHao_Find, tsBianHao);
    btnBianHao_Clear = actionButton(actBianHao_Clear, tsBianHao);
    mmoBianHao = new QPlainTextEdit(tsBianHao);
    mmoBianHao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Routes the editor's key presses through eventFilter, which swallows Enter.
    mmoBianHao->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnBianHao_Find);
    buttons->addWidget(btnBianHao_Clear);
    auto* layout = new QVBoxLayout(tsBianHao);
    layout->addLayout(buttons);
    layout->addWidget(mmoBianHao, 1);
}

void TfraBank_Nav::buildCustomFindPage() {
    tsCustomFind = addPage(CustomFindPage, QStringLiteral("查找"));
    QWidget* page = tsCustomFind;
    // The check boxes tell whether their editor takes part in the search. The category combo
    // further down has a plain label instead, so its id is handed over whenever it has one.
    chkLevel = new QCheckBox(QStringLiteral("层    级"), page);
    cbbSearchSym = new QComboBox(page);
    cbbSearchSym->addItems({QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<")});
    spinEdtLevel = new QSpinBox(page);
    // Without an explicit range a QSpinBox clamps to 0 to 99, which would rule out negative
    // levels.
    spinEdtLevel->setRange(-1000000, 1000000);
    spinEdtLevel->setValue(1);
    chkDescription = new QCheckBox(QStringLiteral("关 键 字"), page);
    txtEdtDescription = new QLineEdit(page);
    chkExamPoint = new QCheckBox(QStringLiteral("考点"), page);
    txtEdtExamPoint = new QLineEdit(page);
    chkDifficulty = new QCheckBox(QStringLiteral("难度"), page);
    cbbDifficulty = new QComboBox(page);
    chkTiXing = new QCheckBox(QStringLiteral("题    型"), page);
    cbbTiXing = new QComboBox(page);
    // Editable, so a type missing from the list can be typed; the search reads currentText and
    // gets the typed text.
    cbbTiXing->setEditable(true);
    lookupExtSearchCategory = new GridLookupCombo(page);
    chkReason = new QCheckBox(QStringLiteral("出错原因"), page);
    cbbReason = new QComboBox(page);
    // The reason editors are created but hidden and left out of the grid, and pageCondition does
    // not read them.
    chkReason->hide();
    cbbReason->hide();
    btnOK = new QPushButton(QStringLiteral("检索"), page);

    auto* levelEditors = new QHBoxLayout;
    levelEditors->addWidget(cbbSearchSym);
    levelEditors->addWidget(spinEdtLevel, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(chkLevel, 0, 0);
    grid->addLayout(levelEditors, 0, 1);
    grid->addWidget(chkDescription, 1, 0);
    grid->addWidget(txtEdtDescription, 1, 1);
    grid->addWidget(chkExamPoint, 2, 0);
    grid->addWidget(txtEdtExamPoint, 2, 1);
    grid->addWidget(chkDifficulty, 3, 0);
    grid->addWidget(cbbDifficulty, 3, 1);
    grid->addWidget(chkTiXing, 4, 0);
    grid->addWidget(cbbTiXing, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("题目分类"), page), 5, 0);
    grid->addWidget(lookupExtSearchCategory, 5, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("请勾选设置检索条件："), page));
    layout->addLayout(grid);
    layout->addWidget(btnOK, 0, Qt::AlignRight);
    layout->addStretch();
}

bool TfraBank_Nav::eventFilter(QObject* watched, QEvent* event) {
    // Numbers are separated by blanks and commas; Enter never adds a line.
    if (watched == mmoBianHao && event->type() == QEvent::KeyPress) {
        // Qt reports the main Return key and the keypad's Enter as different keys, so both are
        // tested. Typing is all this stops; pasted text may still contain line breaks.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfraBank_Nav::InitNavLayout() {
    // Selecting the first page would otherwise run pcNavChange and query questions in the middle
    // of the reset.
    NavChangeLock lock(this);
    pcNav->setCurrentWidget(tsMuLu);
    mmoBianHao->clear();
    treeLstMuLu->setHeaderHidden(true);
    dmMain->cbbItemDifficulty->bindComboBox(cbbDifficulty);
    cbbDifficulty->setCurrentIndex(1);
    txtEdtExamPoint->clear();
}

// Takes 1 to detach and 0 to attach; other values change nothing. The signal connections stay in
// place, as the handlers test m_attached themselves. A direct call of fireQuestions is not held
// back, which lets code under a lock requery once at its end.
void TfraBank_Nav::LockChangeEvent(int lType) {
    if (lType == 1)
        m_attached = false;
    else if (lType == 0)
        m_attached = true;
}

// Reads the user's categories again and rebinds both combos, then restores the remembered
// category. If that id is gone, say after deleteCategory, the first row is chosen and its id
// becomes the remembered one.
void TfraBank_Nav::GetCategoryData() {
    Query* qryCategory = dmMain->qryCategory;
    // Refreshing and rebinding move the combo's index; blocked signals keep that from reaching
    // lookupExtCategoryChange even when the caller holds no lock.
    const QSignalBlocker blocker(lookupExtCategory);
    RefreshQuery(*qryCategory, QStringLiteral("select * from tb_Category where uId=?"),
                 {IniOptions->ConstCurUserId});
    // The combos find the id and title columns by name, which a fresh statement may move.
    dmMain->bindCategoryLookup(lookupExtCategory, dmMain->dsCategory);
    dmMain->bindCategoryLookup(lookupExtSearchCategory, dmMain->dsCategory);
    if (qryCategory->isEmpty()) {
        // With no categories the combo shows nothing and the remembered id is left as it was;
        // GetPackData then loads with an empty category id.
        lookupExtCategory->setCurrentIndex(-1);
        return;
    }
    if (!lookupExtCategory->setCurrentId(IniOptions->ConstCurFenLeiID))
        lookupExtCategory->setCurrentIndex(0);
    IniOptions->ConstCurFenLeiID = lookupExtCategory->currentId().toString();
}

// Loads the packs of the category shown in the combo and restores the remembered pack, falling
// back to the first node if the new tree does not contain it. It does not requery questions; the
// callers do that afterwards.
void TfraBank_Nav::GetPackData() {
    const QVariant category = lookupExtCategory->currentId();
    // Loading moves the tree's focus, and lookupExtCategoryChange comes here with the handlers
    // attached. The flag keeps treeLstMuLuFocusedNodeChanged from storing passing focus positions
    // and queueing a second query.
    m_loadingPacks = true;
    packTree->load(category.isValid() ? category.toString() : QString());
    if (!treeLstMuLu->focusId(IniOptions->ConstCurMuLuID))
        treeLstMuLu->setFocusedNode(treeLstMuLu->absoluteNode(0));
    m_loadingPacks = false;
    // Stored by hand because the focus handler was held off during the load.
    IniOptions->ConstCurMuLuID = treeLstMuLu->focusedId();
}

// Full reload in a fixed order: categories set the combo, the combo decides the packs, and the
// questions are fetched last from the settled state. The lock turns all those changes into a
// single OnGetQuestions.
void TfraBank_Nav::GetNavData() {
    showingStoreErrors([this] {
        NavChangeLock lock(this);
        GetCategoryData();
        GetPackData();
        fireQuestions();
    });
}

int TfraBank_Nav::activePageTag() const {
    QWidget* page = pcNav->currentWidget();
    return page ? page->property(kTag).toInt() : MuLuPage;
}

// Scans the tabs, since their order can change; returns null if no page carries the tag.
QWidget* TfraBank_Nav::pageOfTag(int Tag) const {
    for (int i = 0; i < pcNav->count(); ++i)
        if (pcNav->widget(i)->property(kTag).toInt() == Tag)
            return pcNav->widget(i);
    return nullptr;
}

// Translates one page's widgets into a condition without changing the selection. An unknown tag
// yields an empty condition, for which the question list shows no rows.
SqlCondition TfraBank_Nav::pageCondition(int Tag) {
    Connection* connection = dmMain->conMain;
    switch (Tag) {
    case MuLuPage:
        return BankNavConditions::packs(treeLstMuLu->selectionOrder(), treeLstMuLu->focusedId(),
                                        connection);
    case JiHuaPage: {
        // Until the query is open the grid has no plan rows from which ticks could be read.
        if (!dmMain->qryPlan->isOpen())
            dmMain->qryPlan->open();
        // Collects the Id values of the rows whose tick column is set.
        const QStringList ticked = GetColumnValues(
            tbViewJiHua, tbViewJiHua->tickColumn(),
            tbViewJiHua->columnOfField(QStringLiteral("Id")), true, false);
        return BankNavConditions::plans(ticked, *connection);
    }
    case FenLeiPage:
        return BankNavConditions::categories(
            GetColumnValues(tbViewFenLei, tbViewFenLei->tickColumn(),
                            tbViewFenLei->columnOfField(QStringLiteral("id")), true, false),
            connection);
    case BianHaoPage:
        return BankNavConditions::numbers(mmoBianHao->toPlainText(), connection);
    case CustomFindPage: {
        BankNavConditions::Search search;
        // The flags travel beside the values, so text in an unticked editor is passed along too
        // and the flag has to be honoured by BankNavConditions::search.
        search.level = chkLevel->isChecked();
        search.levelSymbol = cbbSearchSym->currentText();
        search.levelValue = spinEdtLevel->value();
        search.description = chkDescription->isChecked();
        search.descriptionText = txtEdtDescription->text();
        search.examPoint = chkExamPoint->isChecked();
        search.examPointText = txtEdtExamPoint->text();
        search.difficulty = chkDifficulty->isChecked();
        search.difficultyText = cbbDifficulty->currentText();
        search.quesType = chkTiXing->isChecked();
        search.quesTypeText = cbbTiXing->currentText();
        const QVariant category = lookupExtSearchCategory->currentId();
        // No chosen category is passed as a null string.
        search.categoryId = category.isValid() ? category.toString() : QString();
        return BankNavConditions::search(search);
    }
    default:
        return {};
    }
}

SqlCondition TfraBank_Nav::buildCondition() {
    return pageCondition(activePageTag());
}

// The single place where questions are requested. It always reads the page that is active at the
// time of the call, so callers must finish changing pages, focus or ticks first.
void TfraBank_Nav::fireQuestions() {
    showingStoreErrors([this] { emit OnGetQuestions(buildCondition()); });
}

// Change handlers --------------------------------------------------------------------------

void TfraBank_Nav::pcNavChange() {
    if (!m_attached)
        return;
    // Must precede fireQuestions, because the search page's condition reads this combo. It runs on
    // each page change by the user, so a category picked on the search page is replaced by the
    // current one after leaving and returning.
    lookupExtSearchCategory->setCurrentId(IniOptions->ConstCurFenLeiID);
    fireQuestions();
    // True for the plan page alone, since removing questions from a plan belongs to that view.
    emit OnSetRemove4PlanButtonState(activePageTag() == JiHuaPage);
}

// Remembers the new category, reloads its packs and requeries once; the focus changes during the
// reload are held off by m_loadingPacks.
void TfraBank_Nav::lookupExtCategoryChange() {
    if (!m_attached)
        return;
    showingStoreErrors([this] {
        IniOptions->ConstCurFenLeiID = lookupExtCategory->currentId().toString();
        GetPackData();
        fireQuestions();
    });
}

void TfraBank_Nav::treeLstMuLuFocusedNodeChanged() {
    if (!m_attached || m_loadingPacks || !treeLstMuLu->focusedNode().isValid())
        return;
    // Stored at once, ahead of the delayed query, so actions that use the current pack see the new
    // one immediately.
    IniOptions->ConstCurMuLuID = treeLstMuLu->focusedId();
    if (m_packChangePending)
        return;
    // One click sends currentChanged and then selectionChanged. The first sets the flag and starts
    // the zero timer, the second returns at the flag, and the timer runs after the click is
    // handled, so two signals give one query that sees both the final focus and the final
    // selection.
    m_packChangePending = true;
    QTimer::singleShot(0, this, [this] {
        m_packChangePending = false;
        // Tested again because the handlers may have been detached between the click and the
        // timer.
        if (m_attached)
            fireQuestions();
    });
}

void TfraBank_Nav::checkColumnChanged() {
    if (m_attached)
        fireQuestions();
}

// Category and pack actions ----------------------------------------------------------------

void TfraBank_Nav::actCateExecute(int Tag) {
    switch (Tag) {
    case 0:
        mergeCategories();
        break;
    case 1:
        deleteCategory();
        break;
    case 3:
        renamePack();
        break;
    case 4:
        if (m_plugins.exportPack)
            m_plugins.exportPack();
        break;
    case 5:
        if (m_plugins.importPack)
            m_plugins.importPack();
        break;
    case 6:
        deletePack();
        break;
    case 7:
        managePacks();
        break;
    default:
        break;
    }
}

void TfraBank_Nav::mergeCategories() {
    // A true result from the plugin means data changed, so categories, packs and questions are all
    // read again.
    if (m_plugins.mergeCategories && m_plugins.mergeCategories())
        GetNavData();
}

void TfraBank_Nav::deleteCategory() {
    if (!lookupExtCategory->currentId().isValid())
        return;
    if (AskYesNo(crJoined(QStringLiteral("确认要删除当前分类吗？"),
                          QStringLiteral("该操作将删除当前分类下所有目录及题目，建议慎重检查后再行删除！"))) !=
        IDYES)
        return;
    // The id comes from the remembered category, which the combo's handler and GetCategoryData
    // keep in step with the combo tested above.
    const QString id = IniOptions->ConstCurFenLeiID;
    bool deleted = false;
    showingStoreErrors([&] {
        Transaction transaction(*dmMain->conMain);
        // The order matters: questions are found through their packs, so they must go before the
        // packs, and the packs before the category row.
        ExecSQL(QStringLiteral("delete from tb_question where packId in"
                               " (select id from tb_pack where cateId=?)"),
                {id});
        ExecSQL(QStringLiteral("delete from tb_pack where cateId=?"), {id});
        ExecSQL(QStringLiteral("delete from tb_Category where id=?"), {id});
        transaction.commit();
        // Set after the commit, so a failed statement leaves the navigation as it is. The reload
        // waits until the transaction object is out of scope.
        deleted = true;
    });
    if (deleted)
        GetNavData();
}

void TfraBank_Nav::deletePack() {
    if (!treeLstMuLu->focusedNode().isValid())
        return;
    // Deleting moves the focus to another node; with the handlers detached that causes no query of
    // its own, and the two lines at the end store the new pack and requery once.
    NavChangeLock lock(this);
    // The focused node names the subtree; its packs and their questions go in one transaction.
    if (!DeleteFocusedTreeNode(treeLstMuLu))
        return;
    IniOptions->ConstCurMuLuID = treeLstMuLu->focusedId();
    fireQuestions();
}

void TfraBank_Nav::renamePack() {
    const QModelIndex node = treeLstMuLu->focusedNode();
    if (packTree->isEmpty() || !node.isValid())
        return;
    const QString title =
        MyInputBox(QStringLiteral("录入窗"), QStringLiteral("请输入新名称："), node.data().toString());
    // An empty answer leaves the pack unchanged. The edit starts with the current name, and a
    // rename needs no requery because the selected packs stay the same.
    if (title.isEmpty())
        return;
    showingStoreErrors([&] { packTree->renamePack(packTree->model()->idOf(node), title); });
}

void TfraBank_Nav::managePacks() {
    // The result is not used; the packs and questions are reloaded whatever was chosen.
    SelectPackId();
    showingStoreErrors([this] {
        NavChangeLock lock(this);
        GetPackData();
        fireQuestions();
    });
}

void TfraBank_Nav::actPack_RegExecute() {
    if (m_plugins.registerWrongQuestions)
        m_plugins.registerWrongQuestions();
}

void TfraBank_Nav::actPack_ScoreRankExecute() {
    if (!m_plugins.scoreRank)
        return;
    // Taken before the class is picked, so the ranking is for the pack that was current when the
    // action started.
    const QString packId = IniOptions->ConstCurMuLuID;
    const QString banJi = SelectBanJi();
    if (banJi.isEmpty()) {
        ShowWarning(QStringLiteral("请指定班级！"));
        return;
    }
    m_plugins.scoreRank(packId, banJi);
}

// Clearing the edit also resets finding, through the textChanged connection.
void TfraBank_Nav::btnEdtFindMuLuButtonClick(int AButtonIndex) {
    if (AButtonIndex == 0)
        btnEdtFindMuLu->clear();
    else
        findNextTreeNode(treeLstMuLu, 0, btnEdtFindMuLu->text(), finding);
}

// Plans ------------------------------------------------------------------------------------

void TfraBank_Nav::actPlanExecute(int Tag) {
    if (!dmMain->qryPlan->isOpen())
        showingStoreErrors([] { dmMain->qryPlan->open(); });
    if (Tag == 0 || Tag == 2)
        storePlan(Tag == 0);
    else if (Tag == 1)
        deletePlan();
}

// Adds a plan or renames the focused one, or the first if none has the focus. Record -1 stands for
// a new plan, so the test below must tell a new plan from a rename that found no row.
void TfraBank_Nav::storePlan(bool isNew) {
    Query* plans = dmMain->qryPlan;
    const int record = isNew ? -1 : focusedOrFirstRecord(tbViewJiHua);
    if (!isNew && record < 0)
        return;
    const QString name = MyInputBox(QStringLiteral("输入框"), QStringLiteral("请输入计划名称"),
                                    QStringLiteral("新计划") + today());
    if (name.isEmpty())
        return;
    // Reading the plans again to place the plan by date would lose the ticks; they follow the ids.
    const int idColumn = tbViewJiHua->columnOfField(QStringLiteral("Id"));
    const QStringList ticked =
        GetColumnValues(tbViewJiHua, tbViewJiHua->tickColumn(), idColumn, true, false);
    const QString id = [&] {
        // Setting the ticks again would run checkColumnChanged. The lock ends with the lambda, and
        // no query follows, because the same plan ids are ticked as before.
        NavChangeLock lock(this);
        // The leading :: picks the free function; without it the name would resolve to this
        // member.
        const QString stored = ::storePlan(*plans, record, name);
        SetCheckColumn(tbViewJiHua, tbViewJiHua->tickColumn(), true, idColumn, &ticked);
        return stored;
    }();
    // An empty id means nothing was stored, and the focus stays put. Otherwise it goes to the
    // query's current record.
    if (!id.isEmpty())
        tbViewJiHua->setFocusedRecord(plans->recNo());
}

void TfraBank_Nav::deletePlan() {
    const int record = focusedOrFirstRecord(tbViewJiHua);
    if (record < 0)
        return;
    if (AskYesNo(crJoined(QStringLiteral("删除计划不会删除计划中包含的题目"),
                          QStringLiteral("是否确认要删除当前计划？"))) != IDYES)
        return;
    // The grid's changes during the deletion stay silent, and one query follows if a plan was
    // really deleted, since it may have been among the ticked ones.
    NavChangeLock lock(this);
    if (::deletePlan(*dmMain->qryPlan, record))
        fireQuestions();
}

// Numbers ----------------------------------------------------------------------------------

void TfraBank_Nav::actBianHaoExecute(int Tag) {
    if (Tag == 0) {
        // Searching goes through the full reload, so categories and packs are refreshed too, and
        // the condition comes from whichever page is active.
        GetNavData();
        return;
    }
    // Blank text is left alone without asking. Clearing does not requery, so the listed questions
    // stay until the next search.
    if (mmoBianHao->toPlainText().trimmed().isEmpty())
        return;
    if (AskYesNo(QStringLiteral("是否确定要清空所有编号？")) == IDYES)
        mmoBianHao->clear();
}
