// The Chinese built-in texts of our widgets: the table they come from, and each text the
// notebook's screens show, seen in the widget that shows it.
#include "ComponentTexts.h"
#include "CustomFilterDialog.h"
#include "DateEdit.h"
#include "GridFilterModel.h"
#include "GridView.h"
#include "MessageService.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Subjects and scores (numbers); record 3 has no subject.
QStandardItemModel* makeFixture(QObject* parent) {
    // The model belongs to parent, so callers pass the grid and never delete it. Record numbers in
    // the tests below count these rows from 0: 物理 9, 数学 75, 数学 100, and a blank subject with 60.
    auto* m = new QStandardItemModel(0, 2, parent);
    m->setHorizontalHeaderLabels({"学科", "分数"});
    const QList<QStringList> rows{{"物理", "9"}, {"数学", "75"}, {"数学", "100"}, {"", "60"}};
    for (const QStringList& r : rows) {
        auto* score = new QStandardItem;
        score->setData(r[1].toInt(), Qt::DisplayRole); // a number, sorted as one
        m->appendRow({new QStandardItem(r[0]), score});
    }
    return m;
}

// Separators are left out, so the expected lists in the tests hold only the entries that can be
// read, in menu order.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            texts.append(a->text());
    return texts;
}

// Gives the first action with exactly this text, or null. The tests use the result at once, so the
// text must be one the menu holds.
QAction* actionNamed(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Dark pixels in the middle third of a widget's picture (where the empty grid writes its text).
int darkPixelsInMiddle(QWidget* widget) {
    // Only the height is cut to a third; the full width is scanned. A pixel counts as dark below
    // grey level 200, so white and pale backgrounds add nothing while the strokes of text do.
    const QImage image = widget->grab().toImage();
    int dark = 0;
    for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++dark;
    return dark;
}

// Searches labels at any depth and needs the whole text to match. An empty result means not found,
// so searching for an empty text would tell nothing.
QString findChildText(QWidget* parent, const QString& text) {
    for (QLabel* l : parent->findChildren<QLabel*>())
        if (l->text() == text)
            return l->text();
    return {};
}

} // namespace

// The tests work from the table outwards. The first ones read small tables from memory, the next
// ones ask the built-in table through the static functions, and the rest build the grid, the
// filter dialog or the date editor and read the texts off their menus, labels and buttons. Where a
// widget asks the user something, a ScriptedMessageService supplies the answer and keeps the
// question for the test to compare.
class TestComponentTexts : public QObject {
    Q_OBJECT
private slots:
    void aLaterRowForTheSameKeyWins() {
        // Each row is family, English and Chinese, parted by tabs. The doubled backslashes put a
        // literal \r\n escape into the table, not a line break, which would cut the row in two.
        QByteArray table("# comment\n"
                         "grid\tPrint Styles\t打印样式\n"
                         "\n"
                         "pivot\tPrint Styles\t透视\n"
                         "grid\tPrint Styles\t打印风格\n"
                         "grid\tTwo\\r\\nLines\t两\\r\\n行\n"
                         "editors\tcxSEditCheckBoxGrayed\t\n");
        QBuffer buffer(&table);
        buffer.open(QIODevice::ReadOnly);
        ComponentTexts texts;
        QVERIFY(texts.read(buffer));
        // The comment and the blank line do not count, but both rows for the repeated grid key do:
        // seven lines give five rows.
        QCOMPARE(texts.rows(), 5);
        QCOMPARE(texts.lookup("grid", "Print Styles"), QString("打印风格"));
        // The family is part of the key, so the later grid row leaves the pivot text alone.
        QCOMPARE(texts.lookup("pivot", "Print Styles"), QString("透视"));
        QCOMPARE(texts.lookup("grid", "Two\r\nLines"), QString("两\r\n行"));
        // An empty Chinese text is a real entry: has is true and lookup gives the empty text, not
        // the key as it does for a missing row.
        QVERIFY(texts.has("editors", "cxSEditCheckBoxGrayed"));
        QCOMPARE(texts.lookup("editors", "cxSEditCheckBoxGrayed"), QString());
        // A key the table lacks shows its English default rather than nothing.
        QVERIFY(!texts.has("grid", "Missing"));
        QCOMPARE(texts.lookup("grid", "Missing"), QString("Missing"));
    }

    void aBrokenLineIsReportedAndTheRowsBeforeItKept() {
        // The second line has two fields instead of three, so read must fail there.
        QByteArray table("grid\tCancel\t取消\ngrid\tno chinese\n");
        QBuffer buffer(&table);
        buffer.open(QIODevice::ReadOnly);
        ComponentTexts texts;
        QString error;
        QVERIFY(!texts.read(buffer, &error));
        // The message counts lines from 1.
        QVERIFY2(error.contains("第 2 行"), qPrintable(error));
        QCOMPARE(texts.lookup("grid", "Cancel"), QString("取消"));
    }

    // The same English may read differently by family, for example "Cu&t" with its shortcut letter
    // under editors and without one under richedit, so every row names its family.
    void theShippedTableHoldsTheRowsTheScreensShow_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        const QList<QStringList> rows{
            {"grid", "Cancel", "取消"},
            {"grid", "Update", "保存"},
            {"grid", "Your data is modified. Do you want to save the changes?",
             "您的数据已更改，是否保存？"},
            {"grid", "Click here to add a new row", "单击此处添加一新行"},
            {"grid", "<Filter is Empty>", "<数据过滤条件为空>"},
            {"grid", "Columns", "列"},
            {"grid", "Bands", "区域"},
            {"grid", "Drag a column header here to group by that column",
             "把列标题拖放到此处使记录按此列进行分组"},
            {"grid", "Customize...", "定制..."},
            {"grid", "Click here to show/hide/move bands", "点击选择可视区域"},
            // replaced twice: the later text stays
            {"grid", "%s for %s is %s", "%s (%s) 等于 %s"},
            {"editors", "Cancel", "取消"},
            {"editors", "OK", "确定"},
            {"editors", "Invalid input value. Use escape key to abandon changes",
             "不正确的输入值. 使用ESC键放弃改变"},
            {"editors", "Value out of bounds", "值超出范围"},
            {"editors", "True", "是"},
            {"editors", "False", "否"},
            {"editors", "Cu&t", "剪切(&T)"},
            {"editors", "&Copy", "复制(&C)"},
            {"editors", "&Paste", "粘贴(&P)"},
            {"editors", "&Delete", "删除(&D)"},
            {"editors", "&Load...", "装入(&L)..."},
            {"editors", "Save &As...", "另存为(&A)..."},
            {"editors", "cxSEditCheckBoxGrayed", ""},
            {"editors", "cxSRadioGroupDefaultCaption", ""},
            // the date editor's "Now" and "OK" stay English
            {"editors.date", "Now", "Now"},
            {"editors.date", "OK", "OK"},
            {"editors.date", "Invalid Date", "非法日期"},
            {"richedit", "&Undo", "撤消"},
            {"richedit", "&Redo", "重做"},
            {"richedit", "Cu&t", "剪切"},
            {"richedit", "&Copy", "拷贝"},
            {"richedit", "&Paste", "粘贴"},
            {"richedit", "&Delete", "删除"},
            {"richedit", "Select &All", "全选"},
            {"datafilter", "between", "在...之间"},
            {"datafilter", "not between", "不在...之间"},
            {"datafilter", "in", "包含"},
            {"datafilter", "not in", "不包含"},
            {"datafilter", "and", "并且"},
            {"datafilter", "or", "或者"},
            {"datafilter", "not", "非"},
            {"datafilter", "blank", "空"},
            {"spellchecker", "&Delete", "删除"},
            {"spellchecker", "I&gnore All", "忽略全部"},
        };
        for (const QStringList& r : rows)
            QTest::newRow(qPrintable(r[0] + "/" + r[1])) << r[0] << r[1] << r[2];
    }
    void theShippedTableHoldsTheRowsTheScreensShow() {
        QFETCH(QString, family);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        // Checked before the text, because a row such as "Now" has Chinese equal to its English,
        // and a fallback to the English would look just like a row that is present.
        QVERIFY(ComponentTexts::contains(family, english));
        QCOMPARE(ComponentTexts::text(family, english), chinese);
    }

    // The sum counts rows read, not distinct keys, so the key that is replaced adds one more: 37 +
    // 23 + 86 + 7 + 12 + 40 + 33 + 22 + 2 = 262. Adding or removing a row in the table means
    // changing this number.
    void theShippedTableHasEveryRowOfItsFamilies() {
        // grid 36 (+1 replaced twice), pop-up menus 23, editors 86, rich-text menu 7, data
        // controller 12, data filter 40, filter control 33, common library 22, spelling 2.
        QCOMPARE(ComponentTexts::rowCount(), 262);
    }

    void anEmptyGridSaysSo() {
        GridView grid;
        grid.resize(400, 240);
        auto* model = new QStandardItemModel(0, 2, &grid);
        model->setHorizontalHeaderLabels({"学科", "分数"});
        grid.setDataModel(model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(GridView::emptyText(), QString("<没有任何记录>"));
        // The hint must leave more than a few stray dark pixels in the viewport, which excludes
        // the column headers.
        QVERIFY(darkPixelsInMiddle(grid.viewport()) > 20);
        // Saves a picture for looking at by eye only when the variable names a folder; the result
        // of the test does not depend on it.
        if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR"))
            grid.grab().save(qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/empty_grid.png");
        model->appendRow({new QStandardItem("数学"), new QStandardItem("1")});
        // Lets pending events run, so the grid can react to the new row before it is drawn again.
        QTest::qWait(0);
        // The single record sits at the top, above the middle third, so any dark pixel here would
        // be left from the hint.
        QCOMPARE(darkPixelsInMiddle(grid.viewport()), 0);
        // Rows that a filter hides all leave the grid empty too.
        grid.applyColumnFilter(0, {"物理"});
        // The only record is 数学, so a filter that admits just 物理 hides it although the model still
        // holds a row.
        QVERIFY(darkPixelsInMiddle(grid.viewport()) > 20);
    }

    void deleteAsksForOneOrForSeveral() {
        ScriptedMessageService messages;
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        grid.setMultiSelect(true);
        grid.selectRow(1);
        // Answers are queued before the call, since the question is asked and answered inside it.
        // A refusal must return false and leave all four records.
        messages.yesNoAnswers << false;
        QVERIFY(!grid.deleteSelectedRecords());
        QCOMPARE(messages.lastText(MessageService::Kind::Question), QString("删除数据吗?"));
        QCOMPARE(grid.recordCount(), 4);

        // Select without Clear adds the row to the one already selected. With records 1 and 3 both
        // chosen, the question changes to its plural wording.
        grid.selectionModel()->select(grid.model()->index(3, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        messages.yesNoAnswers << true;
        QVERIFY(grid.deleteSelectedRecords());
        QCOMPARE(messages.lastText(MessageService::Kind::Question),
                 QString("删除所有选定的记录吗?"));
        QCOMPARE(grid.recordCount(), 2);
        // Records 0 and 2 remain and close up: 物理 comes first, then the 数学 whose score is 100,
        // which shows that the right one of the two 数学 rows went.
        QCOMPARE(grid.displayText(0, 0), QString("物理"));
        QCOMPARE(grid.displayText(1, 0), QString("数学"));
        QCOMPARE(grid.displayText(1, 1), QString("100"));
    }

    void ctrlDeleteDeletesOnlyWhereAllowed() {
        ScriptedMessageService messages;
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        grid.selectRow(0);
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        // Without permission the key must not even ask. The permission guards the key: the test
        // above calls deleteSelectedRecords without setting it.
        QCOMPARE(messages.count(MessageService::Kind::Question), 0);
        grid.setDeletingAllowed(true);
        messages.yesNoAnswers << true;
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(messages.count(MessageService::Kind::Question), 1);
        QCOMPARE(grid.recordCount(), 3);
    }

    void filterDropDownOffersBlanksAndNonBlanks() {
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        // The menu is made without a parent, so the scoped pointer has to delete it.
        QScopedPointer<QMenu> menu(grid.createFilterMenu(0, nullptr));
        // Only the four fixed entries at the top are compared, whatever follows them.
        QCOMPARE(actionTexts(menu.data()).mid(0, 4),
                 QStringList({"(全部显示)", "(定制过滤...)", "(为空)", "(不为空)"}));
        actionNamed(menu.data(), "(为空)")->trigger();
        // These are record numbers of the data model, not rows on screen, so the one blank subject
        // gives 3 and not 0.
        QCOMPARE(grid.shownRecords(), QList<int>({3}));
        actionNamed(menu.data(), "(不为空)")->trigger();
        QCOMPARE(grid.shownRecords(), QList<int>({0, 1, 2}));
        actionNamed(menu.data(), "(全部显示)")->trigger();
        QCOMPARE(grid.shownRowCount(), 4);
    }

    void customFilterDialogSpeaksChinese() {
        CustomFilterDialog dialog("分数", {"9", "75", "100"});
        QCOMPARE(dialog.windowTitle(), QString("定制过滤"));
        QVERIFY(!findChildText(&dialog, "显示条件行:").isEmpty());
        QVERIFY(!findChildText(&dialog, "使用 _ 表示任何单个字符").isEmpty());
        QVERIFY(!findChildText(&dialog, "使用 % 表示任意字符").isEmpty());
        QStringList radios;
        for (QRadioButton* r : dialog.findChildren<QRadioButton*>())
            radios << r->text();
        QCOMPARE(radios, QStringList({"并且", "或者"}));
        QStringList buttons;
        for (QPushButton* b : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            buttons << b->text();
        // Button order differs between platforms, so the texts are sorted before they are
        // compared.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"取消", "确定"}) );
        QComboBox* op = dialog.findChildren<QComboBox*>().first();
        QStringList ops;
        for (int i = 0; i < op->count(); ++i)
            ops << op->itemText(i);
        // The empty first entry stands for no condition chosen. The order matters too, as the list
        // is compared item by item.
        QCOMPARE(ops, QStringList({"", "等于", "不等于", "小于", "小于等于", "大于", "大于等于",
                                   "相似", "不相似", "为空", "不为空", "起始于", "不起始于",
                                   "结束于", "不结束于", "包含", "不包含"}));
    }

    void customFilterRefusesAMissingValueAndFiltersByItsConditions() {
        ScriptedMessageService messages;
        CustomFilterDialog dialog("分数", {"9", "75", "100"});
        ColumnCondition wanted;
        // This operator needs a value and gets none, so accept must warn and leave the dialog
        // unaccepted.
        wanted.first = {FilterCondition::GreaterOrEqual, ""};
        dialog.setCondition(wanted);
        dialog.accept();
        QCOMPARE(messages.lastText(MessageService::Kind::Warning), QString("输入值非法"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // Numbers compare as numbers: 9 < 75 < 100, though "9" > "100" as texts.
        wanted.first = {FilterCondition::GreaterOrEqual, "10"};
        // The two conditions are joined by "and", since orJoined is not set: 10 <= score < 100
        // keeps 75 and 60, records 1 and 3, while 9 is too small and 100 is not below the limit.
        wanted.second = {FilterCondition::Less, "100"};
        dialog.setCondition(wanted);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        grid.applyColumnCondition(1, dialog.condition());
        QCOMPARE(grid.shownRecords(), QList<int>({1, 3}));
        ColumnCondition either;
        // The underscore matches exactly one character, so the pattern fits 数学 in records 1 and 2
        // but not 物理. The blank condition adds record 3.
        either.first = {FilterCondition::Like, "_学"};
        either.second = {FilterCondition::Blank, ""};
        either.orJoined = true;
        // An empty condition takes the score filter off first, so that only the subject decides
        // the next result.
        grid.applyColumnCondition(1, {});
        grid.applyColumnCondition(0, either);
        QCOMPARE(grid.shownRecords(), QList<int>({1, 2, 3}));
    }

    void headerMenuSortsAndChoosesColumns() {
        GridView grid;
        grid.setDataModel(makeFixture(&grid));
        QScopedPointer<QMenu> menu(grid.createHeaderMenu(1, nullptr));
        QCOMPARE(actionTexts(menu.data()),
                 QStringList({"升序排序", "降序排序", "取消排序", "最佳宽度", "最佳宽度(所有列)",
                              "隐藏此列", "定制"}));
        actionNamed(menu.data(), "降序排序")->trigger();
        // Sorted as numbers the scores run 100, 75, 60, 9; sorted as texts 9 would come first.
        QCOMPARE(grid.shownRecords(), QList<int>({2, 1, 3, 0}));
        actionNamed(menu.data(), "隐藏此列")->trigger();
        QVERIFY(grid.isColumnHidden(1));
        // The chooser comes from the menu made before the column was hidden, and it still lists 分数
        // beside 学科.
        QMenu* chooser = actionNamed(menu.data(), "定制")->menu();
        QCOMPARE(actionTexts(chooser), QStringList({"点击选择可视列", "学科", "分数"}));
    }

    void datePopupHasTodayAndClearAndChineseMonths() {
        DateEdit edit;
        edit.setDate(QDate(2024, 5, 1));
        DatePopupCalendar* calendar = edit.popupCalendar();
        QCOMPARE(calendar->todayButton()->text(), QString("今天"));
        QCOMPARE(calendar->clearButton()->text(), QString("清除"));
        // The month name follows the default locale set in main, so this fails if the widget is
        // made under another one.
        QCOMPARE(calendar->locale().monthName(5), QString("五月"));
        QCOMPARE(edit.text(), QString("2024-05-01"));
        calendar->todayButton()->click();
        QCOMPARE(edit.date(), QDate::currentDate());
        calendar->clearButton()->click();
        QVERIFY(edit.isCleared());
        // Trimmed because a cleared edit may hold blanks, but no part of a date.
        QCOMPARE(edit.text().trimmed(), QString());
    }
};

// Written out instead of using QTEST_MAIN because the locale must be set before any widget exists.
// The value of qExec becomes the exit code, which is not zero when a test fails.
int main(int argc, char** argv) {
    // The program sets Chinese (China) as the default locale at start-up; the calendar follows it.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication app(argc, argv);
    TestComponentTexts test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_component_texts.moc"
