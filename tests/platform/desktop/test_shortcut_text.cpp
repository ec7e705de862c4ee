// Hot-key texts as the settings keep them.
#include "ShortcutText.h"

#include <QtTest>

// The tests go both ways between texts and key combinations, then cover the refusals on each side
// and the modifier numbers.
class TestShortcutText : public QObject {
    Q_OBJECT
private slots:
    void parsesAndWritesBack_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // What writing the parsed combination gives back; it differs from the given text where
        // that was typed loosely.
        QTest::addColumn<QString>("written");
        // Copied into plain ints, because the column holds the modifiers as a number and rows join
        // them with "|".
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        QTest::newRow("F2") << "F2" << int(Qt::Key_F2) << 0 << "F2";
        QTest::newRow("Ctrl+F2") << "Ctrl+F2" << int(Qt::Key_F2) << ctrl << "Ctrl+F2";
        QTest::newRow("F12") << "F12" << int(Qt::Key_F12) << 0 << "F12";
        QTest::newRow("all three")
            << "Shift+Ctrl+Alt+Q" << int(Qt::Key_Q) << (shift | ctrl | alt) << "Shift+Ctrl+Alt+Q";
        QTest::newRow("Ctrl+Alt+Q")
            << "Ctrl+Alt+Q" << int(Qt::Key_Q) << (ctrl | alt) << "Ctrl+Alt+Q";
        QTest::newRow("Alt+BkSp") << "Alt+BkSp" << int(Qt::Key_Backspace) << alt << "Alt+BkSp";
        QTest::newRow("Ctrl+PgDn") << "Ctrl+PgDn" << int(Qt::Key_PageDown) << ctrl << "Ctrl+PgDn";
        QTest::newRow("PgUp") << "PgUp" << int(Qt::Key_PageUp) << 0 << "PgUp";
        QTest::newRow("Shift+F9") << "Shift+F9" << int(Qt::Key_F9) << shift << "Shift+F9";
        QTest::newRow("digit") << "Ctrl+7" << int(Qt::Key_7) << ctrl << "Ctrl+7";
        QTest::newRow("Ins") << "Ins" << int(Qt::Key_Insert) << 0 << "Ins";
        QTest::newRow("Del") << "Shift+Del" << int(Qt::Key_Delete) << shift << "Shift+Del";
        // The text "Enter" stands for the main key, Key_Return. The keypad's Key_Enter is a
        // separate Qt key, covered by keypadEnterIsEnter.
        QTest::newRow("Enter") << "Enter" << int(Qt::Key_Return) << 0 << "Enter";
        QTest::newRow("Space") << "Alt+Space" << int(Qt::Key_Space) << alt << "Alt+Space";
        QTest::newRow("Esc") << "Esc" << int(Qt::Key_Escape) << 0 << "Esc";
        QTest::newRow("Tab") << "Tab" << int(Qt::Key_Tab) << 0 << "Tab";
        QTest::newRow("arrows") << "Ctrl+Left" << int(Qt::Key_Left) << ctrl << "Ctrl+Left";
        QTest::newRow("Home") << "Home" << int(Qt::Key_Home) << 0 << "Home";
        QTest::newRow("End") << "End" << int(Qt::Key_End) << 0 << "End";
        // Read as typed by hand: any case, any order of the prefixes; written in the fixed form.
        QTest::newRow("lower case") << "ctrl+f2" << int(Qt::Key_F2) << ctrl << "Ctrl+F2";
        QTest::newRow("letter case") << "alt+q" << int(Qt::Key_Q) << alt << "Alt+Q";
        // Alt before Shift is read without complaint and comes out as "Shift+Alt+Q", since the
        // writer has one order: Shift, Ctrl, Alt.
        QTest::newRow("other order")
            << "Alt+Shift+Q" << int(Qt::Key_Q) << (shift | alt) << "Shift+Alt+Q";
        QTest::newRow("pgdn case") << "PGDN" << int(Qt::Key_PageDown) << 0 << "PgDn";
    }
    void parsesAndWritesBack() {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, written);
        const QKeyCombination shortcut = textToShortCut(text);
        // Key and modifiers are compared apart, so a failure tells which half was misread.
        QCOMPARE(int(shortcut.key()), key);
        QCOMPARE(int(shortcut.keyboardModifiers()), modifiers);
        QCOMPARE(shortCutToText(shortcut), written);
    }

    void refusesWhatIsNoShortcut_data() {
        QTest::addColumn<QString>("text");
        // The list goes around the grammar: prefixes with no key after them, function keys outside
        // F1 to F12 or with a leading zero ("F02"), a text after the key, Qt's long name
        // "PageDown" where "PgDn" is expected, and a letter outside ASCII. "Ctrl++" shows that the
        // plus sign is a separator and cannot be the key itself.
        for (const char* text : {"", "test", "Ctrl+", "F13", "F0", "F02", "Ctrl+Ctrl", "Shift",
                                 "Ctrl+F2+X", "PageDown", "Q Q", "F+1", "+", "Ctrl++", "ä"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void refusesWhatIsNoShortcut() {
        QFETCH(QString, text);
        // Key 0 is how the parser reports a refusal; callers have to test the key, as there is no
        // separate error value.
        QCOMPARE(int(textToShortCut(text).key()), 0);
    }

    void keysOutsideTheTableHaveNoText_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("F13") << int(Qt::Key_F13);
        QTest::newRow("comma") << int(Qt::Key_Comma);
        QTest::newRow("Print") << int(Qt::Key_Print);
        // Key 0, the parser's own refusal value, has to give no text either.
        QTest::newRow("none") << 0;
    }
    void keysOutsideTheTableHaveNoText() {
        QFETCH(int, key);
        // Ctrl is held on purpose: a key without a name must give an empty text and not a lone
        // "Ctrl+".
        QCOMPARE(shortCutToText(QKeyCombination(Qt::ControlModifier, Qt::Key(key))), QString());
        QVERIFY(!isHotKeyKey(Qt::Key(key)));
    }

    // The keypad key is written like the main one, and by the "Enter" row above that text reads
    // back as Key_Return. A keypad shortcut therefore turns into the main key once it has been
    // stored and read.
    void keypadEnterIsEnter() {
        QCOMPARE(shortCutToText(QKeyCombination(Qt::ControlModifier, Qt::Key_Enter)),
                 QString("Ctrl+Enter"));
    }

    void modifierFlags_data() {
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("flags");
        QTest::newRow("none") << 0 << 0;
        // The flags add up: Ctrl is 2 and Shift is 4 in the rows below, so the 3 here leaves 1 for
        // Alt, and all three give 7.
        QTest::newRow("Ctrl+Alt") << int(Qt::ControlModifier | Qt::AltModifier) << 3;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << 4;
        QTest::newRow("Ctrl") << int(Qt::ControlModifier) << 2;
        QTest::newRow("all") << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << 7;
        // Meta is dropped silently and adds no bit.
        QTest::newRow("Meta is no hot-key modifier") << int(Qt::MetaModifier) << 0;
    }
    void modifierFlags() {
        QFETCH(int, shift);
        QFETCH(int, flags);
        QCOMPARE(ShiftToHotKeyModifiers(Qt::KeyboardModifiers(shift)), flags);
    }
};

// No application object is created; the conversions have to work without one.
QTEST_APPLESS_MAIN(TestShortcutText)
#include "test_shortcut_text.moc"
