#pragma once

#include "SqlCondition.h"

#include <QWidget>
#include <functional>

class GridLookupCombo;
class GridView;
class PackTree;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
namespace dataset {
class QueryModel;
}
class TreeList;

// The side pane of the question bank: five pages that each choose questions in another way (by
// pack, plan, category, number or attributes). Whenever the choice changes it builds the
// condition of the active page and hands it over through OnGetQuestions. It also carries the
// operations on the owner's categories, packs and plans. One frame per run: fraBank_Nav.
class TfraBank_Nav : public QWidget {
    Q_OBJECT
public:
    explicit TfraBank_Nav(QWidget* AOwner = nullptr);
    ~TfraBank_Nav() override;

    // Pages by Tag, wherever the user dragged their tabs.
    enum PageTag { MuLuPage = 0, JiHuaPage = 1, FenLeiPage = 2, BianHaoPage = 3, CustomFindPage = 4 };

    // Work that other parts of the notebook bring; their actions stay disabled until then.
    struct Plugins {
        std::function<bool()> mergeCategories; // true when categories changed
        std::function<void()> exportPack;
        std::function<void()> importPack;
        std::function<void()> registerWrongQuestions;
        // Shows the class ranking of a pack in the print preview.
        std::function<void(const QString& packId, const QString& banJi)> scoreRank;
    };
    void setPlugins(const Plugins& plugins);

    void InitNavLayout();
    void GetCategoryData();
    void GetPackData();
    void GetNavData();
    // 1 detaches the page, category and pack-focus change handlers, 0 attaches them again;
    // locks do not nest.
    void LockChangeEvent(int lType);

    int activePageTag() const;
    QWidget* pageOfTag(int Tag) const;
    // The condition of the page with that Tag, or of the active page.
    dataset::SqlCondition pageCondition(int Tag);
    dataset::SqlCondition buildCondition();

    bool finding = false;

    QTabWidget* pcNav;
    QWidget* tsMuLu;
    QWidget* tsJiHua;
    QWidget* tsFenLei;
    QWidget* tsBianHao;
    QWidget* tsCustomFind;

    GridLookupCombo* lookupExtCategory;
    QToolButton* btnNavOperate;
    QMenu* pmAll;
    QMenu* pmPack;
    QLineEdit* btnEdtFindMuLu;
    QAction* actFindMuLuClear;
    QAction* actFindMuLu;
    TreeList* treeLstMuLu;
    PackTree* packTree;

    QPushButton* btnPlan_New;
    QPushButton* btnPlan_Del;
    QPushButton* btnPlan_Rename;
    GridView* tbViewJiHua;
    dataset::QueryModel* dsPlan;

    GridView* tbViewFenLei;
    dataset::QueryModel* dsCategory;

    QPushButton* btnBianHao_Find;
    QPushButton* btnBianHao_Clear;
    QPlainTextEdit* mmoBianHao;

    QCheckBox* chkLevel;
    QComboBox* cbbSearchSym;
    QSpinBox* spinEdtLevel;
    QCheckBox* chkDescription;
    QLineEdit* txtEdtDescription;
    QCheckBox* chkExamPoint;
    QLineEdit* txtEdtExamPoint;
    QCheckBox* chkDifficulty;
    QComboBox* cbbDifficulty;
    QCheckBox* chkTiXing;
    QComboBox* cbbTiXing;
    GridLookupCombo* lookupExtSearchCategory;
    QCheckBox* chkReason;
    QComboBox* cbbReason;
    QPushButton* btnOK;

    QAction* actCate_Merge;
    QAction* actCate_Del;
    QAction* actPack_Rename;
    QAction* actPack_Export;
    QAction* actPack_Import;
    QAction* actPack_Del;
    QAction* actPack_Mgr;
    QAction* actPack_Reg;
    QAction* actPack_ScoreRank;
    QAction* actPlan_New;
    QAction* actPlan_Del;
    QAction* actPlan_Rename;
    QAction* actBianHao_Find;
    QAction* actBianHao_Clear;

signals:
    void OnGetQuestions(const dataset::SqlCondition& condition);
    void OnSetRemove4PlanButtonState(bool btnEnable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const QString& caption, int Tag, void (TfraBank_Nav::*handler)(int));
    void buildMuLuPage();
    void buildJiHuaPage();
    void buildFenLeiPage();
    void buildBianHaoPage();
    void buildCustomFindPage();
    QWidget* addPage(int Tag, const QString& caption);
    void fireQuestions();

    void pcNavChange();
    void lookupExtCategoryChange();
    void treeLstMuLuFocusedNodeChanged();
    void checkColumnChanged();

    void actCateExecute(int Tag);
    void actPlanExecute(int Tag);
    void actBianHaoExecute(int Tag);
    void actPack_RegExecute();
    void actPack_ScoreRankExecute();
    void btnEdtFindMuLuButtonClick(int AButtonIndex);
    void deleteCategory();
    void deletePack();
    void renamePack();
    void managePacks();
    void mergeCategories();
    void storePlan(bool isNew);
    void deletePlan();

    Plugins m_plugins;
    bool m_attached = true;
    bool m_loadingPacks = false;
    bool m_packChangePending = false;
};

extern TfraBank_Nav* fraBank_Nav;
