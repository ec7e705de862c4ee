#pragma once

#include "uFraBank_Nav.h"
#include "uFraModuleBase.h"

#include <QStringList>

class QAction;
class QLineEdit;
class QSplitter;
class TfraBank_List;

// The page of the tile "题库": the navigation beside the question list, wired to each other,
// and the switch between the public bank and a student's bank. It owns no data of its own.
class TfraModuleQuestionBank : public TfraModuleBase {
    Q_OBJECT
public:
    explicit TfraModuleQuestionBank(QWidget* parent = nullptr);

    void InitModuleLayout() override;
    // Loads the current owner's bank; called each time the page is shown.
    void GetData();
    void CloseData();
    // Stores the module's layout (the navigation's width) and the list's.
    bool saveModuleLayout();
    bool SaveListLayout();
    // The ids of the plans ticked on the navigation's plan page (plain).
    QStringList GetPlanIds() const;
    void SetRemove4PlanButtonState(bool btnEnable);
    // The text that names the bank shown.
    static QString currentBankText();
    void showCurrentBank();

    QWidget* pnlNav;
    QWidget* pnlList;
    QSplitter* splitNav;
    QAction* actBankChange_Public;
    QAction* actBankChange_Student;
    QLineEdit* barItemUserInfo;

private:
    // The work the navigation's menus hand on to other parts of the notebook.
    TfraBank_Nav::Plugins navPlugins();
    void actBankChangeExecute(bool toPublic);
};

// Shows the class's ranking for the pack in the print preview.
void showScoreRank(QWidget* owner, const QString& packId, const QString& banJi);
