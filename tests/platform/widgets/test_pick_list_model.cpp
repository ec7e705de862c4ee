/*
 * Checks that a list shared by several combo boxes can be refilled without disturbing them. Each
 * data row fills the list, binds two boxes, makes a choice in the first, calls setItems() again
 * and then compares text, item counts and signals. The spies are attached between the choice and
 * the refill, so signals from the choice are not counted. A separate test refills after a box was
 * deleted.
 */
#include "PickListModel.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

class TestPickListModel : public QObject {
    Q_OBJECT
private slots:
    // A refill (after the settings dialog) keeps what every bound editor shows and fires none of
    // its change handlers.
    void refillKeepsTextAndStaysSilent_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("newItems");
        QTest::addColumn<QString>("expected");
        const int listed = int(PickListModel::Entry::ListedOnly);
        const int free = int(PickListModel::Entry::FreeText);
        QTest::newRow("listed, still there, moved")
            << listed << "物理" << QStringList{"化学", "数学", "物理"} << "物理";
        // The chosen item is missing from the new list, so a list-only box ends with no selection
        // and an empty text.
        QTest::newRow("listed, gone") << listed << "物理" << QStringList{"化学"} << "";
        QTest::newRow("free text, typed value")
            << free << "借读" << QStringList{"就近入校"} << "借读";
        QTest::newRow("free text, to empty list")
            << free << "就近入校" << QStringList{} << "就近入校";
    }
    void refillKeepsTextAndStaysSilent() {
        QFETCH(int, entry);
        QFETCH(QString, chosen);
        QFETCH(QStringList, newItems);
        QFETCH(QString, expected);
        PickListModel list{PickListModel::Entry(entry)};
        list.setItems({"数学", "物理", "化学"});
        QComboBox first, second;
        list.bindComboBox(&first);
        list.bindComboBox(&second);
        QCOMPARE(first.isEditable(), entry == int(PickListModel::Entry::FreeText));
        if (first.isEditable())
            first.setEditText(chosen);
        else
            first.setCurrentText(chosen);
        QCOMPARE(first.currentText(), chosen);
        QSignalSpy index(&first, &QComboBox::currentIndexChanged);
        QSignalSpy text(&first, &QComboBox::currentTextChanged);
        QSignalSpy edit(&first, &QComboBox::editTextChanged);
        list.setItems(newItems);
        QCOMPARE(first.currentText(), expected);
        QCOMPARE(first.count(), int(newItems.size()));
        QCOMPARE(second.count(), int(newItems.size()));
        QCOMPARE(index.count() + text.count() + edit.count(), 0);
        // The handlers work again afterwards.
        if (!newItems.isEmpty()) {
            // Whatever index the refill left, one of these two calls changes it: with one item and
            // index 0 the first does nothing, but the step to -1 emits.
            first.setCurrentIndex(newItems.size() > 1 ? 1 : 0);
            first.setCurrentIndex(-1);
            QVERIFY(index.count() > 0);
        }
    }

    void destroyedComboIsForgotten() {
        PickListModel list;
        auto* combo = list.createComboBox(nullptr);
        // The box has no parent, so the test deletes it. The refill then runs with the model
        // outliving the box, where a kept raw pointer would dangle.
        delete combo;
        list.setItems({"男", "女"});
        QCOMPARE(list.items(), QStringList({"男", "女"}));
    }
};

QTEST_MAIN(TestPickListModel)
#include "test_pick_list_model.moc"
