/*
 * Runs the row layer against a real store: Query opens a select, walks its rows, edits them and
 * posts them back, SqlCondition builds filters with bound values, appendRows copies rows in by
 * column name, and RowTable holds values by row and column. init makes a fresh store and
 * connection for each test and cleanup deletes them, so tests share no data. A query that is to be
 * edited gets its table and key from setUpdateTable, here before it is opened; without that, edits
 * are refused. Results of writing are mostly checked through a second query or count, so that the
 * store is tested and not just the rows in memory.
 */
#include "../../support/StoreFixture.h"
#include "BatchAppend.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Query.h"
#include "RowTable.h"
#include "SqlCondition.h"
#include "Transaction.h"

#include <QtTest>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::RowTable;
using dataset::SqlCondition;
using dataset::Transaction;
using dataset::appendRows;

class TestQuery : public QObject {
    Q_OBJECT
    StoreFixture* store = nullptr;
    // Opened on the file inside store's temporary folder, so it must not outlive store.
    Connection* con = nullptr;

    // The statement has to name its result column n, since the value is fetched by that name from
    // the first row. It runs on con, so it also sees changes not yet committed and con's temporary
    // tables.
    int count(const QString& sql, const QVariantList& values = {}) {
        Query q(con);
        q.open(sql, values);
        return q.value("n").toInt();
    }

private slots:
    // Qt Test calls this before every test function and again for every data row, so each row of a
    // _data slot starts from a new store too.
    void init() {
        store = new StoreFixture(StoreFixture::plainTables());
        con = new Connection;
        store->attach(*con);
    }
    void cleanup() {
        // The connection goes first, so that its file is closed when the store removes the folder;
        // some systems refuse to delete an open file.
        delete con;
        delete store;
    }

    void emptyTableHasExactCountZero() {
        Query q(con);
        q.open("select * from tb_Ban");
        QVERIFY(q.isOpen());
        QCOMPARE(q.recordCount(), 0);
        QVERIFY(q.eof());
        // The names come from the statement and not from a row, so they are known even when the
        // result is empty.
        QCOMPARE(q.columnNames(), QStringList({"Id", "BanJi", "RiQi_Update"}));
    }

    void countIsKnownRightAfterOpening() {
        Transaction fill(*con);
        for (int i = 0; i < 1234; ++i)
            con->exec("insert into tb_Pack (Id, PID) values (?, '-1')", {QString::number(i)});
        fill.commit();
        Query q(con);
        q.open("select * from tb_Pack");
        // No row has been stepped over yet, so the count cannot depend on walking to the end.
        QCOMPARE(q.recordCount(), 1234);
    }

    void columnsAreFoundIgnoringCase_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("as declared") << "Title";
        QTest::newRow("lower") << "title";
        QTest::newRow("upper") << "TITLE";
    }
    void columnsAreFoundIgnoringCase() {
        QFETCH(QString, name);
        con->exec("insert into tb_Item (Id, Title) values ('1', 'x')");
        Query q(con);
        // The select spells the columns in small letters, so "Title" and "TITLE" both differ from
        // the names of the result.
        q.open("select id, title from tb_Item");
        QCOMPARE(q.text(name), QString("x"));
        QCOMPARE(q.text("ID"), QString("1"));
        // A misspelt column throws instead of reading as null, which would look like an empty
        // field.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.value("Titel"));
    }

    // Texts that come again in a column are read once and shared by their rows; every row still
    // reads what the store holds, whatever its length, and an edit of one row leaves the rows
    // that shared its text as they were.
    void repeatedTextsAreSharedAndStayTheirRows() {
        // The kinds differ in length and include an empty text, so both short and long texts are
        // repeated.
        const QStringList kinds{"填空", "选择", "", "解答题（含图）", QString(100, QChar(u'长'))};
        // Every eleventh row from row 5 on is null, the others take kinds[n % 5]. Row 5 is null,
        // while rows 0, 10 and 15 all get kinds[0]; the checks at the end use these three.
        const auto title = [&](int n) { return n % 11 == 5 ? QVariant() : QVariant(kinds.at(n % kinds.size())); };
        // Unique at first, then repeating: a column that seems not worth pooling.
        const auto doc = [](int n) { return QByteArray("页") + QByteArray::number(n < 80 ? n : n % 3); };
        QList<QVariantList> rows;
        // The number is padded to three digits, so ordering by Id as text gives the order of n:
        // "id009" comes before "id010". Without that, row n of the query would not be row n of the
        // list.
        for (int n = 0; n < 300; ++n)
            rows.append({QString("id%1").arg(n, 3, 10, QChar('0')), title(n), n, doc(n)});
        {
            Transaction transaction(*con);
            appendRows({"Id", "Title", "Qty", "Doc"}, rows, *con, "tb_Item");
            transaction.commit();
        }
        Query q(con);
        q.setUpdateTable("tb_Item", "Id");
        // The cast hands the same bytes over as text, so one repeating column is read both as blob
        // and as text.
        q.open("select Id, Title, Qty, Doc, cast(Doc as text) as DocText from tb_Item order by Id");
        QCOMPARE(q.recordCount(), 300);
        for (int n = 0; n < 300; ++n) {
            QCOMPARE(q.value(n, 0), QVariant(rows[n][0]));
            // A null title must stay null and not become the empty text that is also among the
            // kinds.
            QCOMPARE(q.value(n, 1).isNull(), title(n).isNull());
            if (!title(n).isNull()) {
                QCOMPARE(q.value(n, 1).typeId(), int(QMetaType::QString));
                QCOMPARE(q.value(n, 1).toString(), title(n).toString());
            }
            QCOMPARE(q.value(n, 2).toInt(), n);
            QCOMPARE(q.value(n, 3).typeId(), int(QMetaType::QByteArray));
            QCOMPARE(q.value(n, 3).toByteArray(), doc(n));
            QCOMPARE(q.value(n, 4).toString(), QString::fromUtf8(doc(n)));
        }
        // Rows 0 and 10 hold the same short kind: one text.
        const QString first = q.value(0, 1).toString();
        QCOMPARE(q.value(10, 1).toString(), first);
        // Equal addresses mean that both values share one buffer; equal content alone would not
        // show that.
        QCOMPARE(q.value(10, 1).toString().constData(), first.constData());

        q.setRecNo(0);
        q.setValue("Title", "改过");
        q.post();
        QCOMPARE(q.value(0, 1).toString(), QString("改过"));
        QCOMPARE(q.value(10, 1).toString(), kinds.at(0));
        // Reads the rows from the store again. Rows 10 and 15 still holding kinds[0] show that
        // post changed row 0 alone.
        q.refresh();
        QCOMPARE(q.value(0, 1).toString(), QString("改过"));
        QCOMPARE(q.value(10, 1).toString(), kinds.at(0));
        QCOMPARE(q.value(15, 1).toString(), kinds.at(0));
    }

    void walksRowsInOrder() {
        for (const char* id : {"b", "a", "c"})
            con->exec("insert into tb_Pack (Id) values (?)", {id});
        Query q(con);
        q.open("select Id from tb_Pack order by Id");
        QStringList seen;
        // eof turns true when next goes past the last row, so the loop sees each row once, and it
        // would not be entered for an empty result.
        for (q.first(); !q.eof(); q.next())
            seen << q.text("id");
        QCOMPARE(seen, QStringList({"a", "b", "c"}));
    }

    void booleanColumnsReadAsBool() {
        con->exec("insert into tb_Item (Id, Done) values ('1', ?)", {true});
        Query q(con);
        q.open("select Done from tb_Item");
        // SQLite has no storage class for booleans and keeps true as the integer 1, so the bool
        // can only come from the declared type of the column.
        QCOMPARE(q.value("done").typeId(), int(QMetaType::Bool));
        QCOMPARE(q.value("done").toBool(), true);
    }

    void conditionsComposeAndBind() {
        for (int i = 0; i < 6; ++i)
            con->exec("insert into tb_Item (Id, Title, Qty) values (?, ?, ?)",
                      {QString::number(i), i % 2 ? "odd's" : "even", i});
        SqlCondition odd = SqlCondition::equals("Title", "odd's");
        SqlCondition big("Qty >= ?", {3});
        SqlCondition none;
        // whereClause brings its own leading space and keyword, and values lists the values in the
        // order of the placeholders. Both must come from the same condition, or the values land in
        // the wrong places.
        QCOMPARE(count("select count(*) as n from tb_Item" + (odd && big).whereClause(),
                       (odd && big).values()),
                 2); // 3, 5
        QCOMPARE(count("select count(*) as n from tb_Item" + (odd || big).whereClause(),
                       (odd || big).values()),
                 4); // 1, 3, 4, 5
        // An empty condition adds nothing to the other side, so filters can be joined without
        // asking first whether each is set.
        QCOMPARE((odd && none).sql(), odd.sql());
        // For an empty condition the clause is empty too, and all 6 rows count.
        QCOMPARE(count("select count(*) as n from tb_Item" + none.whereClause()), 6);
        Query q(con);
        // The condition's text takes the place of %s and its values are bound with it, so the
        // quote in "odd's" never becomes part of the statement.
        q.openWhere("select count(*) as n from tb_Item where %s and Qty < 5", odd);
        QCOMPARE(q.value("n").toInt(), 2); // 1, 3
        // A column name cannot be bound and goes into the statement as it is, so equals has to
        // refuse anything that is not a plain name.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, SqlCondition::equals("Title = 1 or 1", 0));
    }

    // SQLite takes at most 999 values in one statement; a long id list must still work.
    void longIdListsGoBeyondTheVariableLimit_data() {
        QTest::addColumn<int>("size");
        // An empty list must match no row. Treated like an empty condition it would drop out of
        // the filter and match all 3000.
        QTest::newRow("empty") << 0;
        QTest::newRow("inline") << 150;
        // Ids are taken from every third row, 0 to 2997, so the list ends at 1000 entries, one
        // above the limit. The checks compare with ids.size() and not with size for that reason.
        QTest::newRow("beyond 999") << 2500;
    }
    void longIdListsGoBeyondTheVariableLimit() {
        QFETCH(int, size);
        QVariantList ids;
        Transaction fill(*con);
        for (int i = 0; i < 3000; ++i) {
            con->exec("insert into tb_Pack (Id, PID) values (?, '-1')", {QString::number(i)});
            if (i % 3 == 0 && ids.size() < size)
                ids << QString::number(i);
        }
        fill.commit();
        QString tempName;
        {
            // The connection is passed along because a temporary table is visible only to the
            // connection that created it; the condition must then be used on that same one.
            const SqlCondition in =
                SqlCondition::in("Id", ids, con) && SqlCondition("PID = ?", {"-1"});
            // The "-1" for PID counts as well, so the ids may not use up the whole limit by
            // themselves.
            QVERIFY(in.values().size() <= 999);
            QCOMPARE(count("select count(*) as n from tb_Pack" + in.whereClause(), in.values()),
                     int(ids.size()));
            // The copy refers to the same temporary table, so one going away must not drop it
            // while the other is in use.
            const SqlCondition copy = in;
            QCOMPARE(count("select count(*) as n from tb_Pack" + copy.whereClause(), copy.values()),
                     int(ids.size()));
        }
        // The temporary table goes with the last copy of the condition.
        QCOMPARE(count("select count(*) as n from sqlite_temp_master"), 0);
    }

    void appendPostsAndReadsDefaultsBack() {
        Query q(con);
        q.setUpdateTable("tb_Item", "Id");
        // Without reading back, the row in memory would not know values that the table fills in
        // itself.
        q.setRefreshAfterPost(true);
        int newRecords = 0;
        // Runs when append starts the row, before the caller sets its own fields, so the key is
        // already there when post comes.
        q.onNewRecord = [&](Query& row) {
            ++newRecords;
            row.setValue("Id", "n1");
        };
        // Runs inside post before the row is written, which is why the store holds "ABC" although
        // "abc" was set.
        q.onBeforePost = [](Query& row) { row.setValue("title", row.text("Title").toUpper()); };
        q.open("select * from tb_Item");
        q.append();
        q.setValue("TITLE", "abc");
        q.post();
        QCOMPARE(newRecords, 1);
        // The insert has to leave out columns that were not set: a null given explicitly would be
        // stored instead of the default.
        QCOMPARE(q.value("Qty").toInt(), 7); // the table's default, read back
        QCOMPARE(count("select count(*) as n from tb_Item where Title = 'ABC'"), 1);
    }

    void updateWritesOnlyTheChangedColumnsOfOneRow() {
        con->exec("insert into tb_Item (Id, Title, Qty) values ('1', 'a', 1), ('2', 'b', 2)");
        Query q(con);
        // The key is given as "id" while the table declares Id; the two are matched without regard
        // to case.
        q.setUpdateTable("tb_Item", "id");
        q.open("select * from tb_Item order by Id");
        // Someone else changes Title of row 1 meanwhile; our edit of Qty must not undo that.
        con->exec("update tb_Item set Title = 'other' where Id = '1'");
        q.setValue("Qty", 10);
        q.post();
        Query check(con);
        check.open("select Title, Qty from tb_Item order by Id");
        QCOMPARE(check.text("Title"), QString("other"));
        QCOMPARE(check.value("Qty").toInt(), 10);
        check.next();
        QCOMPARE(check.value("Qty").toInt(), 2);
    }

    void changingTheKeyUpdatesTheOriginalRow() {
        con->exec("insert into tb_Item (Id) values ('old')");
        Query q(con);
        q.setUpdateTable("tb_Item", "Id");
        q.open("select * from tb_Item");
        // The update has to look for the key as it was read, "old". Looking for "new" would find
        // no row and change nothing.
        q.setValue("Id", "new");
        q.post();
        QCOMPARE(count("select count(*) as n from tb_Item where Id = 'new'"), 1);
        // Still one row, so the new key was written by an update and not by an added row.
        QCOMPARE(count("select count(*) as n from tb_Item"), 1);
    }

    void failedPostKeepsTheEditAndReportsTheError() {
        con->exec("insert into tb_Item (Id) values ('1')");
        Query q(con);
        q.setUpdateTable("tb_Item", "Id");
        q.open("select * from tb_Item");
        q.append();
        q.setValue("Id", "1");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.post());
        // The row stays in editing after the failure, so its values can be corrected and posted
        // again; cancel then takes the appended row away.
        QVERIFY(q.isEditing());
        q.cancel();
        QCOMPARE(q.recordCount(), 1);
    }

    void deleteRemovesTheRow() {
        con->exec("insert into tb_Item (Id) values ('1'), ('2')");
        Query q(con);
        q.setUpdateTable("tb_Item", "Id");
        q.open("select * from tb_Item order by Id");
        // After opening, the first row is the current one. When it is deleted the following row
        // moves into its place, so "2" is current without a call to next.
        q.deleteCurrent();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text("Id"), QString("2"));
        QCOMPARE(count("select count(*) as n from tb_Item"), 1);
    }

    // Every row keeps its own values, column by column, through deleting a row in the middle,
    // an appended row cancelled, an edit cancelled and an appended row posted.
    void rowsKeepTheirValuesThroughEdits() {
        // Derives a whole row from its id, so that a value in the wrong row or column shows: "3"
        // gives "3", "t3", 30 and "d3".
        const auto expected = [](const QString& id) {
            const int n = id.toInt();
            return QVariantList{id, QString("t%1").arg(n), 10 * n, QByteArray("d") + id.toUtf8()};
        };
        for (const QString id : {"1", "2", "3", "4"})
            con->exec("insert into tb_Item (Id, Title, Qty, Doc) values (?, ?, ?, ?)", expected(id));
        Query q(con);
        q.setUpdateTable("tb_Item", "Id");
        q.open("select Id, Title, Qty, Doc from tb_Item order by Id");
        // Reads each row both as a whole and value by value, since the two ways must agree after
        // every kind of edit.
        const auto check = [&](const QStringList& ids) {
            QCOMPARE(q.recordCount(), int(ids.size()));
            for (int r = 0; r < ids.size(); ++r) {
                QCOMPARE(q.row(r), expected(ids[r]));
                for (int c = 0; c < 4; ++c)
                    QCOMPARE(q.value(r, c), expected(ids[r]).at(c));
            }
            // One past the last row or column gives an empty list or an invalid value instead of
            // an error.
            QCOMPARE(q.row(int(ids.size())), QVariantList());
            QVERIFY(!q.value(int(ids.size()), 0).isValid());
            QVERIFY(!q.value(0, 4).isValid());
        };
        check({"1", "2", "3", "4"});
        // Row numbers start at 0, so this is the row with id "2".
        q.setRecNo(1);
        q.deleteCurrent();
        check({"1", "3", "4"});
        q.append();
        q.setValue("Title", "x");
        q.cancel();
        check({"1", "3", "4"});
        q.setRecNo(1);
        q.setValue("Title", "changed");
        // An edit shows in the query at once, before it is posted, and the next row keeps its own
        // title.
        QCOMPARE(q.value(1, 1).toString(), QString("changed"));
        QCOMPARE(q.value(2, 1).toString(), QString("t4"));
        q.cancel();
        check({"1", "3", "4"});
        q.append();
        for (int c = 0; c < 4; ++c)
            q.setValue(q.columnName(c), expected("5").at(c));
        q.post();
        check({"1", "3", "4", "5"});
        // Until here the appended row came from memory; after the refresh all four come from the
        // store.
        q.refresh();
        check({"1", "3", "4", "5"});
    }

    // Rows from elsewhere: a row short of values reads null in the rest of its columns.
    void rowsFromElsewhereHaveOneValuePerColumn() {
        // This query has no connection: openRows takes its columns and rows from the caller and
        // needs no store.
        Query q;
        // The rows are one exact, one short and one too long. The short one is filled up with
        // nulls, and "extra" is dropped as it has no column.
        q.openRows({"a", "b", "c"}, {{1, "x", 2.5}, {2}, {3, "z", QByteArray("w"), "extra"}});
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(q.row(0), QVariantList({1, "x", 2.5}));
        QCOMPARE(q.row(1), QVariantList({2, QVariant(), QVariant()}));
        QCOMPARE(q.row(2), QVariantList({3, "z", QByteArray("w")}));
        QCOMPARE(q.texts("a"), QStringList({"1", "2", "3"}));
        q.close();
        QCOMPARE(q.recordCount(), 0);
        QVERIFY(!q.value(0, 0).isValid());

        // Many rows, so that the values move as the rows grow, each kind of value among them.
        QList<QVariantList> many;
        const QDate day(2026, 3, 1);
        for (int n = 0; n < 2000; ++n)
            many.append({n, QString("文本%1").arg(n), day.addDays(n), QByteArray::number(n)});
        q.openRows({"n", "t", "d", "b"}, many);
        QCOMPARE(q.recordCount(), 2000);
        for (int n = 0; n < 2000; ++n)
            QCOMPARE(q.row(n), many.at(n));
    }

    // Rows removed one by one, as the ticked rows of a list are deleted, in every order and with
    // rows added and edited between: the rest keep their values and their order, through the
    // compactions that give up the places removed rows leave.
    void removingRowsKeepsTheRestInOrder() {
        // The plain list of rows beside the table gets the same changes in the simplest way and
        // serves as the truth to compare with.
        RowTable table(3);
        QList<QVariantList> expected;
        int next = 0;
        const auto add = [&](int count) {
            for (int n = 0; n < count; ++n, ++next) {
                const QVariantList row{next, QString("行%1").arg(next), QByteArray::number(next)};
                // Odd numbers go in as a whole row and even ones value by value, so both ways of
                // adding are mixed. In the second way endRow closes the row after its third value.
                if (next % 2) {
                    table.appendRow(row);
                } else {
                    table.append(qlonglong(next));
                    table.append(QString("行%1").arg(next));
                    table.append(QByteArray::number(next));
                    table.endRow();
                    expected.append({qlonglong(next), row.at(1), row.at(2)});
                    continue;
                }
                expected.append(row);
            }
        };
        // Both sides use the row's present position, which shifts down after each removal before
        // it.
        const auto remove = [&](int row) {
            table.removeRow(row);
            expected.removeAt(row);
        };
        const auto same = [&] {
            if (table.rowCount() != expected.size())
                return false;
            for (int r = 0; r < expected.size(); ++r)
                if (table.row(r) != expected.at(r))
                    return false;
            return true;
        };
        add(600);
        // Takes 85 rows, from 590 down to 2 in steps of 7, and leaves 515. Going from the end
        // keeps the positions still to come valid.
        for (int row = 590; row >= 0; row -= 7) // the way ticked rows are deleted: last first
            remove(row);
        QVERIFY(same());
        remove(0);
        remove(int(expected.size()) - 1);
        // The edit comes after removals, so position 5 in the table no longer is the place where
        // that row was first stored; the change must still hit the right one.
        table.setValue(5, 1, QString("改"));
        expected[5][1] = QString("改");
        add(40);
        QVERIFY(same());
        // Position 1 is taken when the size divides by 3, otherwise position 0, so now and then
        // the first row survives while the one behind it goes.
        while (expected.size() > 30) // first rows first: several compactions on the way
            remove(expected.size() % 3 ? 0 : 1);
        QVERIFY(same());
        add(5);
        QVERIFY(same());
        while (!expected.isEmpty())
            remove(int(expected.size()) / 2);
        QVERIFY(same());
        QVERIFY(table.isEmpty());
        QVERIFY(!table.value(0, 0).isValid());
        table.removeRow(0); // nothing to remove: nothing happens
        // A table emptied by removals must take new rows like a fresh one.
        add(3);
        QVERIFY(same());
    }

    // Every kind of value reads back as it came, type included: from the store as its storage
    // class gives it, and from elsewhere or an edit exactly as it was put in.
    void valuesReadBackAsTheyCame() {
        Query stored(con);
        // 9007199254740993 is 2 to the power of 53 plus 1, which a double cannot hold; passing
        // through one would give ...992.
        stored.open("select 1 as i, 2.5 as r, 'x' as t, '' as e, x'00ff' as b, null as n,"
                   " cast(9007199254740993 as integer) as big");
        // The blob gets its length explicitly, since it begins with a zero byte and would
        // otherwise be taken as empty.
        const QVariantList fromStore{qlonglong(1), 2.5, QString("x"), QString(""),
                                     QByteArray("\x00\xff", 2), QVariant(), qlonglong(9007199254740993LL)};
        // Mixes types that a store would merge, such as int, qlonglong, bool and unsigned, or null
        // and empty texts. Values that never went through SQLite must keep these differences.
        const QVariantList fromElsewhere{
            1, qlonglong(2), 2.5, true, QString(), QString(""), QString("文本"), QByteArray(),
            QByteArray("\x00b", 2), QVariant(), QDate(2026, 1, 2), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
            QVariant::fromValue(nullptr), QStringList{"a", "b"}, 7u, 1.5f};
        Query other;
        QStringList names;
        for (int c = 0; c < fromElsewhere.size(); ++c)
            names << QString("c%1").arg(c);
        other.openRows(names, {fromElsewhere, {}});
        // Comparing the values is not enough: QVariant treats int 1 and qlonglong 1 as equal, and
        // a null QString equals an empty one. Type and null state are therefore checked on their
        // own.
        const auto same = [](const QVariant& got, const QVariant& expected) {
            QCOMPARE(got.typeId(), expected.typeId());
            QCOMPARE(got, expected);
            if (expected.typeId() == QMetaType::QString)
                QCOMPARE(got.toString().isNull(), expected.toString().isNull());
            if (expected.typeId() == QMetaType::QByteArray)
                QCOMPARE(got.toByteArray().isNull(), expected.toByteArray().isNull());
        };
        for (int c = 0; c < fromStore.size(); ++c)
            same(stored.value(0, c), fromStore.at(c));
        for (int c = 0; c < fromElsewhere.size(); ++c) {
            same(other.value(0, c), fromElsewhere.at(c));
            same(other.row(0).at(c), fromElsewhere.at(c));
            QVERIFY(!other.value(1, c).isValid());
        }

        // An edit keeps its value's kind until it is written.
        con->exec("insert into tb_Item (Id, Qty) values ('1', 5)");
        Query q(con);
        q.setUpdateTable("tb_Item", "Id");
        q.open("select Id, Title, Qty from tb_Item");
        // Each value replaces the one before in the same unposted edit. None is written, so the
        // store's own types cannot affect the result.
        for (const QVariant& value : fromElsewhere) {
            q.setValue("Title", value);
            same(q.value("Title"), value);
        }
        q.cancel();
        // Cancel brings back what was read: 5 as qlonglong, the type of integers from the store,
        // and a null Title.
        same(q.value("Qty"), qlonglong(5));
        QVERIFY(!q.value("Title").isValid());
    }

    void readOnlyQueryRefusesEdits() {
        Query q(con);
        q.open("select * from tb_Item");
        // No update table was set, so the query cannot know where a new row would go and refuses
        // at append, before any value is entered.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.append());
    }

    void refreshKeepsTheCurrentRow() {
        con->exec("insert into tb_Item (Id) values ('1'), ('2'), ('3')");
        Query q(con);
        q.setUpdateTable("tb_Item", "Id");
        q.open("select * from tb_Item order by Id desc");
        // In descending order position 1 holds "2". After "4" is added, position 1 would be "3"
        // and "2" is at position 2, so the refresh has to find the row by its key and not by its
        // position.
        q.setRecNo(1);
        con->exec("insert into tb_Item (Id) values ('4')");
        q.refresh();
        QCOMPARE(q.recordCount(), 4);
        QCOMPARE(q.text("Id"), QString("2"));
    }

    // Append by column name stops at the first problem; rows before it stay.
    void appendRowsMatchesByNameAndStopsAtTheFirstProblem() {
        con->exec("insert into tb_Item (Id) values ('c')");
        Connection other;
        // The source names its columns in capitals and has one more, Extra, that the target lacks.
        // Its third row repeats the id "c" that is already in the target.
        StoreFixture source(QStringList{"create table src (ID text, TITLE text, Extra text);"
                                        "insert into src values ('a', 'A', 'x'), ('b', 'B', 'y'),"
                                        " ('c', 'C', 'z'), ('d', 'D', 'w');"});
        source.attach(other);
        Query rows(&other);
        rows.open("select * from src");
        try {
            // No transaction surrounds the call, so "a" and "b" stay when "c" fails, and "d" is
            // not tried.
            appendRows(rows, *con, "tb_Item");
            QFAIL("the key violation was not reported");
        } catch (const DatabaseError& error) {
            QVERIFY(error.message().contains("UNIQUE"));
        }
        Query check(con);
        // The row "c" has no title, and joining null to a text gives null, which group_concat
        // would skip; coalesce keeps its id in the result.
        check.open("select group_concat(Id || coalesce(Title, '')) as ids from (select * from "
                   "tb_Item order by Id)");
        QCOMPARE(check.text("ids"), QString("aA,bB,c"));
    }

    // Column names that come with outside rows never reach the statement; unknown ones are left
    // out and the table's own spelling is used.
    void appendRowsTakesOnlyTheTablesColumns() {
        const QStringList columns{"ID", "title", "Title) values ('x'); drop table tb_Pack; --",
                                  "Nope"};
        const QList<QVariantList> rows{{"r1", "甲", "x", "y"}, {"r2", "乙", "x", "y"}};
        // The return value is the number of rows added. Only ID and title find a column in the
        // table, so the third and fourth value of each row are left out.
        QCOMPARE(appendRows(columns, rows, *con, "tb_Item"), 2);
        QCOMPARE(count("select count(*) as n from tb_Item where Title in ('甲', '乙')"), 2);
        QCOMPARE(count("select count(*) as n from sqlite_master where name = 'tb_Pack'"), 1);
        // The table's name goes into the statement as well, so it is checked in the same strict
        // way and throws instead of being skipped.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, appendRows(columns, rows, *con, "tb_Item; --"));
    }

    void execCountsOnlyChangedRows() {
        QCOMPARE(con->exec("insert into tb_Item (Id) values ('1'), ('2')"), 2);
        // SQLite's own change counter still holds the 2 of the insert after a select, so it cannot
        // be returned as it stands.
        QCOMPARE(con->exec("select * from tb_Item"), 0);
        QCOMPARE(con->exec("update tb_Item set Title = ? where Id = ?", {"x", "1"}), 1);
        QCOMPARE(con->exec("delete from tb_Item where Id = 'none'"), 0);
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "test_query.moc"
