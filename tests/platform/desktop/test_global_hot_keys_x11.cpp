// System-wide hot keys on a real (virtual) X server: keys sent with xdotool reach the id they were
// registered under, a key another client holds is reported as taken, and letting a key go gives it
// back to the other programs.
#include "../../support/OtherXClient.h"
#include "GlobalHotKeys.h"
#include "ShortcutText.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <X11/keysym.h>

namespace {

void xdotool(const QStringList& arguments) {
    QCOMPARE(QProcess::execute("xdotool", arguments), 0);
}

using Result = GlobalHotKeys::Result;

} // namespace

class TestGlobalHotKeysX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(GlobalHotKeys::isAvailable()); }

    void aSentKeyReachesItsId() {
        GlobalHotKeys keys;
        QSignalSpy spy(&keys, &GlobalHotKeys::activated);
        QCOMPARE(keys.registerHotKey(1, Qt::Key_F2, 0), Result::Registered);
        const QKeyCombination ctrlF2 = textToShortCut("Ctrl+F2");
        QCOMPARE(keys.registerHotKey(2, ctrlF2.key(),
                                     ShiftToHotKeyModifiers(ctrlF2.keyboardModifiers())),
                 Result::Registered);
        xdotool({"key", "F2"});
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        xdotool({"key", "ctrl+F2"});
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), 2);
        // Other modifiers held make another key.
        xdotool({"key", "shift+F2"});
        xdotool({"key", "F2"});
        QTRY_COMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toInt(), 1);
    }

    void keysStillWorkWithNumLockAndCapsLockOn() {
        GlobalHotKeys keys;
        QSignalSpy spy(&keys, &GlobalHotKeys::activated);
        QCOMPARE(keys.registerHotKey(7, Qt::Key_F7, 0), Result::Registered);
        xdotool({"key", "Num_Lock"});
        xdotool({"key", "F7"});
        xdotool({"key", "Caps_Lock"});
        xdotool({"key", "F7"});
        xdotool({"key", "Num_Lock"});
        xdotool({"key", "F7"});
        xdotool({"key", "Caps_Lock"});
        QTRY_COMPARE(spy.count(), 3);
        for (const QList<QVariant>& press : spy)
            QCOMPARE(press.at(0).toInt(), 7);
    }

    void aKeyAnotherProgramHoldsIsReportedAsTaken() {
        OtherClient other;
        QVERIFY(other.ok());
        QVERIFY(other.grab(XK_F6));
        GlobalHotKeys keys;
        QCOMPARE(keys.registerHotKey(4, Qt::Key_F6, 0), Result::Taken);
        QVERIFY(!keys.isRegistered(4));
        // The refusal took nothing from the other program, and the other keys still register.
        QCOMPARE(keys.registerHotKey(5, Qt::Key_F5, 0), Result::Registered);
        QSignalSpy spy(&keys, &GlobalHotKeys::activated);
        xdotool({"key", "F6"});
        xdotool({"key", "F5"});
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 5);
    }

    void unregisteringGivesTheKeyBack() {
        {
            GlobalHotKeys keys;
            QCOMPARE(keys.registerHotKey(1, Qt::Key_F9, HotKeyShift), Result::Registered);
            QCOMPARE(keys.registerHotKey(2, Qt::Key_F10, 0), Result::Registered);
            keys.unregisterHotKey(1);
            QVERIFY(!keys.isRegistered(1));
            OtherClient other;
            QVERIFY(!other.grab(XK_F10)); // still ours
            // Shift+F9 is free again; F9 without Shift was never ours.
            QVERIFY(other.grab(XK_F9));
        }
        // Destroying the object lets the rest go.
        OtherClient other;
        QVERIFY(other.grab(XK_F10));
    }

    void aKeyRegisteredTwiceFiresOnlyForTheFirst() {
        GlobalHotKeys keys;
        QCOMPARE(keys.registerHotKey(1, Qt::Key_F11, HotKeyControl), Result::Registered);
        QCOMPARE(keys.registerHotKey(2, Qt::Key_F11, HotKeyControl), Result::Duplicate);
        QVERIFY(!keys.isRegistered(2));
        QSignalSpy spy(&keys, &GlobalHotKeys::activated);
        xdotool({"key", "ctrl+F11"});
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
    }

    void keysThatCannotBeHotKeysAreRefused() {
        GlobalHotKeys keys;
        QCOMPARE(keys.registerHotKey(1, Qt::Key(0), 0), Result::NoKey);
        QCOMPARE(keys.registerHotKey(1, Qt::Key_F13, 0), Result::NoKey);
    }
};

QTEST_MAIN(TestGlobalHotKeysX11)
#include "test_global_hot_keys_x11.moc"
