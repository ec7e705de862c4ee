/*
 * Checks that rows stay in sorted order, first against Qt's own sorting proxy and then through
 * edits, inserts, removals, moves and resets of the data. LevelModel is the source being changed;
 * it announces its changes with the signals Qt's model contract asks for, which is how a grid or
 * proxy above it learns of them. The expected order is computed from the model's values alone by
 * sortedLevels and compared with what shownLevels reads through the grid. Records are rows of the
 * data model, not places on screen, so they shift when the model inserts, removes or moves rows.
 */
#include "GridFilterModel.h"
#include "GridView.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>
#include <algorithm>
#include <functional>

namespace {

// Rows of (name, level) that change in every way a flat model can.
class LevelModel : public QAbstractTableModel {
public:
    // Tests find rows by name, because row numbers shift with inserts and moves. The level is what
    // gets sorted.
    struct Row {
        QString name;
        int level;
    };

    explicit LevelModel(QList<Row> rows, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_rows(std::move(rows)) {}

    // A flat table has no children, so a valid parent must give 0.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    // The level is handed out as an int, not as text, so it sorts by value: 9 comes before 45 and
    // 100.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const Row& row = m_rows.at(index.row());
        return index.column() == 0 ? QVariant(row.name) : QVariant(row.level);
    }
    // Both columns are flagged editable; setData decides what is accepted, and that is column 1 in
    // the edit role.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || index.column() != 1 || role != Qt::EditRole)
            return false;
        // The value is stored before dataChanged goes out, since listeners read it back while the
        // signal is handled.
        m_rows[index.row()].level = value.toInt();
        emit dataChanged(index, index);
        return true;
    }

    // Gives the first match, or -1 when the name is absent. remove passes the result straight on,
    // so its name must be in the model.
    int rowOf(const QString& name) const {
        for (int r = 0; r < m_rows.size(); ++r)
            if (m_rows.at(r).name == name)
                return r;
        return -1;
    }
    void setLevel(const QString& name, int level) { setData(index(rowOf(name), 1), level, Qt::EditRole); }
    // The row count may be passed as the position, which appends.
    void insert(int at, const Row& row) {
        beginInsertRows({}, at, at);
        m_rows.insert(at, row);
        endInsertRows();
    }
    void remove(const QString& name) {
        const int at = rowOf(name);
        beginRemoveRows({}, at, at);
        m_rows.removeAt(at);
        endRemoveRows();
    }
    void move(int from, int to) { // `to` as beginMoveRows counts it: the row it goes before
        beginMoveRows({}, from, from, {}, to);
        // beginMoveRows counts the target before the row is taken out, QList::move after. For
        // move(0, 4) on a b c d e the target is "before e", which is list index 3, giving b c d a
        // e. Moving up needs no correction. Qt refuses a target equal to the row itself or the one
        // after it, so callers must not pass those.
        m_rows.move(from, to > from ? to - 1 : to);
        endMoveRows();
    }
    void resetTo(QList<Row> rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // Reverses the rows in place, as a source that sorts itself moves them.
    void reverse() {
        emit layoutAboutToBeChanged();
        const int n = int(m_rows.size());
        std::reverse(m_rows.begin(), m_rows.end());
        // Read after layoutAboutToBeChanged, so that indexes a listener makes persistent in reply
        // to the signal are included. Row r ends up at n - 1 - r: of five rows, row 1 goes to row
        // 3. Without this remapping, whoever holds an index would find another row's data under
        // it.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex& i : before)
            after.append(index(n - 1 - i.row(), i.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
    QList<int> levels() const {
        QList<int> out;
        for (const Row& r : m_rows)
            out.append(r.level);
        return out;
    }

private:
    QList<Row> m_rows;
};

using Change = std::function<void(LevelModel&, GridView&)>;

// The levels start out of order, so sorting has real work in both directions: ascending gives d b
// a e c, with 10, 30, 50, 70, 90.
const QList<LevelModel::Row> kStart{{"a", 50}, {"b", 30}, {"c", 90}, {"d", 10}, {"e", 70}};
const int kLevelColumn = 2; // after the tick column and the name

QList<int> shownLevels(const GridView& grid) {
    QList<int> out;
    // Records come in the order shown, while value takes a record together with a grid column, so
    // the numbers are read as the grid itself sees them.
    for (int record : grid.shownRecords())
        out.append(grid.value(record, kLevelColumn).toInt());
    return out;
}

// Works on its own copy, leaving the caller's list in model order.
QList<int> sortedLevels(QList<int> levels, Qt::SortOrder order) {
    std::sort(levels.begin(), levels.end());
    if (order == Qt::DescendingOrder)
        std::reverse(levels.begin(), levels.end());
    return levels;
}

// One column of each kind a store or a model hands a grid, with ties (the sort is stable),
// empty values and text that differs only in case.
QStandardItemModel* typedColumns(QObject* parent) {
    // The sixth column mixes numbers with text, and the fourth and fifth have empty values. These
    // are the cases where two comparison routines are most likely to disagree.
    const QList<QVariantList> rows{
        {qlonglong(3), 2.5, QStringLiteral("b"), QVariant(), QDate(2024, 5, 1), 7, true},
        {qlonglong(-1), -0.5, QStringLiteral("B"), QStringLiteral("乙"), QDate(2023, 1, 9),
         QStringLiteral("x"), false},
        {qlonglong(3), 10.0, QStringLiteral("a"), QStringLiteral("甲"), QVariant(), 12, true},
        {qlonglong(20), 2.25, QStringLiteral("A"), QVariant(), QDate(2024, 5, 1),
         QStringLiteral("10"), false},
        {qlonglong(0), 2.5, QStringLiteral("题"), QStringLiteral("丙"), QDate(1999, 12, 31), 3,
         true},
    };
    // The column count comes from the first row, so all rows need the same length.
    auto* m = new QStandardItemModel(0, int(rows.first().size()), parent);
    for (const QVariantList& values : rows) {
        QList<QStandardItem*> items;
        for (const QVariant& v : values) {
            auto* item = new QStandardItem;
            // Setting the variant itself keeps its type. An item built from a string would turn
            // numbers and dates into text and sort them as such.
            item->setData(v, Qt::EditRole);
            items.append(item);
        }
        m->appendRow(items);
    }
    return m;
}

// Lists source rows rather than values, so two rows with equal values in swapped places still
// count as a different order.
QList<int> proxyOrder(const QSortFilterProxyModel& proxy) {
    QList<int> out;
    for (int r = 0; r < proxy.rowCount(); ++r)
        out.append(proxy.mapToSource(proxy.index(r, 0)).row());
    return out;
}

} // namespace

// Lets a std::function travel through the test's data table, in addColumn and QFETCH.
Q_DECLARE_METATYPE(Change)

class TestGridSorting : public QObject {
    Q_OBJECT
private slots:
    // The grid's sorting orders rows as Qt's own sorting proxy does, for every kind of value.
    void ordersLikeQtsSortingProxy_data() {
        QTest::addColumn<Qt::CaseSensitivity>("caseSensitivity");
        QTest::addColumn<bool>("localeAware");
        QTest::newRow("case-sensitive") << Qt::CaseSensitive << false;
        QTest::newRow("case-insensitive") << Qt::CaseInsensitive << false;
        QTest::newRow("locale-aware") << Qt::CaseSensitive << true;
    }
    void ordersLikeQtsSortingProxy() {
        QFETCH(Qt::CaseSensitivity, caseSensitivity);
        QFETCH(bool, localeAware);
        QStandardItemModel* source = typedColumns(this);
        GridFilterModel ours;
        QSortFilterProxyModel qts;
        // The cast gives both list entries one type. Both proxies get identical settings, so a
        // difference in order can only come from how they sort.
        for (QSortFilterProxyModel* proxy : {static_cast<QSortFilterProxyModel*>(&ours), &qts}) {
            proxy->setSortRole(Qt::EditRole);
            proxy->setSortCaseSensitivity(caseSensitivity);
            proxy->setSortLocaleAware(localeAware);
            proxy->setSourceModel(source);
        }
        // Both proxies go through the same sequence of sorts, so whatever an earlier order does to
        // ties, it does from the same starting point.
        for (int column = 0; column < source->columnCount(); ++column)
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                ours.sort(column, order);
                qts.sort(column, order);
                QVERIFY2(proxyOrder(ours) == proxyOrder(qts),
                         qPrintable(QStringLiteral("column %1, order %2").arg(column).arg(order)));
            }
        // The test object owns the model and would keep one for each data row until the end; a
        // finished row frees its own.
        delete source;
    }

    // After a sort, every kind of change to the data leaves the rows in the order of the new
    // values, in both directions.
    void keepsOrderAfterChanges_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("an edit in the data") << Change([](LevelModel& m, GridView&) {
            m.setLevel("b", 95);
            m.setLevel("c", 5);
        });
        QTest::newRow("an edit through the grid") << Change([](LevelModel& m, GridView& grid) {
            // QVERIFY returns from the lambda alone, so keepsOrderAfterChanges asks afterwards
            // whether the test has failed.
            QVERIFY(grid.setValue(m.rowOf("d"), kLevelColumn, 80));
        });
        QTest::newRow("rows appended") << Change([](LevelModel& m, GridView&) {
            m.insert(5, {"f", 40});
            m.insert(6, {"g", 100});
        });
        QTest::newRow("rows inserted in front, then an edit") << Change([](LevelModel& m, GridView&) {
            // Two inserts at 0 give g f a b c d e. The edit of e then arrives for row 6 instead of
            // 4, which a mapping not shifted along would misplace.
            m.insert(0, {"f", 60});
            m.insert(0, {"g", 20});
            m.setLevel("e", 25);
        });
        QTest::newRow("a row removed, then edits") << Change([](LevelModel& m, GridView&) {
            // With row 2 gone, d and e move up to rows 2 and 3 before e is edited.
            m.remove("c");
            m.setLevel("e", 15);
            m.setLevel("a", 85);
        });
        QTest::newRow("a reset to new values") << Change([](LevelModel& m, GridView&) {
            m.resetTo({{"p", 9}, {"q", 99}, {"r", 1}, {"s", 45}, {"t", 44}, {"u", 46}});
        });
        QTest::newRow("a reset, then an edit") << Change([](LevelModel& m, GridView&) {
            m.resetTo({{"p", 9}, {"q", 99}, {"r", 1}});
            m.setLevel("p", 100);
        });
        QTest::newRow("a row moved, then an edit") << Change([](LevelModel& m, GridView&) {
            // Gives b c d a e, so c is edited at row 1 instead of 2. Its 90 becomes 35, and the
            // ascending order is 10, 30, 35, 50, 70.
            m.move(0, 4);
            m.setLevel("c", 35);
        });
        QTest::newRow("rows reordered by the source, then an edit")
            << Change([](LevelModel& m, GridView&) {
                   // Gives e d c b a, so b is edited at row 3 instead of 1.
                   m.reverse();
                   m.setLevel("b", 75);
               });
    }
    void keepsOrderAfterChanges() {
        QFETCH(Change, change);
        // The change alters the model, so each direction starts with a fresh model and grid.
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            GridView grid;
            LevelModel model(kStart);
            grid.setDataModel(&model);
            grid.setTickColumn(true);
            grid.sortByColumn(kLevelColumn, order);
            // Checked before the change too, so a failure after it points to the change and not to
            // the first sort.
            QCOMPARE(shownLevels(grid), sortedLevels(model.levels(), order));
            change(model, grid);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(shownLevels(grid), sortedLevels(model.levels(), order));
            // A filter hides and shows rows again: they come back in their sorted places.
            grid.setTicked(0, true);
            // Record 0 is the one just ticked, so exactly one row is hidden, whichever row the
            // change left there.
            grid.filterModel()->setRowFilter([&grid](int record) { return !grid.isTicked(record); });
            QCOMPARE(grid.shownRowCount(), model.rowCount() - 1);
            grid.filterModel()->setRowFilter(nullptr);
            QCOMPARE(shownLevels(grid), sortedLevels(model.levels(), order));
        }
    }

    // Rows the data model moves take their ticks along and show in their new places.
    void movedRowsKeepTheirTicks() {
        GridView grid;
        LevelModel model(kStart);
        grid.setDataModel(&model);
        grid.setTickColumn(true);
        grid.setTicked(model.rowOf("a"), true);
        grid.setFocusedRecord(model.rowOf("b"));
        // Nothing is sorted here, so the grid must show the model's own order. The tick of a goes
        // from record 0 to 3, and the focus on b from record 1 to 0.
        model.move(0, 4); // b c d a e
        QCOMPARE(model.rowOf("a"), 3);
        QCOMPARE(shownLevels(grid), model.levels());
        QVERIFY(grid.isTicked(3));
        QVERIFY(!grid.isTicked(0));
        QCOMPARE(grid.focusedRecord(), model.rowOf("b"));
    }

    // The filter model straight over a model that moves rows (no grid columns between them).
    void sortsRowsMovedUnderIt() {
        LevelModel model(kStart);
        GridFilterModel proxy;
        proxy.setSourceModel(&model);
        proxy.sort(1, Qt::AscendingOrder);
        model.move(4, 0); // e a b c d
        // After the move b is at row 2. With 80 in place of 30 the expected order is 10, 50, 70,
        // 80, 90. Level is column 1 here, as no tick column precedes it.
        model.setLevel("b", 80);
        QList<int> shown;
        for (int r = 0; r < proxy.rowCount(); ++r)
            shown.append(proxy.index(r, 1).data().toInt());
        QCOMPARE(shown, sortedLevels(model.levels(), Qt::AscendingOrder));
    }

    // Ticks, the focused record and the filters stay with their rows through a sort.
    void sortingKeepsTicksFocusAndFilters() {
        GridView grid;
        LevelModel model(kStart);
        grid.setDataModel(&model);
        grid.setTickColumn(true);
        grid.setOperationsColumn({QStringLiteral("编辑")});
        grid.setTicked(model.rowOf("c"), true);
        grid.setFocusedRecord(model.rowOf("e"));
        // The filter is asked by record, not by place on screen, so it goes on hiding b (30) once
        // the sort has rearranged the rows. That leaves 90, 70, 50, 10.
        grid.filterModel()->setRowFilter([&model](int record) { return record != model.rowOf("b"); });
        grid.sortByColumn(kLevelColumn, Qt::DescendingOrder);
        QCOMPARE(shownLevels(grid), QList<int>({90, 70, 50, 10}));
        QVERIFY(grid.isTicked(model.rowOf("c")));
        QCOMPARE(grid.focusedRecord(), model.rowOf("e"));
        // The tick column is 0, name 1 and level 2, so the operations column follows at 3 and the
        // sort must not move it.
        QCOMPARE(grid.operationsColumn(), 3);
    }
};

QTEST_MAIN(TestGridSorting)
#include "test_grid_sorting.moc"
