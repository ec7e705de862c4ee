#pragma once

#include <QDialog>

class PackTree;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TreeList;

// "指定题目存放位置": the user picks grade, term and subject, which name a category of the
// current owner, and a pack in that category's pack tree, where packs can be added, renamed and
// dragged under another pack. Confirming makes the choice the owner's current one.
class TfrmSaveOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSaveOptions(QWidget* AOwner = nullptr);
    ~TfrmSaveOptions() override;

    // The focused pack's id; empty when none is focused.
    QString PackId() const;

    QString GetCateID();
    void GetPackData(const QString& PackId);
    void HandleFenLei();
    QString AddConstItem(const QString& settingName);

    // Also Esc and the window's close button: the current category goes back to what it was.
    void reject() override;

    QGroupBox* grpCategory;
    QComboBox* cbbNianJi;
    QComboBox* cbbXueQi;
    QComboBox* cbbXueKe;
    QPushButton* btnNewNianJi;
    QPushButton* btnNewXueQi;
    QPushButton* btnNewXueKe;
    QGroupBox* grpPacks;
    QPushButton* btnAddDir;
    QPushButton* btnAddSubDir;
    QPushButton* btnEditDir;
    QLineEdit* btnEdtFindMuLu;
    QAction* actFindClear;
    QAction* actFind;
    TreeList* treeLstPack;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    bool Finding = false;
    QString oFenLeiID;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildCategoryGroup();
    void buildPackGroup();
    void cbbNianJiPropertiesEditValueChanged();
    void btnAddDirClick(int Tag);
    void btnEditDirClick();
    void btnEdtFindMuLuPropertiesButtonClick(int AButtonIndex);
    void btnOKClick();
    void newConstItem(const QString& settingName, QComboBox* combo);
    bool categoryStored(const QString& id) const;
    void insertCategory(const QString& id);

    PackTree* m_packs;
    bool m_attached = false;
};
