#include "QuestionItemFixture.h"

#include "PartDocumentWriter.h"
#include "PickListCombo.h"
#include "PickListModel.h"
#include "SpellChecker.h"
#include "uConst.h"
#include "uSaveOptions.h"
#include "uSysParams.h"
#include "uWinPublic.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

using Kind = MessageService::Kind;

namespace {

// The same text form as the stored captureDate and as the date that opens a new question's
// description.
QString today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The columns a save writes on every save; the rest are written only when the row is created.
const QStringList AlwaysWritten{"OriginalCode", "description", "lvl",       "quesType",
                                "examPoint",    "src",         "difficulty"};

// The tag keeps two fillings of one item apart, while level, type and difficulty are the same for
// each tag. The description has blanks around it on purpose: "A" gives two spaces, "A说明", a tab
// and a line break, and a save is expected to store just "A说明".
void fillAttributes(TfraQuestionItem* item, const QString& tag) {
    item->SetOriginalCode(tag + QStringLiteral("-7"));
    item->SetLevel(3);
    item->SetQuesType(QStringLiteral("选择"));
    item->SetDifficulty(QStringLiteral("较难"));
    item->SetPoint(tag + QStringLiteral("二次函数"));
    item->SetSrc(tag + QStringLiteral("期中试卷"));
    item->SetDescription(QStringLiteral("  ") + tag + QStringLiteral("说明\t\n"));
}

// Inserts a question row directly, as another program version or module might have stored it.
void storeRow(const QString& id, const QString& quesType, const QString& difficulty, int lvl,
              const QString& description) {
    // Goes past the item, so values that the pick lists don't hold reach the row. The part columns
    // are left out and get no content here, which matters when a row is compared before and after
    // a save.
    ExecSQL(
        "insert into tb_Question (Id, packId, posId, captureDate, ExamCount, OriginalCode,"
        " description, lvl, quesType, examPoint, src, difficulty, Reason, Remark)"
        " values (?, ?, ?, '2019-03-04', 5, '12', ?, ?, ?, '考点', '来源', ?, '粗心', '旧注')",
        {id, fixture::PackA, QStringLiteral("pos-") + id, description, lvl, quesType, difficulty});
}

// The shipped US English dictionary in the program folder's custom/, with a user word list.
void writeDictionary(const QString& programFolder) {
    const QDir folder(programFolder);
    folder.mkpath("custom");
    for (const QString name : {"en_US.dic", "en_US.aff"})
        QVERIFY(QFile::copy(QStringLiteral(KX_APP_DIR "/custom/") + name,
                            folder.filePath("custom/" + name)));
    // "kolvex" is typed by the marking test and must stay unmarked, which shows that the user list
    // is read as well. The file is closed, and so written out, when this function returns, before
    // the caller makes the item that loads it.
    QFile user(folder.filePath("custom/User.dic"));
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("kolvex\n");
}

// The words of the editor's first paragraph that carry a spelling mark.
QStringList markedWords(PartEditor* editor) {
    // The marks live in the paragraph's layout, not in the character formats of the document, so
    // they are read from there. A range's start and length count characters of the block: for
    // "helo world", start 0 and length 4 give "helo".
    QStringList words;
    const QTextBlock block = editor->document()->firstBlock();
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            words << block.text().mid(r.start, r.length);
    return words;
}

// A right click on the word at `position` of the editor's first paragraph; the menu shown.
QStringList rightClick(PartEditor* editor, QMenu* menu, int position, bool* shown = nullptr) {
    // Raises the editor's menu signal directly instead of sending mouse events. The point comes
    // from the caret rectangle at `position`, so the editor has to be laid out for it to fall on
    // the word.
    QTextCursor c(editor->document());
    c.setPosition(position);
    const QPoint at = editor->cursorRect(c).center();
    emit editor->customContextMenuRequested(at);
    QStringList entries;
    // A disabled entry gets a suffix, so a single list comparison checks both the text and whether
    // it can be chosen.
    for (QAction* a : menu->actions())
        entries << a->text() + (a->isEnabled() ? "" : " (disabled)");
    if (shown)
        *shown = menu->isVisible();
    // Visibility is read before this. Hiding the menu also makes a later call start from a hidden
    // one; otherwise a click that opens nothing would still report a shown menu.
    menu->hide();
    return entries;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests make their own fixture, so rows, triggers and messages of one
// do not reach the next.
class TestQuestionItem : public QObject {
    Q_OBJECT
private slots:
    // A new question takes its type from the last chosen one, so ConstCurTiXing is set before the
    // item is made.
    void newItemDefaults() {
        QuestionItemFixture f;
        IniOptions->ConstCurTiXing = QStringLiteral("解答");
        auto* item = f.newItem();
        QCOMPARE(item->Id().size(), 30);
        QVERIFY(item->Id() != f.item->Id());
        // "-1" stands for no pack chosen yet. It is also what the tests pass to Save to have the
        // picker asked.
        QCOMPARE(item->PackId(), QString("-1"));
        QCOMPARE(item->Level(), 1);
        QCOMPARE(item->QuesType(), QString("解答"));
        QCOMPARE(item->Difficulty(), QString("一般"));
        QCOMPARE(item->Description(), today() + QStringLiteral(" 采集"));
        QCOMPARE(item->OriginalCode(), QString());
        QCOMPARE(item->Point(), QString());
        QCOMPARE(item->Src(), QString());
        QCOMPARE(item->ExamTime(), 0);
        QCOMPARE(item->pcQuestionItem->currentWidget(), item->tsQuestion);
        QCOMPARE(item->CurRve(), item->rveQuestion);
        QStringList captions;
        for (int i = 0; i < item->pcQuestionItem->count(); ++i) {
            captions << item->pcQuestionItem->tabText(i);
            // Each page holds exactly its editor.
            QCOMPARE(item->pcQuestionItem->widget(i)->findChild<PartEditor*>(), item->Parts()[i]);
            QVERIFY(item->Parts()[i]->document()->isEmpty());
        }
        QCOMPARE(captions, TfraQuestionItem::partCaptions());
        // The captions are also compared with literal texts, because the check against
        // partCaptions() alone would still pass if the names or their order changed there.
        QCOMPARE(captions, QStringList({"原始题干", "答案与评析", "错误重现", "同类题", "提高题"}));
        // The attribute panel sits left of the pages.
        QCOMPARE(item->split1->indexOf(item->loCtrlItem), 0);
        QCOMPARE(item->split1->indexOf(item->pcQuestionItem), 1);
        QVERIFY(!item->Exist());
        QCOMPARE(f.messages.records.size(), 0);
    }

    // The item's boxes mirror lists held by the data module, and InitConst refills those from the
    // comma-separated options. The test separates a refill, which must leave the remembered type
    // alone, from a user's choice, which must change it.
    void typeListsFollowTheSharedPickLists() {
        QuestionItemFixture f;
        auto* item = f.item;
        QStringList types;
        for (int i = 0; i < item->cbbQuesType->count(); ++i)
            types << item->cbbQuesType->itemText(i);
        QCOMPARE(types, f.dm->cbbItemQuesTypes->items());
        item->SetQuesType(QStringLiteral("计算"));
        item->SetDifficulty(QStringLiteral("很难"));
        // Read after SetQuesType and before the refill, so the later comparison shows the effect
        // of the refill alone.
        const QString lastTyped = IniOptions->ConstCurTiXing;
        // A refill after the settings dialog keeps both texts and is no user's choice.
        IniOptions->ConstTiXing = QStringLiteral("计算,证明");
        // "计算,证明" leaves two entries in the type box. "计算" is one of them and stays selected; the
        // difficulty list was not changed, and its text has to survive too.
        f.dm->InitConst();
        QCOMPARE(item->QuesType(), QString("计算"));
        QCOMPARE(item->Difficulty(), QString("很难"));
        QCOMPARE(item->cbbQuesType->count(), 2);
        QCOMPARE(IniOptions->ConstCurTiXing, lastTyped);
        // A user's choice becomes the type of the next new question.
        item->cbbQuesType->setCurrentIndex(1);
        // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the
        // signal is raised by hand to play the user's part.
        emit item->cbbQuesType->activated(1);
        QCOMPARE(IniOptions->ConstCurTiXing, QString("证明"));
        QCOMPARE(f.newItem()->QuesType(), QString("证明"));
    }

    void spellingMarksOnlyWhenSwitchedOn_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("off") << false << QStringList();
        QTest::newRow("on") << true << QStringList({"helo", "wrold"});
    }
    // The dictionary and the switch are put in place first and the item is made after them. The
    // fixture's own item was built before either existed, so it is not used here.
    void spellingMarksOnlyWhenSwitchedOn() {
        QFETCH(bool, on);
        QFETCH(QStringList, marked);
        QuestionItemFixture f;
        writeDictionary(f.dir.path());
        IniOptions->QuestionSpellCheck = on;
        auto* item = f.newItem();
        // The dictionary is loaded only for marking.
        QCOMPARE(on ? item->rvSpellChkQuestion->waitUntilReady(10000)
                    : item->rvSpellChkQuestion->isReady(),
                 on);
        // Typed into each part: English misspellings, known words, the user's word, Chinese.
        for (PartEditor* part : item->Parts()) {
            QTest::keyClicks(part, "helo world ");
            // keyClicks sends key presses for Latin characters, so the Chinese text is inserted as
            // a whole. It sits between the English words to show that it is not marked itself and
            // does not disturb the words around it.
            part->insertPlainText(QStringLiteral("求最小值"));
            QTest::keyClicks(part, " kolvex wrold answer");
            QCOMPARE(markedWords(part), marked);
        }
    }

    // Checks the three outcomes of a right click: suggestions on a marked word, one disabled entry
    // when there are none, and no menu elsewhere. It then checks that two parts mark words but
    // offer no menu.
    void spellingMenuOffersSuggestions() {
        QuestionItemFixture f;
        writeDictionary(f.dir.path());
        IniOptions->QuestionSpellCheck = true;
        auto* item = f.newItem();
        // Without a loaded dictionary there are neither marks nor suggestions, so the typing below
        // has to wait for it.
        QVERIFY(item->rvSpellChkQuestion->waitUntilReady(10000));
        // Laid out on a screen, so a click finds its word.
        item->resize(800, 500);
        f.host.resize(800, 500);
        f.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.host));
        item->pcQuestionItem->setCurrentWidget(item->tsAnswer);
        PartEditor* part = item->rveAnswer;
        // The offsets used below follow from this text: "say" covers 0 to 2, "helo" 4 to 7 and
        // "zzzzqqqxj" 9 to 17. Position 6 is inside "helo" and 1 inside "say". Once "helo" has
        // become "hello", the long word moves to 10 to 18, and 13 is still inside it.
        QTest::keyClicks(part, "say helo zzzzqqqxj hello");
        bool shown = false;
        // On a marked word: the checker's suggestions; the chosen one replaces the word.
        QStringList entries = rightClick(part, item->pmAnswer, 6, &shown);

        QVERIFY(shown);
        QCOMPARE(entries, item->rvSpellChkQuestion->suggestions("helo"));
        QVERIFY2(entries.contains("hello"), qPrintable(entries.join(',')));
        // The entry is found by its text, not by a fixed place, as the order of suggestions is the
        // dictionary's. The actions stay in the menu after it has been hidden, so they can still
        // be triggered.
        item->pmAnswer->actions().at(int(entries.indexOf("hello")))->trigger();
        QCOMPARE(part->toPlainText(), QString("say hello zzzzqqqxj hello"));
        // A marked word without suggestions: the single disabled entry.
        entries = rightClick(part, item->pmAnswer, 13, &shown);
        QVERIFY(shown);
        QCOMPARE(entries, QStringList({"（不需要更正） (disabled)"}));
        // A word that is not marked: no menu.
        entries = rightClick(part, item->pmAnswer, 1, &shown);
        QVERIFY(!shown);
        QCOMPARE(entries, QStringList());
        // 同类题 and 提高题 have no spelling menu.
        for (auto [editor, menu] : {qMakePair(item->rveSimilar, item->pmSimilar),
                                    qMakePair(item->rveImprove, item->pmImprove)}) {
            // An editor's parent is its page, so this brings the right page to the front before
            // typing and clicking.
            item->pcQuestionItem->setCurrentWidget(editor->parentWidget());
            QTest::keyClicks(editor, "helo");
            QCOMPARE(markedWords(editor), QStringList({"helo"}));
            QCOMPARE(rightClick(editor, menu, 2, &shown), QStringList());
            QVERIFY(!shown);
        }
    }

    // "编辑" opens the parameters on the question types; closing it refills the type lists.
    void editButtonEditsTheQuestionTypes() {
        // The button opens a modal dialog and click() does not return until that closes, so what
        // the user does in it has to be queued beforehand.
        QuestionItemFixture f;
        f.item->SetQuesType(QStringLiteral("选择"));
        int shownTab = -1;
        // Runs inside the dialog's own event loop. If another window or none is active, it leaves
        // shownTab at -1 and the comparison after the click fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfrmSysParams*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shownTab = dialog->tabCtrlParams->currentIndex();
            dialog->mmoParams->setPlainText(QStringLiteral("选择\n作图"));
            // Leaving through btnCancel does not drop the edit: the two typed lines are expected
            // in the options afterwards, joined by a comma as "选择,作图".
            dialog->btnCancel->click();
        });
        f.item->btnEditConst->click();
        QCOMPARE(shownTab, 2);
        QCOMPARE(IniOptions->ConstTiXing, QString("选择,作图"));
        QCOMPARE(f.item->cbbQuesType->count(), 2);
        QCOMPARE(f.item->cbbQuesType->itemText(1), QString("作图"));
        QCOMPARE(f.item->QuesType(), QString("选择"));
        QCOMPARE(f.messages.count(Kind::Error), 0);
    }

    void pageChangeRaisesSetRveAction() {
        QuestionItemFixture f;
        QList<PartEditor*> seen;
        // The handler asks the item for its current editor at the moment it is called, so the test
        // also proves that the page has already changed by then.
        f.item->OnSetRveAction = [&] { seen << f.item->CurRve(); };
        f.item->pcQuestionItem->setCurrentIndex(3);
        f.item->pcQuestionItem->setCurrentIndex(4);
        QCOMPARE(seen, QList<PartEditor*>({f.item->rveSimilar, f.item->rveImprove}));
        f.item->OnSetRveAction = nullptr;
        f.item->pcQuestionItem->setCurrentIndex(0); // unassigned: nothing to raise
        QCOMPARE(f.item->CurRve(), f.item->rveQuestion);
    }

    // The picker is put back to the real dialog here, and the queued call rejects it from within
    // its event loop. A cancelled save returns false but is no error, so neither a message nor
    // lastError is expected.
    void saveWithThePickerCancelledWritesNothing() {
        QuestionItemFixture f;
        f.item->selectPackId = [] { return SelectPackId(); }; // the real dialog
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<TfrmSaveOptions*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        QCOMPARE(f.item->Save("-1"), false);
        QCOMPARE(fixture::questionCount(), 0);
        // The empty answer of the cancelled picker replaces the "-1" the item started with.
        QCOMPARE(f.item->PackId(), QString());
        QCOMPARE(f.item->lastError(), QString());
        QCOMPARE(f.messages.count(Kind::Error), 0);
        QVERIFY(!f.item->Exist());
    }

    // A real pack id is used as given and the picker is not asked; "-1" asks it exactly once. Both
    // ways have to end in the same row.
    void saveNewRowWithAPackGivenOrPicked_data() {
        QTest::addColumn<QString>("packGiven");
        QTest::addColumn<int>("pickerCalls");
        QTest::newRow("pack given") << fixture::PackB << 0;
        QTest::newRow("picked") << "-1" << 1;
    }
    void saveNewRowWithAPackGivenOrPicked() {
        QFETCH(QString, packGiven);
        QFETCH(int, pickerCalls);
        QuestionItemFixture f;
        f.pickerAnswer = fixture::PackB;
        fillAttributes(f.item, "A");
        f.item->SetExamTime(4);
        fixture::writeFormattedText(f.item->rveAnswer);
        QVERIFY(f.item->Save(packGiven));
        QCOMPARE(f.pickerCalls, pickerCalls);
        const QVariantMap row = fixture::storedRow(f.item->Id());
        QCOMPARE(row.value("packId").toString(), fixture::PackB);
        // A newly created row takes its own Id as its posId.
        QCOMPARE(row.value("posId").toString(), f.item->Id());
        QCOMPARE(row.value("captureDate").toString(), today());
        QCOMPARE(row.value("ExamCount").toInt(), 4);
        QCOMPARE(row.value("OriginalCode").toString(), QString("A-7"));
        QCOMPARE(row.value("description").toString(), QString("A说明"));
        QCOMPARE(row.value("lvl").toInt(), 3);
        QCOMPARE(row.value("quesType").toString(), QString("选择"));
        QCOMPARE(row.value("difficulty").toString(), QString("较难"));
        QCOMPARE(row.value("examPoint").toString(), QString("A二次函数"));
        QCOMPARE(row.value("src").toString(), QString("A期中试卷"));
        // Reason and Remark are not part of what a save writes, so a new row has them null, not
        // empty.
        QVERIFY(row.value("Reason").isNull());
        QVERIFY(row.value("Remark").isNull());
        // Only the answer has text here, yet the other parts must carry the KXPD marker as well:
        // an empty part is stored as an empty document, not as null.
        for (const QString& column : TfraQuestionItem::partColumns())
            QVERIFY2(row.value(column).toByteArray().startsWith("KXPD"), qPrintable(column));
        QCOMPARE(f.item->PackId(), fixture::PackB);
        QCOMPARE(f.item->CaptureDate(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QVERIFY(f.item->Exist());
        QCOMPARE(f.messages.records.size(), 0);
    }

    // A save of a stored question updates its contents and leaves pack, posId, captureDate and
    // ExamCount as they are in the row.
    void savingAnExistingRowKeepsItsPlace() {
        QuestionItemFixture f;
        fillAttributes(f.item, "A");
        f.item->SetExamTime(2);
        QVERIFY(f.item->Save(fixture::PackA));
        const QString id = f.item->Id();
        // The row is changed behind the item's back. Were a save to write these columns again, it
        // would put today's date and the item's Id back, and the checks below would see it.
        ExecSQL("update tb_Question set captureDate = '2020-01-02', posId = 'moved' where Id = ?",
                {id});
        fillAttributes(f.item, "B");
        f.item->SetLevel(9);
        f.item->SetExamTime(7);
        fixture::writeFormattedText(f.item->rveImprove);
        // Taken before the save, so the stored bytes are compared with the document as the user
        // left it.
        const QByteArray improve = PartDocumentWriter::save(*f.item->rveImprove->document());
        QVERIFY(f.item->Save(fixture::PackB)); // the pack given is not used for a stored row
        QCOMPARE(f.pickerCalls, 0);
        QCOMPARE(fixture::questionCount(), 1);
        const QVariantMap row = fixture::storedRow(id);
        QCOMPARE(row.value("packId").toString(), fixture::PackA);
        QCOMPARE(row.value("posId").toString(), QString("moved"));
        QCOMPARE(row.value("captureDate").toString(), QString("2020-01-02"));
        // The item was set to 7 after the first save, but the row keeps the 2 it was created with.
        QCOMPARE(row.value("ExamCount").toInt(), 2);
        QCOMPARE(row.value("OriginalCode").toString(), QString("B-7"));
        QCOMPARE(row.value("examPoint").toString(), QString("B二次函数"));
        QCOMPARE(row.value("description").toString(), QString("B说明"));
        QCOMPARE(row.value("lvl").toInt(), 9);
        QCOMPARE(row.value("improveQuestion").toByteArray(), improve);
        QCOMPARE(f.item->Id(), id);
    }

    // SaveAs asks for a pack, creates a row under a new Id and moves the item on to that row. The
    // first row has to stay the same in each column, which is why whole rows are compared.
    void saveAsMakesASecondRowAndLeavesTheFirst() {
        QuestionItemFixture f;
        fillAttributes(f.item, "A");
        fixture::writeFormattedText(f.item->rveQuestion);
        QVERIFY(f.item->Save(fixture::PackA));
        const QString first = f.item->Id();
        ExecSQL("update tb_Question set captureDate = '2020-01-02', Reason = '粗心' where Id = ?",
                {first});
        const QVariantMap before = fixture::storedRow(first);

        // Cancelled: nothing changes but the pack the item holds.
        QCOMPARE(f.item->SaveAs(), false);
        QCOMPARE(f.item->Id(), first);
        QCOMPARE(f.item->PackId(), QString());
        QCOMPARE(fixture::questionCount(), 1);

        // Until this is set the picker answers with nothing, which is what made the call above
        // count as cancelled.
        f.pickerAnswer = fixture::PackB;
        fillAttributes(f.item, "C");
        QVERIFY(f.item->SaveAs());
        const QString second = f.item->Id();
        QVERIFY(second != first);
        QCOMPARE(second.size(), 30);
        QCOMPARE(fixture::questionCount(), 2);
        QCOMPARE(fixture::storedRow(first), before);
        const QVariantMap copy = fixture::storedRow(second);
        QCOMPARE(copy.value("packId").toString(), fixture::PackB);
        QCOMPARE(copy.value("posId").toString(), second);
        QCOMPARE(copy.value("captureDate").toString(), today());
        QCOMPARE(copy.value("OriginalCode").toString(), QString("C-7"));
        // The question part was not edited between the two saves, so writing it again has to give
        // identical bytes.
        QCOMPARE(copy.value("question"), before.value("question"));
        // From now on the item stands for the copy.
        f.item->SetSrc(QStringLiteral("再改"));
        // The copy has a row by now, so "-1" is not a request for a pack here; the save only
        // updates that row.
        QVERIFY(f.item->Save("-1"));
        QCOMPARE(fixture::storedRow(second).value("src").toString(), QString("再改"));
        QCOMPARE(fixture::storedRow(first), before);
    }

    void loadDataOfAnUnknownIdGivesANewQuestion() {
        QuestionItemFixture f;
        f.item->SetOriginalCode(QStringLiteral("5"));
        const QString before = f.item->Id();
        // An Id that isn't in the store is not taken over and gives no message: the item becomes a
        // fresh question with an Id of its own and no pack.
        f.item->LoadData(QStringLiteral("nosuchid"));
        QCOMPARE(f.item->Id().size(), 30);
        QVERIFY(f.item->Id() != before);
        QVERIFY(f.item->Id() != QString("nosuchid"));
        QCOMPARE(f.item->PackId(), QString("-1"));
        QCOMPARE(f.messages.records.size(), 0);
    }

    // A type or difficulty removed from the lists since, and a level far out of the usual range:
    // loading and saving changes nothing but the trimmed description.
    void storedValuesOutsideTheListsStay() {
        // Values in the row win over the lists: the item has to show and write back what it
        // loaded, without adding it to the shared lists or forcing the level into a range.
        QuestionItemFixture f;
        storeRow("old1", "旧题型", "超难", 5000, "  旧说明 \r\n");
        f.item->LoadData("old1");
        QCOMPARE(f.item->QuesType(), QString("旧题型"));
        QCOMPARE(f.item->Difficulty(), QString("超难"));
        QCOMPARE(f.item->Level(), 5000);
        QCOMPARE(f.item->Reason(), QString("粗心"));
        QCOMPARE(f.item->Remark(), QString("旧注"));
        QCOMPARE(f.item->PackId(), fixture::PackA);
        QCOMPARE(f.item->CaptureDate(), QDateTime(QDate(2019, 3, 4), QTime(0, 0)));
        f.dm->InitConst(); // a refill keeps them too
        QCOMPARE(f.item->QuesType(), QString("旧题型"));
        QVERIFY(!f.dm->cbbItemQuesTypes->items().contains("旧题型"));
        QVariantMap before = fixture::storedRow("old1");
        QVERIFY(f.item->Save("-1"));
        QCOMPARE(f.pickerCalls, 0);
        QVariantMap after = fixture::storedRow("old1");
        QCOMPARE(after.value("description").toString(), QString("旧说明"));
        // storeRow left the part columns without content and the save fills them with empty
        // documents, so they differ rightly and are taken out of both maps before the rest is
        // compared.
        for (const QString& column : TfraQuestionItem::partColumns())
            after.remove(column), before.remove(column);
        after.remove("description"), before.remove("description");
        QCOMPARE(after, before);
        // Another question's listed value still shows normally in the same box, and so does
        // another unlisted one.
        f.item->SetQuesType(QStringLiteral("填空"));
        QCOMPARE(f.item->QuesType(), QString("填空"));
        storeRow("old2", "更旧的题型", "超难", 1, "");
        // Loads one unlisted type straight after another, so the box has to replace "旧题型" by
        // "更旧的题型" and not keep the first one.
        f.item->LoadData("old1");
        f.item->LoadData("old2");
        QCOMPARE(f.item->QuesType(), QString("更旧的题型"));
        QCOMPARE(f.item->Difficulty(), QString("超难"));
    }

    // A part the store refuses: nothing is written, nothing changed, the failure is shown.
    void aFailingPartStoreWritesNothing_data() {
        QTest::addColumn<bool>("stored"); // the row exists before the save
        QTest::addColumn<QString>("trigger");
        // The trigger looks at the third part of the new row and refuses it once that part has
        // bytes, so the check afterwards can show that no half-filled row remains.
        QTest::newRow("new row, third part refused")
            << false
            << "create trigger refuse_annex before insert on tb_Question"
               " when length(new.annex) > 0 begin select raise(abort, '错误重现被拒绝'); end;";
        // SQLite fires this trigger when an update names improveQuestion, the last of the five
        // parts. Anything the save wrote before that point has to be undone.
        QTest::newRow("stored row, last part refused")
            << true
            << "create trigger refuse_improve before update of improveQuestion on tb_Question"
               " begin select raise(abort, '提高题被拒绝'); end;";
    }
    // After a refused save the row, the number of rows and the item's pack must be as before, with
    // exactly one message, whose text lastError repeats.
    void aFailingPartStoreWritesNothing() {
        QFETCH(bool, stored);
        QFETCH(QString, trigger);
        QuestionItemFixture f;
        fillAttributes(f.item, "A");
        if (stored)
            QVERIFY(f.item->Save(fixture::PackA));
        // For the new question there is no row yet, so this records what storedRow gives for a
        // missing one, and the same is expected after the failed save.
        const QVariantMap before = fixture::storedRow(f.item->Id());
        ExecSQL(trigger);
        fillAttributes(f.item, "B");
        fixture::writeFormattedText(f.item->rveAnnex);
        fixture::writeFormattedText(f.item->rveImprove);
        QCOMPARE(f.item->Save(fixture::PackB), false);
        QCOMPARE(f.messages.count(Kind::Error), 1);
        QVERIFY(
            f.messages.lastText(Kind::Error).contains(stored ? "提高题被拒绝" : "错误重现被拒绝"));
        QCOMPARE(f.item->lastError(), f.messages.lastText(Kind::Error));
        QCOMPARE(fixture::questionCount(), stored ? 1 : 0);
        QCOMPARE(fixture::storedRow(f.item->Id()), before);
        // The new item goes back to "-1" although PackB was passed in, so a later save without a
        // pack would ask again.
        QCOMPARE(f.item->PackId(), stored ? fixture::PackA : QString("-1"));
        // raise(abort) undoes the failing statement but leaves an open transaction open, so the
        // save itself has to end it. Left open, it would get in the way of later saves on this
        // connection.
        QVERIFY(!f.dm->conMain->inTransaction());
        // Once the store takes it again, the same item saves.
        ExecSQL("drop trigger " + QString(stored ? "refuse_improve" : "refuse_annex"));
        QVERIFY(f.item->Save(fixture::PackB));
        QCOMPARE(fixture::storedRow(f.item->Id()).value("OriginalCode").toString(), QString("B-7"));
    }

    // The picker has already answered PackB and a new Id is needed before the insert is refused,
    // so both have to be put back. A cancelled picker differs: there the pack is left empty.
    void saveAsThatFailsKeepsTheItemOnItsRow() {
        QuestionItemFixture f;
        QVERIFY(f.item->Save(fixture::PackA));
        const QString first = f.item->Id();
        ExecSQL("create trigger refuse_copies before insert on tb_Question"
                " begin select raise(abort, '不能再存'); end;");
        f.pickerAnswer = fixture::PackB;
        QCOMPARE(f.item->SaveAs(), false);
        QCOMPARE(f.item->Id(), first);
        QCOMPARE(f.item->PackId(), fixture::PackA);
        QCOMPARE(fixture::questionCount(), 1);
        QCOMPARE(f.messages.count(Kind::Error), 1);
    }

    void insertPictureIntoAnEmptiedAndAFilledEditor() {
        QuestionItemFixture f;
        PartEditor* empty = f.item->rveAnswer;
        InsertPicture(empty, fixture::patternImage(40, 20), QStringLiteral("pic-1"));
        // An empty document already has one paragraph, and the picture goes into that one instead
        // of leaving a blank line above it.
        QCOMPARE(empty->document()->blockCount(), 1);
        QList<PartItem> items = PartItems::list(*empty->document());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].kind, PartItemKind::Picture);
        QCOMPARE(PartItems::picture(*empty->document(), 0)->name, QString("pic-1"));
        QCOMPARE(PartItems::picture(*empty->document(), 0)->vAlign, PictureVAlign::Baseline);
        QVERIFY(PartItems::picture(*empty->document(), 0)->isPng());

        PartEditor* filled = f.item->rveAnnex;
        fixture::writeFormattedText(filled);
        const QString text = filled->document()->firstBlock().text();
        InsertPicture(filled, fixture::patternImage(40, 20), QStringLiteral("pic-2"));
        // Behind existing text the picture gets a paragraph of its own, so one paragraph becomes
        // two and the text in the first is untouched.
        QCOMPARE(filled->document()->blockCount(), 2);
        QCOMPARE(filled->document()->firstBlock().text(), text);
        items = PartItems::list(*filled->document());
        QCOMPARE(items.last().kind, PartItemKind::Picture);
        QVERIFY(items.last().startsParagraph);
        QVERIFY(f.item->HasImage());
    }

    void hasImageLooksAtEveryPart() {
        QuestionItemFixture f;
        QVERIFY(!f.item->HasImage());
        // Formatted text goes into the first four parts and the only picture into the fifth, so
        // neither mistaking text for a picture nor stopping before the last part would pass.
        for (PartEditor* part : f.item->Parts().mid(0, 4))
            fixture::writeFormattedText(part);
        QVERIFY(!f.item->HasImage());
        InsertPicture(f.item->rveImprove, fixture::patternImage(8, 8), QStringLiteral("p"));
        QVERIFY(f.item->HasImage());
    }

    void resizePictures_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QSize>("expected");
        // Sizes are cut, not rounded: 101 × 50 / 100 is 50.5 and gives 50, and 51 gives 25.5 and
        // so 25.
        QTest::newRow("101x51 at 50") << QSize(101, 51) << 50 << QSize(50, 25);
        QTest::newRow("101x51 at 100") << QSize(101, 51) << 100 << QSize(101, 51);
        QTest::newRow("1x1 at 50 never zero") << QSize(1, 1) << 50 << QSize(1, 1);
        // 3 × 10 / 100 is 0.3, which would be cut to 0; a side never goes below 1, so the result
        // is 20 by 1.
        QTest::newRow("200x3 at 10") << QSize(200, 3) << 10 << QSize(20, 1);
        QTest::newRow("40x30 at 250") << QSize(40, 30) << 250 << QSize(100, 75);
    }
    void resizePictures() {
        QFETCH(QSize, size);
        QFETCH(int, zoom);
        QFETCH(QSize, expected);
        QuestionItemFixture f;
        PartEditor* part = f.item->rveSimilar;
        fixture::writeFormattedText(part);
        // A JPEG that was never named: resizing names it and stores it as PNG.
        PartPicture jpeg;
        QBuffer buffer(&jpeg.bytes);
        buffer.open(QIODevice::WriteOnly);
        fixture::patternImage(size.width(), size.height()).save(&buffer, "JPEG");
        // InsertPicture stores a PNG, so it serves only to make the place; setPicture then swaps
        // in the unnamed JPEG. The new picture is the last item of the part, hence the index.
        InsertPicture(part, fixture::patternImage(size.width(), size.height()), QString());
        const int index = int(PartItems::list(*part->document()).size()) - 1;
        PartItems::setPicture(part->document(), index, jpeg);
        const QString text = part->document()->firstBlock().text();
        QVERIFY(f.item->ResizeImg(zoom, part));
        const auto picture = PartItems::picture(*part->document(), index);
        QCOMPARE(picture->image().size(), expected);
        QVERIFY(picture->isPng());
        // The picture had no name, so it is given one of 30 characters, the length the question
        // Ids have too.
        QCOMPARE(picture->name.size(), 30);
        QCOMPARE(part->document()->firstBlock().text(), text);
    }

    // A zoom of 0 is refused with one message, and the picture's bytes stay as they were instead
    // of shrinking to the one-pixel minimum.
    void resizeRefusesAZoomOfZero() {
        QuestionItemFixture f;
        InsertPicture(f.item->rveQuestion, fixture::patternImage(10, 10), QStringLiteral("p"));
        const QByteArray before = PartItems::picture(*f.item->rveQuestion->document(), 0)->bytes;
        QCOMPARE(f.item->ResizeAllImg(0), false);
        QCOMPARE(f.messages.count(Kind::Error), 1);
        QCOMPARE(PartItems::picture(*f.item->rveQuestion->document(), 0)->bytes, before);
    }

    void resizeAllTakesEveryPart() {
        QuestionItemFixture f;
        for (PartEditor* part : f.item->Parts())
            InsertPicture(part, fixture::patternImage(60, 40), NewId());
        QVERIFY(f.item->ResizeAllImg(50));
        for (PartEditor* part : f.item->Parts())
            QCOMPARE(PartItems::picture(*part->document(), 0)->image().size(), QSize(30, 20));
    }

    void whiteningKeepsNameAndPlacement() {
        QuestionItemFixture f;
        // Both settings steer the whitening, so they are fixed here to keep the pixel checks
        // independent of the defaults.
        IniOptions->ConstPiaoBai_WinSize = 30;
        IniOptions->ConstPiaoBai_Offset = 20;
        PartEditor* part = f.item->rveAnswer;
        fixture::writeFormattedText(part);
        // The paper's grey rises from 150 at the left edge to 213 at the right, and the stroke of
        // grey 10 stands in column 32, rows 20 to 43.
        QImage shaded(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                shaded.setPixel(x, y, qRgb(150 + x, 150 + x, 150 + x)); // paper in a shadow
        for (int y = 20; y < 44; ++y)
            shaded.setPixel(32, y, qRgb(10, 10, 10)); // a pen stroke
        InsertPicture(part, shaded, QStringLiteral("keep-me"));
        // The formatted text makes up items 0 to 2, so the picture is item 3. Alignment and tag
        // are changed from what InsertPicture gave, or losing them in the whitening would go
        // unnoticed.
        PartPicture middle = *PartItems::picture(*part->document(), 3);
        middle.vAlign = PictureVAlign::Middle;
        middle.tag = QStringLiteral("t1");
        PartItems::setPicture(part->document(), 3, middle);
        const QString text = part->document()->firstBlock().text();
        f.item->PiaoBaiAllImg();
        const auto picture = PartItems::picture(*part->document(), 3);
        QCOMPARE(picture->name, QString("keep-me"));
        QCOMPARE(picture->tag, QString("t1"));
        QCOMPARE(picture->vAlign, PictureVAlign::Middle);
        QVERIFY(picture->isPng());
        const QImage white = picture->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(white.size(), QSize(64, 64));
        // Point (32, 30) is on the stroke and must turn pure black. The paper at (10, 30) is grey
        // 160 and at (60, 5) grey 210, and both must come out pure white in spite of the shadow.
        QCOMPARE(white.pixel(32, 30), qRgb(0, 0, 0));
        QCOMPARE(white.pixel(10, 30), qRgb(255, 255, 255));
        QCOMPARE(white.pixel(60, 5), qRgb(255, 255, 255));
        QCOMPARE(part->document()->firstBlock().text(), text);
        // A part without pictures keeps its text and formats.
        const QStringList plain = fixture::describePart(f.item->rveQuestion->document());
        f.item->PiaoBaiImg(f.item->rveQuestion);
        QCOMPARE(fixture::describePart(f.item->rveQuestion->document()), plain);
    }

    // A part whose stored bytes cannot be read is reported, shown empty and stored unchanged.
    void anUnreadablePartIsKept() {
        QuestionItemFixture f;
        storeRow("bad1", "填空", "一般", 1, "");
        // The data begins with the right marker, but what follows is no document.
        // QByteArrayLiteral takes the length from the literal, so the zero byte in the middle does
        // not cut it short.
        const QByteArray damaged = QByteArrayLiteral("KXPD\x01\x00garbage");
        ExecSQL("update tb_Question set answer = ? where Id = 'bad1'", {damaged});
        f.item->LoadData("bad1");
        QCOMPARE(f.messages.count(Kind::Warning), 1);
        QVERIFY(f.messages.lastText(Kind::Warning).contains("答案与评析"));
        QVERIFY(f.item->rveAnswer->document()->isEmpty());
        // The editor is empty now, but the user has not touched it, so this save has to write the
        // loaded bytes back and not an empty document.
        QVERIFY(f.item->Save("-1"));
        QCOMPARE(fixture::storedRow("bad1").value("answer").toByteArray(), damaged);
        // What the user writes into the emptied part replaces it.
        fixture::writeFormattedText(f.item->rveAnswer);
        QVERIFY(f.item->Save("-1"));
        QVERIFY(fixture::storedRow("bad1").value("answer").toByteArray() != damaged);
    }

    // Saved, the item gone, and a new process on the same store file loads the same question.
    void savedQuestionReadsBackInANewProcess() {
        QString storeDir;
        QStringList expected;
        {
            // The block ends the fixture, and with it the item and its use of the store, before
            // the other process opens the same file.
            QuestionItemFixture f;
            // The folder has to outlive the fixture for the child process; it is removed by hand
            // further down.
            f.dir.setAutoRemove(false);
            storeDir = f.dir.path();
            fillAttributes(f.item, "R");
            fixture::writeFormattedText(f.item->rveQuestion);
            InsertPicture(f.item->rveQuestion, fixture::patternImage(120, 80), NewId());
            InsertPicture(f.item->rveAnnex, fixture::patternImage(33, 17, qRgb(0, 160, 0)),
                          NewId());
            fixture::writeFormattedText(f.item->rveImprove);
            QVERIFY(f.item->Save(fixture::PackA));
            // The description is a list of text lines whose first entry is the question's Id,
            // which is handed to the child below.
            expected = fixture::describeItem(*f.item);
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KX_ITEM_STORE_DIR", storeDir);
        env.insert("KX_ITEM_ID", expected.first());
        child.setProcessEnvironment(env);
        // The slot name as argument makes QtTest run that one slot alone. The two environment
        // variables tell it that it is the child and which question to load.
        child.start(QCoreApplication::applicationFilePath(), {"loadInAnotherProcess"});
        QVERIFY(child.waitForFinished(30000));
        const QString report = QDir(storeDir).filePath("loaded.txt");
        QFile file(report);
        // The report exists only if the child got as far as writing it, so if it can't be opened,
        // the child's output is shown as the reason.
        QVERIFY2(file.open(QIODevice::ReadOnly), child.readAllStandardOutput().constData());
        const QString loaded = QString::fromUtf8(file.readAll());
        file.close();
        // Comes before the comparisons, because a failing one returns at once and would leave the
        // folder behind. The report has been read and closed by then.
        QDir(storeDir).removeRecursively();
        QCOMPARE(child.exitCode(), 0);
        if (loaded != expected.join('\n'))
            qWarning().noquote() << "saved:\n" << expected.join('\n') << "\nloaded:\n" << loaded;
        QCOMPARE(loaded, expected.join('\n'));
    }

    // The other half of the test above, run only in the child process.
    void loadInAnotherProcess() {
        // In a normal run of the whole program the variable is not set and the slot is skipped.
        const QString dir = qEnvironmentVariable("KX_ITEM_STORE_DIR");
        if (dir.isEmpty())
            QSKIP("runs as the child of savedQuestionReadsBackInANewProcess");
        DataModuleFixture f(false);
        // Opens the store file the parent left instead of a fresh one; the pick lists are filled
        // after that and before the item is built.
        f.dm->ConnectDatabase(f.dm->conMain, QDir(dir).filePath("Varnok_SV5.db"));
        f.dm->InitConst();
        QWidget host;
        PartStyle style;
        auto* item = new TfraQuestionItem(&host);
        item->InitQuestionItemLayout(&style);
        item->LoadData(qEnvironmentVariable("KX_ITEM_ID"));
        QFile file(QDir(dir).filePath("loaded.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Uses the same description as the parent, so the two texts can be compared as they are.
        // It is written last, after the load has finished.
        file.write(fixture::describeItem(*item).join('\n').toUtf8());
    }
};

// Supplies a main() with a QApplication, which the widgets need, and handles the slot names on the
// command line that the child process is started with.
QTEST_MAIN(TestQuestionItem)
#include "test_question_item.moc"
