/*
 * Exercises operations on a store as a whole: copying it to another file while it is in use,
 * opening it read-only, and closing a listed set of connections together. The copy tests reopen
 * the result through a new connection with the fixture's key and count its rows. The closing test
 * works on a list shared by the process, so it takes out its closer and connections again before
 * it ends.
 */
#include "../../support/StoreFixture.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Statement.h"
#include "StoreConnections.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Statement;
using dataset::StoreConnections;
using dataset::Transaction;

namespace {
// The table name is pasted into the text because SQL cannot bind identifiers, so pass only fixed
// names. An aggregate without grouping gives exactly one row even for an empty table, hence the
// single step. The connection need not be open yet.
int rowCount(Connection& con, const QString& table) {
    Statement count(con, QStringLiteral("select count(*) from %1").arg(table));
    count.step();
    return count.column(0).toInt();
}
} // namespace

class TestStoreCopy : public QObject {
    Q_OBJECT
private slots:
    void theCopyIsTheStoreUnderTheSameKey() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        // Three hundred rows of 2000 bytes make about 600,000 bytes of content, so the copy has to
        // carry many pages. The fill byte varies with the row.
        for (int i = 0; i < 300; ++i)
            con.exec("insert into tb_Item (Id, Title, Doc) values (?, ?, ?)",
                     {QString::number(i), QStringLiteral("题目%1").arg(i), QByteArray(2000, char(i))});
        // The connection stays open and in use while the copy is made.
        const QString copy = store.dir.filePath("temp-copy.db");
        con.backupTo(copy);
        QVERIFY(con.isOpen());
        QVERIFY(!QFile::exists(copy + ".part"));

        Connection reader;
        reader.setDatabase(copy);
        reader.setKey(StoreFixture::key());
        QCOMPARE(rowCount(reader, "tb_Item"), 300);
        Statement one(reader, "select Title, Doc from tb_Item where Id = ?");
        one.bind({QStringLiteral("299")});
        QVERIFY(one.step());
        QCOMPARE(one.column(0).toString(), QStringLiteral("题目299"));
        // The fill byte wraps at 256, so row 299 is filled with byte 43.
        QCOMPARE(one.column(1).toByteArray(), QByteArray(2000, char(299 % 256)));

        // Encrypted as the store is: neither plain nor readable with another key.
        QFile raw(copy);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // An unencrypted SQLite file begins with this text within its first 16 bytes.
        QVERIFY(!raw.read(16).startsWith("SQLite format 3"));
        Connection wrong;
        wrong.setDatabase(copy);
        wrong.setKey("another key");
        // The wrong key is refused by open() itself, before any statement is run.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, wrong.open());
    }

    void theCopyLeavesOutWhatIsNotCommitted() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        con.exec("insert into tb_Item (Id) values ('committed')");
        Connection other;
        store.attach(other);
        other.open();
        const QString copy = store.dir.filePath("copy.db");
        {
            // The scope ends without commit(), which rolls the pending row back, so the copy has
            // to be made inside it. Only the committed row may arrive: a count of 1, not 2.
            Transaction pending(other);
            other.exec("insert into tb_Item (Id) values ('pending')");
            // The writer holds only a reserved lock: the copy reads the last committed state.
            con.backupTo(copy);
        }
        Connection reader;
        reader.setDatabase(copy);
        reader.setKey(StoreFixture::key());
        QCOMPARE(rowCount(reader, "tb_Item"), 1);
    }

    void aFailedCopyLeavesNothing() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        // The folder in this path does not exist, so the copy cannot even be started there.
        const QString copy = store.dir.filePath("missing/copy.db");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, con.backupTo(copy));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFile::exists(copy + ".part"));
        // A name that is a folder cannot take the copy; the folder stays as it was.
        QVERIFY(QDir(store.dir.path()).mkdir("taken.db"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, con.backupTo(store.dir.filePath("taken.db")));
        QVERIFY(QFileInfo(store.dir.filePath("taken.db")).isDir());
        // Here the parent folder does exist, so a partial file could have been created; none may
        // remain after the failure.
        QVERIFY(!QFile::exists(store.dir.filePath("taken.db.part")));
    }

    void aReadOnlyConnectionNeitherWritesNorCreates() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        con.setReadOnly(true);
        QCOMPARE(rowCount(con, "tb_Item"), 0);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, con.exec("insert into tb_Item (Id) values ('x')"));
        // Counting again shows that the refused insert changed nothing and that the connection
        // still reads after the error.
        QCOMPARE(rowCount(con, "tb_Item"), 0);
        Connection missing;
        missing.setDatabase(store.dir.filePath("absent.db"));
        missing.setKey(StoreFixture::key());
        missing.setReadOnly(true);
        // SQLite can create a missing database on opening; a read-only connection must throw and
        // leave no new file behind.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, missing.open());
        QVERIFY(!QFile::exists(store.dir.filePath("absent.db")));
    }

    void closeAllClosesEveryListedConnectionAndRunsTheClosers() {
        StoreFixture store(StoreFixture::plainTables());
        StoreConnections& list = StoreConnections::instance();
        Connection a;
        Connection b;
        Connection unlisted;
        for (Connection* c : {&a, &b, &unlisted}) {
            store.attach(*c);
            c->open();
        }
        list.add(&a);
        list.add(&b);
        list.add(&a); // once is enough
        int closed = 0;
        // The closer captures a local by reference while the list outlives this function, so it
        // has to be removed before the test returns.
        const int id = list.addCloser([&] { ++closed; });
        // Two, although three connections are open: the unlisted one is not counted, and the one
        // added twice counts once.
        QCOMPARE(list.openCount(), 2);

        list.closeAll();
        QVERIFY(!a.isOpen());
        QVERIFY(!b.isOpen());
        QVERIFY(unlisted.isOpen());
        QCOMPARE(closed, 1);
        QCOMPARE(list.openCount(), 0);
        // Closed connections open themselves again at their next use.
        QCOMPARE(rowCount(a, "tb_Item"), 0);
        // Closing did not take the connection off the list, so it counts again as soon as a query
        // reopens it.
        QCOMPARE(list.openCount(), 1);

        list.removeCloser(id);
        list.remove(&b);
        // Open but no longer listed, this connection must survive the next closeAll, while the one
        // still listed is closed. The removed closer stays at one call.
        b.open();
        list.closeAll();
        QCOMPARE(closed, 1);
        QVERIFY(b.isOpen());
        QVERIFY(!a.isOpen());

        // A destroyed connection leaves the list by itself.
        {
            Connection gone;
            store.attach(gone);
            list.add(&gone);
        }
        // If the destroyed connection were still listed, this call would reach through a dangling
        // pointer.
        list.closeAll();
        list.remove(&a);
        QCOMPARE(list.openCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStoreCopy)
#include "test_store_copy.moc"
