// The hot-key dialog: it shows the settings, "恢复默认" fills in the fixed defaults, only "确定"
// writes the settings back in the settings' text form, and the same key twice is refused.
#include "MessageService.h"
#include "ShortcutText.h"
#include "uCustomHotKey.h"
#include "uIniOptions.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The default settings, as a first start reads them.
struct Settings {
    // Declared before options, so the directory outlives them: members are destroyed in reverse
    // order.
    QTemporaryDir dir;
    TIniOptions options;
    // The initializer runs before the constructor body, so this holds the global pointer as it was
    // before the test replaced it.
    TIniOptions* previous = IniOptions;
    Settings() {
        // The directory has just been created and is empty, so there is no ini file to read and
        // the options come out with their defaults.
        options.LoadFromFile(dir.filePath("conf_sv5.ini"));
        IniOptions = &options;
    }
    // The destructor body runs before options is destroyed, so the global pointer does not outlive
    // the object it pointed to.
    ~Settings() { IniOptions = previous; }
};

// The order of this list is shared with shownKeys and kDefaults. The tests compare the three by
// position, so an entry added or moved here has to change there too.
QStringList hotKeySettings() {
    const TIniOptions* o = IniOptions;
    return {o->HotKeyCapture_Question, o->HotKeyCapture_CQuestion, o->HotKeyCapture_Answer,
            o->HotKeyCapture_Annex,    o->HotKeyCapture_Similar,   o->HotKeyCapture_Improve,
            o->HotKeyCapture_Restore};
}

// Reads the controls, not the settings, so a test can tell what the dialog displays from what it
// has stored. A control without a key gives an empty string.
QStringList shownKeys(const TfrmCustomHotKey& dialog) {
    QStringList keys;
    for (const HotKeyEdit* edit :
         {dialog.hotKeyTiMu, dialog.hkCQuestion, dialog.hkDaAn, dialog.hkAnnex, dialog.hkSimilar,
          dialog.hkImprove, dialog.hotKeyRestore})
        keys << shortCutToText(edit->shortcut());
    return keys;
}

// Listed in the order of hotKeySettings, not by key number: F4 belongs to the restore key and
// therefore stands last.
const QStringList kDefaults{"F2", "Ctrl+F2", "F3", "F5", "F6", "F7", "F4"};

} // namespace

class TestCustomHotKey : public QObject {
    Q_OBJECT
private slots:
    void showsTheSettingsAndTheirCaptions() {
        Settings settings;
        IniOptions->HotKeyCapture_Question = "Shift+Ctrl+Alt+Q";
        IniOptions->HotKeyCapture_Answer = "test"; // not a key: the control stays empty
        // Written in lower case on purpose of the comparison below: the control gives it back as
        // "Alt+PgDn".
        IniOptions->HotKeyCapture_Restore = "alt+pgdn";
        // The settings must be in place before this line, because the controls are compared
        // without a further load step.
        TfrmCustomHotKey dialog;
        QCOMPARE(dialog.windowTitle(), QString("自定义快捷键"));
        QCOMPARE(shownKeys(dialog),
                 QStringList({"Shift+Ctrl+Alt+Q", "Ctrl+F2", "", "F5", "F6", "F7", "Alt+PgDn"}));
        QStringList captions;
        // The search goes through all descendants in child order, so the expected list depends on
        // the order in which the labels are created, and an additional label would break it.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            captions << label->text();
        QCOMPARE(captions, QStringList({"截取题目", "截取到当前题目", "截取到答案窗", "截取到错误",
                                        "截取到同类题", "截取到提高题", "查看截取结果"}));
        QCOMPARE(dialog.btnRestoreDefault->text(), QString("恢复默认"));
        QCOMPARE(dialog.btnOK->text(), QString("确定"));
        QCOMPARE(dialog.btnCancel->text(), QString("取消"));

        // The controls show the keys as the settings write them.
        auto* line = dialog.hotKeyTiMu->findChild<QLineEdit*>();
        QVERIFY(line);
        QCOMPARE(line->text(), QString("Shift+Ctrl+Alt+Q"));
        QCOMPARE(dialog.hotKeyRestore->findChild<QLineEdit*>()->text(), QString("Alt+PgDn"));

        // Looked at: the Chinese captions must render.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // KX_SCREENSHOT_DIR chooses where the picture goes, with the temporary directory as
        // fallback. The test checks that it could be saved, not what it shows.
        const QString out = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
        QVERIFY(dialog.grab().save(out + "/custom-hot-key.png"));
    }

    void restoreDefaultThenCancelChangesNoSetting() {
        Settings settings;
        IniOptions->HotKeyCapture_Question = "Ctrl+Q";
        IniOptions->HotKeyCapture_Improve = "";
        IniOptions->HotKeyDefaultCapture_Question = "F9"; // the defaults are fixed, not this
        // Taken after the edits above, so it holds "Ctrl+Q" and an empty improve key, both
        // different from the defaults the button fills in.
        const QStringList before = hotKeySettings();
        TfrmCustomHotKey dialog;
        QTest::mouseClick(dialog.btnRestoreDefault, Qt::LeftButton);
        QCOMPARE(shownKeys(dialog), kDefaults);
        // At this point the controls show F2 and F7 while the settings still hold the edited
        // values: the button touches the controls alone.
        QCOMPARE(hotKeySettings(), before);
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(hotKeySettings(), before);
    }

    void okWritesTheKeysAsTyped() {
        Settings settings;
        TfrmCustomHotKey dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.hkSimilar->setFocus();
        QTest::keyClick(dialog.hkSimilar, Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier);
        dialog.hkAnnex->clear(); // no hot key for the annex
        dialog.hkImprove->setFocus();
        // The control held F7 from the defaults. The unusable key empties it instead of leaving
        // F7, which is why the sixth setting is expected to be empty below.
        QTest::keyClick(dialog.hkImprove, Qt::Key_Comma); // no key a hot key can use
        QCOMPARE(dialog.hkSimilar->findChild<QLineEdit*>()->text(), QString("Ctrl+Alt+F9"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(hotKeySettings(),
                 QStringList({"F2", "Ctrl+F2", "F3", "", "Ctrl+Alt+F9", "", "F4"}));
    }

    void theSameKeyTwiceIsRefused() {
        Settings settings;
        ScriptedMessageService messages;
        const QStringList before = hotKeySettings();
        TfrmCustomHotKey dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // F3 is already the default of the answer key, so this makes the improve key collide with
        // it. The warning has to name both captions and the key.
        dialog.hkImprove->setShortcut(textToShortCut("F3"));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(messages.count(MessageService::Kind::Warning), 1);
        const QString warning = messages.lastText(MessageService::Kind::Warning);
        QVERIFY2(warning.contains("截取到答案窗") && warning.contains("截取到提高题") &&
                     warning.contains("F3"),
                 qPrintable(warning));
        QVERIFY(dialog.isVisible());
        QCOMPARE(hotKeySettings(), before);
        // Two empty controls are no conflict.
        dialog.hkImprove->clear();
        // Both controls are now empty and would compare equal, so the duplicate check has to pass
        // over controls without a key.
        dialog.hkAnnex->clear();
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(IniOptions->HotKeyCapture_Improve, QString());
    }
};

QTEST_MAIN(TestCustomHotKey)
#include "test_custom_hot_key.moc"
