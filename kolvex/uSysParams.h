#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTabBar;

// "系统参数设置": edits five pick lists of the settings object one item per line (grades,
// terms, question types, subjects, error reasons). A tab's lines replace its setting when the
// tab is left or "关闭" is pressed; Esc drops the edits of the visible tab only. The settings
// file is written at exit; callers refill the shared pick lists themselves.
class TfrmSysParams : public QDialog {
    Q_OBJECT
public:
    TfrmSysParams(QWidget* AOwner, int aIndex);

    static QStringList propertyNames();
    static QStringList tabCaptions();
    // The memo's lines in settings form and back (one item per line, empty lines kept; a final
    // line break gives no empty item).
    static QString linesToSetting(const QString& memoText);
    static QString settingToLines(const QString& setting);

    QTabBar* tabCtrlParams;
    QPlainTextEdit* mmoParams;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void tabCtrlParamsChange(int index);
    void btnCancelClick();
    void storeTab(int index);
    void loadTab(int index);

    int tabIndex;
    int m_shownTab = -1;
};

// Runs "系统参数设置" on tab `aIndex` over `owner`, then refills the shared pick lists from what
// it left in the settings (a list keeps its text); a store failure while refilling is shown.
void editSystemParams(QWidget* owner, int aIndex);
