#include "../../support/StoreFixture.h"

#include "Connection.h"
#include "Query.h"
#include "StoreKey.h"

#include <QtTest>

using dataset::Connection;
using dataset::Query;
using dataset::storeKey;

class TestShippedStore : public QObject {
    Q_OBJECT
    static QStringList columnsOf(Connection& con, const QString& table) {
        Query q(&con);
        q.open(QStringLiteral("pragma table_info(%1)").arg(table));
        QStringList names;
        for (q.first(); !q.eof(); q.next())
            names << q.text("name");
        return names;
    }

private slots:
    // The program folder of this build holds a store made with the store key.
    void buildOutputOpensWithTheStoreKey() {
        const QString path = QStringLiteral(KX_APP_DIR "/Varnok_SV5.db");
        QVERIFY(QFile::exists(path));
        Connection con;
        con.setDatabase(path);
        con.setKey(storeKey());
        con.open();
        QCOMPARE(columnsOf(con, "tb_Ban"), QStringList({"Id", "BanJi", "RiQi_Update"}));
    }

    void everyTableAndTheViewExist_data() {
        QTest::addColumn<QString>("table");
        for (const char* name : {"tb_XueSheng", "tb_Ban", "tb_Category", "tb_Pack", "tb_Question",
                                 "tb_plan", "tb_ExamPaper", "tb_Score", "TB_Word", "v_Score"})
            QTest::newRow(name) << QString(name);
    }
    void everyTableAndTheViewExist() {
        QFETCH(QString, table);
        // Declared before the connection, so it is destroyed after it and outlives its use.
        StoreFixture store;
        Connection con;
        con.setDatabase(store.path);
        con.setKey(StoreFixture::key());
        QVERIFY(!columnsOf(con, table).isEmpty());
    }

    void partDocumentsAreTheLastColumns() {
        StoreFixture store;
        Connection con;
        con.setDatabase(store.path);
        con.setKey(StoreFixture::key());
        const QStringList columns = columnsOf(con, "tb_Question");
        // With 20 columns this takes indexes 12 to 19, in table order.
        QCOMPARE(columns.mid(columns.size() - 8),
                 QStringList({"Reason", "Remark", "publicId", "question", "answer", "annex",
                              "similarQuestion", "improveQuestion"}));
        // The tail alone would still match if a column were added or lost further forward.
        QCOMPARE(columns.size(), 20);
    }

    // The ids the default settings point at exist, with the grade, term and subject the public
    // bank's defaults name.
    void seedHoldsTheDefaultCategoriesAndPacks_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("pack");
        QTest::newRow("public bank") << "20150605170040046975B294FC98E4"
                                     << "2015060517004210127C96FDDC9964";
        QTest::newRow("bank and random test") << "20150605213108752BB450E8FBEF04"
                                              << "20150605213110066EDE3B448EDC84";
    }
    void seedHoldsTheDefaultCategoriesAndPacks() {
        QFETCH(QString, category);
        QFETCH(QString, pack);
        StoreFixture store;
        Connection con;
        con.setDatabase(store.path);
        con.setKey(StoreFixture::key());
        Query q(&con);
        // Both ids must meet in one joined row: a pack filed under another category gives no row.
        // The values are bound in the order of the placeholders, pack first.
        q.open("select c.uId, c.title, c.NianJi || c.XueQi || c.XueKe as joined, p.PID "
               "from tb_Pack p join tb_Category c on c.id = p.cateId where p.Id = ? and c.id = ?",
               {pack, category});
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text("uId"), QString("888888ABCD"));
        // The title must be grade, term and subject run together, as 小5 + 下学期 + 物理 gives 小5下学期物理.
        QCOMPARE(q.text("title"), q.text("joined"));
        QCOMPARE(q.text("PID"), QString("-1"));
        // Wrapping one side in QByteArray compares the tag's text, not two pointers.
        if (QTest::currentDataTag() == QByteArray("public bank"))
            QCOMPARE(q.text("title"), QString("小5下学期物理"));
    }

    void scoreViewHasOneRowPerScore() {
        StoreFixture store(
            true, "insert into tb_XueSheng (Id, XingMing, BanJi) values ('s1', '张三', '小6.2');"
                  "insert into tb_Score (id, uId, packId, score) values"
                  " ('a', 's1', 'p', 90), ('b', 'gone', 'p', 80);");
        Connection con;
        con.setDatabase(store.path);
        con.setKey(StoreFixture::key());
        Query q(&con);
        // Score b belongs to a student id with no student row, yet must still be listed.
        // Descending order puts a (90) before b (80), so the fields read below are those of 张三.
        q.open("select * from v_Score where packId = ? order by score desc", {"p"});
        QCOMPARE(q.columnNames(), QStringList({"BanJi", "packId", "XingMing", "score"}));
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.text("XingMing"), QString("张三"));
        // The lower-case name must find the column BanJi, so field lookup has to ignore case.
        QCOMPARE(q.text("banji"), QString("小6.2"));
    }
};

QTEST_GUILESS_MAIN(TestShippedStore)
#include "test_shipped_store.moc"
