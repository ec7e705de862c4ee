/*
 * Lets the user assign a key to each capture command and stores the keys only on confirmation. The
 * edit control reduces whatever is typed to one key that survives conversion to settings text and
 * back, and displays that text. The dialog works from one table that pairs each control with its
 * caption, setting and default; loading, restoring, checking and storing all walk it. The table
 * points straight into the shared IniOptions, which must therefore exist before the dialog is
 * built and outlive it.
 */
#include "uCustomHotKey.h"

#include "ShortcutText.h"
#include "uIniOptions.h"
#include "uWinPublic.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- The edit control ------------------------------------------------------------------------

HotKeyEdit::HotKeyEdit(QWidget* parent) : QKeySequenceEdit(parent) {
    setClearButtonEnabled(true);
    showInSettingsForm();
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, &HotKeyEdit::keepOneHotKey);
}

void HotKeyEdit::showInSettingsForm() {
    // The key as the settings write it ("Shift+Ctrl+Alt+Q", "PgDn"), not in Qt's own names.
    if (auto* line = findChild<QLineEdit*>()) {
        // Changes only the text of the line edit inside QKeySequenceEdit, not the key sequence. Qt
        // writes its own spelling there when the sequence changes, so this has to run again after
        // each change.
        line->setText(shortCutToText(shortcut()));
        line->setPlaceholderText(QStringLiteral("按下快捷键"));
    }
}

QKeyCombination HotKeyEdit::shortcut() const {
    const QKeySequence sequence = keySequence();
    if (sequence.isEmpty())
        return QKeyCombination::fromCombined(0);
    return sequence[0];
}

// Key 0 becomes an empty sequence. The text is refreshed explicitly because keySequenceChanged may
// not arrive: Qt does not send it for an unchanged sequence, and keepOneHotKey calls this with
// signals blocked.
void HotKeyEdit::setShortcut(QKeyCombination shortcut) {
    setKeySequence(shortcut.key() == 0 ? QKeySequence() : QKeySequence(shortcut));
    showInSettingsForm();
}

void HotKeyEdit::keepOneHotKey() {
    const QKeySequence sequence = keySequence();
    if (sequence.isEmpty()) {
        showInSettingsForm();
        return;
    }
    const QKeyCombination first = sequence[0];
    // The round trip through the settings text is the test for a usable key: one that does not
    // come back the same is replaced by what does come back.
    const QKeyCombination kept = textToShortCut(shortCutToText(first));
    // A sequence can hold up to four keys; typing Ctrl+K and then Ctrl+C leaves Ctrl+K at most.
    // Without the blocker the corrected sequence would call this slot again from within itself.
    if (sequence.count() > 1 || kept != first) {
        const QSignalBlocker blocker(this);
        setShortcut(kept);
    }
    showInSettingsForm();
    // One key is all a hot key has: the control stops listening after it.
    if (!keySequence().isEmpty())
        clearFocus();
}

// --- The dialog ------------------------------------------------------------------------------

TfrmCustomHotKey::TfrmCustomHotKey(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmCustomHotKey"));
    setWindowTitle(QStringLiteral("自定义快捷键"));
    auto makeEdit = [this](const char* name) {
        auto* edit = new HotKeyEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    hotKeyTiMu = makeEdit("hotKeyTiMu");
    hkCQuestion = makeEdit("hkCQuestion");
    hkDaAn = makeEdit("hkDaAn");
    hkAnnex = makeEdit("hkAnnex");
    hkSimilar = makeEdit("hkSimilar");
    hkImprove = makeEdit("hkImprove");
    hotKeyRestore = makeEdit("hotKeyRestore");

    auto* form = new QFormLayout;
    // rows() copies the control pointers, so it must not be called before all the controls above
    // exist.
    for (const Row& row : rows()) {
        if (row.edit == hotKeyRestore) {
            auto* separator = new QFrame(this);
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            form->addRow(separator);
        }
        form->addRow(row.caption, row.edit);
    }

    btnRestoreDefault = new QPushButton(QStringLiteral("恢复默认"), this);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnRestoreDefault->setObjectName(QStringLiteral("btnRestoreDefault"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps Enter from pressing a button while a key is being set.
    for (QPushButton* button : {btnRestoreDefault, btnOK, btnCancel})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRestoreDefault);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(btnRestoreDefault, &QPushButton::clicked, this,
            &TfrmCustomHotKey::btnRestoreDefaultClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmCustomHotKey::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// The rows are temporary, but each setting pointer leads to the live option, so writing through it
// changes the option at once. The order here is also the order on the form and in the duplicate
// check.
QList<TfrmCustomHotKey::Row> TfrmCustomHotKey::rows() const {
    TIniOptions* o = IniOptions;
    return {
        {hotKeyTiMu, QStringLiteral("截取题目"), &o->HotKeyCapture_Question, "F2"},
        {hkCQuestion, QStringLiteral("截取到当前题目"), &o->HotKeyCapture_CQuestion, "Ctrl+F2"},
        {hkDaAn, QStringLiteral("截取到答案窗"), &o->HotKeyCapture_Answer, "F3"},
        {hkAnnex, QStringLiteral("截取到错误"), &o->HotKeyCapture_Annex, "F5"},
        {hkSimilar, QStringLiteral("截取到同类题"), &o->HotKeyCapture_Similar, "F6"},
        {hkImprove, QStringLiteral("截取到提高题"), &o->HotKeyCapture_Improve, "F7"},
        {hotKeyRestore, QStringLiteral("查看截取结果"), &o->HotKeyCapture_Restore, "F4"},
    };
}

void TfrmCustomHotKey::FormCreate() {
    for (const Row& row : rows())
        row.edit->setShortcut(textToShortCut(*row.setting));
}

void TfrmCustomHotKey::RestoreDefault() {
    // Fixed values; the settings change only with "确定".
    for (const Row& row : rows())
        row.edit->setShortcut(textToShortCut(QLatin1String(row.defaultKey)));
}

// Compares each pair once, in the form the settings store. Empty controls are skipped, so several
// commands may go without a key. With F2 in the first and fourth rows, i = 0 meets j = 3 and the
// text names those two; further pairs show up only at the next attempt.
QString TfrmCustomHotKey::duplicateKeysText() const {
    const QList<Row> all = rows();
    for (int i = 0; i < all.size(); ++i) {
        const QString key = shortCutToText(all[i].edit->shortcut());
        if (key.isEmpty())
            continue;
        for (int j = i + 1; j < all.size(); ++j)
            if (shortCutToText(all[j].edit->shortcut()) == key)
                return QStringLiteral("“%1”和“%2”使用了同一个快捷键 %3，请为它们设置不同的按键。")
                    .arg(all[i].caption, all[j].caption, key);
    }
    return {};
}

// The check comes before the first write, so a refused confirmation leaves every setting unchanged
// and the dialog open.
void TfrmCustomHotKey::btnOKClick() {
    // The same key twice would leave the second of them dead without a word.
    const QString duplicate = duplicateKeysText();
    if (!duplicate.isEmpty()) {
        ShowWarning(duplicate);
        return;
    }
    // An emptied control stores an empty text: that capture then has no hot key.
    for (const Row& row : rows())
        *row.setting = shortCutToText(row.edit->shortcut());
    accept();
}
