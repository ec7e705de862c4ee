// What the start-up routine does for the toolkit's own texts: Qt's Chinese, ours over it where
// the notebook's wording differs, the Chinese default locale, widget dialogs, a CJK font.
#include "UDevExpressToChinese.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// A menu's entries without their shortcut ("剪切\tCtrl+X" reads "剪切").
QStringList entries(const QMenu* menu) {
    // Separators are left out, and a text without a tab is kept whole. Mnemonic marks stay, so
    // "撤消(&U)" is returned with its ampersand.
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

} // namespace

// Checks the application-wide state that one call of ReplaceResourceStrings leaves behind:
// translations, default locale, dialog attribute and font. The slots don't depend on one another,
// but all need that call first, because a widget takes the default locale when it is made.
class TestChineseTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ReplaceResourceStrings(); }

    void qtButtonsSpeakChinese() {
        QMessageBox box(QMessageBox::Warning, "提示", "确实要删除吗？",
                        QMessageBox::Yes | QMessageBox::No);
        // The ampersand only marks the shortcut letter, so "是(&Y)" is compared as "是(Y)".
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("是(Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("否(N)"));
        if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR")) {
            box.show();
            box.grab().save(qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/chinese_box.png");
        }
    }

    void editorMenusUseTheNotebooksWords_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QStringList>("expected");
        // Both multi-line editors share this list, while the line editor below says "复制" instead
        // of "拷贝" and carries mnemonics. Order and number of entries count too, so an additional
        // menu entry fails the row.
        const QStringList richText{"撤消", "重做", "剪切", "拷贝", "粘贴", "删除", "全选"};
        QTest::newRow("rich text") << "QTextEdit" << richText;
        QTest::newRow("plain text") << "QPlainTextEdit" << richText;
        QTest::newRow("line") << "QLineEdit"
                              << QStringList{"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)",
                                             "粘贴(&P)", "删除(&D)", "全选"};
    }
    void editorMenusUseTheNotebooksWords() {
        QFETCH(QString, editor);
        QFETCH(QStringList, expected);
        QTextEdit text;
        QPlainTextEdit plain;
        QLineEdit line;
        std::unique_ptr<QMenu> menu; // a child of its editor, so it goes first
        if (editor == "QTextEdit")
            menu.reset(text.createStandardContextMenu());
        else if (editor == "QPlainTextEdit")
            menu.reset(plain.createStandardContextMenu());
        else
            menu.reset(line.createStandardContextMenu());
        QCOMPARE(entries(menu.get()), expected);
    }

    void calendarsNameMonthsAndDaysInChinese() {
        // A default-constructed QLocale reports the application's default, which the calendar made
        // next picks up. Months and days count from 1, and day 1 is Monday.
        QCOMPARE(QLocale().name(), QString("zh_CN"));
        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().monthName(1), QString("一月"));
        QCOMPARE(calendar.locale().dayName(1, QLocale::ShortFormat), QString("周一"));
    }

    void dialogsAreQtsOwnAndTheCataloguesBuiltIn() {
        // Native dialogs would bring their own texts, which the catalogues loaded into Qt do not
        // reach.
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
        // The ":/" prefix looks inside the program's resources, so these checks don't depend on
        // translation files installed on the machine.
        QVERIFY(QFile::exists(":/translations/qtbase_zh_CN.qm"));
        QVERIFY(QFile::exists(":/translations/kolvex_zh_CN.qm"));
    }

    void applicationFontHasTheChineseCharacters() {
        // QFontInfo tells which font was really matched, whereas the QFont would only repeat the
        // family asked for. The family name is then backed by the font database's own list of
        // writing systems.
        const QFontInfo info(qApp->font());
        QVERIFY2(info.family().contains("CJK") || info.family().contains("WenQuanYi"),
                 qPrintable(info.family()));
        QVERIFY(QFontDatabase::writingSystems(info.family())
                    .contains(QFontDatabase::SimplifiedChinese));
    }
};

// The macro creates the QApplication before running the slots, so initTestCase can already change
// application-wide settings.
QTEST_MAIN(TestChineseTexts)
#include "test_chinese_texts.moc"
