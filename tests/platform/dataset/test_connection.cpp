/*
 * Checks how an encrypted store is created, opened, locked, read and written, and what text a
 * failure brings to the caller. Most slots build their own store in a temporary folder, attach a
 * Connection to it and let the first statement open it, so few of them call open themselves. The
 * slots that expect a failure either catch DatabaseError to look at its message or just require
 * that it is thrown. Slots ending in _data fill the table that Qt Test feeds row by row to the
 * slot of the same name. No slot leaves state for another, so each can run alone.
 */
#include "../../support/StoreFixture.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Statement.h"
#include "StoreCreator.h"
#include "Transaction.h"

#include <QFile>
#include <sqlcipher/sqlite3.h>
#include <QtTest>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Statement;
using dataset::Transaction;
using dataset::createStore;

// Qt Test runs the private slots as tests. A helper such as openError therefore stands under plain
// private; moved among the slots it would no longer be an ordinary helper to the test runner.
class TestConnection : public QObject {
    Q_OBJECT
private:
    // Returns the message of the DatabaseError that open throws, or a null string when the store
    // opens, so callers compare with QString() to say "no error". The connection is local and gone
    // on return, so callers look at the file with no connection left on it. Exceptions of other
    // types pass through.
    static QString openError(const QString& path, const QString& key) {
        Connection con;
        con.setDatabase(path);
        con.setKey(key);
        try {
            con.open();
        } catch (const DatabaseError& error) {
            return error.message();
        }
        return {};
    }

private slots:
    void rightKeyOpens() {
        StoreFixture store(StoreFixture::plainTables());
        QCOMPARE(openError(store.path, StoreFixture::key()), QString());
    }

    void fileIsEncrypted() {
        StoreFixture store(StoreFixture::plainTables());
        QFile file(store.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An unencrypted SQLite file begins with this text and a zero byte, 16 bytes in all.
        // SQLCipher keeps its random salt in that place.
        QVERIFY(!file.read(16).startsWith("SQLite format 3"));
    }

    // Every broken opening fails at once with a Chinese text naming the file, and creates or
    // changes nothing.
    void brokenOpeningsFail_data() {
        // The kind picks the branch in brokenOpeningsFail that prepares the file. A kind without a
        // branch would open the good store, get an empty message and fail on the expected text.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong key") << "wrongkey"
                                   << "密钥不正确";
        QTest::newRow("missing file") << "missing"
                                      << "不存在";
        // With its first page overwritten the file cannot be decrypted, which SQLCipher cannot
        // tell from a wrong key. The damaged and the plain file therefore expect the same text as
        // the wrong key.
        QTest::newRow("damaged file") << "damaged"
                                      << "密钥不正确";
        QTest::newRow("empty file") << "empty"
                                    << "是空的";
        QTest::newRow("plain sqlite file") << "plain"
                                           << "密钥不正确";
    }
    void brokenOpeningsFail() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        StoreFixture store(StoreFixture::plainTables());
        // Path and key start out as the right ones, and each branch below spoils just one thing,
        // so the failure has a single cause.
        QString path = store.path;
        QString key = StoreFixture::key();
        if (kind == "wrongkey") {
            key = "quillmar0000000000000000000000000";
        } else if (kind == "missing") {
            path = store.dir.filePath("nothere.db");
        } else if (kind == "damaged") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // ReadWrite does not truncate, so this overwrites the first 4096 bytes in place and
            // leaves what follows. The file is closed, and so flushed, at the end of the branch,
            // before the opening is tried.
            file.seek(0);
            file.write(QByteArray(4096, 'x'));
        } else if (kind == "empty") {
            path = store.dir.filePath("empty.db");
            QFile file(path);
            // Opening for writing is enough to create the file with a length of zero; nothing is
            // written to it.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "plain") {
            path = store.dir.filePath("plain.db");
            createStore(path, QString(), {"create table t(a);"});
        }
        // Taken after the file is prepared and before it is opened, so the comparison at the end
        // sees only what the opening did. A missing file gives an empty array, which is not used
        // later.
        const QByteArray before = QFile::exists(path) ? [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();
        const QString message = openError(path, key);
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY(message.contains(QFileInfo(path).fileName()));
        // The message may name the file but must not repeat the key that was tried.
        QVERIFY(!message.contains(key) || key.isEmpty());
        if (kind == "missing") {
            // SQLite by default creates a file that is not there, so a mistyped path would leave
            // an empty store behind if the opening allowed that.
            QVERIFY(!QFile::exists(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
    }

    // The common failures of the store file reach the user in Chinese with what to do; SQLite's
    // own words follow for support. Any other failure keeps SQLite's text.
    void storeFailuresAreSaidInChinese_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("sqliteText");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("malformed") << SQLITE_CORRUPT << "database disk image is malformed"
                                   << "题库文件已损坏";
        QTest::newRow("cannot open") << SQLITE_CANTOPEN << "unable to open database file"
                                     << "无法打开题库文件";
        QTest::newRow("read-only") << SQLITE_READONLY << "attempt to write a readonly database"
                                   << "题库文件是只读的";
        // An extended code carries its primary code in the low byte: SQLITE_READONLY_DBMOVED is
        // 1032, and 1032 & 255 is 8, SQLITE_READONLY. A lookup by the full code alone would miss
        // this row and the SQLITE_IOERR_WRITE one.
        QTest::newRow("read-only, extended") << SQLITE_READONLY_DBMOVED
                                             << "attempt to write a readonly database"
                                             << "题库文件是只读的";
        QTest::newRow("full") << SQLITE_FULL << "database or disk is full" << "磁盘已满";
        QTest::newRow("busy") << SQLITE_BUSY << "database is locked" << "题库正被其他程序";
        QTest::newRow("locked") << SQLITE_LOCKED << "database table is locked"
                                << "题库正被其他程序";
        QTest::newRow("disk error") << SQLITE_IOERR_WRITE << "disk I/O error" << "读写题库文件时出错";
        // An empty sentence stands for "not translated": the message must then equal SQLite's
        // text, with no brackets around it.
        QTest::newRow("other failure") << SQLITE_CONSTRAINT_UNIQUE
                                       << "UNIQUE constraint failed: tb_Ban.Id" << "";
    }
    void storeFailuresAreSaidInChinese() {
        QFETCH(int, code);
        QFETCH(QString, sqliteText);
        QFETCH(QString, sentence);
        const DatabaseError error = DatabaseError::fromSqlite(code, sqliteText);
        // The code is kept as it came, extended part included, even where the sentence is chosen
        // for the whole family.
        QCOMPARE(error.code(), code);
        if (sentence.isEmpty()) {
            QCOMPARE(error.message(), sqliteText);
            return;
        }
        QVERIFY2(error.message().startsWith(sentence), qPrintable(error.message()));
        QVERIFY2(error.message().endsWith("（" + sqliteText + "）"), qPrintable(error.message()));
    }

    // A store another connection holds: the write fails at once with the Chinese sentence.
    void aLockedStoreIsSaidInChinese() {
        StoreFixture store(StoreFixture::plainTables());
        Connection holder, writer;
        store.attach(holder);
        store.attach(writer);
        // With no waiting time SQLite reports the lock at once instead of trying again for a
        // while.
        writer.setBusyTimeout(0);
        // The writer opens before the lock is taken, so the error comes from the insert and not
        // from the opening.
        writer.open();
        holder.exec("begin exclusive");
        QString shown;
        try {
            writer.exec("insert into tb_Ban (Id, BanJi) values (?, ?)", {"1", "一班"});
        } catch (const DatabaseError& error) {
            shown = error.message();
        }
        // The lock is released before the checks, because a failing QVERIFY2 returns from the slot
        // at once. If the insert did not throw, shown is still empty and the first check fails.
        holder.exec("rollback");
        QVERIFY2(shown.startsWith("题库正被其他程序或操作占用，请稍后再试。"), qPrintable(shown));
        QVERIFY2(shown.contains("database is locked"), qPrintable(shown));
    }

    void createStoreRefusesAnExistingFile() {
        StoreFixture store(StoreFixture::plainTables());
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 createStore(store.path, "k", {"create table x(a);"}));
        // The refused call used another key and script; the store still opening with its first key
        // shows that it was not replaced.
        QCOMPARE(openError(store.path, StoreFixture::key()), QString());
    }

    void failedCreationLeavesNoFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.db");
        // The word "tabel" is a syntax error, so the failure comes from running the script, when a
        // file may already have been started.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, createStore(path, "k", {"create tabel x(a);"}));
        QVERIFY(!QFile::exists(path));
    }

    // A routine that closes the connection (backup, restore) must not leave it unusable: the
    // next statement opens it again, with its key.
    void closedConnectionReopensWithItsKey() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        con.exec("insert into tb_Ban (Id, BanJi) values (?, ?)", {"1", "一班"});
        con.close();
        QVERIFY(!con.isOpen());
        // Preparing the statement is what opens the connection, so isOpen is true before anything
        // is bound or stepped.
        Statement read(con, "select BanJi from tb_Ban where Id = ?");
        QVERIFY(con.isOpen());
        read.bind({"1"});
        QVERIFY(read.step());
        QCOMPARE(read.column(0).toString(), QString("一班"));
    }

    // A store opened for reading says so, and a writable one does not; asking opens a closed
    // connection with its mode.
    void readOnlyStoresAreReported() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        QVERIFY(!con.isReadOnly());
        // The mode counts from the next opening, so changing it closes the connection. isOpen only
        // reports the state, while isReadOnly opens the connection to answer.
        con.setReadOnly(true);
        QVERIFY(!con.isOpen());
        QVERIFY(con.isReadOnly());
        QVERIFY(con.isOpen());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, con.exec("delete from tb_Ban"));
    }

    // A pack of thousands of questions (a page each) is read again from the connection's
    // cache, not decrypted from the file again; what another connection writes still shows.
    void aLargeResultIsReadAgainFromTheCache() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        {
            // One transaction for all rows spares a commit for each of the 3000 inserts, and the
            // block ends it before the reading starts.
            Transaction fill(con);
            // 3000 rows of 900 bytes are about 2.7 MB, more than SQLite's usual default cache of
            // about 2 MB, so the second reading is free of misses only with a larger one.
            const QByteArray doc(900, 'd');
            for (int n = 0; n < 3000; ++n)
                con.exec("insert into tb_Item (Id, Title, Doc) values (?, 't', ?)", {QString::number(n), doc});
            fill.commit();
        }
        const auto readAll = [&con] {
            Statement all(con, "select Title, Doc from tb_Item order by Id");
            QStringList titles;
            while (all.step())
                titles << all.column(0).toString();
            return titles;
        };
        const auto misses = [&con] {
            int count = 0, highest = 0;
            // The last argument resets the counter, so each call gives the misses since the call
            // before it.
            sqlite3_db_status(con.handle(), SQLITE_DBSTATUS_CACHE_MISS, &count, &highest, 1);
            return count;
        };
        readAll();
        // Throws away the misses of the filling and of the first reading, so that the next call
        // counts the second reading alone.
        misses();
        QCOMPARE(readAll().size(), 3000);
        QCOMPARE(misses(), 0);

        Connection other;
        store.attach(other);
        // A commit by another connection changes the counter in the file header. The first
        // connection sees that on its next read and drops its cached pages, hence the new title
        // and misses above zero.
        other.exec("update tb_Item set Title = 'changed' where Id = '7'");
        QCOMPARE(readAll().count("changed"), 1);
        QVERIFY(misses() > 0);
    }

    void valuesAreBoundExactly_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("quote") << QVariant(QString("O'Brien\"; drop table tb_Item; --"));
        QTest::newRow("chinese") << QVariant(QString("小5下学期物理"));
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("null") << QVariant();
        // 2 to the power of 40 does not fit 32 bits, so a value cut to int on the way would show.
        QTest::newRow("integer") << QVariant(qlonglong(1) << 40);
        QTest::newRow("real") << QVariant(87.5);
        // The low byte of i * 31 runs through all 256 values, as 31 is odd, so a zero byte comes
        // back every 256 bytes. Code that took the blob for a zero-terminated string would stop at
        // the very first byte.
        QByteArray blob(300000, '\0');
        for (int i = 0; i < blob.size(); ++i)
            blob[i] = char(i * 31);
        QTest::newRow("blob with zeros") << QVariant(blob);
    }
    void valuesAreBoundExactly() {
        QFETCH(QVariant, value);
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        const bool blob = value.typeId() == QMetaType::QByteArray;
        // A column name cannot be bound as a parameter, so it is put into the text with arg; the
        // value itself is bound.
        const QString column = blob ? "Doc" : "Title";
        QCOMPARE(con.exec(QString("insert into tb_Item (Id, %1) values (?, ?)").arg(column),
                          {"a", value}),
                 1);
        Statement read(con, QString("select %1, typeof(%1) from tb_Item").arg(column));
        QVERIFY(read.step());
        QCOMPARE(read.column(0), value);
        // The whole row at once reads the same values.
        const QVariantList row = read.row();
        QCOMPARE(row.size(), 2);
        QCOMPARE(row.at(0), value);
        QCOMPARE(row.at(1).toString(), read.column(1).toString());
        // typeof gives a word even for a null value, namely "null", so this column is never empty.
        QVERIFY(!row.at(1).toString().isEmpty());
        QVERIFY(!read.step());
    }

    void datesAreStoredAsText() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        con.exec("insert into tb_Ban (Id, RiQi_Update) values (?, ?)",
                 {"1", QDateTime(QDate(2015, 6, 5), QTime(21, 31, 10))});
        Statement read(con, "select RiQi_Update from tb_Ban");
        QVERIFY(read.step());
        QCOMPARE(read.column(0).toString(), QString("2015-06-05 21:31:10"));
    }

    void wrongNumberOfValuesIsRefused() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        // SQLite reads a placeholder without a value as null and would insert the row, so the
        // count has to be checked before the statement runs.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, con.exec("insert into tb_Ban (Id) values (?)", {}));
        // SQLite prepares only the first statement of a text. Running this one would empty tb_Ban
        // and silently skip tb_Item.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 con.exec("delete from tb_Ban; delete from tb_Item", {}));
    }

    void transactionRollsBackUnlessCommitted() {
        StoreFixture store(StoreFixture::plainTables());
        Connection con;
        store.attach(con);
        {
            Transaction outer(con);
            con.exec("insert into tb_Ban (Id) values ('kept')");
            {
                // The inner transaction ends without commit and undoes its own insert only; the
                // row of the outer one stays and is committed below.
                Transaction inner(con);
                con.exec("insert into tb_Ban (Id) values ('dropped')");
            }
            outer.commit();
        }
        try {
            // The exception leaves the block before the commit, so the destructor has rolled back
            // by the time the handler runs, and "lost" goes with it.
            Transaction failing(con);
            con.exec("insert into tb_Ban (Id) values ('lost')");
            con.exec("insert into tb_Ban (Id) values ('kept')"); // key violation
            failing.commit();
            QFAIL("the key violation was not reported");
        } catch (const DatabaseError& error) {
            QVERIFY(error.message().contains("UNIQUE"));
        }
        QVERIFY(!con.inTransaction());
        // Joins all ids into one text, so a row that should have been rolled back would show up
        // beside "kept".
        Statement read(con, "select group_concat(Id) from tb_Ban");
        QVERIFY(read.step());
        QCOMPARE(read.column(0).toString(), QString("kept"));
    }
};

// Starts a QCoreApplication, so the tests need no display. The .moc include must follow because a
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"
