#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class GridLookupCombo;
class GridView;
class IdTreeModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TreeList;

enum class TRemoteDataType { rdStudent, rdQuestion };

// What the wizard chose, and the import it runs. The class names are plain values; they are
// bound wherever they reach a statement.
class TRemoteImportOptions {
public:
    TRemoteDataType ImportType = TRemoteDataType::rdQuestion;
    QString PackId = QStringLiteral("null");
    QStringList BanJis;

    // The pack picker of the question import; tests replace it.
    std::function<QString()> selectPackId;

    TRemoteImportOptions();

    // Runs the chosen import. False when it failed; the reason has been shown and the local
    // store is as it was. Nothing to import (no pack, the target cancelled) is no failure.
    bool ImportData();
    bool ImportQuestions();
    bool ImportStudents();
};

// "远程获取数据选项": copies one pack of another installation's public bank into a local pack
// (and, behind the hidden option, classes with their students) through the data service.
class TfrmRemoteOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRemoteOptions(QWidget* parent = nullptr);
    ~TfrmRemoteOptions() override;

    // The recent addresses in ips.txt of the program folder: one a line, oldest first.
    static QStringList loadAddressList(const QString& fileName);
    // Appends `address` unless listed and keeps the newest five.
    static QStringList addAddress(QStringList list, const QString& address);

    void FormCreate();
    void FormClose();
    void btnNextClick();
    void btnPriorClick();
    void btnFinishClick();
    void btnCancelClick();
    void extLookupCbbCatePropertiesEditValueChanged();
    // 0: "清空", 1: "查找".
    void btnEdtFindMuLuPropertiesButtonClick(int AButtonIndex);
    void btnEdtFindMuLuPropertiesChange();
    void grdColSelHeaderClick();

    TRemoteImportOptions* myOptions;
    bool finding = false;

    QStackedWidget* pcGuide;
    QWidget* tsImportOption;
    QWidget* tsPack;
    QWidget* tsBanJi;
    QRadioButton* rbStudent;
    QRadioButton* rbQuestion;
    QComboBox* cbbIP;
    QSpinBox* spinEdtPort;
    QLineEdit* txtEdtPWD;
    QLabel* lblInfo;
    GridLookupCombo* extLookupCbbCate;
    QLineEdit* btnEdtFindMuLu;
    TreeList* treeLstMuLu;
    IdTreeModel* treeMuLuModel;
    GridView* tbViewBan;
    QPushButton* btnCancel;
    QPushButton* btnNext;
    QPushButton* btnPrior;
    QPushButton* btnFinish;
    QWidget* pnlInfo;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void InitWizard();
    void SaveConnectionSettings();
    void GetBanJiData();
    void GetCateData();
    void GetPackData();
    void buildPages();
    QString addressFile() const;
    bool m_closed = false;
};
