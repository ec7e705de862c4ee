/*
 * These tests check combo boxes that show a title but answer with an id, both the plain one and
 * the one that opens a table as its popup. The choice belongs to the id and not to the row, so it
 * must survive refills, regrouping and sorting of the model behind it. GroupedRowsModel sits
 * between source and combo and adds heading rows, which every way of choosing tried here has to
 * pass over.
 */
#include "GroupedRowsModel.h"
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
    // A reset invalidates all persistent indexes, so a combo over this model can find its choice
    // again only by id.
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
        // Column 0 is the id and column 1 the title made from it: id "3" shows as 题型3.
        return i.column() == 0 ? m_ids.at(i.row()) : QStringLiteral("题型") + m_ids.at(i.row());
    }

private:
    QStringList m_ids;
};

// Field names are kept in the header under a role of their own, apart from the caption the user
// reads.
constexpr int kNameRole = Qt::UserRole + 7;

// Categories of two grades (sorted by grade, as the caller sorts them), columns id, title, grade.
void fillCategories(QStandardItemModel* m) {
    // clear() also drops the columns and the header data, so both are set up again below.
    m->clear();
    m->setColumnCount(3);
    const QList<QStringList> rows = {
        {"c1", "初一数学", "初一"}, {"c2", "初一语文", "初一"}, {"c3", "初二物理", "初二"}};
    for (const QStringList& row : rows)
        m->appendRow({new QStandardItem(row[0]), new QStandardItem(row[1]),
                      new QStandardItem(row[2])});
    const QStringList names = {"id", "title", "NianJi"};
    for (int c = 0; c < 3; ++c)
        m->setHeaderData(c, Qt::Horizontal, names[c], kNameRole);
    // The grade column now has the field name NianJi and the caption 年级; the grouping looks for
    // the first and writes the second into its headings.
    m->setHeaderData(2, Qt::Horizontal, QStringLiteral("年级"), Qt::DisplayRole);
}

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
        // An unknown id is refused and also empties the choice; the earlier "2" does not stay.
        QVERIFY(!combo.setCurrentId("9"));
        QVERIFY(!combo.currentId().isValid());
    }

    void refillKeepsChoiceWithoutSignals() {
        PickList m;
        m.refill({"1", "2", "3"});
        LookupCombo combo;
        combo.setLookupModel(&m, 0, 1);
        combo.setCurrentId("3");
        // The spy is attached after the first choice, so it counts only what the refills cause.
        QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
        // Id 3 moves from row 2 to row 3. The combo's index has to follow, but nobody chose
        // anything new, so no change may be signalled.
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
        // Integer division drops a partly shown row, so only complete rows count towards the
        // twelve.
        const int visible = table->viewport()->height() / rowHeight;
        QCOMPARE(visible, GridLookupCombo::kVisibleRows);
        QVERIFY(combo.popupFrame()->grab().save(QDir::temp().filePath("kx_grid_lookup.png")));
        // Row 4 holds id "5", since fill() numbers the ids from 1.
        const QRect cell = table->visualRect(m.index(4, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!combo.popupFrame()->isVisible());
        QCOMPARE(combo.currentId().toString(), QString("5"));
    }

    // A heading over each grade, never chosen by a click, the keys or an id; a refill of the
    // source groups anew.
    void groupedListHasHeadingsThatCannotBeChosen() {
        QStandardItemModel m;
        fillCategories(&m);
        GroupedRowsModel grouped;
        grouped.setSource(&m, QStringLiteral("nianji"), kNameRole);
        QStringList shown;
        for (int r = 0; r < grouped.rowCount(); ++r)
            shown << grouped.index(r, 1).data().toString();
        // Three source rows and two headings make five; a heading joins the column's caption and
        // the group's value.
        QCOMPARE(shown, (QStringList{"年级：初一", "初一数学", "初一语文", "年级：初二", "初二物理"}));
        QCOMPARE(grouped.flags(grouped.index(0, 1)), Qt::NoItemFlags);
        QVERIFY(grouped.flags(grouped.index(1, 1)) & Qt::ItemIsSelectable);
        // Row 4 has two headings above it, so it is source row 2. A heading has no source row and
        // answers -1.
        QCOMPARE(grouped.sourceRow(4), 2);
        QCOMPARE(grouped.sourceRow(3), -1);
        // A heading has no value in the id column, so no search by id can land on it.
        QVERIFY(!grouped.index(3, 0).data(Qt::EditRole).isValid());

        GridLookupCombo combo;
        combo.setLookupModel(&grouped, 0, 1);
        combo.resize(240, 24);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QVERIFY(combo.setCurrentId("c2"));
        QVERIFY(!combo.setCurrentId(QStringLiteral("年级：初二")));
        // A refused id empties the choice in the plain combo, so c2 is chosen again to give the
        // key press a known start.
        QVERIFY(combo.setCurrentId("c2"));
        // The closed list's arrow key steps over the heading.
        QTest::keyClick(&combo, Qt::Key_Down);
        // c2 is at row 2 and the heading at row 3, so one key press has to reach row 4.
        QCOMPARE(combo.currentId().toString(), QString("c3"));

        combo.showPopup();
        QTableView* table = combo.popupTable();
        // The list is closed and opened again after the id column is hidden, so the spans are
        // checked for the columns now shown.
        table->setColumnHidden(0, true);
        combo.hidePopup();
        combo.showPopup();
        // The heading stretches over title and grade, columns 1 and 2, while the ordinary row
        // below keeps its cells apart.
        QCOMPARE(table->columnSpan(3, 1), 2);
        QCOMPARE(table->columnSpan(4, 1), 1);
        QVERIFY(combo.popupFrame()->grab().save(QDir::temp().filePath("kx_grouped_lookup.png")));
        // A click on a heading chooses nothing and leaves the list open.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(grouped.index(3, 1)).center());
        QVERIFY(combo.popupFrame()->isVisible());
        QCOMPARE(combo.currentId().toString(), QString("c3"));
        // Up from 初二物理 steps over the heading to 初一语文; Return takes it.
        QTest::keyClick(table, Qt::Key_Up);
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(!combo.popupFrame()->isVisible());
        QCOMPARE(combo.currentId().toString(), QString("c2"));

        // c1 now belongs to 初二 but still stands first, which leaves that grade in two places; the
        // sort puts it next to c3, so one heading covers both.
        m.item(0, 2)->setText(QStringLiteral("初二"));
        m.sort(2);
        shown.clear();
        for (int r = 0; r < grouped.rowCount(); ++r)
            shown << grouped.index(r, 1).data().toString();
        QCOMPARE(shown, (QStringList{"年级：初一", "初一语文", "年级：初二", "初一数学", "初二物理"}));
        // c2 went from row 2 to row 1 in the regrouped list and is still the choice.
        QCOMPARE(combo.currentId().toString(), QString("c2"));
    }

    void popupKeepsTheSizeTheUserGaveIt() {
        QStandardItemModel m;
        fill(&m, 5);
        GridLookupCombo combo;
        combo.setLookupModel(&m, 0, 1);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        combo.showPopup();
        // The resize stands in for the user dragging the frame; the second showPopup must not work
        // out a size of its own.
        combo.popupFrame()->resize(450, 300);
        combo.hidePopup();
        combo.showPopup();
        QCOMPARE(combo.popupFrame()->size(), QSize(450, 300));
        combo.hidePopup();
    }
};

QTEST_MAIN(TestLookupCombo)
#include "test_lookup_combo.moc"
