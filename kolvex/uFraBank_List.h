#pragma once

#include "LayoutFile.h"
#include "LayoutStore.h"
#include "SqlCondition.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class GridView;
class PartPreviewTabs;
class PartViewer;
class QAction;
class QButtonGroup;
class QCheckBox;
class QMenu;
class QRadioButton;
class QSplitter;
class QToolBar;

using TEditQuestions = std::function<void(const QStringList& ids)>; // plain ids
using TGetNavData = std::function<void()>;
using TGetPlanIds = std::function<QStringList()>;

// The main pane of the question bank: the questions the navigation chose, one row each, with a
// read-only preview of the focused question's five parts below. Batch actions work on the
// ticked rows the grid shows, row actions on the focused row. One frame per run: fraBank_List.
class TfraBank_List : public QWidget {
    Q_OBJECT
public:
    explicit TfraBank_List(QWidget* AOwner = nullptr);
    ~TfraBank_List() override;

    void InitListLayout();
    // Loads the rows the condition selects, ordered by position; an empty condition selects
    // none. The preview is loaded once per load.
    void GetQuestions(const dataset::SqlCondition& condition);
    void PreviewQuestion();

    TEditQuestions OnEditQuestions;
    TGetNavData OnGetNavData;
    TGetPlanIds OnGetPlanIds;
    // The target pack and plan pickers; tests replace them.
    std::function<QString()> selectPackId;
    std::function<QString()> selectJiHuaId;

    // Grid columns by field name.
    int column(const QString& field) const;
    // The plain ids of the ticked rows the grid shows, in the grid's order.
    QStringList checkedIds() const;

    QToolBar* barBankListOperate;
    QToolBar* barMgrBankListBar1;
    QWidget* pnlGrid;
    QSplitter* splitBankList;
    GridView* bandViewTiMuList;
    QMenu* pmList;
    PartPreviewTabs* pcPreview;
    PartViewer* rvQuestion;
    PartViewer* rvAnswer;
    PartViewer* rvAnnex;
    PartViewer* rvSimilar;
    PartViewer* rvImprove;

    QCheckBox* chkExportQuestion;
    QCheckBox* chkExportAnswer;
    QCheckBox* chkExportAnnex;
    QCheckBox* chkExportSimilar;
    QCheckBox* chkExportImprove;
    QRadioButton* rbRangeAll;
    QRadioButton* rbRangeChecked;
    QButtonGroup* rgExportRange;

    QAction* actBatch_Edit;
    QAction* actBatch_Del;
    QAction* actBatch_ChangeDir;
    QAction* actBatch_ChangeProperties;
    QAction* actBatch_SaveAs;
    QAction* actBatch_UpLvl;
    QAction* actBatch_DownLvl;
    QAction* actBatch_Add2Plan;
    QAction* actBatch_Remove4Plan;
    QAction* actRecord_Up;
    QAction* actRecord_Down;
    QAction* actEditCurTiMu;
    QAction* actDelCurTiMu;
    QAction* actPrint;
    // The batch actions in Tag order, as the module merges them into its toolbar.
    QList<QAction*> batchActions() const;

    LayoutStore propertiesStoreBankList{QStringLiteral("propertiesStoreBankList")};

private:
    void buildGrid();
    void buildPreview();
    void buildOptionsBar();
    void buildActions();
    QAction* makeAction(const QString& caption, int Tag, void (TfraBank_List::*handler)(int));
    void setupColumns();
    void bindExportSettings();

    void focusedRecordChanged();
    void selectionChanged();
    void actBatchExecute(int Tag);
    void actRecordExecute(int Tag);
    void actPrintExecute();

    // The batch operations on the ticked rows (`ids` plain, in the grid's order).
    void deleteQuestions(const QStringList& ids);
    void changePack(const QStringList& ids);
    void changeProperties(const QStringList& ids);
    void copyToPack(const QStringList& ids);
    void changeLevel(const QStringList& ids, int amount);
    void addToPlan(const QStringList& ids);
    void removeFromPlans(const QStringList& ids);
    void moveRecord(int direction);
    void deleteCurrent();
    void reloadAndTick(const QStringList& ids);
    QString pickTargetPack();
    // Runs the statement on the ids and shows its effect in the grid, in one transaction: on a
    // failure of either nothing changes and the error is shown.
    void updateAndShow(const QString& sql, const QVariantList& leading, const QStringList& ids,
                       const std::function<bool()>& showInGrid);
    QString currentId() const;

    // The grid's layout across a new statement, which resets its columns.
    LayoutFile m_keptLayout;
    QStringList m_columnsBeforeReset;
    bool m_focusAttached = true;
};

extern TfraBank_List* fraBank_List;
