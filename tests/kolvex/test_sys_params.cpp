/*
 * Checks the parameters dialog, in which five tabs share one memo and each tab edits one list of
 * the settings. Memo lines are turned into a comma-separated setting when the user changes tabs or
 * closes with btnCancel, while Escape drops what is in the visible tab. Most cases read the result
 * straight from the options object; the last ones check the pick lists of the data module, which
 * follow only after InitConst, and the two conversion functions by themselves.
 */
#include "../support/DataModuleFixture.h"
#include "PickListModel.h"
#include "uIniOptions.h"
#include "uSysParams.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

namespace {
// Puts default options behind the global IniOptions for one scope and restores the former pointer
// at the end. Declare it before the dialog: locals die in reverse order, so the dialog goes while
// its options still exist.
struct Settings {
    TIniOptions options;
    // Initialized before the constructor body runs, so it still sees the former pointer.
    TIniOptions* previous = IniOptions;
    QTemporaryDir dir;
    Settings() {
        options.LoadFromFile(dir.filePath("conf_sv5.ini")); // no file: every default
        IniOptions = &options;
    }
    ~Settings() { IniOptions = previous; }
};

// The line break goes in front because the memo text does not end with one: "计算" becomes "计算\n实验".
void typeLine(QPlainTextEdit* memo, const QString& line) {
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText('\n' + line);
}
} // namespace

class TestSysParams : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheGivenTab_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("lines");
        QTest::newRow("question types") << 2 << "题型"
                                        << "填空\n解答\n选择\n计算";
        QTest::newRow("error reasons by lower-case name")
            << 4 << "错因"
            << "题义不清\n概念不清\n注意力不集中\n没有思路\n计算错误";
        // The dialog has tabs 0 to 4, so index 9 opens tab 0.
        QTest::newRow("out of range falls back to grades")
            << 9 << "年级"
            << "小1\n小2\n小3\n小4\n小5\n小6\n初1\n初2\n初3\n初4\n高1\n高2\n高3\n托管班";
    }
    void opensOnTheGivenTab() {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QString, lines);
        Settings s;
        TfrmSysParams dialog(nullptr, index);
        dialog.show();
        QCOMPARE(dialog.tabCtrlParams->count(), 5);
        QCOMPARE(dialog.tabCtrlParams->tabText(dialog.tabCtrlParams->currentIndex()), caption);
        QCOMPARE(dialog.mmoParams->toPlainText(), lines);
        QCOMPARE(dialog.windowTitle(), QString("系统参数设置"));
    }

    void editSurvivesTabSwitchAndIsKeptOnClose() {
        Settings s;
        TfrmSysParams dialog(nullptr, 2);
        dialog.show();
        typeLine(dialog.mmoParams, "实验");
        dialog.tabCtrlParams->setCurrentIndex(0);
        QVERIFY(dialog.mmoParams->toPlainText().startsWith("小1\n"));
        dialog.tabCtrlParams->setCurrentIndex(2);
        QVERIFY(dialog.mmoParams->toPlainText().endsWith("计算\n实验"));
        // Despite its name this button accepts the dialog and keeps the edit; Escape is the way
        // that rejects.
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(s.options.ConstTiXing, QString("填空,解答,选择,计算,实验"));
    }

    void escapeDropsOnlyTheVisibleTab() {
        Settings s;
        const QString subjects = s.options.ConstXueKe;
        TfrmSysParams dialog(nullptr, 1);
        dialog.show();
        typeLine(dialog.mmoParams, "小学期");
        // Leaving tab 1 stores "小学期" at once. "音乐" is then typed into tab 3 and is still only in
        // the memo when Escape comes, so the first edit survives and the second is lost.
        dialog.tabCtrlParams->setCurrentIndex(3);
        typeLine(dialog.mmoParams, "音乐");
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(s.options.ConstXueKe, subjects);
        QCOMPARE(s.options.ConstXueQi, QString("上学期,寒假,下学期,暑假,小学期"));
    }

    void blankItemIsQuotedAndShownAsOneLine() {
        Settings s;
        {
            TfrmSysParams dialog(nullptr, 0);
            dialog.show();
            // The final line break adds no item, and the item with a blank is put in quotes so
            // that it stays one item.
            dialog.mmoParams->setPlainText("小1\n初 1\n");
            QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        }
        QCOMPARE(s.options.ConstNianJi, QString("小1,\"初 1\""));
        // A second dialog reads the stored form back and must show the item without its quotes.
        TfrmSysParams again(nullptr, 0);
        again.show();
        QCOMPARE(again.mmoParams->toPlainText(), QString("小1\n初 1"));
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(again.grab().save(QDir::temp().filePath("kx_sys_params.png")));
    }

    void sharedPickListsChangeOnlyWithInitConst() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        const QStringList before = f.dm->cbbItemQuesTypes->items();
        TfrmSysParams dialog(nullptr, 2);
        dialog.show();
        dialog.mmoParams->setPlainText("选择\n判断");
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        QCOMPARE(IniOptions->ConstTiXing, QString("选择,判断"));
        // Closing changed the setting, but the list still holds the items from before; InitConst
        // is what fills it again.
        QCOMPARE(f.dm->cbbItemQuesTypes->items(), before);
        f.dm->InitConst();
        QCOMPARE(f.dm->cbbItemQuesTypes->items(), QStringList({"选择", "判断"}));
    }

    void memoLinesInSettingsForm_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("setting");
        QTest::newRow("plain") << "a\nb"
                               << "a,b";
        QTest::newRow("final line break") << "a\nb\n"
                                          << "a,b";
        // An empty line in the middle becomes a quoted empty item, so three lines stay three
        // items.
        QTest::newRow("empty line inside kept") << "a\n\nb"
                                                << "a,\"\",b";
        QTest::newRow("comma stays one item") << "a,b\nc"
                                              << "\"a,b\",c";
        QTest::newRow("empty memo") << ""
                                    << "";
    }
    void memoLinesInSettingsForm() {
        QFETCH(QString, memo);
        QFETCH(QString, setting);
        QCOMPARE(TfrmSysParams::linesToSetting(memo), setting);
        // The way back cannot restore a final line break, because the setting does not hold it:
        // "a\nb\n" gives "a,b" and then "a\nb". The expected text is shortened by that one
        // character.
        QCOMPARE(TfrmSysParams::settingToLines(setting),
                 memo.endsWith('\n') ? memo.chopped(1) : memo);
    }
};

QTEST_MAIN(TestSysParams)
#include "test_sys_params.moc"
