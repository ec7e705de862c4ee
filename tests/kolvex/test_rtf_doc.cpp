/*
 * Checks the page document that is built from questions, score ranks, paper reports and word
 * lists, and the RTF and DOCX files saved from it. Most tests make a Store to hold the rows and
 * record messages, then a Page, call one display method and read the resulting QTextDocument back
 * through the small helpers below. Saving goes through queued file answers and the static hook
 * openSavedDocument, which tests replace to record what would be opened and set back at their end.
 * The failure cases compare messages and page content, so an error must be reported and must not
 * leave half a result.
 */
#include "PageDocumentFixture.h"

#include "DocumentWalker.h"
#include "ExportDocumentStyle.h"
#include "PagedTextView.h"
#include "PartStyle.h"
#include "uFraRTFDoc.h"
#include "uPublic_Progress.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>
#include <zip.h>

using namespace pagefixture;

namespace {

// Walks all blocks, those inside table cells and empty ones too, so an expected list has to
// account for each stray blank paragraph.
QStringList paragraphs(const QTextDocument* doc) {
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// Gives pictures in document order. A fragment is a run of one character format, so two
// neighbouring pictures with equal formats would count as one; names of their own keep them apart.
QList<QTextImageFormat> pictures(const QTextDocument* doc) {
    QList<QTextImageFormat> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out << it.fragment().charFormat().toImageFormat();
    return out;
}

// Looks at the frame each block lies in and keeps the latest table found. Returns null when no
// block is inside a table, which the test for too few columns relies on.
QTextTable* lastTable(const QTextDocument* doc) {
    QTextTable* found = nullptr;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (auto* t = qobject_cast<QTextTable*>(QTextCursor(b).currentFrame()))
            found = t;
    return found;
}

// Selects from the start to the end of each cell and reads the selection. An empty cell gives an
// empty string, so the list has one entry per column.
QStringList row(QTextTable* table, int r) {
    QStringList out;
    for (int c = 0; c < table->columns(); ++c) {
        QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
        cursor.setPosition(table->cellAt(r, c).lastCursorPosition().position(),
                           QTextCursor::KeepAnchor);
        out << cursor.selectedText();
    }
    return out;
}

// A page document as the export module makes it.
struct Page {
    // Declared before `frame`, because members are initialised in this order and the frame takes
    // the style in its constructor.
    PartStyle* style = createExportDocumentStyle(nullptr);
    TfraRTFDoc frame{style};
    Page() { frame.InitModuleLayout(); }
    ~Page() { delete style; }
    QTextDocument* doc() const { return frame.document(); }
};

} // namespace

class TestRtfDoc : public QObject {
    Q_OBJECT

private slots:
    void initModuleLayoutSetsPageAndParagraphStyle() {
        Page page;
        const PageSetup setup = page.frame.pageSetup();
        // QMarginsF takes left, top, right, bottom: 15 mm left and top, 10 mm right and bottom, on
        // A4 paper.
        QCOMPARE(setup.marginsMm, QMarginsF(15, 15, 10, 10));
        QCOMPARE(setup.paperMm, QSizeF(210, 297));
        QCOMPARE(setup.headerMm, 10.0);
        QCOMPARE(page.frame.CurRVEdit()->zoom(), 1.2);
        QVERIFY(page.frame.CurRVEdit()->marginsShown());
        QCOMPARE(page.style->paraStyles()[0].leftIndent, 0.0);
        QCOMPARE(page.style->paraStyles()[0].lineSpacingPercent, 150);
        QCOMPARE(page.style->textStyles().size(), 7);
        QCOMPARE(page.style->paraStyles().size(), 2);
        QCOMPARE(page.style->textStyles()[3].font.italic(), true);
        QCOMPARE(page.style->textStyles()[1].font.family(), QStringLiteral("Arial"));
    }

    void displayQuestions_data() {
        QTest::addColumn<int>("options");
        QTest::addColumn<QStringList>("expected"); // %1, %2: the two rowids
        // The options are a sum of bits, and each bit adds one part under every heading. 2|8 is 10
        // and brings answer and similar question; 31 sets all five lowest bits. The question text
        // is the one part without a label line. The numbers 1 to 3 follow the given list, so the
        // missing second id keeps its place.
        QTest::newRow("0: headings only")
            << 0 << QStringList{"1.（编号：%1）", "2.（编号：0）", "3.（编号：%2）"};
        QTest::newRow("1: question")
            << 1 << QStringList{"1.（编号：%1）", "题干1", "2.（编号：0）", "3.（编号：%2）", "题干2"};
        QTest::newRow("2|8: answer and similar")
            << (2 | 8)
            << QStringList{"1.（编号：%1）", "答案：", "答案1", "同类题：", "同类1",
                           "2.（编号：0）", "3.（编号：%2）", "答案：", "答案2", "同类题：", "同类2"};
        QTest::newRow("31: every part")
            << 31
            << QStringList{"1.（编号：%1）", "题干1", "答案：", "答案1", "附加内容（错误重现）：",
                           "错误1", "同类题：", "同类1", "提高题：", "提高1", "2.（编号：0）",
                           "3.（编号：%2）", "题干2", "答案：", "答案2", "附加内容（错误重现）：",
                           "错误2", "同类题：", "同类2", "提高题：", "提高2"};
    }
    // A missing id (here one that would match every row if it were pasted into the statement)
    // gives its heading with 编号 0 and no parts.
    void displayQuestions() {
        QFETCH(int, options);
        QFETCH(QStringList, expected);
        Store store;
        const qint64 r1 = insert(fivePartQuestion(QStringLiteral("Q1"), 1));
        const qint64 r2 = insert(fivePartQuestion(QStringLiteral("Q2"), 2));
        Page page;
        // The middle id, pasted between quotes, would make the condition true for every row. Bound
        // as a value it matches nothing, and the heading shows 0.
        page.frame.DisplayQuestions({"Q1", "x' or '1'='1", "Q2"},
                                    TExportOptions::fromInt(options));
        // The rowids are known only after the inserts, so they are filled in here. arg() replaces
        // the lowest marker in the string, so a line that holds just %2 takes r2 in a single call.
        for (QString& line : expected)
            line = line.contains(QLatin1String("%2")) ? line.arg(r2)
                   : line.contains(QLatin1String("%1")) ? line.arg(r1)
                                                        : line;
        QCOMPARE(paragraphs(page.doc()), expected);
        // Headings in "Normal text", labels in "Keywords", every paragraph at 150 %.
        for (QTextBlock b = page.doc()->begin(); b.isValid(); b = b.next()) {
            // Reads the first fragment of the paragraph. Labels are told by the full-width colon
            // at their end; headings end in a bracket and contain 编号, so they take the second
            // branch. Paragraphs of the parts themselves fall through to the line height check.
            const QTextCharFormat f = b.begin().fragment().charFormat();
            if (b.text().endsWith(QStringLiteral("："))) {
                QVERIFY(f.fontItalic());
                QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
            } else if (b.text().contains(QStringLiteral("编号"))) {
                QVERIFY(!f.fontItalic());
            }
            QCOMPARE(b.blockFormat().lineHeight(), 150.0);
        }
        // The missing id is shown on the page and is not reported as a message.
        QCOMPARE(store.messages.records.size(), 0);
    }

    void emptyListGivesAnEmptyDocument() {
        Store store;
        Page page;
        page.frame.DisplayQuestions({}, oQuestion | oAnswer);
        QVERIFY(page.doc()->isEmpty());
        // A QTextDocument has one block even when empty, so 1 means that nothing was added.
        QCOMPARE(page.doc()->blockCount(), 1);
    }

    void fitPictures_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("shown");
        QTest::newRow("660 wide keeps its size") << QSize(660, 100) << QSizeF(660, 100);
        // Wider pictures are shown 660 wide, with the height scaled by a whole percentage p =
        // 66000 / width, cut off and not rounded. For 661 that is 99, so 1000 becomes 990; for
        // 1000 it is 66, so 500 becomes 330; for 700 it is 94, so 300 becomes 282 and not 283.
        QTest::newRow("661 wide: height x 99 / 100") << QSize(661, 1000) << QSizeF(660, 990);
        QTest::newRow("1000 x 500") << QSize(1000, 500) << QSizeF(660, 330);
        QTest::newRow("700 x 300: p truncated to 94") << QSize(700, 300) << QSizeF(660, 282);
    }
    void fitPictures() {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, shown);
        Store store;
        const QByteArray bytes = png(picture.width(), picture.height());
        Question q;
        q.id = QStringLiteral("P1");
        q.question = part(QStringLiteral("看图"), {bytes});
        insert(q);
        Page page;
        page.frame.DisplayQuestions({"P1"}, oQuestion);
        const QList<QTextImageFormat> found = pictures(page.doc());
        QCOMPARE(found.size(), 1);
        const ExportPicture out = DocumentWalker::picture(*page.doc(), found[0]);
        QCOMPARE(out.shownDoc, shown);
        QCOMPARE(out.pixels, picture);
        QCOMPARE(out.bytes, bytes); // shown smaller, never re-encoded
        // Up to 660 the format must carry no width at all, so the picture shows at its natural
        // size. The limit itself belongs to this case.
        if (picture.width() <= 660)
            QVERIFY(!found[0].hasProperty(QTextFormat::ImageWidth));
    }

    // The same question twice on one page: every picture has a record id of its own.
    void picturesGetUniqueNamesOnThePage() {
        Store store;
        Question q;
        q.id = QStringLiteral("P2");
        q.question = part(QStringLiteral("两图"), {png(10, 10), png(12, 12)});
        insert(q);
        Page page;
        // Two pictures shown twice make four. Inserting the stored names unchanged would repeat
        // them in the second copy.
        page.frame.DisplayQuestions({"P2", "P2"}, oQuestion);
        QStringList names;
        for (const QTextImageFormat& f : pictures(page.doc()))
            names << f.stringProperty(PictureFormat::Name);
        QCOMPARE(names.size(), 4);
        QCOMPARE(names[0], QStringLiteral("20240101000000000PIC"));
        // A set drops equal names, so a size of 4 means that all four differ.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 4);
    }

    void damagedPartIsNamedAndTheRestShown() {
        Store store;
        Question q = fivePartQuestion(QStringLiteral("D1"), 1);
        // The length is given because the text has a zero byte after \x01, where a plain
        // conversion would stop. 14 counts the 13 characters and the closing zero.
        q.answer = QByteArray("KXPD\x01\x00garbage", 14);
        const qint64 rowid = insert(q);
        Page page;
        // The damaged answer keeps its label with nothing under it, and the parts after it are
        // still shown. One warning names the question by its rowid, the same number that stands in
        // the heading.
        page.frame.DisplayQuestions({"D1"}, oQuestion | oAnswer | oSimilar);
        QCOMPARE(paragraphs(page.doc()),
                 (QStringList{QStringLiteral("1.（编号：%1）").arg(rowid), "题干1", "答案：",
                              "同类题：", "同类1"}));
        QCOMPARE(store.messages.count(MessageService::Kind::Warning), 1);
        QVERIFY(store.messages.lastText(MessageService::Kind::Warning)
                    .contains(QString::number(rowid)));
    }

    void displayScoreRank() {
        Store store;
        ExecSQL(QStringLiteral("insert into tb_XueSheng (Id, XingMing, BanJi) values "
                               "('S1','张三','初一1班'),('S2','李四','初一1班'),"
                               "('S3','王五','初一1班'),('S4','赵六','初一2班')"));
        // S4 has the best score but is in another class, so it must appear neither in the table
        // nor in the count of 3 in the title.
        ExecSQL(QStringLiteral("insert into tb_Score (id, uId, packId, score) values "
                               "('C1','S1',?,88),('C2','S2',?,95.5),('C3','S3',?,88),"
                               "('C4','S4',?,100)"),
                {PackA, PackA, PackA, PackA});
        Page page;
        page.frame.DisplayScoreRank(PackA, QStringLiteral("初一1班"));
        QCOMPARE(page.doc()->begin().text(),
                 QStringLiteral("初一1班《默认题包》单科排名（物理,3人）"));
        QTextTable* table = lastTable(page.doc());
        QVERIFY(table);
        QCOMPARE(table->rows(), 4);
        QCOMPARE(row(table, 0), (QStringList{"名次", "姓名", "分数"}));
        QCOMPARE(row(table, 1), (QStringList{"1", "李四", "95.5"}));
        // Equal scores get consecutive ranks.
        QCOMPARE(row(table, 2).mid(0, 1), QStringList{"2"});
        QCOMPARE(row(table, 3).mid(0, 1), QStringList{"3"});
        // Both scores are 88, and the order of the two students is left open: the test compares
        // their ranks and scores but not their names.
        QCOMPARE(row(table, 2)[2], QStringLiteral("88"));
        QCOMPARE(row(table, 3)[2], QStringLiteral("88"));
        QCOMPARE(table->format().border(), 1.0);
        QCOMPARE(table->format().cellPadding(), 5.0);
        QCOMPARE(table->format().cellSpacing(), 0.0);
        QCOMPARE(TfraRTFDoc::TableName(table).size(), 30);
        QVERIFY(table->cellAt(1, 1).firstCursorPosition().charFormat().fontItalic());
    }

    void scoreRankOfAClassWithoutScores() {
        Store store;
        Page page;
        page.frame.DisplayScoreRank(PackA, QStringLiteral("无人班"));
        QCOMPARE(page.doc()->begin().text(),
                 QStringLiteral("无人班《默认题包》单科排名（物理,0人）"));
        QTextTable* table = lastTable(page.doc());
        // With no scores the table keeps its heading row and the title counts 0.
        QCOMPARE(table->rows(), 1);
        QCOMPARE(row(table, 0), (QStringList{"名次", "姓名", "分数"}));
    }

    void paperReport_data() {
        QTest::addColumn<int>("students");
        QTest::addColumn<int>("wrongStudents");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("rate");
        // The rate is wrong students over all students of the class in percent, cut after two
        // decimals: 1 of 4 gives 25, and 2 of 3 is 66.666..., shown as 66.66 and not 66.67. With
        // no wrong student both cells stay blank, which covers the class without students too.
        QTest::newRow("1 of 4") << 4 << 1 << "1" << "25";
        QTest::newRow("2 of 3 truncated") << 3 << 2 << "2" << "66.66";
        QTest::newRow("none of 3") << 3 << 0 << "" << "";
        QTest::newRow("empty class") << 0 << 0 << "" << "";
    }
    // Students' copies of paper question Q in their own categories' packs whose remark is the
    // paper's pack id.
    void paperReport() {
        QFETCH(int, students);
        QFETCH(int, wrongStudents);
        QFETCH(QString, count);
        QFETCH(QString, rate);
        Store store;
        Question paper;
        paper.id = QStringLiteral("PQ1");
        paper.originalCode = QStringLiteral("5");
        paper.examPoint = QStringLiteral("分数");
        paper.difficulty = QStringLiteral("中");
        insert(paper);
        // Each student gets a category, and in it a pack whose remark is PackA; the first
        // `wrongStudents` of them also get a copy. In "2 of 3", ST0 and ST1 have copies whose
        // publicId is PQ1, while ST2 has an empty pack: he counts in the class but not among the
        // wrong.
        for (int s = 0; s < students; ++s) {
            const QString sid = QStringLiteral("ST%1").arg(s);
            ExecSQL(QStringLiteral("insert into tb_XueSheng (Id, XingMing, BanJi) values (?,?,?)"),
                    {sid, sid, QStringLiteral("三班")});
            ExecSQL(QStringLiteral("insert into tb_Category (id, uId, title) values (?,?,?)"),
                    {"CAT" + sid, sid, QStringLiteral("错题")});
            ExecSQL(QStringLiteral("insert into tb_Pack (Id, cateId, Title, remark) values (?,?,?,?)"),
                    {"PK" + sid, "CAT" + sid, QStringLiteral("试卷"), PackA});
            if (s < wrongStudents) {
                Question copy;
                copy.id = "W" + sid;
                copy.packId = "PK" + sid;
                copy.publicId = paper.id;
                insert(copy);
            }
        }
        // Puts the paper question into the pack the report is asked for. The copies stay in the
        // students' packs, so the table has a single row below its heading.
        ExecSQL(QStringLiteral("update tb_Question set packId=? where Id='PQ1'"), {PackA});
        Page page;
        QVERIFY(page.frame.DisplayPaperReport(PackA, QStringLiteral("三班")));
        QCOMPARE(page.doc()->begin().text(),
                 QStringLiteral("三班《默认题包》分析报告（%1人）").arg(students));
        QTextTable* table = lastTable(page.doc());
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 5);
        QCOMPARE(row(table, 0), (QStringList{"题号", "考点", "难度", "出错人数", "错误率（%）"}));
        QCOMPARE(row(table, 1), (QStringList{"5", "分数", "中", count, rate}));
        QCOMPARE(table->format().columnWidthConstraints().value(1),
                 QTextLength(QTextLength::FixedLength, 200));
        // alignment() also carries vertical flags, so it is masked before the comparison.
        QCOMPARE(table->cellAt(1, 3).firstCursorPosition().blockFormat().alignment() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(table->cellAt(1, 0).format().toTableCellFormat().verticalAlignment(),
                 QTextCharFormat::AlignMiddle);
    }

    // A store error: the error is shown, the progress window is hidden and the page is as it was.
    void paperReportFailureRollsBackAndHidesProgress() {
        Store store;
        TfrmPublic_Progress progress;
        // The report reaches its progress window through this global. It points at a local object
        // here and is cleared again once the report has run.
        frmPublic_Progress = &progress;
        ExecSQL(QStringLiteral("insert into tb_Question (Id, packId) values ('PQ2', ?)"), {PackA});
        // The count of wrong students, run once the progress window is up, finds no table.
        ExecSQL(QStringLiteral("alter table tb_XueSheng rename to tb_Gone"));
        // A student table with the two columns named here stays readable, so the students of the
        // class can still be counted; the missing tb_Category is what makes the later query fail.
        ExecSQL(QStringLiteral("create table tb_XueSheng (Id text, BanJi text)"));
        ExecSQL(QStringLiteral("alter table tb_Category rename to tb_CategoryGone"));
        Page page;
        // Gives the page some content first. On an empty page the comparison after the failure
        // could not tell an untouched page from one that was cleared.
        page.frame.DisplayQuickChi2Eng(QStringLiteral("前文"), QStringLiteral("a"), 2, true);
        const QStringList before = paragraphs(page.doc());
        QVERIFY(!page.frame.DisplayPaperReport(PackA, QStringLiteral("三班")));
        frmPublic_Progress = nullptr;
        QVERIFY(!progress.isVisible());
        QCOMPARE(store.messages.count(MessageService::Kind::Error), 1);
        QVERIFY(store.messages.lastText(MessageService::Kind::Error)
                    .startsWith(QStringLiteral("无法生成分析报告")));
        QCOMPARE(paragraphs(page.doc()), before);
    }

    void listTable() {
        Store store;
        Page page;
        // The entries are separated by both \r\n and \n, and no \r may stay in a cell. Each entry
        // takes a pair of columns, the second one left blank. Three entries at two a row need two
        // rows, and the unused places stay empty. The final true clears the page first.
        page.frame.DisplayQuickChi2Eng(QStringLiteral("单词表"),
                                       QStringLiteral("apple\r\nbanana\ncherry"), 5, true);
        QCOMPARE(page.doc()->begin().text(), QStringLiteral("单词表"));
        QTextTable* table = lastTable(page.doc());
        QVERIFY(table);
        // Five columns give two entries a row; the odd column stays empty.
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 5);
        QCOMPARE(row(table, 0), (QStringList{"apple", "", "banana", "", ""}));
        QCOMPARE(row(table, 1), (QStringList{"cherry", "", "", "", ""}));
        QVERIFY(TfraRTFDoc::TableName(table).startsWith(QStringLiteral("PrintTable")));
        QCOMPARE(table->format().border(), 0.0);
        // Without clearing, the next title joins the end of the last paragraph.
        QTextCursor end(page.doc());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("末段"));
        // The number of the last block, taken before the second call. Afterwards that block must
        // hold 末段 and the new title together, so no new paragraph was begun between them.
        const int lastBlock = page.doc()->blockCount() - 1;
        page.frame.DisplayQuickChi2Eng(QStringLiteral("续"), QStringLiteral("x"), 2, false);
        QCOMPARE(page.doc()->findBlockByNumber(lastBlock).text(), QStringLiteral("末段续"));
    }

    void listTableRefusesFewerThanTwoColumns() {
        Store store;
        Page page;
        // An entry needs two columns, so one column has room for none. A warning is shown and no
        // table is made.
        page.frame.DisplayQuickChi2Eng(QStringLiteral("表"), QStringLiteral("a\nb"), 1, true);
        QVERIFY(!lastTable(page.doc()));
        QCOMPARE(store.messages.count(MessageService::Kind::Warning), 1);
    }

    void saves_data() {
        QTest::addColumn<bool>("docx");
        QTest::newRow("rtf") << false;
        QTest::newRow("docx") << true;
    }
    // The chosen file is written, then opened as a document; the extension is added when missing.
    void saves() {
        QFETCH(bool, docx);
        Store store;
        insert(fivePartQuestion(QStringLiteral("Q1"), 1));
        Page page;
        page.frame.DisplayQuestions({"Q1"}, oQuestion | oAnswer);
        QTemporaryDir dir;
        QStringList opened;
        // The comma expression notes the path and then returns true, as if the document had been
        // opened. The lambda refers to a local list, so the hook is set back at the end of the
        // test.
        TfraRTFDoc::openSavedDocument = [&](const QString& p) { return opened << p, true; };
        store.messages.fileAnswers << dir.filePath(QStringLiteral("卷一"));
        docx ? page.frame.SaveDocX() : page.frame.SaveRTF();
        const QString path = dir.filePath(docx ? QStringLiteral("卷一.docx") : QStringLiteral("卷一.rtf"));
        QCOMPARE(opened, QStringList{path});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(6);
        // Checks the content and not just the name: a DOCX file is a zip archive and starts with
        // PK, an RTF file with {\rtf1. The length 6 is needed as the zip bytes end in a zero.
        QCOMPARE(head, docx ? QByteArray("PK\x03\x04\x14\x00", 6) : QByteArray("{\\rtf1"));
        // Saving again to the name without extension asks before replacing; No keeps it.
        store.messages.fileAnswers << dir.filePath(QStringLiteral("卷一"));
        // The typed name has no extension, so the question must be about the completed name, the
        // file written a moment ago. After No that file is not opened a second time.
        store.messages.yesNoAnswers << false;
        docx ? page.frame.SaveDocX() : page.frame.SaveRTF();
        QCOMPARE(store.messages.count(MessageService::Kind::Question), 1);
        QCOMPARE(opened.size(), 1);
        // A cancelled dialog does nothing.
        docx ? page.frame.SaveDocX() : page.frame.SaveRTF();
        // No file answer is left in the queue, which stands for a cancelled dialog. The number of
        // opened documents stays at 1.
        QCOMPARE(opened.size(), 1);
        TfraRTFDoc::openSavedDocument = [](const QString&) { return false; };
    }

    // A save that fails shows the error and opens nothing.
    void failedSaveOpensNothing() {
        Store store;
        Page page;
        page.frame.DisplayQuickChi2Eng(QStringLiteral("表"), QStringLiteral("a"), 2, true);
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        // An ordinary file stands where the paths below need a folder, so nothing can be created
        // there, whatever rights the user running the test has.
        QFile(blocker).open(QIODevice::WriteOnly);
        int opened = 0;
        TfraRTFDoc::openSavedDocument = [&](const QString&) { return ++opened, true; };
        store.messages.fileAnswers << blocker + "/a.rtf" << blocker + "/a.docx";
        page.frame.SaveRTF();
        page.frame.SaveDocX();
        // The form with a given name asks for no file. It reports the failure by its return value
        // and by a message, which makes the third error.
        QVERIFY(!page.frame.SaveDocX(blocker + "/b.docx"));
        QCOMPARE(opened, 0);
        QCOMPARE(store.messages.count(MessageService::Kind::Error), 3);
        TfraRTFDoc::openSavedDocument = [](const QString&) { return false; };
    }

    void saveDocXWithNameNeitherAsksNorOpens() {
        Store store;
        insert(fivePartQuestion(QStringLiteral("Q1"), 1));
        Page page;
        page.frame.DisplayQuestions({"Q1"}, oQuestion);
        QTemporaryDir dir;
        int opened = 0;
        TfraRTFDoc::openSavedDocument = [&](const QString&) { return ++opened, true; };
        QVERIFY(page.frame.SaveDocX(dir.filePath(QStringLiteral("a.docx"))));
        QCOMPARE(opened, 0);
        QCOMPARE(store.messages.records.size(), 0);
        int code = 0;
        // Opens the result as an archive to show that it is whole and not just begun. encodeName()
        // turns the path into the bytes the file system expects, and zip_name_locate() gives -1
        // when the entry is missing.
        zip_t* zip = zip_open(QFile::encodeName(dir.filePath("a.docx")).constData(), ZIP_RDONLY, &code);
        QVERIFY(zip);
        QVERIFY(zip_name_locate(zip, "word/document.xml", 0) >= 0);
        zip_close(zip);
        TfraRTFDoc::openSavedDocument = [](const QString&) { return false; };
    }
};

int main(int argc, char** argv) {
    // The application object has to exist before the tests build widgets, and it outlives the test
    // object declared after it.
    QApplication app(argc, argv);
    TestRtfDoc test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rtf_doc.moc"
