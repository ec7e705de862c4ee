/*
 * Checks that item models laid over a query follow it in both directions: an edit through a model
 * is posted to the table and reaches other models on that query, while appends, refreshes and
 * reopens of the query show up in the models. Each test builds its own store and connection, then
 * declares the query ahead of its models. Locals are destroyed in reverse order, so a model goes
 * before the query it points to, and the query before its connection.
 */
#include "../../support/StoreFixture.h"
#include "Connection.h"
#include "Query.h"
#include "QueryModel.h"

#include <QSignalSpy>
#include <QtTest>

using dataset::Connection;
using dataset::Query;
using dataset::QueryModel;

class TestQueryModel : public QObject {
    Q_OBJECT
private slots:
    // Two grids bound to one shared query: an edit through one is in the store and in the other
    // at once.
    void everyViewOfASharedQuerySeesAnEdit() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        con.exec("insert into tb_Ban (Id, BanJi) values ('1', '一班'), ('2', '二班')");
        Query shared(&con);
        shared.setUpdateTable("tb_Ban", "Id");
        shared.open("select * from tb_Ban order by Id");
        QueryModel first(&shared), second(&shared);
        // The spy sits on the second model while the edit goes through the first, so a signal here
        // can only have travelled through the shared query.
        QSignalSpy changed(&second, &QAbstractItemModel::dataChanged);
        // Row 1, column 1 is BanJi of the row with Id 2. No post() follows: setData itself writes
        // the change through.
        QVERIFY(first.setData(first.index(1, 1), "三班"));
        QCOMPARE(second.data(second.index(1, 1)).toString(), QString("三班"));
        QCOMPARE(changed.count(), 1);
        // A separate query reads the table again, so the match does not rest on rows the shared
        // query holds in memory.
        Query check(&con);
        check.open("select BanJi from tb_Ban where Id = '2'");
        QCOMPARE(check.text("BanJi"), QString("三班"));

        // Append and post together must announce one insertion, not one each; the row count goes
        // from 2 to 3.
        QSignalSpy inserted(&second, &QAbstractItemModel::rowsInserted);
        shared.append();
        shared.setValue("Id", "3");
        shared.post();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(second.rowCount(), 3);

        // A refresh rereads the rows, so it arrives as a single reset. The count stays 3 because
        // the posted row was already shown.
        QSignalSpy reset(&first, &QAbstractItemModel::modelReset);
        shared.refresh();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(first.rowCount(), 3);
    }

    // Changing Id 2 to 1 collides with the other row. setData returns false, the failure is
    // signalled once, and the cell shows 2 again rather than the rejected value.
    void failedPostIsUndoneAndReported() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        con.exec("insert into tb_Ban (Id) values ('1'), ('2')");
        Query shared(&con);
        shared.setUpdateTable("tb_Ban", "Id");
        shared.open("select * from tb_Ban order by Id");
        QueryModel model(&shared);
        QSignalSpy failed(&model, &QueryModel::postFailed);
        QVERIFY(!model.setData(model.index(1, 0), "1"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(model.data(model.index(1, 0)).toString(), QString("2"));
    }

    void flagsAndHeaders() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        Query readOnly(&con);
        readOnly.open("select * from tb_Ban");
        QueryModel model(&readOnly);
        // Labels are matched to fields without regard to case: banji finds the column BanJi. The
        // field name role still gives the real name, and a column without a label shows its field
        // name.
        model.setHeaderLabel("banji", "班级");
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("班级"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, QueryModel::kFieldNameRole).toString(),
                 QString("BanJi"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Id"));
        // Flags are asked for a cell, and the table was empty when opened, so a row is added and
        // fetched first.
        con.exec("insert into tb_Ban (Id) values ('1')");
        readOnly.refresh();
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        // Naming the update table makes cells editable without reopening the query, except in the
        // column marked read-only, again matched without case.
        readOnly.setUpdateTable("tb_Ban", "Id");
        model.setColumnReadOnly("ID");
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    }

    void booleanColumnAsCheckBox() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        con.exec("insert into tb_Item (Id, Done) values ('1', null), ('2', 1)");
        Query items(&con);
        items.setUpdateTable("tb_Item", "Id");
        items.open("select Id, Done from tb_Item order by Id");
        QueryModel model(&items);
        model.setCheckColumn("done");
        const QModelIndex empty = model.index(0, 1);
        // Row 0 holds null in Done, which shows as unchecked rather than as a cell without a box.
        QCOMPARE(model.data(empty, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(model.flags(empty) & Qt::ItemIsUserCheckable);
        QVERIFY(model.setData(empty, Qt::Checked, Qt::CheckStateRole));
        Query check(&con);
        check.open("select Done from tb_Item where Id = '1'");
        QCOMPARE(check.value("Done").toBool(), true);
    }

    // The check and read-only columns are known by name: they follow their fields into the next
    // statement, wherever it puts them, and leave the columns that take their places.
    void columnKindsFollowTheirFieldsIntoANewStatement() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        con.exec("insert into tb_Item (Id, Title, Done) values ('1', 'a', 1)");
        Query items(&con);
        items.setUpdateTable("tb_Item", "Id");
        items.open("select Id, Done, Title from tb_Item");
        QueryModel model(&items);
        model.setCheckColumn("done");
        model.setColumnReadOnly("title");
        QCOMPARE(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));

        // Title moves from column 2 to 0, Id from 0 to 1 and Done from 1 to 2, so each position
        // now holds a different field.
        items.reopen("select Title, Id, Done from tb_Item");
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("1"));
        // Column 1 held the check box before. Id now stands there and must give no check state at
        // all, only its text.
        QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QCOMPARE(model.data(model.index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("a"));

        // A column marked after the statement opened counts at once, and unmarked it is free.
        model.setColumnReadOnly("id");
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        model.setColumnReadOnly("title", false);
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

        // A model made over an open query knows its columns from the start; a closed query has
        // none.
        QueryModel late(&items);
        QCOMPARE(late.data(late.index(0, 1)).toString(), QString("1"));
        items.close();
        QCOMPARE(model.columnCount(), 0);
        // The mark on Done outlived the close, during which the model had no columns, and now
        // applies to column 0.
        items.open("select Done from tb_Item");
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
};

QTEST_GUILESS_MAIN(TestQueryModel)
#include "test_query_model.moc"
