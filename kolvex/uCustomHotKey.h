#pragma once

#include <QDialog>
#include <QKeyCombination>
#include <QKeySequenceEdit>

class QPushButton;

// A hot-key edit control: one key combination, and only of the keys a hot key can use (any
// other key leaves the control empty).
class HotKeyEdit : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget* parent = nullptr);
    // No key (key() == 0) when the control is empty.
    QKeyCombination shortcut() const;
    void setShortcut(QKeyCombination shortcut);

private:
    void keepOneHotKey();
    void showInSettingsForm();
};

// "自定义快捷键": the seven capture hot keys. Only "确定" changes the settings.
class TfrmCustomHotKey : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCustomHotKey(QWidget* parent = nullptr);

    HotKeyEdit* hotKeyTiMu;
    HotKeyEdit* hkCQuestion;
    HotKeyEdit* hkDaAn;
    HotKeyEdit* hkAnnex;
    HotKeyEdit* hkSimilar;
    HotKeyEdit* hkImprove;
    HotKeyEdit* hotKeyRestore;
    QPushButton* btnRestoreDefault;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void FormCreate();
    void RestoreDefault();
    void btnOKClick();
    void btnRestoreDefaultClick() { RestoreDefault(); }

    // Two controls holding the same key: the text naming them, empty when every key differs.
    QString duplicateKeysText() const;

private:
    struct Row {
        HotKeyEdit* edit;
        QString caption;
        QString* setting;
        const char* defaultKey;
    };
    QList<Row> rows() const;
};
