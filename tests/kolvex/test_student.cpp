/*
 * Checks how a TStudent is loaded, switched and written back, both for the public bank, whose
 * current choices live in the settings, and for rows of tb_XueSheng. Cases that touch the store
 * build a DataModuleFixture of their own, seeded with students() where rows are needed, and
 * connect before the first query. A successful load also moves the shared
 * IniOptions->ConstCurUserId, so that global is checked beside the object. What UpdateCurInfo
 * wrote is judged by reading the table or the settings again.
 */
#include "../support/DataModuleFixture.h"

#include <QtTest>

class TestStudent : public QObject {
    Q_OBJECT
    static QString studentsChecksum() {
        // In SQL a null joined with || makes the whole text null, and group_concat skips nulls, so
        // without ifnull a row with one null field would drop out of the result. The seeded rows
        // give "s1|c1|p1|数学;s2|c2||物理".
        const auto rows = OpenSQL("select group_concat(Id || '|' || ifnull(CurCateId, '') || '|' ||"
                                  " ifnull(CurPackId, '') || '|' || ifnull(CurXueKe, ''), ';')"
                                  " as all_rows from (select * from tb_XueSheng order by Id)");
        return rows->text("all_rows");
    }
    static const char* students() {
        // The empty CurPackId of s2 matters: after s1 with its p1, it shows whether an empty field
        // is really taken over.
        return "insert into tb_XueSheng (Id, XingMing, BanJi, ShenFenZ, XueJiH, CurCateId,"
               " CurPackId, CurNianJi, CurXueQi, CurXueKe) values"
               " ('s1', '张三', '小6.2', '110', 'X1', 'c1', 'p1', '小6', '上学期', '数学'),"
               " ('s2', '李四', '小6.1', '120', 'X2', 'c2', '', '小5', '下学期', '物理');";
    }

private slots:
    void publicBankFromDefaultSettings() {
        DataModuleFixture f;
        f.connectOnly();
        TStudent student(TStudent::publicId());
        QVERIFY(student.IsPublic());
        QVERIFY(student.Exist());
        QCOMPARE(student.CurCateId(), QString("20150605170040046975B294FC98E4"));
        QCOMPARE(student.CurPackId(), QString("2015060517004210127C96FDDC9964"));
        QCOMPARE(student.CurNianJi(), QString("小5"));
        QCOMPARE(student.CurXueQi(), QString("下学期"));
        QCOMPARE(student.CurXueKe(), QString("物理"));
        QCOMPARE(IniOptions->ConstCurUserId, QString("888888ABCD"));
    }

    void isPublicIsCaseSensitive() {
        TStudent student;
        // Differs from the public id in letter case alone.
        student.SetId("888888abcd");
        QVERIFY(!student.IsPublic());
        student.SetId("888888ABCD");
        QVERIFY(student.IsPublic());
    }

    void loadsAStudentByIdBound() {
        DataModuleFixture f(true, students());
        f.connectOnly();
        TStudent student;
        student.LoadData("s1");
        QVERIFY(student.Exist());
        QCOMPARE(student.XingMing(), QString("张三"));
        QCOMPARE(student.CurPackId(), QString("p1"));
        QCOMPARE(IniOptions->ConstCurUserId, QString("s1"));
        // An id that would change the statement if it were pasted in finds nothing.
        student.LoadData("s1' or '1'='1");
        QVERIFY(!student.Exist());
    }

    // An unknown id changes nothing but Exist: the object still describes the former student.
    void unknownIdKeepsTheFormerStudent() {
        DataModuleFixture f(true, students());
        f.connectOnly();
        TStudent student("s1");
        // Pinned to a known value, so the last check shows that the failed load left it alone.
        IniOptions->ConstCurUserId = "s1";
        student.LoadData("nobody");
        QVERIFY(!student.Exist());
        QCOMPARE(student.Id(), QString("s1"));
        QCOMPARE(student.XingMing(), QString("张三"));
        QCOMPARE(IniOptions->ConstCurUserId, QString("s1"));
    }

    void load4DtTakesTheRow() {
        DataModuleFixture f(true, students());
        f.connectOnly();
        const auto rows = OpenSQL("select * from tb_XueSheng where Id = ?", {"s2"});
        TStudent student("s1");
        student.Load4Dt(*rows);
        QVERIFY(student.Exist());
        QCOMPARE(student.Id(), QString("s2"));
        // The object held p1 from s1 before; an empty field in the new row has to replace it.
        QCOMPARE(student.CurPackId(), QString());
        QCOMPARE(student.BanJi(), QString("小6.1"));
        QCOMPARE(IniOptions->ConstCurUserId, QString("s2"));
    }

    void updateCurInfoOfThePublicBankTouchesOnlySettings() {
        DataModuleFixture f(true, students());
        f.connectOnly();
        // Taken before the update, so the comparison at the end shows that no student row moved
        // although five values were set.
        const QString before = studentsChecksum();
        TStudent student(TStudent::publicId());
        student.SetCurCateId("c9");
        student.SetCurPackId("p9");
        student.SetCurNianJi("初1");
        student.SetCurXueQi("寒假");
        student.SetCurXueKe("化学");
        student.UpdateCurInfo();
        QCOMPARE(IniOptions->PublicBankCurCateId, QString("c9"));
        QCOMPARE(IniOptions->PublicBankCurPackId, QString("p9"));
        QCOMPARE(IniOptions->PublicBankCurNianJi, QString("初1"));
        QCOMPARE(IniOptions->PublicBankCurXueQi, QString("寒假"));
        QCOMPARE(IniOptions->PublicBankCurXueKe, QString("化学"));
        QCOMPARE(studentsChecksum(), before);
    }

    // A subject with a quote is stored as it stands, in exactly the one student's row.
    void updateCurInfoOfAStudentTouchesExactlyOneRow() {
        DataModuleFixture f(true, students());
        f.connectOnly();
        TStudent student("s1");
        // Pasted into a statement, the first quote would end the literal and the rest would set
        // CurXueKe in every row. Here the whole text has to arrive as one value.
        const QString subject = "O'Level 物理'; update tb_XueSheng set CurXueKe='x";
        student.SetCurXueKe(subject);
        student.SetCurPackId("p7");
        student.UpdateCurInfo();
        const auto s1 = OpenSQL("select * from tb_XueSheng where Id = 's1'");
        QCOMPARE(s1->text("CurXueKe"), subject);
        QCOMPARE(s1->text("CurPackId"), QString("p7"));
        // CurCateId was not set in this test, so the update must leave the loaded value in place.
        QCOMPARE(s1->text("CurCateId"), QString("c1"));
        const auto s2 = OpenSQL("select * from tb_XueSheng where Id = 's2'");
        QCOMPARE(s2->text("CurXueKe"), QString("物理"));
        QCOMPARE(s2->text("CurPackId"), QString());
        // Writes the column back to itself only to get the number of rows holding this subject: 1
        // is s1 alone, 2 would mean s2 was hit too.
        QCOMPARE(
            ExecSQL("update tb_XueSheng set CurXueKe = CurXueKe where CurXueKe = ?", {subject}), 1);
    }
};

QTEST_MAIN(TestStudent)
#include "test_student.moc"
