#include "LookupCombo.h"

#include <QFrame>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {
// A pick list that reloads the way shared lists do: one reset with the new rows.
class PickList : public QAbstractTableModel {
public:
    void refill(const QStringList& ids) {
        beginResetModel();
        m_ids = ids;
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return int(m_ids.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return i.column() == 0 ? m_ids.at(i.row()) : QStringLiteral("题型") + m_ids.at(i.row());
    }

private:
    QStringList m_ids;
};

void fill(QStandardItemModel* m, int rows) {
    m->clear();
    m->setColumnCount(2);
    for (int i = 0; i < rows; ++i)
        m->appendRow({new QStandardItem(QString::number(i + 1)),
                      new QStandardItem(QStringLiteral("难度%1").arg(i + 1))});
}
} // namespace

class TestLookupCombo : public QObject {
    Q_OBJECT
private slots:
    void showsTitleAnswersId() {
        QStandardItemModel m;
        fill(&m, 3);
        LookupCombo combo;
        combo.setLookupModel(&m, 0, 1);
        QVERIFY(combo.setCurrentId("2"));
        QCOMPARE(combo.currentText(), QString("难度2"));
        QCOMPARE(combo.currentId().toString(), QString("2"));
        QVERIFY(!combo.setCurrentId("9"));
        QVERIFY(!combo.currentId().isValid());
    }

    void refillKeepsChoiceWithoutSignals() {
        PickList m;
        m.refill({"1", "2", "3"});
        LookupCombo combo;
        combo.setLookupModel(&m, 0, 1);
        combo.setCurrentId("3");
        QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
        m.refill({"0", "1", "2", "3"});
        QCOMPARE(combo.currentId().toString(), QString("3"));
        QCOMPARE(combo.currentText(), QString("题型3"));
        QCOMPARE(changed.count(), 0);
        m.refill({"0", "1"}); // gone from the list: nothing chosen, still no signal
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(changed.count(), 0);
    }

    void gridPopupShowsTwelveRowsAndChooses() {
        QStandardItemModel m;
        fill(&m, 30);
        GridLookupCombo combo;
        combo.setLookupModel(&m, 0, 1);
        combo.resize(200, 24);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        QTableView* table = combo.popupTable();
        QVERIFY(combo.popupFrame()->isVisible());
        const int rowHeight = table->verticalHeader()->defaultSectionSize();
        const int visible = table->viewport()->height() / rowHeight;
        QCOMPARE(visible, GridLookupCombo::VisibleRows);
        QVERIFY(combo.popupFrame()->grab().save(QDir::temp().filePath("kx_grid_lookup.png")));
        const QRect cell = table->visualRect(m.index(4, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!combo.popupFrame()->isVisible());
        QCOMPARE(combo.currentId().toString(), QString("5"));
    }

    void popupKeepsTheSizeTheUserGaveIt() {
        QStandardItemModel m;
        fill(&m, 5);
        GridLookupCombo combo;
        combo.setLookupModel(&m, 0, 1);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        combo.popupFrame()->resize(450, 300);
        combo.hidePopup();
        combo.showPopup();
        QCOMPARE(combo.popupFrame()->size(), QSize(450, 300));
        combo.hidePopup();
    }
};

QTEST_MAIN(TestLookupCombo)
#include "test_lookup_combo.moc"
