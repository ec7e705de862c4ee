/*
 * Drives the Word import window from opening a file to storing its questions, and checks the
 * result in the question tabs, in the shown document and in the database. Most tests build a
 * Window fixture, write a small .docx from raw WordprocessingML, open it through a scripted file
 * answer, run an action of the window directly and compare captions, texts and paragraph numbers.
 * Answers to dialogs must be queued before the action that asks for them, because the action runs
 * to its end inside the call. Paragraphs of the document are counted from 1, while tabs are
 * counted from 0. A few tests need no window and check the number patterns, the stripping of
 * numbers and the numbering dialog alone.
 */
#include "../platform/office/DocxFixture.h"
#include "../platform/office/OfficeFixtures.h"
#include "../support/DataModuleFixture.h"

#include "OfficeViewer.h"
#include "PartDocumentReader.h"
#include "PartEditor.h"
#include "PartItems.h"
#include "PickListCombo.h"
#include "QuestionNumberPattern.h"
#include "WordDocument.h"
#include "uDmMain.h"
#include "uFraQuestionItem.h"
#include "uInput_ImportWord.h"
#include "uInput_ImportWord_SetBaseNo.h"
#include "TileControl.h"
#include "uFraModuleQuestionInput.h"
#include "uVarnokMain.h"
#include "uPublic_Progress.h"
#include "uRvePublic.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QTimer>
#include <QtTest>

using Kind = MessageService::Kind;
using namespace DocxFixture;

namespace {

// The error text that cutting and clearing bullets must show while no document is open. It is
// compared in full, so a change of wording in the window has to be made here too.
const QString NoDocument = QStringLiteral("请先打开相关文档再进行操作！");

// One decimal list whose counter starts at 2 and whose label is the number and a dot. The first
// paragraph of list 1 therefore reads "2." and the next "3.", which lets a test tell a real list
// number from a plain count that starts at 1.
const QByteArray kNumbering =
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"2\"/>"
    "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";

// Text and properties go into the XML as they are, without escaping, so callers must pass
// well-formed content. The preserve attribute keeps spaces at the ends of a run, and the property
// element is left out when there are no properties.
QByteArray Run(const QByteArray& text, const QByteArray& rPr = {}) {
    return "<w:r>" + (rPr.isEmpty() ? QByteArray() : "<w:rPr>" + rPr + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// A title; question 1 typed with its number across two runs and two paragraphs; question 2 in a
// Word list (numbered from 2) with x² and a picture; question 3 with a table; question 4 typed
// with a vertical bar, alone in the last paragraph.
QByteArray questionsBody() {
    // The order fixes the paragraph numbers batchCut expects: the title is 1, question 1 takes 2
    // and 3, and the list paragraph is 4. The picture's rId1 must match the relationship that
    // Window::write puts into the file.
    return paragraph("期中测试") +
           "<w:p>" + Run("1", "<w:b/>") + Run(".第一题") + "</w:p>" + paragraph("第一题的第二行") +
           "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" +
           Run("化简x") + Run("2", "<w:vertAlign w:val=\"superscript\"/>") + inlinePicture("rId1", 190500, 190500) +
           "</w:p>" + paragraph("3、看表") +
           "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr><w:tc>" + paragraph("甲") +
           "</w:tc><w:tc>" + paragraph("乙") + "</w:tc></w:tr></w:tbl>" + paragraph("4|最后一题");
}

// Holds what a test of the window needs: the data module and scripted messages from its base, a
// progress window, and the import window itself. A test may delete and replace `window`, as long
// as the pointer is left null or pointing to a live window for the destructor.
struct Window : DataModuleFixture {
    Window() {
        // The global is set before any action can run a cut, since a cut shows its progress there.
        // It points to a member of this fixture, so the destructor resets it before that member is
        // destroyed.
        frmPublic_Progress = &progress;
        dm->DataModuleCreate();
        // Drops whatever creating the data module may have recorded, so counts in a test start at
        // zero.
        messages.clear();
        // Has to be set before the cuts are made: batchCut expects this question type on the
        // questions it gets.
        IniOptions->ConstCurTiXing = QStringLiteral("选择");
        window = new TfrmInput_ImportWord;
        // Stands in for the choice of a pack. It counts how often the window asks, which is how
        // saveAll proves that a second save does not ask again; an empty packAnswer, the initial
        // state, means that no pack was chosen.
        window->selectPackId = [this] {
            ++packQuestions;
            return packAnswer;
        };
        window->resize(1200, 800);
        // The window must really be shown, because Qt reports a child such as pnl1 as visible only
        // when its parents are visible too.
        window->show();
    }
    // The window goes first, while the progress window and the data module it works with are still
    // alive. Deleting a null pointer does nothing, so a test that has already removed the window
    // ends here as well.
    ~Window() {
        delete window;
        frmPublic_Progress = nullptr;
    }

    QString write(const char* name, const QByteArray& body, const QByteArray& numbering = {}) {
        const QString file = dir.filePath(QLatin1String(name));
        // The rId1 relationship and a 20 by 20 red PNG go into the file even if the body has no
        // picture, so a body can use inlinePicture("rId1", ...) without further setup.
        DocxFixture::write(file, body, numbering, {}, relationships({{"rId1", "media/p.png"}}),
                           {{"word/media/p.png", pngBytes(20, 20, Qt::red)}});
        return file;
    }
    bool open(const QString& file) {
        // The file name is queued first, since the action asks for it at once. The result is the
        // state of the viewer after the action, so a file that was refused gives false.
        messages.fileAnswers << file;
        window->actImport_OpenExecute();
        return window->oViewer->IsOpen();
    }
    QStringList captions() const {
        QStringList texts;
        for (int i = 0; i < window->pcQuestion->count(); ++i)
            texts << window->pcQuestion->tabText(i);
        return texts;
    }
    TfraQuestionItem* item(int i) const {
        // The cast gives null for a page that is not a question frame. Callers use the result
        // without a check, so they compare the captions or the count of tabs first, or rely on a
        // cut they know.
        return qobject_cast<TfraQuestionItem*>(GetPageControl(i, window->pcQuestion));
    }
    QString question(int i) const { return item(i)->rveQuestion->toPlainText(); }
    WordDocument* doc() const { return window->wordDoc(); }
    // Selects from the start of paragraph `from` to the end of paragraph `to` in the control.
    void select(int from, int to) {
        QTextCursor c = window->oViewer->textCursor();
        // The first call sets the anchor and the second moves only the caret, so the order decides
        // the direction of the selection. Stopping at end - 1 leaves the paragraph's closing mark
        // out, which keeps the selection from touching the next paragraph. textCursor() hands out
        // a copy, hence the setTextCursor at the end.
        c.setPosition(doc()->paragraph(from).start);
        c.setPosition(doc()->paragraph(to).end - 1, QTextCursor::KeepAnchor);
        window->oViewer->setTextCursor(c);
    }
    // Tests compare this count with one taken before the action, so rows that the database already
    // holds do not matter.
    static int questions() { return OpenSQL(QStringLiteral("select Id from tb_Question"))->recordCount(); }
    static QString firstPack() {
        // Sorting by Id makes the choice the same in each run.
        return OpenSQL(QStringLiteral("select Id from tb_Pack order by Id"))->value(0, 0).toString();
    }

    TfrmPublic_Progress progress;
    TfrmInput_ImportWord* window = nullptr;
    QString packAnswer;
    int packQuestions = 0;
};

// The stored question part as plain text.
QString fixtureQuestionText(const QString& id) {
    const auto row = OpenSQL(QStringLiteral("select Question from tb_Question where Id = ?"), {id});
    // An Id without exactly one row gives an empty text, so the caller's comparison fails there
    // instead of reading a row that does not exist.
    if (row->recordCount() != 1)
        return {};
    QTextDocument doc;
    PartDocumentReader::load(row->value(0, 0).toByteArray(), &doc);
    return doc.toPlainText();
}

// Messages as a program that reports errors by ending the running action takes them: an error
// box throws once it is recorded.
class ErrorsEndTheAction : public ScriptedMessageService {
protected:
    void message(Kind kind, const QString& caption, const QString& text) override {
        // Recording comes before the throw, so the test can still count the error after the action
        // has been left. Kinds other than Error return normally.
        ScriptedMessageService::message(kind, caption, text);
        if (kind == Kind::Error)
            throw std::runtime_error(text.toStdString());
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration and uses a slot ending in _data
// to fill the table of the slot it is named after. Tests that need a window build their own
// fixture, so tabs and recorded messages do not carry over from one test to the next.
class TestInputImportWord : public QObject {
    Q_OBJECT
private slots:
    void patterns_data();
    void patterns();
    void batchCut();
    void batchCutByChineseNumbers();
    void batchCutOfASelection();
    void docCutsLikeItsDocx();
    void backgroundImportCutsACopy();
    void batchCutAsksBeforeDroppingUnsaved();
    void stripQuestionNumber_data();
    void stripQuestionNumber();
    void singleCut();
    void cuttingWithoutDocument();
    void openingWarnsOfPicturesLeftOut();
    void reformatDocTwice();
    void saveAll();
    void tabActions();
    void escapeAsksWhileUnsaved();
    void rightPanelWidthKept();
    void keysOfTheWindow();
    void followingTheDocument();
    void followingTheDocumentAfterAnErrorInACut();
    void automaticNumbering_data();
    void automaticNumbering();
    void setBaseNoDialog();
    void hostsKeepCaptureMinimize();
};

void TestInputImportWord::patterns_data() {
    QTest::addColumn<int>("which"); // 0 batch "1", 1 batch "一", 2 single
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    // The rows mark the limits of each pattern. A batch number has at most three ASCII digits and
    // must open the text: "123．" counts, while "1234.", a leading space and full-width digits do
    // not. The \r is a paragraph end, so neither a digit before it nor a number after it counts.
    // Chinese batch numbers refuse four characters and 百. The single pattern takes both kinds, but
    // refuses three Chinese characters, and also the full-width dot after Chinese ones, although
    // it accepts that dot in "12．".
    const struct {
        int which;
        const char* text;
        const char* number;
    } cases[] = {
        {0, "1.题", "1"},       {0, "12、题", "12"},    {0, "123．题", "123"}, {0, "1|题", "1"},
        {0, "1234.题", ""},     {0, " 1.题", ""},       {0, "１２．题", ""},   {0, "十二、题", ""},
        {0, "1\r2.题", ""},     {0, "a\r12.题", ""},    {1, "十二、题", "十二"}, {1, "一百、题", ""},
        {1, "一二三四、题", ""}, {1, "三．题", "三"},   {1, "1.题", ""},       {2, "十二．题", ""},
        {2, "一二三、题", ""},  {2, "十二、题", "十二"}, {2, "九|题", "九"},  {2, "12．题", "12"},
        {2, "123|题", "123"},
    };
    // The pattern's number is part of the row name because texts repeat: "十二、题" is tried with all
    // three patterns and gives a number with two of them.
    for (const auto& c : cases)
        QTest::addRow("%d %s", c.which, c.text) << c.which << QString::fromUtf8(c.text)
                                                << QString::fromUtf8(c.number);
}

void TestInputImportWord::patterns() {
    QFETCH(int, which);
    QFETCH(QString, text);
    QFETCH(QString, number);
    // 0 becomes batch(false), 1 becomes batch(true) and 2 the single pattern. A text that does not
    // match yields an empty number, so hits and misses go through the same comparison.
    const QRegularExpression pattern =
        which == 2 ? QuestionNumberPattern::single() : QuestionNumberPattern::batch(which == 1);
    QCOMPARE(QuestionNumberPattern::numberOf(text, pattern), number);
}

void TestInputImportWord::batchCut() {
    Window w;
    QVERIFY(w.open(w.write("q.docx", questionsBody(), kNumbering)));
    // The questions' panel stays hidden until a cut has been made; the check after the cut needs
    // this one to mean anything.
    QVERIFY(!w.window->pnl1->isVisible());
    w.window->actImport_Batch_QuestionExecute();
    QVERIFY(w.window->pnl1->isVisible());
    // The title makes no question; the Word list's number 2 counts like a typed one.
    QCOMPARE(w.captions(), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(w.window->pcQuestion->currentIndex(), 0);
    QCOMPARE(w.question(0), QString::fromUtf8("第一题\n第一题的第二行"));
    QCOMPARE(w.question(3), QString::fromUtf8("最后一题"));
    // Each question carries its caption as the original code, the preset question type and the
    // path of the file it was cut from.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(w.item(i)->OriginalCode(), w.captions().at(i));
        QCOMPARE(w.item(i)->QuesType(), QString::fromUtf8("选择"));
        QCOMPARE(w.item(i)->QuestionImportFile(), IniOptions->ImportWordCurQuestionFile);
    }
    // Paragraph of each question in the whole document.
    QCOMPARE(w.item(0)->QuestionStart(), 2);
    // The title is paragraph 1 and question 1 fills 2 and 3, so question 2 starts at 4.
    QCOMPARE(w.item(1)->QuestionStart(), 4);
    // Looked up by its text, so the check does not depend on how many paragraphs the table counts
    // for. It also shows that the document keeps the number "4|" that was stripped from the
    // question.
    QCOMPARE(w.doc()->paragraphText(w.item(3)->QuestionStart()), QString::fromUtf8("4|最后一题\r"));

    // x² and the picture are kept.
    QTextDocument* second = w.item(1)->rveQuestion->document();
    // An inline picture is a single object replacement character in the plain text. The 2 is a
    // fragment of its own because its format differs from the text before it, so one step of the
    // iterator reaches it.
    QCOMPARE(second->toPlainText(), QString::fromUtf8("化简x2") + QChar::ObjectReplacementCharacter);
    QTextBlock::iterator it = second->firstBlock().begin();
    ++it;
    QCOMPARE(it.fragment().text(), QString("2"));
    QCOMPARE(it.fragment().charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QVERIFY(HasPicture(second));
    // The table stays with its question.
    QTextDocument* third = w.item(2)->rveQuestion->document();
    bool table = false;
    // Qt lists a table among the child frames of the frame that holds it, so a cast of the direct
    // children is enough to find it.
    for (QTextFrame* frame : third->rootFrame()->childFrames())
        table = table || qobject_cast<QTextTable*>(frame);
    QVERIFY(table);
    QVERIFY(third->toPlainText().startsWith(QString::fromUtf8("看表")));
    // Every cut is a new question, not yet stored.
    QVERIFY(w.window->hasUnsavedItems());
}

void TestInputImportWord::batchCutByChineseNumbers() {
    Window w;
    QVERIFY(w.open(w.write("zh.docx", paragraph("说明") + paragraph("一、甲") + paragraph("二、乙") +
                                          paragraph("十二、丙"))));
    // With the format the window starts with, no paragraph here has a number, so the cut makes no
    // tab. The same document gives three once the format is set to Chinese numbers.
    w.window->actImport_Batch_QuestionExecute();
    QCOMPARE(w.captions(), QStringList());
    w.window->cbbCodeFormat->setCurrentText(QString::fromUtf8("一"));
    w.window->actImport_Batch_QuestionExecute();
    QCOMPARE(w.captions(), (QStringList{"一", "二", "十二"}));
    QCOMPARE(w.question(2), QString::fromUtf8("丙"));
    QCOMPARE(w.item(2)->QuestionStart(), 4);
}

void TestInputImportWord::batchCutOfASelection() {
    Window w;
    QVERIFY(w.open(w.write("sel.docx", paragraph("1.a") + paragraph("2.b") + paragraph("b2") +
                                           paragraph("3.c") + paragraph("4.d"))));
    // Selects "2.b", "b2" and "3.c". Question 3 is the third paragraph of the selection but
    // reports 4, because QuestionStart counts in the whole document; following a tab to its place
    // relies on that.
    w.select(2, 4);
    w.window->actImport_Batch_QuestionExecute();
    QCOMPARE(w.captions(), (QStringList{"2", "3"}));
    QCOMPARE(w.question(0), QString("b\nb2"));
    QCOMPARE(w.question(1), QString("c"));
    QCOMPARE(w.item(0)->QuestionStart(), 2);
    QCOMPARE(w.item(1)->QuestionStart(), 4);
}

// A .doc and a .docx that LibreOffice saved from one document cut into the same questions.
void TestInputImportWord::docCutsLikeItsDocx() {
    if (OfficeFixtures::soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    Window w;
    const QString fodt = w.dir.filePath("paper.fodt");
    QVERIFY(OfficeFixtures::writeFodt(fodt, OfficeFixtures::questionsBody(pngBytes(16, 16, Qt::red))));
    QStringList cut[2];
    int pictures[2] = {0, 0};
    // The first string is what LibreOffice takes as its target, ending and export filter in one;
    // the second is the ending of the file that results.
    const char* formats[2][2] = {{"docx:MS Word 2007 XML", "docx"}, {"doc:MS Word 97", "doc"}};
    for (int k = 0; k < 2; ++k) {
        const QString file = OfficeFixtures::convert(fodt, formats[k][0], w.dir.path(), formats[k][1]);
        QVERIFY(!file.isEmpty());
        QVERIFY2(w.open(file), qPrintable(w.messages.lastText(Kind::Error)));
        w.messages.yesNoAnswers << true; // the questions of the first file go unsaved
        w.window->actImport_Batch_QuestionExecute();
        for (int i = 0; i < w.window->pcQuestion->count(); ++i) {
            // Caption and text are joined into one entry, so comparing the two lists checks
            // numbers, texts and their order at once.
            cut[k] << w.captions().at(i) + ":" + w.question(i);
            pictures[k] += HasPicture(w.item(i)->rveQuestion) ? 1 : 0;
        }
    }
    // The size is checked before the lists are compared, as two empty lists would be equal as
    // well.
    QCOMPARE(cut[0].size(), 8);
    QCOMPARE(cut[1], cut[0]);
    QCOMPARE(pictures[0], 1);
    QCOMPARE(pictures[1], 1);
}

// "后台导入" cuts a LibreOffice copy at once and shows it; the user's file stays as it was.
void TestInputImportWord::backgroundImportCutsACopy() {
    if (OfficeFixtures::soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    Window w;
    const QString file = w.write("mine.docx", listParagraph("a", 1) + listParagraph("b", 1), kNumbering);
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The bytes are taken before the import and compared afterwards. The file is closed in
    // between, so the import finds it free and the second open reads from the start again.
    const QByteArray before = original.readAll();
    original.close();
    w.messages.fileAnswers << file;
    w.window->actImport_BackExecute();
    // The list starts at 2, so "a" and "b" become questions 2 and 3.
    QCOMPARE(w.captions(), (QStringList{"2", "3"}));
    QVERIFY(!w.window->ImportBack);
    QVERIFY(w.window->oViewer->IsOpen());
    // In the copy on screen the list number has become typed text, while the question still names
    // the user's own file as its source.
    QCOMPARE(w.doc()->paragraphText(1), QString("2.a\r"));
    QCOMPARE(w.item(0)->QuestionImportFile(), file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
}

void TestInputImportWord::batchCutAsksBeforeDroppingUnsaved() {
    Window w;
    QVERIFY(w.open(w.write("a.docx", paragraph("1.a") + paragraph("2.b"))));
    w.window->actImport_Batch_QuestionExecute();
    QCOMPARE(w.window->pcQuestion->count(), 2);
    // The edit differs from what the document would give, so the text of the tab tells whether the
    // questions were kept or cut anew.
    w.item(1)->rveQuestion->setPlainText("edited by hand");
    // Resets the count, so the single question checked below comes from this cut. Answering no
    // leaves "edited by hand" in place; answering yes cuts again and brings back "b".
    w.messages.clear();
    w.messages.yesNoAnswers << false;
    w.window->actImport_Batch_QuestionExecute();
    QCOMPARE(w.messages.count(Kind::Question), 1);
    QCOMPARE(w.question(1), QString("edited by hand"));
    w.messages.yesNoAnswers << true;
    w.window->actImport_Batch_QuestionExecute();
    QCOMPARE(w.question(1), QString("b"));
}

void TestInputImportWord::stripQuestionNumber_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("number across runs, formats and breaks kept") << 0;
    QTest::newRow("leading picture") << 1;
    QTest::newRow("trailing table and pictures kept, empty paragraphs dropped") << 2;
    QTest::newRow("no number") << 3;
}

void TestInputImportWord::stripQuestionNumber() {
    QFETCH(int, kind);
    PartEditor editor;
    QTextCursor c(editor.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    QTextCharFormat sup;
    sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    const QRegularExpression pattern = QuestionNumberPattern::batch(false);
    QString expected;
    switch (kind) {
    case 0:
        // The number "12." lies in two runs with different formats, so it can't be removed run by
        // run. The text after it must keep its red and superscript formats.
        c.insertText("1", bold);
        c.insertText("2.", QTextCharFormat());
        c.insertText("x", red);
        c.insertText("2", sup);
        c.insertBlock();
        c.insertText("A. one");
        c.insertBlock();
        c.insertText("B. two");
        // These two calls leave two empty paragraphs at the end, five in all; three must remain.
        c.insertBlock();
        c.insertBlock();
        expected = "x2\nA. one\nB. two";
        break;
    case 1:
        { QImage img(8, 8, QImage::Format_RGB32); img.fill(Qt::green); InsertPicture(editor.document(), img, "p1"); }
        // The picture was put in through the document, not through this cursor, so the cursor is
        // moved behind it before typing. The text then begins with the picture's character and
        // "1." no longer stands at the start, so nothing is stripped.
        c.movePosition(QTextCursor::End);
        c.insertText("1.after");
        expected = editor.toPlainText();
        break;
    case 2:
        c.insertText("3.see");
        c.insertBlock();
        c.insertTable(1, 2);
        // Inserting a table leaves the cursor in its first cell. Without this move the two empty
        // paragraphs would land inside the table instead of after it.
        c.movePosition(QTextCursor::End);
        c.insertBlock();
        c.insertBlock();
        expected = "see\n";
        break;
    case 3:
        // Four digits are too many for a batch number, so the text stays. The empty paragraph
        // after it is still dropped, which the block count of 1 shows.
        c.insertText("1234.text");
        c.insertBlock();
        expected = "1234.text";
        break;
    }
    TfrmInput_ImportWord::StripQuestionNumber(&editor, pattern);
    // Only the beginning is compared, because the cells of the table add line breaks of their own
    // in case 2. The checks by kind below cover the rest.
    QVERIFY2(editor.toPlainText().startsWith(expected), qPrintable(editor.toPlainText()));
    QTextDocument* doc = editor.document();
    if (kind == 0) {
        QCOMPARE(doc->blockCount(), 3);
        QTextBlock::iterator it = doc->firstBlock().begin();
        QCOMPARE(it.fragment().text(), QString("x"));
        QCOMPARE(it.fragment().charFormat().foreground().color(), QColor(Qt::red));
        ++it;
        QCOMPARE(it.fragment().charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    } else if (kind == 1) {
        QCOMPARE(editor.toPlainText(), expected);
    } else if (kind == 2) {
        bool table = false;
        for (QTextFrame* frame : doc->rootFrame()->childFrames())
            table = table || qobject_cast<QTextTable*>(frame);
        QVERIFY(table);
        // An empty block has length 1, for its separator. The check after it makes sure that the
        // block before the last one lies in the table, so no second empty paragraph is left
        // between them.
        QVERIFY(doc->lastBlock().length() <= 1); // the one paragraph every table needs after it
        QVERIFY(QTextCursor(doc->lastBlock().previous()).currentTable());
    } else {
        QCOMPARE(doc->blockCount(), 1);
    }
}

void TestInputImportWord::singleCut() {
    Window w;
    QVERIFY(w.open(w.write("s.docx", paragraph("标题") + paragraph("十二．没有编号的题") +
                                         paragraph("5、第五题") + paragraph("第五题续"))));
    // A text is put on the clipboard so that the last check can show that two cuts left it alone.
    QApplication::clipboard()->setText("the user's clipboard");
    w.select(2, 2);
    w.window->actImport_Single_QuestionExecute();
    // The single pattern does not take the full-width dot after Chinese numbers, so "十二．" gives no
    // number and the tab gets the caption for a missing one.
    QCOMPARE(w.captions(), (QStringList{"空题号"}));
    QCOMPARE(w.item(0)->QuestionStart(), 2);
    // The number is not stripped in a single cut.
    QVERIFY(w.question(0).startsWith(QString::fromUtf8("十二．")));
    // A selection that starts inside a paragraph begins at that paragraph.
    QTextCursor c = w.window->oViewer->textCursor();
    c.setPosition(w.doc()->paragraph(3).start);
    // Ends two characters into paragraph 4. The cut stops exactly there: the question's second
    // line is "第五", not the whole paragraph.
    c.setPosition(w.doc()->paragraph(4).start + 2, QTextCursor::KeepAnchor);
    w.window->oViewer->setTextCursor(c);
    w.window->actImport_Single_QuestionExecute();
    QCOMPARE(w.captions(), (QStringList{"空题号", "5"}));
    QCOMPARE(w.item(1)->QuestionStart(), 3);
    QCOMPARE(w.question(1), QString::fromUtf8("5、第五题\n第五"));
    // A single cut adds its tab after the existing ones and makes it the current one, without
    // dropping the earlier question.
    QCOMPARE(w.window->pcQuestion->currentIndex(), 1);
    QCOMPARE(QApplication::clipboard()->text(), QString("the user's clipboard"));
}

// Without LibreOffice a metafile picture keeps its placeholder: the document opens, and the user
// is told why and what to install.
void TestInputImportWord::openingWarnsOfPicturesLeftOut() {
    Window w;
    QByteArray emf(120, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    const QString file = w.dir.filePath("emf.docx");
    QVERIFY(DocxFixture::write(file, "<w:p>" + Run("1.") + inlinePicture("rId1", 952500, 476250) + "</w:p>",
                               {}, {}, relationships({{"rId1", "media/image1.emf"}}),
                               {{"word/media/image1.emf", emf}}));
    const QByteArray path = qgetenv("PATH");
    // The path is put back before anything is checked, and the result of opening is kept in a
    // variable for that reason: a failing QVERIFY leaves the function at once, and later tests
    // would then run with the changed PATH.
    qputenv("PATH", w.dir.path().toUtf8()); // no soffice there
    const bool opened = w.open(file);
    qputenv("PATH", path);
    QVERIFY(opened);
    QCOMPARE(w.messages.count(Kind::Warning), 1);
    QVERIFY2(w.messages.lastText(Kind::Warning).contains("libreoffice-writer-nogui"),
             qPrintable(w.messages.lastText(Kind::Warning)));
    QVERIFY(HasPicture(w.doc()->document()));
}

void TestInputImportWord::cuttingWithoutDocument() {
    Window w;
    QVERIFY(!w.window->actImport_SetNo->isEnabled());
    // The three actions share one rule: without a document they show the same error and create no
    // tab. Clearing the messages in each round ties the text to the action just run.
    for (auto run : {&TfrmInput_ImportWord::actImport_Batch_QuestionExecute,
                     &TfrmInput_ImportWord::actImport_Single_QuestionExecute,
                     &TfrmInput_ImportWord::actImport_ClearBulletExecute}) {
        w.messages.clear();
        (w.window->*run)();
        QCOMPARE(w.messages.lastText(Kind::Error), NoDocument);
        QCOMPARE(w.window->pcQuestion->count(), 0);
    }
    // A file the reader refuses leaves the control without a document, with the reason shown.
    QFile bad(w.dir.filePath("bad.docx"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The bytes start like a zip archive, the container of a .docx, but no archive follows, so the
    // reader has to refuse the file by its content.
    bad.write("PK\x03\x04 truncated");
    bad.close();
    w.messages.clear();
    QVERIFY(!w.open(bad.fileName()));
    QCOMPARE(w.messages.count(Kind::Error), 1);
    QVERIFY(!w.window->actImport_SetNo->isEnabled());
}

void TestInputImportWord::reformatDocTwice() {
    Window w;
    QVERIFY(w.open(w.write("l.docx", listParagraph("a", 1) + paragraph("b") + listParagraph("c", 1), kNumbering)));
    w.window->ReformatDoc();
    // The counter runs on past the plain paragraph "b", so "c" gets 3. The numbers are now text
    // and no list paragraph is left, so the second run finds nothing to convert and the document
    // must stay identical.
    QCOMPARE(w.doc()->paragraphText(1), QString("2.a\r"));
    QCOMPARE(w.doc()->paragraphText(3), QString("3.c\r"));
    QVERIFY(w.doc()->listParagraphs().isEmpty());
    const QString once = w.doc()->text(w.doc()->range());
    w.window->actImport_ClearBulletExecute();
    QCOMPARE(w.doc()->text(w.doc()->range()), once);
}

void TestInputImportWord::saveAll() {
    Window w;
    const int before = Window::questions();
    QVERIFY(w.open(w.write("a.docx", paragraph("1.a") + paragraph("2.b") + paragraph("3.c"))));
    w.window->actImport_Batch_QuestionExecute();
    // No pack chosen: nothing stored.
    w.window->actSave_AllExecute();
    // The pack is asked for once for the whole save, not once for each of the three questions. The
    // empty answer ends the save before a row is written.
    QCOMPARE(w.packQuestions, 1);
    QCOMPARE(w.messages.lastText(Kind::Warning), QStringLiteral("保存没有成功！\n请指定要保存的目录！"));
    QCOMPARE(Window::questions(), before);
    // A pack chosen once stores them all.
    w.packAnswer = Window::firstPack();
    w.window->actSave_AllExecute();
    QCOMPARE(w.packQuestions, 2);
    QCOMPARE(w.messages.lastText(Kind::Information), QStringLiteral("保存成功！"));
    QCOMPARE(Window::questions(), before + 3);
    QVERIFY(!w.window->hasUnsavedItems());
    // Stored already: no pack asked, rows updated in place.
    QTextCursor(w.item(0)->rveQuestion->document()).insertText("changed ");
    QVERIFY(w.window->hasUnsavedItems());
    w.window->actSave_AllExecute();
    // The counter stays at 2 and the number of rows does not grow, so the questions kept the Ids
    // of the first save and were updated.
    QCOMPARE(w.packQuestions, 2);
    QCOMPARE(Window::questions(), before + 3);
    QVERIFY(!w.window->hasUnsavedItems());
    QVERIFY(fixtureQuestionText(w.item(0)->Id()).startsWith("changed a"));
}

void TestInputImportWord::tabActions() {
    Window w;
    QVERIFY(w.open(w.write("a.docx", paragraph("1.a") + paragraph("2.b"))));
    w.window->actImport_Batch_QuestionExecute();
    w.window->pcQuestion->setCurrentIndex(1);
    // The blank question goes in at the current tab's place, index 1, pushes "2" to the right and
    // becomes current. The renaming that follows therefore applies to it.
    w.window->actSave_InsertBlankExecute();
    QCOMPARE(w.captions(), (QStringList{"1", "空题", "2"}));
    QCOMPARE(w.window->pcQuestion->currentIndex(), 1);

    w.messages.textAnswers << QStringLiteral("9");
    w.window->actSave_ChangeNumExecute();
    QCOMPARE(w.messages.lastText(Kind::Text), QStringLiteral("请输入新的题号"));
    QCOMPARE(w.captions(), (QStringList{"1", "9", "2"}));
    QCOMPARE(w.item(1)->OriginalCode(), QString("9"));

    w.messages.yesNoAnswers << false;
    // Asks, and on yes also removes the tab: the captions are already shorter when it returns
    // true. With no, it returns false and the three tabs stay.
    QVERIFY(!w.window->pcQuestionCanClose(0));
    QCOMPARE(w.messages.lastText(Kind::Question), QStringLiteral("确认要移除该项吗？"));
    QCOMPARE(w.window->pcQuestion->count(), 3);
    w.messages.yesNoAnswers << true;
    QVERIFY(w.window->pcQuestionCanClose(0));
    QCOMPARE(w.captions(), (QStringList{"9", "2"}));

    w.messages.yesNoAnswers << false;
    w.window->actSave_ClearAllExecute();
    QCOMPARE(w.messages.lastText(Kind::Question), QStringLiteral("确认要清除当前题目吗？"));
    QCOMPARE(w.window->pcQuestion->count(), 2);
    w.messages.yesNoAnswers << true;
    w.window->actSave_ClearAllExecute();
    QCOMPARE(w.window->pcQuestion->count(), 0);
    // Without tabs a blank question becomes the first tab.
    w.window->actSave_InsertBlankExecute();
    QCOMPARE(w.captions(), (QStringList{"空题"}));

    // A capture goes into the current question's part.
    w.window->takeCapture = [] {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    };
    w.window->actCap_CurCapExecute();
    QVERIFY(HasPicture(w.item(0)->rveQuestion));
}

// The width of the questions' panel lives in LayoutImportWord from one window to the next, and a
// window closed before its first cut (the panel still hidden) leaves it as it was.
void TestInputImportWord::rightPanelWidthKept() {
    Window w;
    const QString file = w.write("a.docx", paragraph("1.a") + paragraph("2.b"));
    // Deletes the old window before building the next one, because the width has to be stored by
    // the one and read by the other. The file is opened and cut each time since the panel appears
    // only with a cut.
    const auto reopenAndCut = [&] {
        delete w.window;
        w.window = new TfrmInput_ImportWord;
        w.window->resize(1200, 800);
        w.window->show();
        QVERIFY(w.open(file));
        w.window->actImport_Batch_QuestionExecute();
        QVERIFY(w.window->pnl1->isVisible());
    };
    reopenAndCut();
    // The total is shared out anew, 380 to the right pane and the rest to the left. The splitter
    // may settle on a slightly different width, hence the tolerance; the later checks compare with
    // the width measured here, not with 380.
    const int total = w.window->split1->sizes().value(0) + w.window->split1->sizes().value(1);
    w.window->split1->setSizes({total - 380, 380});
    const int width = w.window->pnl1->width();
    QVERIFY2(qAbs(width - 380) < 40, qPrintable(QString::number(width)));
    reopenAndCut();
    QCOMPARE(w.window->pnl1->width(), width);
    // Closed with the panel hidden: the next window's panel has its width all the same.
    delete w.window;
    // This window never makes a cut, and reopenAndCut closes it right away. QSplitter reports the
    // size of a hidden pane as 0, so storing that on closing would lose the width the next window
    // needs.
    w.window = new TfrmInput_ImportWord;
    w.window->resize(1200, 800);
    w.window->show();
    reopenAndCut();
    QCOMPARE(w.window->pnl1->width(), width);
}

// Ctrl+O opens a document, Shift+F2 captures into the current question.
void TestInputImportWord::keysOfTheWindow() {
    Window w;
    w.window->activateWindow();
    // Qt delivers shortcuts to the active window only, so a key sent too early would do nothing.
    QVERIFY(QTest::qWaitForWindowActive(w.window));
    w.messages.fileAnswers << w.write("k.docx", paragraph("1.a"));
    QTest::keyClick(w.window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(w.window->oViewer->IsOpen());
    // One keystroke must ask for a file exactly once.
    QCOMPARE(w.messages.count(Kind::OpenFile), 1);
    w.window->actImport_Batch_QuestionExecute();
    w.window->takeCapture = [] {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    };
    // No picture may be there before the key is pressed; otherwise the last check would prove
    // nothing about the shortcut.
    QVERIFY(!HasPicture(w.item(0)->rveQuestion));
    w.window->activateWindow(); // the progress window of the cut was the active one
    QVERIFY(QTest::qWaitForWindowActive(w.window));
    QTest::keyClick(w.window, Qt::Key_F2, Qt::ShiftModifier);
    QVERIFY(HasPicture(w.item(0)->rveQuestion));
}

void TestInputImportWord::escapeAsksWhileUnsaved() {
    Window w;
    QVERIFY(w.open(w.write("a.docx", paragraph("1.a"))));
    w.window->actImport_Batch_QuestionExecute();
    // Escape with an unsaved question asks first, and no keeps the window open. After the save
    // nothing is unsaved, so the second Escape closes the window without a question.
    w.messages.yesNoAnswers << false;
    QTest::keyClick(w.window, Qt::Key_Escape);
    QCOMPARE(w.messages.count(Kind::Question), 1);
    QVERIFY(w.window->isVisible());
    w.packAnswer = Window::firstPack();
    w.window->actSave_AllExecute();
    w.messages.clear();
    QTest::keyClick(w.window, Qt::Key_Escape);
    QCOMPARE(w.messages.count(Kind::Question), 0);
    QVERIFY(!w.window->isVisible());
}

void TestInputImportWord::followingTheDocument() {
    Window w;
    QByteArray body;
    // Sixty paragraphs make the document longer than the view, so the scroll bar has room to move.
    for (int i = 1; i <= 60; ++i)
        body += paragraph(QByteArray::number(i) + ".question");
    QVERIFY(w.open(w.write("long.docx", body)));
    w.window->actImport_Batch_QuestionExecute();
    QCOMPARE(w.window->pcQuestion->count(), 60);
    QScrollBar* bar = w.window->oViewer->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    w.window->pcQuestion->setCurrentIndex(40);
    // Retries for a while, because the scrolling need not be finished when the tab change returns.
    QTRY_VERIFY(bar->value() > 0);
    // A start beyond the document's end is brought back to its last paragraph.
    w.item(2)->SetQuestionStart(500);
    w.window->pcQuestion->setCurrentIndex(2);
    QCOMPARE(w.item(2)->QuestionStart(), w.doc()->paragraphCount());
}

// A cut that an error ends early (question 45 holds tables nested deeper than a question part
// can hold) keeps the questions before it, hides the progress window, and the tabs still follow
// the document.
void TestInputImportWord::followingTheDocumentAfterAnErrorInACut() {
    Window w;
    QByteArray nested = paragraph("cell");
    // Wraps the content in twelve tables, one inside the other. The empty paragraph after the
    // inner content is needed because a table cell in a Word document must end with a paragraph.
    for (int level = 0; level < 12; ++level)
        nested = "<w:tbl><w:tblGrid><w:gridCol/></w:tblGrid><w:tr><w:tc>" + nested +
                 paragraph("") + "</w:tc></w:tr></w:tbl>";
    QByteArray body;
    // The nested table comes right after the text of question 45 and before the next number, so it
    // belongs to that question.
    for (int i = 1; i <= 60; ++i)
        body += paragraph(QByteArray::number(i) + ".question") + (i == 45 ? nested : QByteArray());
    QVERIFY(w.open(w.write("table.docx", body)));
    {
        // Lives only in this block, so errors throw during the cut and not in the steps after it.
        ErrorsEndTheAction errors;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, w.window->actImport_Batch_QuestionExecute());
        QCOMPARE(errors.count(Kind::Error), 1);
    }
    QVERIFY(!w.progress.isVisible());
    // Question 45 already has its tab when the error ends the cut, so 45 tabs remain. Index 43 is
    // question 44, the last one cut completely.
    QCOMPARE(w.window->pcQuestion->count(), 45);
    QCOMPARE(w.question(43), QString("question"));
    QScrollBar* bar = w.window->oViewer->verticalScrollBar();
    // Puts the view back to the top, so that a value above 0 can only come from the tab change.
    bar->setValue(0);
    w.window->pcQuestion->setCurrentIndex(40);
    QTRY_VERIFY(bar->value() > 0);
}

void TestInputImportWord::automaticNumbering_data() {
    // The style is an index into the dialog's list: 0 is "1、", 1 is "1.", 2 is "一、" and 3 is "一.".
    // The length of `numbers` also decides how many paragraphs the test writes and selects.
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("base");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("一、 eleven") << 2 << 1
                                 << QString::fromUtf8("一、 二、 三、 四、 五、 六、 七、 八、 九、 十、 十一、").split(' ');
    QTest::newRow("1. eleven") << 1 << 1 << QString("1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11.").split(' ');
    // The dialog's spin box ends at 1000, but only the first number is bound by it; counting goes
    // on to 1001 and 1002.
    QTest::newRow("past the spin maximum") << 0 << 1000
                                           << QString::fromUtf8("1000、 1001、 1002、").split(' ');
    QTest::newRow("一. twelve on") << 3 << 12 << QString::fromUtf8("十二. 十三.").split(' ');
}

void TestInputImportWord::automaticNumbering() {
    QFETCH(int, style);
    QFETCH(int, base);
    QFETCH(QStringList, numbers);
    Window w;
    QByteArray body = paragraph("keep");
    for (int i = 0; i < numbers.size(); ++i)
        body += paragraph("q" + QByteArray::number(i));
    body += paragraph("after");
    QVERIFY(w.open(w.write("n.docx", body)));
    QVERIFY(w.window->actImport_SetNo->isEnabled());
    // Takes the place of the dialog: it fills in the first number and the style, and its result
    // tells whether the user confirmed.
    w.window->askNumbering = [&](int* b, int* s) {
        *b = base;
        *s = style;
        return true;
    };
    // "keep" is paragraph 1, so n numbered paragraphs are 2 to n + 1 and "after" is n + 2. With
    // three numbers that is 2 to 4, and 5 must stay unchanged, like 1.
    w.select(2, 1 + int(numbers.size()));
    w.window->actImport_SetNoExecute();
    QCOMPARE(w.doc()->paragraphText(1), QString("keep\r"));
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(w.doc()->paragraphText(2 + i), numbers.at(i) + "q" + QString::number(i) + "\r");
    QCOMPARE(w.doc()->paragraphText(2 + int(numbers.size())), QString("after\r"));

    // A caret inside one paragraph numbers that paragraph; cancelling writes nothing.
    QTextCursor c = w.window->oViewer->textCursor();
    // Two characters into "keep", with nothing selected. The number must still go to the start of
    // the paragraph, not to the caret.
    c.setPosition(w.doc()->paragraph(1).start + 2);
    w.window->oViewer->setTextCursor(c);
    w.window->actImport_SetNoExecute();
    QCOMPARE(w.doc()->paragraphText(1), codeStyleText(base, style) + "keep\r");
    // Cancelling is tried on the paragraph just numbered, so a number written in spite of it would
    // show up as a second prefix.
    w.window->askNumbering = [](int*, int*) { return false; };
    w.window->actImport_SetNoExecute();
    QCOMPARE(w.doc()->paragraphText(1), codeStyleText(base, style) + "keep\r");
}

void TestInputImportWord::setBaseNoDialog() {
    TfrmInput_ImportWord_SetBaseNo dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("录入窗"));
    QCOMPARE(dialog.spinEdtNo->minimum(), 1);
    QCOMPARE(dialog.spinEdtNo->maximum(), 1000);
    QCOMPARE(dialog.spinEdtNo->value(), 1);
    QStringList items;
    for (int i = 0; i < dialog.cbbCodeStyle->count(); ++i)
        items << dialog.cbbCodeStyle->itemText(i);
    // The order matters as well as the texts, because the index is what is handed on as the style;
    // automaticNumbering_data uses the same order.
    QCOMPARE(items, QString::fromUtf8("1、,1.,一、,一.").split(','));
    QCOMPARE(dialog.cbbCodeStyle->currentIndex(), 0);
}

// Both hosts show the import modally with CaptureMinimize off meanwhile, its captures joined to
// the main window's capture; the setting comes back afterwards.
void TestInputImportWord::hostsKeepCaptureMinimize() {
    Window w;
    delete w.window; // the hosts make their own
    w.window = nullptr;
    TfrmVarnokMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Switched on first, so that both switching it off during the import and restoring it can be
    // seen.
    IniOptions->CaptureMinimize = true;
    for (int host = 0; host < 2; ++host) {
        // The first two start at the value that fails the checks below, so the test can't pass if
        // the timer's function never gets to look at the window.
        bool minimizeMeanwhile = true;
        bool capturesBound = false;
        bool tilesHidden = false;
        // The host's call does not return until the import window is closed, so the checks run
        // from a timer inside the modal event loop. It has to be started before the click, and its
        // reject() is what lets the click return.
        QTimer::singleShot(0, [&] {
            auto* import = qobject_cast<TfrmInput_ImportWord*>(QApplication::activeModalWidget());
            QVERIFY(import);
            minimizeMeanwhile = IniOptions->CaptureMinimize;
            capturesBound = true;
            for (QAction* action : import->captureActions())
                capturesBound = capturesBound && action->isEnabled();
            tilesHidden = !main.tileCtrlMain->isVisible();
            import->reject();
        });
        if (host == 0)
            main.tileItemImportWord->click();
        else
            fraModuleQuestionInput->actImport_Word->trigger();
        QVERIFY(!minimizeMeanwhile);
        QVERIFY(capturesBound);
        // Only the main window's own tile hides the tiles while the import is open; the question
        // input frame leaves them as they are.
        QCOMPARE(tilesHidden, host == 0);
        QVERIFY(IniOptions->CaptureMinimize);
        QVERIFY(!QApplication::activeModalWidget());
    }
    // Called by hand while the main window and the fixture's data module still exist; both go at
    // the end of this function, the main window first.
    main.FormDestroy();
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestInputImportWord)
#include "test_input_import_word.moc"
