/*
 * Joins the navigation and the question list of a bank into one page and wires them to each other.
 * The constructor makes just the splitter, its two empty panels and the bank switch;
 * InitModuleLayout must run before the other methods, since it creates the list and the navigation
 * they use. The navigation's signals drive the list, and the list calls back for ticked plans and
 * for a reload. Switching banks goes through the current student object, after which the title
 * text and the navigation are refreshed.
 */
#include "uFraModuleQuestionBank.h"

#include "GridView.h"
#include "uCLS_Student.h"
#include "QueryRoutines.h"
#include "uConst.h"
#include "uCuoTiReg.h"
#include "uDevPublic.h"
#include "uDmMain.h"
#include "uFraBank_List.h"
#include "uFraModuleExportLocal.h"
#include "uFraRTFDoc.h"
#include "uIniOptions.h"
#include "uMergeFenLei.h"
#include "uPackExchange.h"
#include "uPrintPreview.h"
#include "uWinPublic.h"
#include "WrappingToolBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

using dataset::Query;

namespace {
constexpr int kNavMinimumWidth = 268;
// Serves both as the splitter's object name and as the name it is registered under in the layout
// store.
const QString kSplitNav = QStringLiteral("splitNav");
} // namespace

TfraModuleQuestionBank::TfraModuleQuestionBank(QWidget* parent) : TfraModuleBase(parent) {
    setObjectName(QStringLiteral("fraModuleQuestionBank"));
    splitNav = new QSplitter(Qt::Horizontal, contentArea());
    splitNav->setObjectName(kSplitNav);
    splitNav->setChildrenCollapsible(false);
    pnlNav = new QWidget(splitNav);
    pnlNav->setObjectName(QStringLiteral("pnlNav"));
    pnlList = new QWidget(splitNav);
    pnlList->setObjectName(QStringLiteral("pnlList"));
    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitNav);

    actBankChange_Public = new QAction(QStringLiteral("公共题库"), this);
    actBankChange_Public->setObjectName(QStringLiteral("actBankChange_Public"));
    actBankChange_Student = new QAction(QStringLiteral("学生题库"), this);
    actBankChange_Student->setObjectName(QStringLiteral("actBankChange_Student"));
    connect(actBankChange_Public, &QAction::triggered, this, [this] { actBankChangeExecute(true); });
    connect(actBankChange_Student, &QAction::triggered, this, [this] { actBankChangeExecute(false); });
    addModuleAction(actBankChange_Public, false);
    addModuleAction(actBankChange_Student, false);
    barItemUserInfo = new QLineEdit(this);
    barItemUserInfo->setObjectName(QStringLiteral("barItemUserInfo"));
    barItemUserInfo->setReadOnly(true);
    barItemUserInfo->setFixedWidth(200);
    barItemUserInfo->hide();
}

// Order matters here: default sizes come before the stored layout, the list exists before the
// navigation's signals are connected to it, and the reload callback is set at the end.
void TfraModuleQuestionBank::InitModuleLayout() {
    // The navigation stands on the side of the user's writing hand.
    splitNav->insertWidget(IniOptions->SystemLeftHand ? 0 : 1, pnlNav);
    // Inserting a panel already in the splitter moves it, so the index is read afterwards. With
    // two panels, 1 - navIndex is the list's: navigation at 1 gives list at 0. The list takes the
    // extra width when the window grows.
    const int navIndex = splitNav->indexOf(pnlNav);
    splitNav->setStretchFactor(navIndex, 0);
    splitNav->setStretchFactor(1 - navIndex, 1);
    pnlNav->setMinimumWidth(kNavMinimumWidth);
    splitNav->setSizes(navIndex == 0 ? QList<int>{300, 900} : QList<int>{900, 300});
    propertiesStoreModule.setFileName(AppPath + QStringLiteral("LayoutQuestionBank"));
    propertiesStoreModule.addSplitter(kSplitNav, splitNav);
    propertiesStoreModule.setActive(true);
    // The 300 and 900 set above are the starting sizes; a stored layout is applied over them,
    // which works only after the splitter has been registered.
    propertiesStoreModule.restore();

    fraBank_List = new TfraBank_List(pnlList);
    auto* listLayout = new QVBoxLayout(pnlList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(fraBank_List);
    // The list's batch buttons stand on the module's toolbar.
    barModuleBase->addToolWidget(new QLabel(QStringLiteral("批量处理勾选题目："), barModuleBase));
    for (QAction* action : fraBank_List->batchActions())
        addModuleAction(action);
    fraBank_List->barBankListOperate->hide();
    fraBank_List->InitListLayout();
    // Evaluated when the list asks, not now. The navigation that GetPlanIds reads is created a few
    // lines further down, so the list must not ask before then.
    fraBank_List->OnGetPlanIds = [this] { return GetPlanIds(); };

    fraBank_Nav = new TfraBank_Nav(pnlNav);
    auto* navLayout = new QVBoxLayout(pnlNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->addWidget(fraBank_Nav);
    fraBank_Nav->InitNavLayout();
    connect(fraBank_Nav, &TfraBank_Nav::OnGetQuestions, fraBank_List, &TfraBank_List::GetQuestions);
    connect(fraBank_Nav, &TfraBank_Nav::OnSetRemove4PlanButtonState, this,
            &TfraModuleQuestionBank::SetRemove4PlanButtonState);
    fraBank_Nav->setPlugins(navPlugins());

    showCurrentBank();
    fraBank_List->OnGetNavData = [] { fraBank_Nav->GetNavData(); };
}

// Collects the callbacks for the navigation's menus. The navigation is passed to addPlugins here,
// so it has to exist before this is called.
TfraBank_Nav::Plugins TfraModuleQuestionBank::navPlugins() {
    TfraBank_Nav::Plugins plugins;
    plugins.mergeCategories = [this] { return mergeCategories(this); };
    plugins.scoreRank = [this](const QString& packId, const QString& banJi) {
        showScoreRank(this, packId, banJi);
    };
    TPackExchange::addPlugins(fraBank_Nav, plugins);
    // Assigned after addPlugins, so this handler stands whatever was filled in before.
    plugins.registerWrongQuestions = [] { showCuoTiReg(fraBank_Nav); };
    return plugins;
}

void TfraModuleQuestionBank::GetData() {
    fraBank_Nav->GetNavData();
}

// Closes the bank's queries between a lock and an unlock of the navigation's change events. The
// two calls belong together: leaving in between would keep the lock on.
void TfraModuleQuestionBank::CloseData() {
    fraBank_Nav->LockChangeEvent(1);
    for (Query* query : {dmMain->qryPlan, dmMain->qryBankSingleQuestion, dmMain->qryBankQuestions,
                         dmMain->qryPack, dmMain->qryCategory})
        query->close();
    fraBank_Nav->LockChangeEvent(0);
}

bool TfraModuleQuestionBank::saveModuleLayout() {
    return propertiesStoreModule.store();
}

bool TfraModuleQuestionBank::SaveListLayout() {
    return fraBank_List->propertiesStoreBankList.store();
}

// Reads the "Id" column of the rows ticked in the navigation's plan grid. The column is looked up
// by field name, so moving columns does not matter.
QStringList TfraModuleQuestionBank::GetPlanIds() const {
    GridView* plans = fraBank_Nav->tbViewJiHua;
    return GetColumnValues(plans, plans->tickColumn(), plans->columnOfField(QStringLiteral("Id")),
                           true, false);
}

void TfraModuleQuestionBank::SetRemove4PlanButtonState(bool btnEnable) {
    fraBank_List->actBatch_Remove4Plan->setEnabled(btnEnable);
}

// Chooses the text in a fixed order: no student object gives an empty text, the public bank its
// fixed title, an existing student name and class, anything else an empty text again. The public
// test comes first, so that bank is never shown with a name and class.
QString TfraModuleQuestionBank::currentBankText() {
    if (!CurStudent)
        return {};
    if (CurStudent->IsPublic())
        return QStringLiteral("公共题库（老师专用）");
    if (CurStudent->Exist())
        return QStringLiteral("姓名：%1  班级：%2").arg(CurStudent->XingMing(), CurStudent->BanJi());
    return {};
}

void TfraModuleQuestionBank::showCurrentBank() {
    barItemUserInfo->setText(currentBankText());
}

void TfraModuleQuestionBank::actBankChangeExecute(bool toPublic) {
    // Stays false if the store fails before a choice is made or if no student is picked. The page
    // then keeps showing the bank it had.
    bool chosen = false;
    if (!showingStoreErrors([&] {
            if (toPublic)
                CurStudent->LoadData(TStudent::publicId());
            // For the public bank the right side is not evaluated, so no student selection
            // appears; otherwise an empty id means nothing was chosen.
            chosen = toPublic || !SelectStudentId().isEmpty();
        }) ||
        !chosen)
        return;
    showCurrentBank();
    fraBank_Nav->GetNavData();
}

void showScoreRank(QWidget* owner, const QString& packId, const QString& banJi) {
    showingStoreErrors([&] {
        // The preview is constructed before PreviewExportModule is used, and the ranking is laid
        // out before exec() opens the window and blocks until it closes.
        TfrmPrintPreview preview(owner);
        PreviewExportModule->CreateRTFDoc()->DisplayScoreRank(packId, banJi);
        preview.exec();
    });
}
