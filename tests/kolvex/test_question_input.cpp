// The question-input page on a store made from the shipped schema and seed: questions on tabs,
// saving them into packs, captures into their parts, the formatting tools and the English
// auto-complete, driven through the page's actions and keys as a user would.
#include "../support/DataModuleFixture.h"

#include "EnglishCompleter.h"
#include "PartEditor.h"
#include "PartStyle.h"
#include "PickListCombo.h"
#include "TileControl.h"
#include "uFraModuleQuestionInput.h"
#include "uFraQuestionItem.h"
#include "uRvePublic.h"
#include "uSaveOptions.h"
#include "uVarnokMain.h"
#include "uWinPublic.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QtTest>

using Kind = MessageService::Kind;

namespace {

// These texts are compared whole, line break included, so a change of wording in the page has to
// be made here as well.
const QString NotSaved = QStringLiteral("保存没有成功！\n请指定要保存的目录！");
const QString Saved = QStringLiteral("保存成功！");

// Whether the open drop-down list of `combo` draws its current entry (row 1) in the skin's
// selection colour with its text on it; the list is kept as a PNG for a look at it.
bool showsCurrentEntry(QComboBox* combo, const QString& png) {
    // Row 1 is the one examined, so a list with fewer than two entries counts as a failure and not
    // as a pass.
    if (combo->count() < 2)
        return false;
    combo->setCurrentIndex(1);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 5000))
        return false;
    QTest::qWait(0); // the list lays itself out once shown
    const QImage shown = view->viewport()->grab().toImage();
    view->window()->grab().save(png);
    // The row is cut to the grabbed image so that pixelColor() is asked only for points inside it.
    // If nothing of the row is visible the rectangle is empty, its area is 0 and the result is
    // false.
    const QRect row = view->visualRect(view->model()->index(1, 0)) & shown.rect();
    combo->hidePopup();
    int selection = 0, light = 0;
    const QColor blue(0x2b, 0x7c, 0xd3);
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            // The three channel differences are added up, and a sum below 30 counts as the
            // selection colour. The target is (43, 124, 211), so a pixel of (50, 130, 215) differs
            // by 7 + 6 + 4 = 17 and still counts. Pixels that miss it but are lighter than 200 are
            // taken for the text.
            const QColor c = shown.pixelColor(x, y);
            if (qAbs(c.red() - blue.red()) + qAbs(c.green() - blue.green()) +
                    qAbs(c.blue() - blue.blue()) < 30)
                ++selection;
            else if (c.lightness() > 200)
                ++light;
        }
    const int area = row.width() * row.height();
    // More than half the row must be in the selection colour, so a mere frame or icon is not
    // enough: a row of 100 by 20 needs over 1000 such pixels. A single light pixel is enough to
    // show that text was drawn.
    return area > 0 && selection > area / 2 && light > 0;
}

// A started data module and the page, shown, with scripted pack choices.
struct Page : DataModuleFixture {
    // The base class prepares the store, extra SQL included, before this body runs. The body then
    // starts the data module, sets the option, loads the words if they are wanted, and only after
    // that creates the page. Both callbacks are in place before the layout is made and the page is
    // shown.
    explicit Page(bool autoComplete = false, const QString& extraSql = {})
        : DataModuleFixture(true, extraSql) {
        dm->DataModuleCreate();
        IniOptions->QuestionAutoComplete = autoComplete;
        if (autoComplete)
            dm->InitBaseWords();
        // Whatever start-up reported is dropped, so the message counts in the tests begin at zero.
        messages.clear();
        module = new TfraModuleQuestionInput;
        // Takes the place of the dialog that asks for a pack. Answers are handed out in the order
        // they were queued, and an empty queue gives an empty id, which means the user cancelled.
        // Each call is counted, cancelled or not, so a test can also tell that nothing was asked.
        module->selectPackId = [this] {
            ++packQuestions;
            return packAnswers.isEmpty() ? QString() : packAnswers.takeFirst();
        };
        module->sendText = [this](const QString& text) { sent << text; };
        module->InitModuleLayout();
        module->resize(1000, 700);
        module->show();
    }
    // This body runs before the base class is destroyed, so the page goes while the data module
    // still exists. The callbacks it holds point into this object, which is another reason for it
    // to go first.
    ~Page() { delete module; }

    // The two packs of the seed.
    static QStringList packs() {
        // The fixed order makes packs()[0] and packs()[1] name the same packs at each call.
        const auto rows = OpenSQL(QStringLiteral("select Id from tb_Pack order by Id"));
        QStringList ids;
        for (int i = 0; i < rows->recordCount(); ++i)
            ids << rows->value(i, 0).toString();
        return ids;
    }
    static QString packOf(const QString& id) {
        // Gives an empty string when no row has this id, so comparing with a real pack id also
        // proves that the question was stored.
        const auto row = OpenSQL(QStringLiteral("select packId from tb_Question where Id=?"), {id});
        return row->recordCount() == 1 ? row->value(0, 0).toString() : QString();
    }
    static int questions() {
        return OpenSQL(QStringLiteral("select Id from tb_Question"))->recordCount();
    }
    // A question on its own tab, typed into and already stored in `pack`.
    TfraQuestionItem* storedQuestion(const QString& pack, const QString& text) {
        // The text goes in before Save() so that the row holds it. The tab stays open, which lets
        // a test edit a question that already has a row.
        TfraQuestionItem* item = module->CreateQuestion();
        item->rveQuestion->setPlainText(text);
        item->Save(pack);
        return item;
    }
    QStringList captions() const {
        QStringList texts;
        for (int i = 0; i < module->pcItems->count(); ++i)
            texts << module->pcItems->tabText(i);
        return texts;
    }

    TfraModuleQuestionInput* module = nullptr;
    // Pack ids still to be given out; each is used once, so a second question in the same test
    // needs a second entry.
    QStringList packAnswers;
    int packQuestions = 0;
    QStringList sent;
};

QImage picture(int width = 40, int height = 30) {
    // A new QImage has undefined pixels, hence the fill.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

} // namespace

class TestQuestionInput : public QObject {
    Q_OBJECT
private slots:
    // --- Saving ---------------------------------------------------------------------------

    void saveAll_data() {
        // The columns from packQuestions on hold what is expected. Two new questions share one
        // pack question, so the count is 1 and not 2. With only stored questions nothing is asked,
        // and the pack queued for that row stays unused.
        QTest::addColumn<int>("newItems");
        QTest::addColumn<bool>("packChosen");
        QTest::addColumn<int>("packQuestions");
        QTest::addColumn<int>("rowsInChosenPack");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("warning");
        QTest::newRow("two new and one stored") << 2 << true << 1 << 2 << Saved << QString();
        QTest::newRow("pack question cancelled") << 2 << false << 1 << 0 << QString() << NotSaved;
        QTest::newRow("all stored") << 0 << true << 0 << 0 << Saved << QString();
    }
    void saveAll() {
        QFETCH(int, newItems);
        QFETCH(bool, packChosen);
        Page page;
        const QStringList packs = Page::packs();
        // Both packs are indexed below, so a seed with fewer must stop the test here.
        QVERIFY(packs.size() >= 2);
        TfraQuestionItem* stored = page.storedQuestion(packs[0], "已存的题");
        // Counted after the stored question was saved and before the new ones exist, so it is the
        // number to return to when the user cancels.
        const int before = Page::questions();
        QList<TfraQuestionItem*> fresh;
        for (int i = 0; i < newItems; ++i) {
            fresh << page.module->CreateQuestion();
            fresh.last()->rveQuestion->setPlainText(QStringLiteral("新题%1").arg(i));
        }
        stored->rveQuestion->setPlainText("改过的题");
        if (packChosen)
            page.packAnswers << packs[1];
        // Anything reported while setting up is dropped, so the texts checked below can only come
        // from the action.
        page.messages.clear();
        page.module->actInput_SaveAll->trigger();

        QTEST(page.packQuestions, "packQuestions");
        // The stored question is left out by its id, so only newly added rows are counted: 2 in
        // the first row of data, 0 in the other two.
        const auto inChosen = OpenSQL("select Id from tb_Question where packId=? and Id<>?",
                                      {packs[1], stored->Id()});
        QTEST(inChosen->recordCount(), "rowsInChosenPack");
        QCOMPARE(Page::packOf(stored->Id()), packs[0]); // a stored question keeps its pack
        // An empty expected text stands for no message of that kind, so success and warning
        // exclude each other in every row.
        QTEST(page.messages.lastText(Kind::Information), "info");
        QTEST(page.messages.lastText(Kind::Warning), "warning");
        if (!packChosen) {
            // Nothing at all is stored, not even the change of the stored question.
            QCOMPARE(Page::questions(), before);
            const auto row = OpenSQL("select question from tb_Question where Id=?", {stored->Id()});
            // The column holds a part in its saved form and not plain text, so it is read back
            // through an editor. The text must be the old one: the edit made above exists only in
            // the tab.
            PartEditor check;
            QVERIFY(check.loadPart(row->value(0, 0).toByteArray()));
            QCOMPARE(check.toPlainText(), QString("已存的题"));
        } else {
            QCOMPARE(Page::questions(), before + newItems);
            for (TfraQuestionItem* item : fresh)
                QCOMPARE(Page::packOf(item->Id()), packs[1]);
        }
    }

    void saveAllWithAFailedQuestionClaimsNoSuccess() {
        // The trigger makes the store refuse each insert, so the save fails after a pack was
        // properly chosen. The text given to raise() is what has to turn up in the error message.
        Page page(false, "create trigger full before insert on tb_Question"
                         " begin select raise(abort, '磁盘已满'); end;");
        page.module->CreateQuestion();
        page.packAnswers << Page::packs()[0];
        page.module->actInput_SaveAll->trigger();
        QCOMPARE(page.messages.count(Kind::Information), 0);
        QCOMPARE(page.messages.count(Kind::Error), 1);
        QVERIFY(page.messages.lastText(Kind::Error).contains("磁盘已满"));
        QCOMPARE(Page::questions(), 0);
    }

    void saveCurrentNewCancelledWarns() {
        Page page;
        page.module->CreateQuestion();
        // No answer is queued, so the pack question comes back empty: it is asked once and nothing
        // is written.
        page.module->actInput_SaveCurItem->trigger();
        QCOMPARE(page.packQuestions, 1);
        QCOMPARE(page.messages.lastText(Kind::Warning), NotSaved);
        QCOMPARE(page.messages.count(Kind::Information), 0);
        QCOMPARE(Page::questions(), 0);
    }

    void saveCurrentStoredAsksNoPack() {
        Page page;
        TfraQuestionItem* item = page.storedQuestion(Page::packs()[0], "一");
        // The question already has a row and therefore a pack, so saving the edit updates that row
        // and the count stays at 1.
        item->rveQuestion->setPlainText("二");
        page.messages.clear();
        page.module->actInput_SaveCurItem->trigger();
        QCOMPARE(page.packQuestions, 0);
        QCOMPARE(page.messages.lastText(Kind::Information), Saved);
        QCOMPARE(Page::questions(), 1);
    }

    void saveAsAddsASecondRowAndTheTabFollowsIt() {
        Page page;
        const QStringList packs = Page::packs();
        TfraQuestionItem* item = page.storedQuestion(packs[0], "原题");
        // Kept now because the item takes the id of the new row once it is saved as another
        // question.
        const QString first = item->Id();
        page.packAnswers << packs[1];
        page.messages.clear();
        page.module->actInput_SaveAsCurItem->trigger();
        QCOMPARE(page.messages.lastText(Kind::Information), Saved);
        QCOMPARE(Page::questions(), 2);
        QVERIFY(item->Id() != first);
        // The first row stays in its pack and the copy goes to the chosen one. From here on the
        // open tab stands for the copy.
        QCOMPARE(Page::packOf(first), packs[0]);
        QCOMPARE(Page::packOf(item->Id()), packs[1]);
        // Cancelled: the two-line warning and no third row.
        page.module->actInput_SaveAsCurItem->trigger();
        // The only queued answer was used by the first run, so the second one counts as cancelled.
        QCOMPARE(page.messages.lastText(Kind::Warning), NotSaved);
        QCOMPARE(Page::questions(), 2);
    }

    // --- Captures -------------------------------------------------------------------------

    void captureBMP_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("tabsBefore");
        QTest::addColumn<int>("tabsAfter");
        QTest::addColumn<int>("part");
        // The tag decides where a picture goes. Tag 0 opens a new question and uses its part 0;
        // tags 1 to 5 use part tag - 1 of the current question, so 3 goes to part 2. If no
        // question is open, one is created first, which is why this row goes from 0 tabs to 1.
        QTest::newRow("annex, no question open") << 3 << 0 << 1 << 2;
        QTest::newRow("new question while two are open") << 0 << 2 << 3 << 0;
        QTest::newRow("current question") << 1 << 2 << 2 << 0;
        QTest::newRow("answer") << 2 << 1 << 1 << 1;
        QTest::newRow("similar") << 4 << 1 << 1 << 3;
        QTest::newRow("improvement") << 5 << 1 << 1 << 4;
    }
    void captureBMP() {
        QFETCH(int, tag);
        QFETCH(int, tabsBefore);
        QFETCH(int, part);
        Page page;
        for (int i = 0; i < tabsBefore; ++i)
            page.module->CreateQuestion();
        // With two questions open the newer one would be current. Going back to the first makes
        // the current tab and a newly added one differ. Without tabs the call does nothing.
        page.module->pcItems->setCurrentIndex(0);
        page.module->CaptureBMP(picture(), tag);
        QTEST(page.module->itemCount(), "tabsAfter");
        TfraQuestionItem* item = page.module->CurItem();
        QVERIFY(item);
        // A new tab is added at the end, so with two open before it its index is 2. In the other
        // rows the tab used is the first, also when it had to be created.
        QCOMPARE(page.module->pcItems->currentIndex(), tag == 0 ? tabsBefore : 0);
        const QList<PartEditor*> parts = item->Parts();
        // Each part is checked, not just the target, so a picture that lands in the wrong part or
        // in two parts fails.
        for (int i = 0; i < parts.size(); ++i)
            QCOMPARE(HasPicture(parts[i]), i == part);
        // The visible part page stays "原始题干".
        QCOMPARE(item->pcQuestionItem->currentIndex(), 0);
        QCOMPARE(page.module->pcItems->tabText(page.module->pcItems->currentIndex()),
                 QStringLiteral("题目%1").arg(page.module->pcItems->currentIndex() + 1));
    }

    // --- Tabs and tools -------------------------------------------------------------------

    void captionsAreNotRenumberedAfterAClose() {
        Page page;
        for (int i = 0; i < 3; ++i)
            page.module->CreateQuestion();
        // Answers to yes/no questions are queued like the pack ids. pcItemsCanClose() asks first
        // and, on Yes, removes the tab itself; on No it returns false and the tabs stay as they
        // were.
        page.messages.yesNoAnswers << false;
        QVERIFY(!page.module->pcItemsCanClose(1));
        QCOMPARE(page.captions(), QStringList({"题目1", "题目2", "题目3"}));
        page.messages.yesNoAnswers << true;
        QVERIFY(page.module->pcItemsCanClose(1));
        QCOMPARE(page.messages.lastText(Kind::Question), QString("确定要清除当前题目吗？"));
        QCOMPARE(page.captions(), QStringList({"题目1", "题目3"}));
        page.module->actInput_New->trigger();
        // The number comes from the count of open tabs at creation: two are left, so the new one
        // is again "题目3". Captions can therefore repeat and must not be used to identify a
        // question.
        QCOMPARE(page.captions(), QStringList({"题目1", "题目3", "题目3"}));
        QCOMPARE(page.module->pcItems->currentIndex(), 2);
    }

    void closeButtonOnTheActiveTabOnly() {
        Page page;
        page.module->CreateQuestion();
        page.module->CreateQuestion();
        QTabBar* bar = page.module->pcItems->tabBar();
        // Styles differ in the side on which they put the close button, so the style is asked
        // instead of assuming one.
        const auto side = QTabBar::ButtonPosition(
            bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        // The question created last is the current one, so the second tab starts with the button.
        QVERIFY(bar->tabButton(1, side)->isVisible());
        QVERIFY(!bar->tabButton(0, side)->isVisible());
        page.module->pcItems->setCurrentIndex(0);
        QVERIFY(bar->tabButton(0, side)->isVisible());
        QVERIFY(!bar->tabButton(1, side)->isVisible());
        // The close button asks first.
        page.messages.yesNoAnswers << true;
        QTest::mouseClick(bar->tabButton(0, side), Qt::LeftButton);
        QCOMPARE(page.module->itemCount(), 1);
        QCOMPARE(page.messages.count(Kind::Question), 1);
    }

    void findItemActivatesTheOpenQuestion() {
        Page page;
        TfraQuestionItem* first = page.module->CreateQuestion();
        page.module->CreateQuestion();
        // The second question is current at this point, so the check that follows proves a switch.
        // The item has an id to search for although it was never saved.
        QVERIFY(page.module->FindItem(first->Id()));
        QCOMPARE(page.module->CurItem(), first);
        QVERIFY(!page.module->FindItem("nope"));
        QCOMPARE(page.module->GetItem(0), first);
        // Two tabs are open, so 0 and 1 are the valid positions; one past the end and -1 both give
        // null instead of failing.
        QCOMPARE(page.module->GetItem(2), nullptr);
        QCOMPARE(page.module->GetItem(-1), nullptr);
    }

    void editingActionsFollowTheActiveEditorAndAreOffWithoutATab() {
        Page page;
        // A sample of the actions that work on an editor. The same four are checked before the
        // first tab opens and again after the last one is gone.
        const auto editing = {page.module->rvActUndo1, page.module->rvActFontBold1,
                              page.module->rvActFind1, page.module->rvactInsertSymbol1};
        for (QAction* action : editing)
            QVERIFY(!action->isEnabled());
        QVERIFY(!page.module->actInput_SaveAll->isEnabled());
        QVERIFY(!page.module->loCtrlTool->isVisible());

        TfraQuestionItem* item = page.module->CreateQuestion();
        QVERIFY(page.module->loCtrlTool->isVisible());
        // Changing the part page must also change the editor the actions work on. Bold is expected
        // in the answer, and the question part must remain empty.
        item->pcQuestionItem->setCurrentIndex(1); // "答案与评析"
        item->rveAnswer->setPlainText("答案");
        item->rveAnswer->selectAll();
        page.module->rvActFontBold1->trigger();
        QVERIFY(item->rveAnswer->textCursor().charFormat().fontWeight() >= QFont::Bold);
        QVERIFY(item->rveQuestion->toPlainText().isEmpty());

        page.messages.yesNoAnswers << true;
        // The active editor is destroyed along with its tab here, so the actions have to let go of
        // it.
        page.module->actInput_ClearAll->trigger();
        QCOMPARE(page.module->itemCount(), 0);
        for (QAction* action : editing) {
            QVERIFY(!action->isEnabled());
            action->trigger(); // aims at nothing: no destroyed editor
        }
        QVERIFY(!page.module->actInput_SaveAll->isEnabled());
        QVERIFY(!page.module->loCtrlTool->isVisible());
        // Called again with no tab open, it must not switch anything back on.
        page.module->SetRveAction();
        QVERIFY(!page.module->rvActUndo1->isEnabled());
    }

    void wordImportAndPictureEditorWaitForTheirWindows() {
        Page page;
        page.module->CreateQuestion();
        // Both are off here even though a question is open. In the main window the same import
        // action is expected to be enabled, so that depends on the host and not on the question.
        QVERIFY(!page.module->actImport_Word->isEnabled());
        QVERIFY(!page.module->actInput_EditImages->isEnabled());
    }

    void captureMinimizeComesBackWhenTheImportFails() {
        Page page;
        IniOptions->CaptureMinimize = true;
        // Starts as true, so the check below also fails if the import never ran.
        bool seen = true;
        page.module->runWordImport = [&seen] {
            seen = IniOptions->CaptureMinimize;
            throw std::runtime_error("import failed");
        };
        // The slot is called directly because the action is disabled on this page and trigger()
        // would do nothing. A direct call also lets the exception reach the test without passing
        // through a signal.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, page.module->actImport_WordExecute());
        QVERIFY(!seen);
        // The option was off during the import and has to be on again after the exception, or one
        // failed import would change the user's setting.
        QVERIFY(IniOptions->CaptureMinimize);
    }

    void clearFormatKeepsPicturesAndText() {
        Page page;
        TfraQuestionItem* item = page.module->CreateQuestion();
        PartEditor* editor = item->rveQuestion;
        QTextCursor cursor(editor->document());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setForeground(Qt::red);
        cursor.insertText("粗体字", bold);
        // The editor's own cursor is moved behind the bold word, so the picture is inserted there
        // and not at the start.
        editor->setTextCursor(cursor);
        InsertPicture(editor, picture(), NewId());
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        end.insertText("\n第二行", bold);
        const QString text = editor->toPlainText();

        page.messages.yesNoAnswers << false;
        page.module->actInput_ClearFormat->trigger();
        QCOMPARE(page.messages.lastText(Kind::Question), QString("确认要清除段落格式吗？"));
        QTextCursor probe(editor->document());
        // charFormat() describes the character before the position, so position 1 reads the first
        // character. Position 0 would have none before it.
        probe.setPosition(1);
        QVERIFY(probe.charFormat().fontWeight() >= QFont::Bold); // No changes nothing

        page.messages.yesNoAnswers << true;
        page.module->actInput_ClearFormat->trigger();
        QVERIFY(HasPicture(editor));
        QVERIFY(text.contains('\n'));
        // Each line break turns into a space, so the words of neighbouring lines do not run
        // together and one paragraph is left.
        QCOMPARE(editor->toPlainText(), QString(text).replace('\n', ' '));
        QCOMPARE(editor->document()->blockCount(), 1);
        probe = QTextCursor(editor->document());
        probe.setPosition(1);
        QVERIFY(probe.charFormat().fontWeight() < QFont::Bold);
        QVERIFY(probe.charFormat().foreground().color() != QColor(Qt::red));

        // One undo step brings the lines and formats back.
        page.module->rvActUndo1->trigger();
        QCOMPARE(editor->toPlainText(), text);
        probe = QTextCursor(editor->document());
        probe.setPosition(1);
        QVERIFY(probe.charFormat().fontWeight() >= QFont::Bold);

        // With a selection only its line breaks go.
        end.movePosition(QTextCursor::End);
        end.insertText("\n第三行");
        QTextCursor selection(editor->document());
        // A line break takes one place both in the plain text and in the document, so the index
        // found in the text can be used as a document position.
        selection.setPosition(editor->toPlainText().indexOf("第二行"));
        selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        page.messages.yesNoAnswers << true;
        page.module->actInput_ClearFormat->trigger();
        // The selection covers only the break before "第三行", which becomes a space. The break
        // before "第二行" lies outside it and is still present in text.
        QCOMPARE(editor->toPlainText(), text + " 第三行");
        QVERIFY(HasPicture(editor));
    }

    void openPictureHandsThePathToTheViewer() {
        Page page;
        QTemporaryDir folder;
        const QString file = folder.filePath("题.png");
        QVERIFY(picture().save(file));
        // One file name is queued, so the first run opens it and the second one finds no answer.
        page.messages.fileAnswers << file;
        page.module->actC_Open->trigger();
        QCOMPARE(page.sent, QStringList({file}));
        // The folder is remembered with a slash at its end, ready to have a file name added.
        QCOMPARE(IniOptions->QuestionCurImageDir, folder.path() + "/");
        QCOMPARE(page.module->itemCount(), 0); // nothing goes into a question
        page.module->actC_Open->trigger();     // cancelled
        QCOMPARE(page.sent.size(), 1);
        QVERIFY(TfraModuleQuestionInput::pictureFilter().startsWith("一般图像文件 ("));
        QVERIFY(TfraModuleQuestionInput::pictureFilter().contains("*.jp2"));
    }

    void leftHandMovesTheToolPanel() {
        Page page;
        page.module->CreateQuestion();
        QVERIFY(page.module->loCtrlTool->x() > page.module->pcItems->x());
        page.module->baritemLeftHand->setChecked(true);
        QVERIFY(IniOptions->SystemLeftHand);
        // The layout moves its widgets when events are processed and not at once, so this check is
        // repeated until it holds or times out.
        QTRY_VERIFY(page.module->loCtrlTool->x() < page.module->pcItems->x());
    }

    // --- Fonts ----------------------------------------------------------------------------

    void sizeBoxTextGivesTheSize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::newRow("typed 7") << "7" << 7;
        // Text that is no number falls back to 12. Numbers are kept between kMinFontSize and
        // kMaxFontSize, so 0 and -4 both give the minimum and 999999 gives the maximum.
        QTest::newRow("letters") << "ab" << 12;
        QTest::newRow("zero") << "0" << kMinFontSize;
        QTest::newRow("negative") << "-4" << kMinFontSize;
        QTest::newRow("absurd") << "999999" << kMaxFontSize;
    }
    void sizeBoxTextGivesTheSize() {
        QFETCH(QString, text);
        QTEST(fontSizeFromText(text), "size");
    }

    void convertTextStyleCodes() {
        QTextCharFormat style;
        style.setFontFamilies({QStringLiteral("宋体")});
        style.setFontPointSize(14);
        style.setFontWeight(QFont::Bold);
        // The code selects the one property that changes. Here the family is replaced, while the
        // 20 is ignored and size 14 and bold stay; the next call does the reverse. Code 5 returns
        // the style as it came.
        const QTextCharFormat named = ConvertTextStyle(style, ConvertFontName, "楷体", 20);
        QCOMPARE(named.fontFamilies().toStringList(), QStringList({"楷体"}));
        QCOMPARE(named.fontPointSize(), 14.0);
        QCOMPARE(named.fontWeight(), int(QFont::Bold));
        const QTextCharFormat sized = ConvertTextStyle(style, ConvertFontSize, "楷体", 20);
        QCOMPARE(sized.fontFamilies().toStringList(), QStringList({"宋体"}));
        QCOMPARE(sized.fontPointSize(), 20.0);
        QCOMPARE(ConvertTextStyle(style, 5, "楷体", 20), style);
    }

    void fontBoxesApplyToTheSelectionAndFollowTheCaret() {
        Page page;
        TfraQuestionItem* item = page.module->CreateQuestion();
        PartEditor* editor = item->rveQuestion;
        editor->setPlainText("abc");
        editor->selectAll();
        QLineEdit* sizeText = page.module->cbbFontSize->lineEdit();
        // Selecting all first makes the typed text replace the old size instead of joining it. The
        // keys arrive one at a time, so the box holds "2" before it holds "20".
        sizeText->selectAll();
        QTest::keyClicks(sizeText, "20");
        QCOMPARE(page.module->FontSize, 20);
        QCOMPARE(editor->textCursor().charFormat().fontPointSize(), 20.0);
        sizeText->selectAll();
        QTest::keyClicks(sizeText, "xy");
        // "xy" is no number, so the size falls back to 12. That size is also applied to the
        // selection, which is why the box shows 12 again at the end.
        QCOMPARE(page.module->FontSize, 12);

        // The second entry is preferred because the first may be current already, and choosing the
        // current entry gives no change signal.
        const int other = page.module->cbbFont->count() > 1 ? 1 : 0;
        QVERIFY(page.module->cbbFont->count() > 0);
        page.module->cbbFont->setCurrentIndex(other);
        const QString family = page.module->cbbFont->itemText(other);
        QCOMPARE(page.module->FontName, family);
        QCOMPARE(editor->textCursor().charFormat().fontFamilies().toStringList(),
                 QStringList({family}));
        // Moving the caret shows the text's font in the boxes.
        QTextCursor caret(editor->document());
        caret.setPosition(2);
        editor->setTextCursor(caret);
        QCOMPARE(page.module->cbbFont->currentText(), family);
        QCOMPARE(page.module->cbbFontSize->currentText(), QString("12"));
    }

    // A size picked from the list is one undo step; undo and redo walk the steps back and forth
    // and the list marks the size the box shows.
    void fontSizeIsOneUndoStep() {
        Page page;
        TfraQuestionItem* item = page.module->CreateQuestion();
        PartEditor* editor = item->rveQuestion;
        editor->setPlainText("abcdef");
        QTextCursor part(editor->document());
        // Positions 1 to 4 select "bcd". sizeAt(2) then reads the "b" inside the selection, and
        // sizeAt(5) reads the "e" outside it, which must never change.
        part.setPosition(1);
        part.setPosition(4, QTextCursor::KeepAnchor);
        editor->setTextCursor(part);
        QComboBox* sizes = page.module->cbbFontSize;
        const auto sizeAt = [editor](int position) {
            QTextCursor probe(editor->document());
            probe.setPosition(position);
            // A character without a size of its own takes it from the document's default font.
            // Resolving against that font gives the size in use instead of an unset one.
            return qRound(probe.charFormat().font().resolve(editor->document()->defaultFont())
                              .pointSizeF());
        };
        const int before = sizeAt(2);
        // If the text already had one of these sizes, choosing it would change nothing and the
        // undo steps below could not be told apart.
        QVERIFY(before != 20 && before != 28);
        sizes->setCurrentIndex(sizes->findText("20"));
        QCOMPARE(sizeAt(2), 20);
        sizes->setCurrentIndex(sizes->findText("28"));
        QCOMPARE(sizeAt(2), 28);
        QCOMPARE(sizeAt(5), before);

        // Each call has to move by exactly one chosen size: 28, 20, the first size, then forward
        // through 20 to 28 and back to 20. A size stored as two steps would leave the text between
        // two of these.
        page.module->rvActUndo1->trigger();
        QCOMPARE(sizeAt(2), 20);
        page.module->rvActUndo1->trigger();
        QCOMPARE(sizeAt(2), before);
        page.module->rvActRedo1->trigger();
        QCOMPARE(sizeAt(2), 20);
        page.module->rvActRedo1->trigger();
        QCOMPARE(sizeAt(2), 28);
        page.module->rvActUndo1->trigger();
        QCOMPARE(sizeAt(2), 20);

        // The caret in text of size 20: the box says 20 and the list marks 20.
        QTextCursor caret(editor->document());
        caret.setPosition(2);
        editor->setTextCursor(caret);
        QCOMPARE(sizes->currentText(), QString("20"));
        // The box is editable, so its text can change without its current entry. Both are checked,
        // since the list marks the entry.
        QCOMPARE(sizes->currentIndex(), sizes->findText("20"));
        // Back in text of the default size: the list follows.
        caret.setPosition(5);
        editor->setTextCursor(caret);
        QCOMPARE(sizes->currentText(), QString::number(before));
        QCOMPARE(sizes->currentIndex(), sizes->findText(QString::number(before)));
    }

    // Under the notebook's skin every drop-down list shows its current entry (and the one under
    // the mouse, drawn the same way) in the selection colour with its text.
    void dropDownListsShowTheirCurrentEntry() {
        Page page;
        // Without the skin loaded the colour check would only measure the default style.
        QVERIFY(qApp->styleSheet().contains("QComboBox"));
        TfraQuestionItem* item = page.module->CreateQuestion();
        const QString out = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
        const QList<QPair<QComboBox*, QString>> combos{{item->cbbDifficulty, "difficulty"},
                                                       {item->cbbQuesType, "question-type"},
                                                       {page.module->cbbFont, "font"},
                                                       {page.module->cbbFontSize, "font-size"}};
        for (const auto& [combo, name] : combos)
            QVERIFY2(showsCurrentEntry(combo, out + "/dropdown-" + name + ".png"),
                     qPrintable(name));
        // The form has to be shown, because its lists open as pop-ups and are measured while
        // visible.
        TfrmSaveOptions save;
        save.show();
        for (QComboBox* combo : {save.cbbNianJi, save.cbbXueQi, save.cbbXueKe})
            QVERIFY2(showsCurrentEntry(combo, out + "/dropdown-save-" + combo->objectName() +
                                                  ".png"),
                     qPrintable(combo->objectName()));
    }

    // Text in the default 宋体 is drawn in an installed Song face, and the font box names it.
    void fontBoxNamesTheChineseFontOfTheText() {
        Page page;
        TfraQuestionItem* item = page.module->CreateQuestion();
        // The box gives the family the text asks for, which need not be the face that ends up
        // drawing it.
        QCOMPARE(page.module->cbbFont->currentText(), QStringLiteral("宋体"));
        const QFont font = item->rveQuestion->currentCharFormat().font().resolve(
            item->rveQuestion->document()->defaultFont());
        // QFont would only repeat the requested name; QFontInfo tells which installed face was
        // matched.
        const QString face = QFontInfo(font).family();
        QVERIFY2(face.contains("Serif CJK") || face.contains("Ming"), qPrintable(face));
    }

    // --- Auto-complete --------------------------------------------------------------------

    void autoCompleteChoosesWithDownAndEnter() {
        Page page(true, "insert into TB_Word values ('banana'), ('apple'), ('Apply');");
        QVERIFY(BaseWords);
        // The capital finds "apple" and "Apply", so letter case does not count. This shows that
        // the words came from the table; the fixed list assigned next makes the order of the
        // entries certain for the rest of the test.
        QCOMPARE(matchingWords(*BaseWords, "A").size(), 2); // from TB_Word
        *BaseWords = QStringList{"apple", "Apply", "banana"};
        PartEditor* editor = page.module->CreateQuestion()->rveQuestion;
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A);
        QListWidget* list = page.module->lstWords;
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString("apple"));
        QCOMPARE(list->currentRow(), 0);
        // While the list is open the completer is in its selecting state, in which Down, Up and
        // Return belong to the list and not to the editor.
        QCOMPARE(page.module->wordCompleter->mystateP, EnglishCompleter::insSelect);
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 1);
        QTest::keyClick(editor, Qt::Key_Down); // stays on the last entry
        QCOMPARE(list->currentRow(), 1);
        QTest::keyClick(editor, Qt::Key_Return);
        // The chosen word replaces the typed "a"; it is not added behind it.
        QCOMPARE(editor->toPlainText(), QString("Apply"));
        QCOMPARE(editor->document()->blockCount(), 1); // Enter gave no new paragraph
        QVERIFY(!list->isVisible());
        QCOMPARE(page.module->wordCompleter->mystateP, EnglishCompleter::insNormal);

        // A capital A and apple give Apple; Up back to the first entry.
        QTest::keyClick(editor, Qt::Key_Space);
        // After the space a new word begins, so only "Ap" is looked up and again finds two
        // entries.
        QTest::keyClick(editor, 'A', Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_P);
        QCOMPARE(list->count(), 2);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(list->currentRow(), 0);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(editor->toPlainText(), QString("Apply Apple"));
    }

    void autoCompleteListCloses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Each row starts with the list open after a typed "a". Most of these keys end the word or
        // leave it; Backspace removes its only letter, and nothing is left to look up.
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("comma") << int(Qt::Key_Comma) << int(Qt::NoModifier);
        QTest::newRow("period") << int(Qt::Key_Period) << int(Qt::NoModifier);
        QTest::newRow("Shift+period") << int(Qt::Key_Greater) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier);
        QTest::newRow("Backspace to empty") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    }
    void autoCompleteListCloses() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Page page(true);
        *BaseWords = QStringList{"apple", "Apply", "banana"};
        PartEditor* editor = page.module->CreateQuestion()->rveQuestion;
        QTest::keyClick(editor, Qt::Key_A);
        QVERIFY(page.module->lstWords->isVisible());
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!page.module->lstWords->isVisible());
        QCOMPARE(page.module->wordCompleter->mystateP, EnglishCompleter::insNormal);
    }

    void autoCompleteOffOrNoMatchShowsNothing() {
        // With the option off the words are not loaded and no list opens, but the key still has to
        // reach the editor as ordinary text.
        Page off(false);
        PartEditor* editor = off.module->CreateQuestion()->rveQuestion;
        QTest::keyClick(editor, Qt::Key_A);
        QVERIFY(!off.module->lstWords->isVisible());
        QCOMPARE(editor->toPlainText(), QString("a"));
    }

    void autoCompleteOnlyInTheFirstThreeParts() {
        Page page(true);
        *BaseWords = QStringList{"apple"};
        TfraQuestionItem* item = page.module->CreateQuestion();
        QTest::keyClick(item->rveAnnex, Qt::Key_A);
        QVERIFY(page.module->lstWords->isVisible());
        // The list is closed first, so a list seen after the next key would have been opened by
        // that key.
        QTest::keyClick(item->rveAnnex, Qt::Key_Escape);
        QTest::keyClick(item->rveSimilar, Qt::Key_A);
        QVERIFY(!page.module->lstWords->isVisible());
        QTest::keyClick(item->rveQuestion, Qt::Key_Z); // no word begins with z
        QVERIFY(!page.module->lstWords->isVisible());
    }

    void wordListPlacement_data() {
        QTest::addColumn<int>("caretTop");
        QTest::addColumn<int>("expectedTop");
        // caret 20 high, list 150 high, window 700 high: below while top+150 < 678.
        QTest::newRow("room below") << 100 << 120;
        // The caret's bottom is 507 + 20 = 527, and 527 + 150 = 677 is still below 678, so the
        // list goes under the caret. One pixel lower gives 678, which no longer fits, and the list
        // moves above it: 508 - 150 = 358.
        QTest::newRow("just fits") << 507 << 527;
        QTest::newRow("reaches the bottom strip") << 508 << 358;
        QTest::newRow("near the bottom") << 650 << 500;
    }
    void wordListPlacement() {
        QFETCH(int, caretTop);
        const QPoint place = wordListPosition(QRect(40, caretTop, 2, 20), 150, 700);
        QCOMPARE(place.x(), 40);
        QTEST(place.y(), "expectedTop");
    }

    void chosenWordsKeepTheTypedCapital() {
        // A typed capital is carried over to a lower-case word, but a typed small letter never
        // takes a capital away: "Apply" stays as it is in the list.
        QCOMPARE(completedWord("apple", "A"), QString("Apple"));
        QCOMPARE(completedWord("apple", "a"), QString("apple"));
        QCOMPARE(completedWord("Apply", "a"), QString("Apply"));
        QCOMPARE(matchingWords({"apple", "Apply", "banana"}, "AP"),
                 QStringList({"apple", "Apply"}));
    }

    // --- Hosted by the main window -----------------------------------------------------------

    void mainWindowHostsThePage() {
        Page page; // the data module and its store
        // The window brings its own page and puts it in the global pointer. The page inside the
        // fixture is a different one and is not used here.
        TfrmVarnokMain window;
        QVERIFY(fraModuleQuestionInput);
        QCOMPARE(window.tileItemQuestionInput->detailPage(), fraModuleQuestionInput);
        QCOMPARE(window.tileItemQuestionInput->detailCaption(), QString("录题"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int packQuestions = 0;
        // The callbacks set by the fixture belong to its own page, so the window's page needs a
        // separate counter. An empty id means the pack question was cancelled.
        fraModuleQuestionInput->selectPackId = [&packQuestions] {
            ++packQuestions;
            return QString();
        };

        // One click has to do both: open the input page and add a question to it.
        window.tileItemNewQuestion->click();
        QCOMPARE(window.tileCtrlMain->activeDetailTile(), window.tileItemQuestionInput);
        QCOMPARE(window.openItemCount(), 1);

        // Ctrl+S on the input page is "保存全部": here with the pack question cancelled.
        QTest::keyClick(fraModuleQuestionInput->CurItem()->rveQuestion, Qt::Key_S,
                        Qt::ControlModifier);
        QCOMPARE(packQuestions, 1);
        QCOMPARE(page.messages.lastText(Kind::Warning), NotSaved);

        // Closing asks while questions are open; No keeps the window.
        page.messages.yesNoAnswers << false;
        // close() returns false when the window refuses, and it must still be visible after that.
        QVERIFY(!window.close());
        QCOMPARE(page.messages.lastText(Kind::Question),
                 QString("仍存在尚未处理的题目，是否继续退出？"));
        QVERIFY(window.isVisible());
    }

    // The window sees every key before the part editor: Ctrl+I is the Word import and never
    // italic; Ctrl+Z undoes through the page; Ctrl+B, not a
    // key of the window, stays the editor's.
    void windowKeysComeBeforeTheEditorShortcuts() {
        Page page;
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.tileItemNewQuestion->click();
        PartEditor* editor = fraModuleQuestionInput->CurItem()->rveQuestion;
        editor->setFocus();
        QTest::keyClicks(editor, "abc");
        editor->selectAll();
        const auto italic = [editor] {
            QTextCursor probe(editor->document());
            probe.setPosition(2);
            return probe.charFormat().fontItalic();
        };

        // The Word import is offered from the start; a stand-in counts its runs.
        QVERIFY(fraModuleQuestionInput->actImport_Word->isEnabled());
        int imports = 0;
        fraModuleQuestionInput->runWordImport = [&imports] { ++imports; };
        window.tileItemNewQuestion->click(); // the commands are set up again with a new tab
        QVERIFY(fraModuleQuestionInput->actImport_Word->isEnabled());
        // The tab just added is current, so the first one is brought back before its editor gets
        // the keys.
        fraModuleQuestionInput->pcItems->setCurrentIndex(0);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(imports, 1);
        QVERIFY(!italic());

        QSignalSpy undo(fraModuleQuestionInput->rvActUndo1, &QAction::triggered);
        editor->setPlainText("abc"); // no undo steps before the one typed below
        // Setting the text leaves the caret at the start; End puts it behind "abc", so the "d"
        // goes to the end.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, "d");
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        // The count tells who did the undo: the editor's own shortcut would bring back the same
        // text but leave the action untriggered.
        QCOMPARE(undo.count(), 1);
        QCOMPARE(editor->toPlainText(), QString("abc"));

        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
        QTextCursor probe(editor->document());
        probe.setPosition(2);
        QVERIFY(probe.charFormat().fontWeight() >= QFont::Bold);
        QCOMPARE(imports, 1);
    }

    void openQuestionsForEditOpensEachOnce() {
        Page page;
        const QString pack = Page::packs()[0];
        QStringList ids;
        {
            // A second page is used only to write the three rows. It is gone at the end of this
            // block, so none of its tabs can be mistaken for an open question.
            TfraModuleQuestionInput other;
            for (const char* text : {"一", "二", "三"}) {
                TfraQuestionItem* item = other.CreateQuestion();
                item->rveQuestion->setPlainText(QString::fromUtf8(text));
                QVERIFY(item->Save(pack));
                ids << item->Id();
            }
        }
        TfrmVarnokMain window;
        // The middle question is open before the call, and the list passed below names it again.
        fraModuleQuestionInput->CreateQuestion()->LoadData(ids[1]);
        window.OpenQuestionsForEdit(ids);
        QCOMPARE(window.openItemCount(), 3);
        QCOMPARE(window.tileCtrlMain->activeDetailTile(), window.tileItemQuestionInput);
        QStringList open, texts;
        for (int i = 0; i < 3; ++i) {
            open << fraModuleQuestionInput->GetItem(i)->Id();
            texts << fraModuleQuestionInput->GetItem(i)->rveQuestion->toPlainText();
        }
        // The open question keeps its place at the front and is not opened twice. The other two
        // follow in the order of the list.
        QCOMPARE(open, (QStringList{ids[1], ids[0], ids[2]}));
        QCOMPARE(texts, (QStringList{"二", "一", "三"}));
    }

    // A question the store cannot give is reported and leaves no tab; the one already open is
    // not reloaded (its edit stays) and the others still open.
    void openQuestionsForEditReportsOneThatCannotBeLoaded() {
        Page page;
        const QString pack = Page::packs()[0];
        QStringList ids;
        for (const char* text : {"一", "二", "三"})
            ids << page.storedQuestion(pack, QString::fromUtf8(text))->Id();
        // The questions are read through a column computed for each row read: it fails for a
        // level that abs() cannot take, so only that question cannot be loaded.
        ExecSQL(QStringLiteral("alter table tb_Question rename to tb_QuestionRows"));
        // The view takes over the table's name, so the page's own statements read through it
        // unchanged, while the rows stay reachable as tb_QuestionRows.
        ExecSQL(QStringLiteral("create view tb_Question as "
                               "select *, abs(lvl) as lvlCheck from tb_QuestionRows"));
        // This is the smallest 64-bit integer. It has no positive counterpart, so abs() reports an
        // integer overflow for this row alone.
        ExecSQL(QStringLiteral(
                    "update tb_QuestionRows set lvl = -9223372036854775807 - 1 where Id = ?"),
                {ids[0]});
        TfrmVarnokMain window;
        TfraQuestionItem* open = fraModuleQuestionInput->CreateQuestion();
        open->LoadData(ids[1]);
        // An edit that was not saved: loading the question again would bring back "二" and show
        // that the open tab was overwritten.
        open->rveQuestion->setPlainText(QStringLiteral("二，改过"));
        page.messages.clear();

        window.OpenQuestionsForEdit(ids);
        QCOMPARE(window.openItemCount(), 2);
        QCOMPARE(fraModuleQuestionInput->GetItem(0)->rveQuestion->toPlainText(),
                 QString("二，改过"));
        QCOMPARE(fraModuleQuestionInput->GetItem(1)->Id(), ids[2]);
        QCOMPARE(fraModuleQuestionInput->GetItem(1)->rveQuestion->toPlainText(), QString("三"));
        // The failure gives a single message that counts the questions and includes the store's
        // reason. The two that opened are not mentioned in a message of their own.
        QCOMPARE(page.messages.records.size(), 1);
        const QString shown = page.messages.lastText(Kind::Error);
        QVERIFY2(shown.startsWith(QStringLiteral("有 1 道题目无法打开：")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("integer overflow")), qPrintable(shown));
    }

    void screenshot() {
        Page page(true);
        *BaseWords = QStringList{"apple", "Apply", "banana"};
        TfraQuestionItem* item = page.module->CreateQuestion();
        page.module->CreateQuestion();
        page.module->pcItems->setCurrentIndex(0);
        item->rveQuestion->setPlainText(QStringLiteral("求函数的最小值。"));
        // Tag 1 adds the picture to the current question, so the first tab has to be active by
        // now.
        page.module->CaptureBMP(picture(120, 60), 1);
        QTest::keyClick(item->rveQuestion, Qt::Key_A);
        const QString out = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
        // Taken while the word list is open, so the image shows text, picture, tool panel and list
        // together.
        QVERIFY(page.module->grab().save(out + "/question-input.png"));
    }
};

QTEST_MAIN(TestQuestionInput)
#include "test_question_input.moc"
