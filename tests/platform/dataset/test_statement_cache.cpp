#include "../../support/StoreFixture.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Query.h"
#include "Statement.h"
#include "StatementCache.h"
#include "Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <sqlcipher/sqlite3.h>
#include <QtTest>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::Statement;
using dataset::StatementCache;
using dataset::Transaction;

// Queries run again start from the compiled form their connection kept. Each case here is one
// way a kept handle could show the user something other than a fresh statement would.
class TestStatementCache : public QObject {
    Q_OBJECT
    StoreFixture* store = nullptr;
    Connection* con = nullptr;

    // Every statement alive on the connection's handle, kept or in use.
    static QList<sqlite3_stmt*> statements(Connection& connection) {
        QList<sqlite3_stmt*> all;
        sqlite3* db = connection.handle();
        for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt;
             stmt = sqlite3_next_stmt(db, stmt))
            all << stmt;
        return all;
    }
    static QStringList statementTexts(Connection& connection) {
        QStringList texts;
        for (sqlite3_stmt* stmt : statements(connection))
            texts << QString::fromUtf8(sqlite3_sql(stmt));
        return texts;
    }
    static sqlite3_stmt* statementOf(Connection& connection, const QString& sql) {
        for (sqlite3_stmt* stmt : statements(connection))
            if (QString::fromUtf8(sqlite3_sql(stmt)) == sql)
                return stmt;
        return nullptr;
    }
    // Descriptors of this process open on `path`.
    static int openDescriptors(const QString& path) {
        const QString target = QFileInfo(path).canonicalFilePath();
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
                ++count;
        return count;
    }
    QStringList read(Connection& connection, const QString& sql, const QVariantList& values = {}) {
        Query q(&connection);
        q.open(sql, values);
        return q.texts(q.columnName(0));
    }
    void attachOther(Connection& other) {
        store->attach(other);
        other.setBusyTimeout(0);
    }

private slots:
    void init() {
        store = new StoreFixture(StoreFixture::plainTables());
        con = new Connection;
        store->attach(*con);
        con->exec("insert into tb_Ban (Id, BanJi) values ('1', '一班')");
        con->exec("insert into tb_Pack (Id, PID, Title) values ('p', '-1', '第一包')");
    }
    void cleanup() {
        delete con;
        delete store;
    }

    // A query that has ended is kept reset: the next use takes that very handle, and meanwhile
    // it holds no read transaction, so another connection writes at once.
    void aKeptQueryHoldsNoLock() {
        const QString sql = "select BanJi from tb_Ban where Id = ?";
        QCOMPARE(read(*con, sql, {"1"}), QStringList{"一班"});
        sqlite3_stmt* kept = statementOf(*con, sql);
        QVERIFY(kept);
        QVERIFY(!sqlite3_stmt_busy(kept));
        QVERIFY(sqlite3_get_autocommit(con->handle()));
        {
            Statement again(*con, sql);
            again.bind({"1"});
            QVERIFY(again.step());
            QCOMPARE(statementTexts(*con).count(sql), 1);
            QCOMPARE(statementOf(*con, sql), kept);
        }
        // Left after its first row, it is still put back reset.
        QVERIFY(!sqlite3_stmt_busy(kept));
        Connection writer;
        attachOther(writer);
        writer.exec("insert into tb_Ban (Id, BanJi) values ('2', '二班')");
        {
            Transaction transaction(*con);
            QCOMPARE(read(*con, sql, {"1"}), QStringList{"一班"});
            transaction.commit();
        }
        QVERIFY(sqlite3_get_autocommit(con->handle()));
        writer.exec("update tb_Ban set BanJi = '三班' where Id = '1'");
        QCOMPARE(read(*con, sql, {"1"}), QStringList{"三班"});
    }

    void writesBetweenUsesShow_data() {
        QTest::addColumn<bool>("byAnotherConnection");
        QTest::newRow("written here") << false;
        QTest::newRow("written by another connection") << true;
    }
    void writesBetweenUsesShow() {
        QFETCH(bool, byAnotherConnection);
        Connection other;
        attachOther(other);
        Connection& writer = byAnotherConnection ? other : *con;
        const QString sql = "select BanJi from tb_Ban order by Id";
        QCOMPARE(read(*con, sql), QStringList{"一班"});
        writer.exec("insert into tb_Ban (Id, BanJi) values ('2', '二班')");
        QCOMPARE(read(*con, sql), QStringList({"一班", "二班"}));
        writer.exec("update tb_Ban set BanJi = '初一' where Id = '1'");
        writer.exec("delete from tb_Ban where Id = '2'");
        QCOMPARE(read(*con, sql), QStringList{"初一"});
    }

    // Values are bound anew on every use; what the last use bound is gone.
    void noValueCarriesOverToTheNextUse() {
        const QString sql = "select ? is null, ?";
        {
            Statement first(*con, sql);
            first.bind({"x", QByteArray(4096, 'b')});
            QVERIFY(first.step());
            QCOMPARE(first.column(0).toInt(), 0);
        }
        {
            Statement unbound(*con, sql);
            QVERIFY(unbound.step());
            QCOMPARE(unbound.column(0).toInt(), 1);
            QVERIFY(unbound.column(1).isNull());
        }
        Query q(con);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open(sql, {"only one"}));
        q.open(sql, {QVariant(), 7});
        QCOMPARE(q.value(0, 0).toInt(), 1);
        QCOMPARE(q.value(0, 1).toInt(), 7);
    }

    // A loop over one result that runs the same text inside: the inner use gets a handle of its
    // own, and the outer one goes on where it was.
    void oneTextInUseTwiceAtOnce() {
        con->exec("insert into tb_Ban (Id, BanJi) values ('2', '二班'), ('3', '三班')");
        const QString sql = "select Id from tb_Ban order by Id";
        const QStringList all{"1", "2", "3"};
        QStringList outer;
        Statement statement(*con, sql);
        statement.bind({});
        while (outer.size() < 10 && statement.step()) {
            outer << statement.column(0).toString();
            QCOMPARE(read(*con, sql), all);
            QCOMPARE(read(*con, sql), all);
        }
        QCOMPARE(outer, all);
        QCOMPARE(statementTexts(*con).count(sql), 2);
    }

    // The columns of the table as it is now, whoever changed it, also when they are asked for
    // before the first step; a column of the new table read as its declared kind.
    void schemaChangesShowInTheNextUse_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("byAnotherConnection");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("doneType");
        const QString madeAnew = "drop table tb_Pack;"
                                 "create table tb_Pack (Id text, Done boolean, Extra text);"
                                 "insert into tb_Pack values ('p', 1, 'e');";
        const QString columnAdded = "alter table tb_Pack add column Extra text default 'e';";
        const QStringList anewColumns{"Id", "Done", "Extra"};
        const QStringList addedColumns{"Id", "PID", "Title", "Extra"};
        QTest::newRow("made anew here") << madeAnew << false << anewColumns << int(QMetaType::Bool);
        QTest::newRow("made anew elsewhere") << madeAnew << true << anewColumns << int(QMetaType::Bool);
        QTest::newRow("column added here") << columnAdded << false << addedColumns << 0;
        QTest::newRow("column added elsewhere") << columnAdded << true << addedColumns << 0;
    }
    void schemaChangesShowInTheNextUse() {
        QFETCH(QString, change);
        QFETCH(bool, byAnotherConnection);
        QFETCH(QStringList, columns);
        QFETCH(int, doneType);
        const QString all = "select * from tb_Pack";
        const QString one = "select * from tb_Pack where rowid = ?";
        Query before(con);
        before.open(all);
        QCOMPARE(before.columnNames(), QStringList({"Id", "PID", "Title"}));
        {
            Statement s(*con, one);
            QCOMPARE(s.columnCount(), 3);
        }
        // One that lives through the change, as a reader looping over ids does.
        Statement living(*con, all);
        QVERIFY(living.step());
        living.reset();
        Connection other;
        attachOther(other);
        (byAnotherConnection ? other : *con).execScript(change);

        Query after(con);
        after.open(all);
        QCOMPARE(after.columnNames(), columns);
        QCOMPARE(after.recordCount(), 1);
        QCOMPARE(after.text("Extra"), QString("e"));
        if (doneType)
            QCOMPARE(after.value("Done").typeId(), doneType);
        QVERIFY(living.step());
        QCOMPARE(living.row(), after.row(0));
        if (doneType)
            QCOMPARE(living.column(1).typeId(), doneType);

        Statement s(*con, one);
        QCOMPARE(s.columnCount(), columns.size());
        QCOMPARE(s.columnName(columns.size() - 1), QString("Extra"));
        s.bind({1});
        QVERIFY(s.step());
        QCOMPARE(s.row().size(), columns.size());
        QCOMPARE(s.row().last().toString(), QString("e"));
        QVERIFY(!s.step());
    }

    // Closing finalizes every kept handle: the file is really let go. A statement that outlives
    // the close ends on its own old handle and is never handed to the reopened one.
    void closingLetsTheFileGo() {
        const QString sql = "select BanJi from tb_Ban where Id = ?";
        read(*con, sql, {"1"});
        read(*con, "select Title from tb_Pack");
        QVERIFY(openDescriptors(store->path) > 0);
        con->close();
        QCOMPARE(openDescriptors(store->path), 0);

        auto outliving = std::make_unique<Statement>(*con, sql);
        outliving->bind({"1"});
        QVERIFY(outliving->step());
        outliving->reset();
        con->close();
        QCOMPARE(read(*con, sql, {"1"}), QStringList{"一班"});
        outliving.reset();
        QCOMPARE(statementTexts(*con).count(sql), 1);
        {
            Transaction transaction(*con);
            con->exec("update tb_Ban set BanJi = '二班' where Id = '1'");
            QCOMPARE(read(*con, sql, {"1"}), QStringList{"二班"});
        }
        QCOMPARE(read(*con, sql, {"1"}), QStringList{"一班"});
        con->close();
        QCOMPARE(openDescriptors(store->path), 0);
    }

    // A use that failed on its first or a later row leaves a handle that starts from the top.
    void aFailedUseLeavesTheNextWorking_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("working");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fails on the first row") << "select abs(?)" << QVariantList{-5} << QStringList{"5"};
        QTest::newRow("fails on a later row")
            << "select abs(v) from (select 1 as v union all select ?)" << QVariantList{-2}
            << QStringList({"1", "2"});
    }
    void aFailedUseLeavesTheNextWorking() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, working);
        QFETCH(QStringList, expected);
        const QVariantList overflowing{std::numeric_limits<qlonglong>::min()};
        QCOMPARE(read(*con, sql, working), expected);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, read(*con, sql, overflowing));
        QCOMPARE(read(*con, sql, working), expected);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, read(*con, sql, overflowing));
        QVERIFY(sqlite3_get_autocommit(con->handle()));
        QCOMPARE(read(*con, sql, working), expected);
    }

    void aFailedWriteLeavesTheNextWorking() {
        const QString insert = "insert into tb_Ban (Id, BanJi) values (?, ?)";
        QVERIFY_THROWS_EXCEPTION(DatabaseError, con->exec(insert, {"1", "重复"}));
        QCOMPARE(con->exec(insert, {"2", "二班"}), 1);
        QCOMPARE(read(*con, "select BanJi from tb_Ban order by Id"), QStringList({"一班", "二班"}));
    }

    // Only queries are kept: statements that change the connection or the file run fresh.
    void onlyQueriesAreKept_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("kept");
        QTest::newRow("select") << QStringList{"select count(*) from tb_Ban"} << true;
        QTest::newRow("with") << QStringList{"with x(v) as (select 1) select v from x"} << true;
        QTest::newRow("pragma") << QStringList{"pragma table_info(tb_Ban)"} << false;
        QTest::newRow("savepoint") << QStringList{"savepoint s", "release s"} << false;
        QTest::newRow("attach") << QStringList{"attach ':memory:' as aux", "detach aux"} << false;
        QTest::newRow("insert") << QStringList{"insert into tb_Ban (Id) values ('9')"} << false;
        QTest::newRow("with insert")
            << QStringList{"with x(v) as (select 'w') insert into tb_Ban (Id) select v from x"}
            << false;
    }
    void onlyQueriesAreKept() {
        QFETCH(QStringList, statements);
        QFETCH(bool, kept);
        for (const QString& sql : statements)
            con->exec(sql);
        QCOMPARE(statementTexts(*con), kept ? statements : QStringList());
        QVERIFY(sqlite3_get_autocommit(con->handle()));
    }

    // A bounded number is kept; the one used longest ago goes first.
    void keptHandlesAreBoundedLeastRecentlyUsedFirst() {
        const auto text = [](int i) { return QString("select count(*) + %1 from tb_Ban").arg(i); };
        for (int i = 0; i < StatementCache::kCapacity; ++i)
            read(*con, text(i));
        read(*con, text(0));
        read(*con, text(StatementCache::kCapacity));
        QStringList expected{text(0)};
        for (int i = 2; i <= StatementCache::kCapacity; ++i)
            expected << text(i);
        QStringList kept = statementTexts(*con);
        kept.sort();
        expected.sort();
        QCOMPARE(kept, expected);
    }
};

QTEST_GUILESS_MAIN(TestStatementCache)
#include "test_statement_cache.moc"
