#pragma once

#include "CenteredToolDialog.h"

class GridView;
class QAction;
class QPushButton;
namespace dataset {
class QueryModel;
}

// "班级维护": the school classes of tb_Ban, through the data module's shared class query, so
// every other view of the classes sees a change at once. Students belong to a class by its
// name, so a rename carries them along and a delete takes them with the class.
class TfrmBanJi_Mgr : public CenteredToolDialog {
    Q_OBJECT
public:
    explicit TfrmBanJi_Mgr(QWidget* AOwner = nullptr);

    // The focused class's name; empty when no class is listed.
    QString BanJi() const;
    // False when refused (the reason was shown) or when the store failed.
    bool AddBanJi(const QString& name);
    bool RenameBanJi(const QString& name);
    bool deleteBanJi();

    GridView* tbViewBan;
    dataset::QueryModel* dsBan;
    QAction* actBan_Add;
    QAction* actBan_Rename;
    QAction* actBan_Del;
    QAction* actCancel;
    QAction* actOK;
    QPushButton* btnAdd;
    QPushButton* btnCancel;
    QPushButton* btnOK;

private:
    void actBan_AddExecute(int Tag);
    void actBan_DelExecute();
    void actOKExecute();
    void focusRecord(int record);
    int recordOfName(const QString& name) const;
    int focusedClass() const;
};

// Reloads the data module's student query with the students of `className` and labels its
// fields from fields.txt.
void OpenBanJiStudents(const QString& className);
