/*
 * Registers a student's wrong answers for an exam paper through TfrmCuoTiReg and checks each table
 * that this touches. The typed numbers are split, the paper's questions with those numbers are
 * copied into a pack of the student's own, a score is stored under the paper, and the student is
 * pointed at the new pack. The global CurStudent and IniOptions decide for whom and for which
 * paper, so tests set them before the step that reads them. The fixture supplies paper P and its
 * questions.
 */
#include "ExamPaperFixture.h"

#include "../support/ModalDialogStep.h"
#include "FloatSpinEdit.h"
#include "GridView.h"
#include "SaveOptionsRoad.h"
#include "StoreKey.h"
#include "uCLS_Student.h"
#include "uCuoTiReg.h"
#include "uPaperPack.h"
#include "uSelStudent.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using dataset::storeKey;

using Kind = MessageService::Kind;
using paper::count;

namespace {
// Expected after each registration that goes through, even one that copies nothing. The refused
// and failed ones must give no Information message at all.
const QString kSaved = "成功保存！";

// The clock of the registrations, for as long as it lives.
struct Clock {
    explicit Clock(const QDate& day) { set(day); }
    // TfrmCuoTiReg::today is static and outlives the test, so the real date has to be put back or
    // later tests would register on the fixed day.
    ~Clock() { TfrmCuoTiReg::today = [] { return QDate::currentDate(); }; }
    // The day is captured by value, because the function is called long after the caller's date is
    // gone.
    void set(const QDate& day) {
        TfrmCuoTiReg::today = [day] { return day; };
    }
};

// What a registration may change, for "nothing changed" checks.
QStringList storeState() {
    // The table counts come first, with tb_Score at index 0, where refusalsAndFailures puts its
    // own expectation. Of the students only the pointers of s1 are included, and for the tables
    // only the number of rows.
    QStringList state;
    for (const char* table : {"tb_Score", "tb_Category", "tb_Pack", "tb_Question"})
        state << QString("%1=%2").arg(table).arg(count(QString("select * from %1").arg(table)));
    const auto s1 = OpenSQL("select * from tb_XueSheng where Id='s1'");
    for (const char* column : {"CurCateId", "CurPackId", "CurNianJi", "CurXueQi", "CurXueKe"})
        state << s1->text(column);
    return state;
}

// One registration through the dialog's save action.
void registerFor(TfrmCuoTiReg& d, double score, const QString& numbers) {
    // Takes no student or paper: the save uses CurStudent and the paper of the dialog. The call
    // fills both boxes again, so nothing loaded into them earlier is mixed in.
    d.spinEdtScore->setValue(score);
    d.mmoTiHao->setPlainText(numbers);
    d.actSave->trigger();
}

// Picks the student found by `search` in the student picker that `action` opens.
void pickStudent(QAction* action, const QString& search) {
    // Triggering the action blocks until the picker closes, so the step is registered first. OK
    // takes the focused row, so the search must bring the wanted student to it.
    QObject watcher;
    actOnModalDialog<TfrmSelStudent>(&watcher, [search](TfrmSelStudent* picker) {
        picker->txtEdtSearchStr->setText(search);
        picker->btnOK->click();
    });
    action->trigger();
}

// The first record as a map with lower-case keys. Lookups must therefore be in lower case as well:
// row["curpackid"], not row["CurPackId"], which would quietly give an empty value.
QVariantMap rowOf(const QString& sql, const QVariantList& values) {
    const auto q = OpenSQL(sql, values);
    QVariantMap row;
    for (const QString& column : q->columnNames())
        row.insert(column.toLower(), q->value(column));
    return row;
}
} // namespace

class TestCuoTiReg : public QObject {
    Q_OBJECT
private slots:
    void splitNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("spaces") << "3 5 7" << QStringList{"3", "5", "7"};
        QTest::newRow("commas and 、") << "3,5，7、9" << QStringList{"3", "5", "7", "9"};
        QTest::newRow("bar") << "3|5" << QStringList{"3", "5"};
        // Comma and space stand side by side, yet no empty piece may appear between them.
        QTest::newRow("comma and space") << "3, 5" << QStringList{"3", "5"};
        QTest::newRow("tab, line break, trailing space") << "\t3\n5 " << QStringList{"3", "5"};
        QTest::newRow("ideographic space") << "3\u30005" << QStringList{"3", "5"};
        QTest::newRow("empty") << "" << QStringList{};
        // Gives an empty list, not a list with one empty text; the save tells "no numbers" by
        // this.
        QTest::newRow("separators only") << " ，、| " << QStringList{};
    }
    void splitNumbers() {
        QFETCH(QString, text);
        QFETCH(QStringList, numbers);
        QCOMPARE(splitCuoTiHao(text), numbers);
    }

    void paperReadFromTheCurrentPack() {
        paper::Store f;
        // Made without an id, the paper is the current one, P in this fixture.
        const TPaperPack p;
        QVERIFY(p.Exists());
        QCOMPARE((QStringList{p.Id(), p.CateId(), p.PackTitle(), p.CateTitle(), p.NianJi(),
                              p.XueQi(), p.XueKe()}),
                 (QStringList{"P", "cP", "期中考试", "初一数学", "初1", "上学期", "数学"}));
        // An unknown id still gives a usable object: Exists() is false and the texts are empty.
        // Joining three of them checks all in one comparison.
        const TPaperPack gone("nothing");
        QVERIFY(!gone.Exists());
        QCOMPARE(gone.PackTitle() + gone.NianJi() + gone.CateId(), QString());
    }

    // Two registrations of one student on 12 and 20 June 2015.
    void registeringTwice() {
        paper::Store f;
        Clock clock(QDate(2015, 6, 12));
        CurStudent->LoadData("s1");
        TfrmCuoTiReg d;
        QCOMPARE(d.windowTitle(), QString("学生错题登记"));
        QCOMPARE(d.btnEdtPaperPack->text(), QString("期中考试"));
        registerFor(d, 92.5, "3 5 7");
        QCOMPARE(f.messages.lastText(Kind::Information), kSaved);
        QCOMPARE(f.messages.count(Kind::Warning) + f.messages.count(Kind::Error), 0);
        // 5 brings nothing and 7 brings two, because the paper has two questions with that number.
        // A number is thus no key: it may stand for none, one or several questions.
        QCOMPARE(paper::copiedNumbers("s1"), (QStringList{"3", "7", "7"}));

        // The student's category and pack, made on the first registration.
        const QVariantMap category = rowOf("select * from tb_Category where uId='s1'", {});
        QCOMPARE((QStringList{category["nianji"].toString(), category["xueqi"].toString(),
                              category["xueke"].toString(), category["title"].toString()}),
                 (QStringList{"初1", "上学期", "数学", "初一数学"}));
        const QVariantMap pack = rowOf("select * from tb_Pack where remark='P'", {});
        // The title is the paper's title, then month and day, then the year: 12 June 2015 gives
        // _0612_2015. The paper's id in remark, not this title, is what ties the pack to its
        // paper.
        QCOMPARE(pack["title"].toString(), QString("期中考试_0612_2015"));
        QCOMPARE(pack["pid"].toString(), QString("-1"));
        QCOMPARE(pack["cateid"], category["id"]);

        // Each copy is its paper question but for id, public id, capture date and pack.
        const auto copies = OpenSQL("select Id, publicId from tb_Question where packId=?", {pack["id"]});
        QCOMPARE(copies->recordCount(), 3);
        for (copies->first(); !copies->eof(); copies->next()) {
            // publicId of a copy holds the id of the question it was made from, so every copy can
            // be laid beside its source.
            QVariantMap copy = rowOf("select * from tb_Question where Id=?", {copies->text("Id")});
            QVariantMap source = rowOf("select * from tb_Question where Id=?", {copies->text("publicId")});
            QCOMPARE(source["packid"].toString(), QString("P"));
            QVERIFY(copy["id"] != source["id"]);
            QCOMPARE(copy["capturedate"].toString(), QString("2015-06-12"));
            QCOMPARE(copy["packid"], pack["id"]);
            // Takes out the four columns that may differ and compares whatever is left, so a
            // column that the copying forgets is noticed without being named here.
            for (const char* column : {"id", "publicid", "capturedate", "packid"}) {
                copy.remove(column);
                source.remove(column);
            }
            QCOMPARE(copy, source);
        }

        // One score row; the student points at the new pack, in the store and in the object.
        QCOMPARE(count("select * from tb_Score"), 1);
        // The score is stored under the paper's id P, not under the id of the student's new pack.
        const QVariantMap score = rowOf("select * from tb_Score", {});
        QCOMPARE((QVariantList{score["uid"], score["packid"], score["idate"], score["score"]}),
                 (QVariantList{"s1", "P", "2015-06-12", 92.5}));
        const QVariantMap s1 = rowOf("select * from tb_XueSheng where Id='s1'", {});
        const QStringList pointsAt{category["id"].toString(), pack["id"].toString(), "初1", "上学期",
                                   "数学"};
        QCOMPARE((QStringList{s1["curcateid"].toString(), s1["curpackid"].toString(),
                              s1["curnianji"].toString(), s1["curxueqi"].toString(),
                              s1["curxueke"].toString()}),
                 pointsAt);
        // The object in memory has to follow the store, since later code reads the current pack
        // from it without loading the student again.
        QCOMPARE((QStringList{CurStudent->CurCateId(), CurStudent->CurPackId(), CurStudent->CurNianJi(),
                              CurStudent->CurXueQi(), CurStudent->CurXueKe()}),
                 pointsAt);

        // A week later, with 9 added: only 9 is copied, the pack keeps its first date.
        clock.set(QDate(2015, 6, 20));
        // Without this, the success message of the first save would satisfy the next check.
        f.messages.clear();
        registerFor(d, 95, "3 5 7 9");
        QCOMPARE(f.messages.lastText(Kind::Information), kSaved);
        // 3 and both 7s were copied on the 12th and must not be copied twice; repeating the whole
        // list is the normal way to add a number.
        QCOMPARE(paper::copiedNumbers("s1"), (QStringList{"3", "7", "7", "9"}));
        QCOMPARE(count("select * from tb_Category where uId='s1'"), 1);
        QCOMPARE(count("select * from tb_Pack where remark='P'"), 1);
        QCOMPARE(rowOf("select Title from tb_Pack where remark='P'", {})["title"].toString(),
                 QString("期中考试_0612_2015"));
        // The second score replaces the first: still one row for this student and paper, now with
        // the new date and value.
        QCOMPARE(count("select * from tb_Score"), 1);
        const QVariantMap later = rowOf("select * from tb_Score", {});
        QCOMPARE((QVariantList{later["idate"], later["score"]}), (QVariantList{"2015-06-20", 95.0}));
        // Only the copy of 9 bears the new date; the earlier copies keep theirs.
        QCOMPARE(count("select * from tb_Question where packId=? and captureDate='2015-06-20'",
                       {pack["id"]}),
                 1);
        // Answered from the copies, not from the typed text: 5 is missing and 7 appears twice.
        QCOMPARE(d.GetCuoTiHao(), QString("3 7 7 9"));
        QCOMPARE(d.GetFenShu(), 95.0);
    }

    // What a box of numbers copies on a first registration.
    void whatTheNumbersCopy_data() {
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QStringList>("copied");
        QTest::addColumn<bool>("pointsAtPack");
        QTest::newRow("comma, space, trailing space") << "3, 4 " << QStringList{"3", "4"} << true;
        // The expected numbers are in text order, in which "10" comes before "3".
        QTest::newRow("、 and a space") << "3、 10" << QStringList{"10", "3"} << true;
        QTest::newRow("tab and line break") << "\t7\n9 " << QStringList{"7", "7", "9"} << true;
        QTest::newRow("ideographic space") << "2\u30004" << QStringList{"2", "4"} << true;
        QStringList many;
        // 1500 pieces that match no question, with the real 6 placed last. SQLite limits the bound
        // values in one statement, so one placeholder per piece could fail, and cutting the list
        // short would lose the 6.
        for (int n = 0; n < 1500; ++n)
            many << QString("x%1").arg(n);
        QTest::newRow("past the variable limit") << many.join(' ') + " 6" << QStringList{"6"} << true;
        QTest::newRow("no such number") << "11 12" << QStringList{} << false;
    }
    void whatTheNumbersCopy() {
        QFETCH(QString, numbers);
        QFETCH(QStringList, copied);
        QFETCH(bool, pointsAtPack);
        paper::Store f;
        CurStudent->LoadData("s1");
        TfrmCuoTiReg d;
        registerFor(d, 80, numbers);
        QCOMPARE(f.messages.lastText(Kind::Information), kSaved);
        QCOMPARE(paper::copiedNumbers("s1"), copied);
        // The question without a number is never taken for an empty piece.
        QCOMPARE(count("select * from tb_Question where publicId='q0'"), 0);
        // The category and pack are made either way; the student moves only to copies.
        QCOMPARE(count("select * from tb_Pack where remark='P'"), 1);
        // Without copies the student's current pack stays empty, so he is never sent to a pack
        // that holds no questions.
        const QString curPack = OpenSQL("select CurPackId from tb_XueSheng where Id='s1'")->text("CurPackId");
        QCOMPARE(!curPack.isEmpty(), pointsAtPack);
        QCOMPARE(CurStudent->CurPackId(), curPack);
    }

    // Saving that is refused or fails: the message, and what the store then holds.
    void refusalsAndFailures_data() {
        // Each row gives the message and the number of score rows afterwards; everything else in
        // the store must be as before.
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("paperId");
        QTest::addColumn<QString>("extraSql");
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("scoresAdded");
        // Refuses only rows with a publicId, which are the copies. The save therefore gets past
        // its checks and fails in the middle of writing.
        const QString failing = "create trigger no_copies before insert on tb_Question"
                                " when new.publicId is not null begin"
                                " select raise(abort, '题目表拒绝写入'); end;";
        QTest::newRow("public bank") << "888888ABCD" << "P" << "" << "3 5" << int(Kind::Warning)
                                     << "请指定学生信息！" << 0;
        QTest::newRow("missing paper") << "s1" << "gone" << "" << "3 5" << int(Kind::Warning)
                                       << "试卷目录不存在，请先选择试卷目录！" << 0;
        // Having no numbers is not a refusal: the score is stored and a warning says so. No
        // category or pack is made, unlike for numbers that match nothing.
        QTest::newRow("empty numbers") << "s1" << "P" << "" << " \n " << int(Kind::Warning)
                                       << "成绩登记完毕，错题数量为空！" << 1;
        QTest::newRow("separators only") << "s1" << "P" << "" << "，、" << int(Kind::Warning)
                                         << "成绩登记完毕，错题数量为空！" << 1;
        // The 0 means that a score written before the failing copy must be taken back, together
        // with any new category and pack.
        QTest::newRow("copy fails") << "s1" << "P" << failing << "3 7" << int(Kind::Error)
                                    << "题目表拒绝写入" << 0;
    }
    void refusalsAndFailures() {
        QFETCH(QString, student);
        QFETCH(QString, paperId);
        QFETCH(QString, extraSql);
        QFETCH(QString, numbers);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, scoresAdded);
        paper::Store f(extraSql);
        // Set after the Store and before the dialog is made, so that the dialog opens on this
        // paper.
        IniOptions->ConstCurMuLuID = paperId;
        CurStudent->LoadData(student);
        // A copy by value, because CurStudent itself may be changed by the save.
        const TStudent before = *CurStudent;
        QStringList expected = storeState();
        // The state is taken before the save, and only the score count is replaced: "tb_Score=1"
        // for a stored score, "tb_Score=0" for the other rows.
        expected[0] = QString("tb_Score=%1").arg(scoresAdded);
        TfrmCuoTiReg d;
        registerFor(d, 70, numbers);
        // Only a part of the text is compared, since the error from the store may come with more
        // words around it.
        QVERIFY2(f.messages.lastText(Kind(kind)).contains(message),
                 qPrintable(f.messages.lastText(Kind(kind))));
        QCOMPARE(f.messages.count(Kind::Information), 0);
        QCOMPARE(storeState(), expected);
        QCOMPARE(CurStudent->CurPackId(), before.CurPackId());
        if (scoresAdded)
            QCOMPARE(count("select * from tb_Score where uId=? and packId=? and score=70", {student, paperId}),
                     1);
    }

    // Choosing a student shows what is registered for the paper; choosing a paper keeps the
    // score and the numbers.
    void choosingStudentAndPaper() {
        paper::Store f;
        CurStudent->LoadData("s1");
        {
            TfrmCuoTiReg first;
            registerFor(first, 92.5, "3 7");
        }
        CurStudent->LoadData(TStudent::publicId());
        TfrmCuoTiReg d;
        QCOMPARE(d.btnEdtStudent->text(), QString());
        QCOMPARE(d.mmoTiHao->toPlainText(), QString());
        // Values that no registration contains, so it shows which boxes a choice of student
        // overwrites.
        d.spinEdtScore->setValue(60);
        d.mmoTiHao->setPlainText("1 2");
        pickStudent(d.actSelStudent, "LS");
        QCOMPARE(CurStudent->Id(), QString("s2"));
        QCOMPARE(d.btnEdtStudent->text(), QString("李四 初一(1)"));
        // 李四 has no copies for this paper, so the typed "1 2" is cleared rather than left to be
        // saved under the wrong student.
        QCOMPARE(d.mmoTiHao->toPlainText(), QString());
        QCOMPARE(d.spinEdtScore->value(), 60.0); // no score for 李四: the box keeps its value
        pickStudent(d.actSelStudent, "张");
        QCOMPARE(d.btnEdtStudent->text(), QString("张三 初一(1)"));
        // The numbers come back from the copies saved by the first dialog, so 7 appears twice
        // although it was typed once.
        QCOMPARE(d.mmoTiHao->toPlainText(), QString("3 7 7"));
        QCOMPARE(d.spinEdtScore->text(), QString("92.5"));
        // A cancelled pick changes nothing.
        {
            QObject watcher;
            actOnModalDialog<TfrmSelStudent>(&watcher, [](TfrmSelStudent* picker) { picker->reject(); });
            d.actSelStudent->trigger();
        }
        QCOMPARE(d.mmoTiHao->toPlainText(), QString("3 7 7"));

        // The other paper, picked in the public bank's save-location dialog.
        CurStudent->LoadData(TStudent::publicId());
        // Makes Q current for the public bank, apart from the dialog's own paper, which remains P
        // until the pick is confirmed.
        IniOptions->PublicBankCurPackId = "Q";
        d.mmoTiHao->setPlainText("3");
        {
            QObject watcher;
            actOnModalDialog<TfrmSaveOptions>(&watcher, [](TfrmSaveOptions* picker) {
                road::chooseCategory(*picker, "初1", "上学期", "数学");
                picker->treeLstPack->focusId("Q");
                picker->btnOK->click();
            });
            d.actSelPack->trigger();
        }
        QCOMPARE(d.btnEdtPaperPack->text(), QString("期末考试"));
        QCOMPARE(d.Paper().Id(), QString("Q"));
        // Kept as typed, though nothing is registered for Q: choosing a paper does not reload the
        // boxes as choosing a student does.
        QCOMPARE(d.mmoTiHao->toPlainText(), QString("3"));
        QCOMPARE(d.spinEdtScore->value(), 92.5);
        // Changed behind the open dialog: the save takes CurStudent as it is at that moment and
        // the paper just picked, so the copy belongs to s2 and Q.
        CurStudent->LoadData("s2");
        d.actSave->trigger();
        QCOMPARE(paper::copiedNumbers("s2", "Q"), QStringList{"3"});
        // Nothing may land under the paper that was shown before.
        QCOMPARE(paper::copiedNumbers("s2", "P"), QStringList{});
    }

    // The store as another program reads it: the sqlcipher shell, given the key.
    void sqlcipherShellReadsTheRegistration() {
        // The shell is a separate program and need not be present; without it the test counts as
        // skipped, not failed.
        if (QStandardPaths::findExecutable("sqlcipher").isEmpty())
            QSKIP("the sqlcipher shell is not installed");
        paper::Store f;
        Clock clock(QDate(2015, 6, 12));
        CurStudent->LoadData("s1");
        TfrmCuoTiReg d;
        registerFor(d, 92.5, "3 5 7");
        QCOMPARE(f.messages.lastText(Kind::Information), kSaved);
        QProcess shell;
        // Opens the same file while the Store is still alive, so it sees only what the
        // registration has committed.
        shell.start("sqlcipher", {f.storePath});
        QVERIFY(shell.waitForStarted(10000));
        // The key has to come before anything reads the encrypted file. Each select joins its
        // columns into one text, so the expected lines do not depend on the shell's column
        // separator.
        shell.write("PRAGMA key = '" + storeKey().toUtf8() +
                    "';\n"
                    "select q.publicId || ' ' || q.captureDate from tb_Question q join tb_Pack p"
                    " on p.Id = q.packId where p.Title = '期中考试_0612_2015' order by q.publicId;\n"
                    "select uId || ' ' || packId || ' ' || idate || ' ' || score from tb_Score;\n"
                    ".quit\n");
        shell.closeWriteChannel();
        // Bounded, so a shell that never ends fails the test instead of hanging it.
        QVERIFY(shell.waitForFinished(30000));
        QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        lines.removeAll("ok"); // newer shells answer the key pragma
        // Three copies in the order of their source ids, two of them for number 7 and none for 5,
        // then the single score row.
        QCOMPARE(lines, (QStringList{"q3 2015-06-12", "q7 2015-06-12", "q7b 2015-06-12",
                                     "s1 P 2015-06-12 92.5"}));
    }
};

QTEST_MAIN(TestCuoTiReg)
#include "test_cuo_ti_reg.moc"
