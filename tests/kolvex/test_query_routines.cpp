/*
 * Checks RefreshQuery and SetFieldLabels on a store file, with a QueryModel attached to the query
 * as a grid would have. initTestCase() points the connection at the file and adds two rows once;
 * the tests only read them, so they can run in any order. Each test declares the Query before the
 * model that takes its address, so the model is destroyed first.
 */
#include "../support/StoreFixture.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Query.h"
#include "QueryModel.h"
#include "QueryRoutines.h"

#include <QSignalSpy>
#include <QtTest>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::QueryModel;

class TestQueryRoutines : public QObject {
    Q_OBJECT

    StoreFixture m_store{StoreFixture::plainTables()};
    // Declared after the store, so it is destroyed before the store it points at.
    Connection m_connection;

private slots:
    void initTestCase() {
        m_connection.setDatabase(m_store.path);
        m_connection.setKey(StoreFixture::key());
        m_connection.exec("insert into tb_Ban (Id, BanJi) values (?, ?), (?, ?)",
                          {"1", "小6.1", "2", "小6.2"});
    }

    void refreshRunsTheNewStatementAndResetsTheGrids() {
        Query query(&m_connection);
        query.open("select Id, BanJi from tb_Ban order by Id");
        QueryModel model(&query);
        QCOMPARE(model.rowCount(), 2);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The model stays attached while the result shrinks from two columns and two rows to one
        // of each.
        RefreshQuery(query, "select BanJi from tb_Ban where Id = ?", {"2"});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("小6.2"));
        // One reset: the views lay out the new columns once, never an empty grid in between.
        QCOMPARE(resets.count(), 1);
    }

    void failingStatementReachesTheCallerAndLeavesTheGridsUsable() {
        Query query(&m_connection);
        query.open("select Id, BanJi from tb_Ban");
        QueryModel model(&query);
        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The query was open with two rows; after the failure it is closed and the model reports
        // none of them.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, RefreshQuery(query, "select nosuch from tb_Ban"));
        QVERIFY(!query.isOpen());
        QCOMPARE(aboutToReset.count(), resets.count()); // every reset that began also ended
        QCOMPARE(model.rowCount(), 0);
        RefreshQuery(query, "select Id from tb_Ban");
        QCOMPARE(model.rowCount(), 2);
    }

    void labelsComeFromMatchingLinesOnly() {
        Query query(&m_connection);
        query.open("select Id, BanJi, RiQi_Update from tb_Ban");
        QueryModel model(&query);
        // Names match without regard to case and the first line for a field wins, so "BanJi=第二个"
        // changes nothing. Lines with an unknown name, no name or no equals sign are passed over,
        // and Id keeps its field name as its header.
        SetFieldLabels(
            model, {"banji=班级", "nosuch=x", "RIQI_UPDATE=更新日期", "BanJi=第二个", "=空", "Id"});
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Id"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("班级"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("更新日期"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, QueryModel::kFieldNameRole).toString(),
                 QString("BanJi"));
    }

    void labelMayHoldAnEqualsSign() {
        Query query(&m_connection);
        query.open("select BanJi from tb_Ban");
        QueryModel model(&query);
        // The line is cut at its first equals sign, giving "BanJi" and "a=b".
        SetFieldLabels(model, {"BanJi=a=b"});
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("a=b"));
    }
};

QTEST_MAIN(TestQueryRoutines)
#include "test_query_routines.moc"
