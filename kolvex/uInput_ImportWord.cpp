/*
 * Lets the user open a Word document beside a column of question tabs, cut the document into
 * questions and store them. A chosen file is loaded into a fresh viewer, and the cutting methods
 * read its WordDocument by paragraph numbers and character positions. Before cutting, list numbers
 * are turned into plain text, so positions must be read after that step. Each piece becomes a
 * TfraQuestionItem on its own tab, which remembers the file and paragraph it came from so that
 * selecting the tab can scroll the document there. Saving clears the modified flags of the parts,
 * and those flags together with Exist() decide whether closing or cutting again must ask first.
 */
#include "uInput_ImportWord.h"

#include "CaptureController.h"
#include "DocConverter.h"
#include "OfficeViewer.h"
#include "PartDocumentReader.h"
#include "PartEditor.h"
#include "PartStyle.h"
#include "PickListCombo.h"
#include "PickListModel.h"
#include "QuestionNumberPattern.h"
#include "WordDocument.h"
#include "uCapture.h"
#include "uConst.h"
#include "uDmMain.h"
#include "uFraQuestionItem.h"
#include "uIniOptions.h"
#include "uInput_ImportWord_SetBaseNo.h"
#include "uMyInputBox.h"
#include "uPublic_Progress.h"
#include "uRvePublic.h"
#include "uSysParams.h"
#include "uWinPublic.h"
#include "DatabaseError.h"
#include "MessageService.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QToolBar>
#include <QVBoxLayout>

using dataset::DatabaseError;

// Returns the page at index, or nullptr for a null control or an index out of range.
// CurQuestionItem relies on this when no tab is current and the index is -1.
QWidget* GetPageControl(int index, QTabWidget* pageControl) {
    if (!pageControl || index < 0 || index >= pageControl->count())
        return nullptr;
    return pageControl->widget(index);
}

// Keeps the tab change handler off for a scope and puts it back however the scope ends, so an
// error in a cut never leaves the document unfollowed.
class TabChangeDetached {
public:
    // Remembers the earlier state instead of assuming it was on, so scopes can nest: a batch
    // import turns the handler off, clearTabs turns it off again inside, and the end of the inner
    // scope restores "off", not "on".
    explicit TabChangeDetached(TfrmInput_ImportWord* window)
        : m_window(window), m_was(window->m_changeHandlerAttached) {
        m_window->m_changeHandlerAttached = false;
    }
    ~TabChangeDetached() { m_window->m_changeHandlerAttached = m_was; }
    // A copy would restore the flag a second time, at the wrong moment.
    TabChangeDetached(const TabChangeDetached&) = delete;
    TabChangeDetached& operator=(const TabChangeDetached&) = delete;

private:
    TfrmInput_ImportWord* m_window;
    bool m_was;
};

namespace {

const char* const kNoDocument = "请先打开相关文档再进行操作！";
const char* const kNotSaved = "保存没有成功！\n请指定要保存的目录！";

// Runs the capture window modally and returns the selected picture. Cancelling gives a null image,
// which the caller tests with isNull(). The picture is taken before img1 is cleared.
QImage captureFromScreen(QWidget* owner) {
    TfrmCapture capture(owner);
    capture.Init();
    QImage picture;
    if (capture.exec() == QDialog::Accepted)
        picture = capture.selectedImage();
    capture.img1->clearPicture();
    return picture;
}

// Writes base and style only when the dialog is accepted; after a cancel the caller's values are
// untouched.
bool askNumbering(QWidget* owner, int* base, int* style) {
    TfrmInput_ImportWord_SetBaseNo dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *base = dialog.spinEdtNo->value();
    *style = dialog.cbbCodeStyle->currentIndex();
    return true;
}

// A stored item counts as unchanged until its parts are edited again.
void markSaved(TfraQuestionItem* item) {
    // hasUnsavedItems reads these same flags, so without this step a question just stored would
    // still trigger the warning about unsaved work.
    for (PartEditor* part : item->Parts())
        part->document()->setModified(false);
}

} // namespace

// The order matters: the actions must exist before InitLayout, which puts them on the toolbars and
// sets the enabled state of one of them. The three callables are set first as defaults for
// choosing a pack, capturing and asking for numbering.
TfrmInput_ImportWord::TfrmInput_ImportWord(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      LayoutImportWord(QStringLiteral("LayoutImportWord")) {
    setObjectName(QStringLiteral("frmInput_ImportWord"));
    setWindowTitle(QStringLiteral("从Word文档中导入题目"));
    setModal(true);
    selectPackId = [] { return SelectPackId(); };
    takeCapture = [this] { return captureFromScreen(this); };
    // The leading :: selects the free function above rather than the member of the same name that
    // is being assigned here.
    askNumbering = [this](int* base, int* style) { return ::askNumbering(this, base, style); };
    rvStyle2 = new PartStyle(this);
    rvStyle2->setObjectName(QStringLiteral("rvStyle2"));
    createActions();
    InitLayout();
    setWindowState(Qt::WindowMaximized);
}

TfrmInput_ImportWord::~TfrmInput_ImportWord() {
    LayoutImportWord.store();
}

// Creates an action owned by the window. With a null run nothing is connected to its trigger,
// which is how the capture actions are made.
QAction* TfrmInput_ImportWord::makeAction(const char* name, const QString& caption,
                                          void (TfrmInput_ImportWord::*run)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (run)
        connect(action, &QAction::triggered, this, run);
    // Adding the action to the window itself lets its shortcut work even when no visible toolbar
    // holds it.
    addAction(action);
    return action;
}

void TfrmInput_ImportWord::createActions() {
    using W = TfrmInput_ImportWord;
    actImport_Open = makeAction("actImport_Open", QStringLiteral("打开文件"), &W::actImport_OpenExecute);
    actImport_Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actImport_Batch_Question = makeAction("actImport_Batch_Question", QStringLiteral("批量导入题目"),
                                          &W::actImport_Batch_QuestionExecute);
    actImport_Single_Question = makeAction("actImport_Single_Question", QStringLiteral("导入单题"),
                                           &W::actImport_Single_QuestionExecute);
    actImport_Back = makeAction("actImport_Back", QStringLiteral("后台导入（无法正常打开word文件时使用）"),
                                &W::actImport_BackExecute);
    actImport_EditQuesType = makeAction("actImport_EditQuesType", QStringLiteral("编辑题型"),
                                        &W::actImport_EditQuesTypeExecute);
    actImport_ClearBullet = makeAction("actImport_ClearBullet", QStringLiteral("清除列表格式"),
                                       &W::actImport_ClearBulletExecute);
    actImport_SetNo = makeAction("actImport_SetNo", QStringLiteral("自动设置编号"), &W::actImport_SetNoExecute);
    actCap_CurCap = makeAction("actCap_CurCap", QStringLiteral("截取到当前题目"), &W::actCap_CurCapExecute);
    actCap_CurCap->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    actSave_All = makeAction("actSave_All", QStringLiteral("保存全部"), &W::actSave_AllExecute);
    actSave_As = makeAction("actSave_As", QStringLiteral("另存当前项"), &W::actSave_AsExecute);
    actSave_InsertBlank = makeAction("actSave_InsertBlank", QStringLiteral("插入空白题目"),
                                     &W::actSave_InsertBlankExecute);
    actSave_ChangeNum = makeAction("actSave_ChangeNum", QStringLiteral("更改当前题号"),
                                   &W::actSave_ChangeNumExecute);
    actSave_ClearAll = makeAction("actSave_ClearAll", QStringLiteral("清除全部"), &W::actSave_ClearAllExecute);
    // The host gives the capture actions their work; they sit on no toolbar.
    const struct {
        QAction** action;
        const char* name;
        const char* caption;
        int tag;
    } captures[] = {{&actCI_Question, "actCI_Question", "截取题目", 0},
                    {&actCI_CQuestion, "actCI_CQuestion", "截取到当前题目", 1},
                    {&actCI_Answer, "actCI_Answer", "截取答案", 2},
                    {&actCI_Similar, "actCI_Similar", "截取同类题", 4},
                    {&actCI_Improve, "actCI_Improve", "截取提高题", 5}};
    // Each row points at the member that receives the action, so the loop fills the five members
    // and stores the tag as the action's data. The tags are not consecutive: 3 is left out.
    for (const auto& c : captures) {
        *c.action = makeAction(c.name, QString::fromUtf8(c.caption), nullptr);
        (*c.action)->setData(c.tag);
        (*c.action)->setEnabled(false); // until a host joins them to its capture
    }
}

QList<QAction*> TfrmInput_ImportWord::captureActions() const {
    return {actCI_Question, actCI_CQuestion, actCI_Answer, actCI_Similar, actCI_Improve};
}

void TfrmInput_ImportWord::buildToolbars() {
    barImport = new QToolBar(QStringLiteral("导入操作"), this);
    barImport->setObjectName(QStringLiteral("barImport"));
    barImport->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barImport->addAction(actImport_Open);
    barImport->addWidget(new QLabel(QStringLiteral("导入选项："), barImport));
    cbbCodeFormat = new QComboBox(barImport);
    cbbCodeFormat->setObjectName(QStringLiteral("cbbCodeFormat"));
    cbbCodeFormat->setToolTip(QStringLiteral("题号格式"));
    cbbCodeFormat->addItems({QStringLiteral("1"), QStringLiteral("一")});
    cbbCodeFormat->setMinimumWidth(50);
    barImport->addWidget(cbbCodeFormat);
    cbbQuesType = new PickListCombo(barImport);
    cbbQuesType->setObjectName(QStringLiteral("cbbQuesType"));
    cbbQuesType->setToolTip(QStringLiteral("默认题型"));
    if (dmMain)
        cbbQuesType->setPickList(dmMain->cbbItemQuesTypes);
    cbbQuesType->setValue(IniOptions->ConstCurTiXing);
    // textActivated comes only from a choice made by the user, so the default type is remembered
    // then and not when a value is set from code. The cutting methods read it back from IniOptions
    // for every new question.
    connect(cbbQuesType, &QComboBox::textActivated, this,
            [](const QString& type) { IniOptions->ConstCurTiXing = type; });
    barImport->addWidget(cbbQuesType);
    barImport->addAction(actImport_EditQuesType);
    barImport->addAction(actImport_Batch_Question);
    barImport->addAction(actImport_Single_Question);
    barImport->addWidget(new QLabel(QStringLiteral("截屏："), barImport));
    barImport->addAction(actCap_CurCap);
    barImport->addAction(actImport_Back);

    barQuestion = new QToolBar(QStringLiteral("题目操作"), pnl1);
    barQuestion->setObjectName(QStringLiteral("barQuestion"));
    barQuestion->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {actSave_All, actSave_As, actSave_InsertBlank, actSave_ChangeNum, actSave_ClearAll})
        barQuestion->addAction(a);
}

// Builds the window from the outside in. pnl1 and pnl2 must exist before the toolbars and the
// viewer, which are created as their children.
void TfrmInput_ImportWord::InitLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    split1 = new QSplitter(Qt::Horizontal, this);
    split1->setObjectName(QStringLiteral("split1"));
    pnl2 = new QWidget(split1);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    auto* left = new QVBoxLayout(pnl2);
    left->setContentsMargins(0, 0, 0, 0);
    pnl1 = new QWidget(split1);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    buildToolbars();
    layout->addWidget(barImport);
    layout->addWidget(split1, 1);

    pcQuestion = new QTabWidget(pnl1);
    pcQuestion->setObjectName(QStringLiteral("pcQuestion"));
    pcQuestion->setTabPosition(QTabWidget::East);
    pcQuestion->setMovable(true);
    pcQuestion->setTabsClosable(true);
    connect(pcQuestion, &QTabWidget::tabCloseRequested, this,
            [this](int index) { pcQuestionCanClose(index); });
    // The close buttons follow every change of tab, but scrolling the document is skipped while a
    // TabChangeDetached is alive.
    connect(pcQuestion, &QTabWidget::currentChanged, this, [this] {
        updateCloseButton();
        if (m_changeHandlerAttached)
            pcQuestionChange();
    });
    auto* right = new QVBoxLayout(pnl1);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(barQuestion);
    right->addWidget(pcQuestion, 1);
    split1->addWidget(pnl2);
    split1->addWidget(pnl1);
    split1->setStretchFactor(0, 1);
    split1->setSizes({640, 560});
    // The question side stays hidden until showQuestionPanel is called by the first import or
    // inserted blank.
    pnl1->hide();

    InitOViewer();
    LayoutImportWord.setFileName(AppPath + QStringLiteral("LayoutImportWord"));
    // The splitter has to be registered before restore() can apply a stored layout to it; the
    // destructor writes the layout back.
    LayoutImportWord.addSplitter(QStringLiteral("split1"), split1);
    LayoutImportWord.setActive(true);
    LayoutImportWord.restore();
    updateDocumentActions();
}

// Puts a new viewer into the left panel for each document. The earlier one is only hidden and
// queued in viewerList here; OpenFile deletes the surplus once the new document has been tried.
void TfrmInput_ImportWord::InitOViewer() {
    if (oViewer) {
        viewerList.append(oViewer);
        oViewer->hide();
    }
    oViewer = new OfficeViewer(pnl2);
    pnl2->layout()->addWidget(oViewer);
    oViewer->ShowToolbars(false);
}

WordDocument* TfrmInput_ImportWord::wordDoc() const {
    return oViewer ? oViewer->GetIDispatch() : nullptr;
}

// Gives nullptr when there is no current tab, so callers check the result before using it.
TfraQuestionItem* TfrmInput_ImportWord::CurQuestionItem() const {
    return qobject_cast<TfraQuestionItem*>(GetPageControl(pcQuestion->currentIndex(), pcQuestion));
}

void TfrmInput_ImportWord::showQuestionPanel() {
    pnl1->show();
    // A panel hidden while the splitter was laid out has no width yet.
    QList<int> sizes = split1->sizes();
    // Sizes are changed only when the panel has no width, which leaves a division the user has set
    // alone. A total of 1200 is split into 660 for the document and 540 for the questions.
    if (sizes.size() == 2 && sizes.at(1) == 0) {
        const int total = sizes.at(0) + sizes.at(1);
        split1->setSizes({total * 11 / 20, total * 9 / 20});
    }
}

void TfrmInput_ImportWord::updateDocumentActions() {
    // Only automatic numbering is greyed out without a document; the other document commands stay
    // enabled and report the problem through documentOpen.
    actImport_SetNo->setEnabled(oViewer && oViewer->IsOpen());
}

// --- Opening ----------------------------------------------------------------------------------

QString TfrmInput_ImportWord::chooseDocument() {
    // Asks for a file and returns its absolute path, or an empty string on cancel, in which case
    // the remembered file and folder stay as they were.
    const QString file = MessageService::instance().getOpenFileName(
        QStringLiteral("打开"), IniOptions->ImportWordCurFileDir, QStringLiteral("Word文档 (*.docx *.doc)"));
    if (file.isEmpty())
        return {};
    const QFileInfo info(file);
    // New question items copy this path as their source, and pcQuestionChange compares against it
    // to see whether an item belongs to the current document.
    IniOptions->ImportWordCurQuestionFile = info.absoluteFilePath();
    IniOptions->ImportWordCurFileDir = AddPathDelim(info.absolutePath());
    return info.absoluteFilePath();
}

void TfrmInput_ImportWord::actImport_OpenExecute() {
    const QString file = chooseDocument();
    if (file.isEmpty())
        return;
    InitOViewer();
    OpenFile(file);
}

// Loads a file into the current viewer, which the callers have just created with InitOViewer. The
// progress display lives in its own block so that it ends before an error or a note is shown.
bool TfrmInput_ImportWord::OpenFile(const QString& fileName, bool converted) {
    QString error;
    bool ok = false;
    {
        // LibreOffice may take seconds over a .doc or a document's metafile pictures.
        ProgressShown progress;
        if (frmPublic_Progress)
            progress->init(QStringLiteral("正在打开文档..."), 0);
        ok = oViewer->Open(fileName, &error, converted);
    }
    // At most one earlier control stays behind the current one.
    if (viewerList.size() > 1)
        delete viewerList.takeFirst();
    updateDocumentActions();
    if (!ok)
        ShowError(error);
    else if (!oViewer->notes().isEmpty()) // what the document shows in part only
        ShowWarning(oViewer->notes().join(QLatin1Char('\n')));
    return ok;
}

// --- Cutting ----------------------------------------------------------------------------------

bool TfrmInput_ImportWord::documentOpen(bool acceptBackground) {
    // A background import may work on a document that the viewer does not report as open, but only
    // if the caller accepts that and ImportBack is set. Otherwise the user is told to open a
    // document first.
    if (wordDoc() && (oViewer->IsOpen() || (acceptBackground && ImportBack)))
        return true;
    ShowError(QString::fromUtf8(kNoDocument));
    return false;
}

// Replaces automatic list numbers by the same numbers as ordinary text, so the number pattern can
// find them in the paragraph text.
void TfrmInput_ImportWord::ReformatDoc() {
    WordDocument* doc = wordDoc();
    const QList<int> lists = doc->listParagraphs();
    ProgressShown progress;
    progress->init(QStringLiteral("开始规范文档列表符号..."), lists.size());
    // Works from the last list paragraph to the first: when an item leaves its list, all later
    // ones are already plain text, so none is left to be renumbered by the change.
    for (qsizetype k = lists.size() - 1; k >= 0; --k) {
        const int n = lists.at(k);
        // The list string has to be read and inserted before resetList, because afterwards the
        // paragraph no longer has one.
        doc->insertBefore(doc->paragraph(n).start, doc->listString(n));
        doc->resetList(n);
        progress->StepIt();
    }
}

void TfrmInput_ImportWord::actImport_ClearBulletExecute() {
    if (documentOpen(false))
        ReformatDoc();
}

bool TfrmInput_ImportWord::confirmDropUnsaved() {
    // The question is asked only if something would be lost; with nothing unsaved this returns
    // true at once.
    return !hasUnsavedItems() ||
           AskYesNo(QStringLiteral("当前还有未保存的题目，继续将丢弃这些题目，确认继续吗？")) == IDYES;
}

// Replaces all tabs by the questions found in the selection or in the whole document. The checks
// come first, so a missing document or a refused prompt leaves the existing tabs alone.
void TfrmInput_ImportWord::actImport_Batch_QuestionExecute() {
    if (!documentOpen(true) || !confirmDropUnsaved())
        return;
    WordDocument* doc = wordDoc();
    // Covers the whole method, so neither clearing, nor adding tabs, nor the final jump to the
    // first tab scrolls the document.
    const TabChangeDetached detached(this);
    clearTabs();
    const QRegularExpression pattern =
        QuestionNumberPattern::batch(cbbCodeFormat->currentText() == QStringLiteral("一"));
    // Must run before any range is read, since the inserted numbers shift the positions.
    ReformatDoc();

    // An empty selection means the whole document.
    const WordRange selection = ImportBack ? WordRange{} : oViewer->selectionRange();
    const bool whole = doc->text(selection).isEmpty();
    // Turns the loop's 1-based count into document paragraph numbers. A selection that begins in
    // paragraph 5 gives offset 4, so i = 1 means paragraph 5.
    const int offset = whole ? 0 : doc->firstParagraphOf(selection) - 1;
    const int count = whole ? doc->paragraphCount() : doc->paragraphCountOf(selection);
    {
        ProgressShown progress;
        progress->init(QStringLiteral("开始切分试题"), count);
        const auto paragraph = [&](int i) { return doc->paragraph(offset + i); };
        int i = 1;
        // Each round takes one piece, from paragraph first up to the one before the next numbered
        // paragraph. With six paragraphs and numbers in 1 and 4, the first round stops at i = 4
        // and cuts 1 to 3; the second starts at 4, finds no further number and cuts 4 to 6.
        while (i <= count) {
            const int first = i;
            const int start = paragraph(first).start;
            i = first + 1;
            // Default for the last piece: without another number, it runs to the end of the last
            // paragraph.
            int end = paragraph(count).end;
            bool more = false;
            for (; first < count && i <= count; ++i)
                if (pattern.match(doc->paragraphText(offset + i)).hasMatch()) {
                    end = paragraph(i - 1).end;
                    more = true;
                    break;
                }
            // Text ahead of the first numbered paragraph arrives here as a piece too;
            // CutOneQuestion drops it when no number is found in it.
            CutOneQuestion(offset + first, start, end, pattern);
            progress->StepIt();
            if (!more)
                break;
        }
    }
    pcQuestion->setCurrentIndex(0);
    showQuestionPanel();
}

// Makes one tab from the characters between start and end. The parameter first is the paragraph
// number in the document, kept so that the tab can scroll back to its source.
void TfrmInput_ImportWord::CutOneQuestion(int first, int start, int end,
                                          const QRegularExpression& pattern) {
    WordDocument* doc = wordDoc();
    const QString number = QuestionNumberPattern::numberOf(doc->text({start, end}), pattern);
    // Leaves before a tab is created, so a piece without a number adds nothing.
    if (number.isEmpty())
        return;
    TfraQuestionItem* item = CreateQuestionItem(number, -1);
    item->SetQuesType(IniOptions->ConstCurTiXing);
    // The piece goes to the item directly: the user's clipboard is left alone.
    QString error;
    if (!item->rveQuestion->loadPart(doc->fragment({start, end}), &error))
        ShowError(error);
    // Runs after loading because it edits the loaded part; the number itself lives on as the tab
    // caption and the item's original code.
    StripQuestionNumber(item->rveQuestion, pattern);
    // Without this and the next line the part could be left showing its end rather than its
    // beginning.
    item->rveQuestion->moveCursor(QTextCursor::Start);
    item->rveQuestion->verticalScrollBar()->setValue(0);
    item->SetQuestionImportFile(IniOptions->ImportWordCurQuestionFile);
    item->SetQuestionStart(first);
}

// Removes trailing empty paragraphs and then the leading question number from a loaded part.
void TfrmInput_ImportWord::StripQuestionNumber(QTextEdit* rve, const QRegularExpression& pattern) {
    QTextDocument* doc = rve->document();
    // Empty paragraphs at the end go (the paragraph mark that ended the cut leaves one); a table,
    // a picture or any text stops the clean-up.
    for (QTextBlock last = doc->lastBlock(); last.isValid() && last.length() <= 1; last = doc->lastBlock()) {
        // An empty block has length 1, its own separator. If the block before is missing, in a
        // table or in another frame, the loop stops, so a single empty paragraph is kept and no
        // table is damaged.
        const QTextBlock before = last.previous();
        if (!before.isValid() || QTextCursor(before).currentTable() ||
            before.next() != last || QTextCursor(last).currentFrame() != QTextCursor(before).currentFrame())
            break;
        QTextCursor cursor(doc);
        // Selects just the separator between the two blocks. If "1. Foo" starts at 0, its length
        // is 7 and the empty block starts at 7; removing 6 to 7 merges the two.
        cursor.setPosition(before.position() + before.length() - 1);
        cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // The number: exactly its characters, whichever runs hold them.
    const QTextBlock first = doc->firstBlock();
    const QRegularExpressionMatch match = pattern.match(first.text());
    // Only a match at the very start of the first paragraph is removed; a number further on
    // belongs to the text.
    if (!match.hasMatch() || match.capturedStart() != 0 || match.capturedLength() == 0)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(first.position());
    cursor.setPosition(first.position() + int(match.capturedLength()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Adds the selection as one more question at the end and keeps the existing tabs. Unlike the batch
// import it leaves the number in the text and accepts a selection without one, using a fixed
// caption instead.
void TfrmInput_ImportWord::actImport_Single_QuestionExecute() {
    if (!documentOpen(false))
        return;
    WordDocument* doc = wordDoc();
    const TabChangeDetached detached(this);
    ReformatDoc();
    // The selection follows the edits of the list clean-up.
    const WordRange selection = oViewer->selectionRange();
    QString number = QuestionNumberPattern::numberOf(doc->text(selection), QuestionNumberPattern::single());
    if (number.isEmpty())
        number = QStringLiteral("空题号");
    const int first = doc->paragraphAt(selection.start);
    const QByteArray piece = doc->fragment(selection);
    showQuestionPanel();
    TfraQuestionItem* item = CreateQuestionItem(number, pcQuestion->count());
    item->SetQuesType(IniOptions->ConstCurTiXing);
    // The piece is inserted at the caret of the new, still empty part. With an empty selection the
    // insertion is skipped and the tab stays blank.
    QTextCursor caret = item->rveQuestion->textCursor();
    QString error;
    if (!selection.isEmpty() && !PartDocumentReader::insert(piece, &caret, &error))
        ShowError(error);
    item->SetQuestionStart(first);
}

// Opens the file with the converted flag set and goes straight on to a batch import, with no
// separate command from the user.
void TfrmInput_ImportWord::actImport_BackExecute() {
    const QString file = chooseDocument();
    if (file.isEmpty())
        return;
    InitOViewer();
    if (!OpenFile(file, true))
        return;
    ImportBack = true;
    // Clears ImportBack however the batch import ends, including an early return or an exception;
    // otherwise later commands would be treated as background imports too.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{ImportBack};
    actImport_Batch_QuestionExecute();
}

// Scrolls the document to the source of the tab just selected. Nothing happens without a tab or an
// open document, and an item cut from another file does not scroll this one.
void TfrmInput_ImportWord::pcQuestionChange() {
    TfraQuestionItem* item = CurQuestionItem();
    if (!item || !oViewer->IsOpen())
        return;
    const int count = wordDoc()->paragraphCount();
    // The document may have fewer paragraphs than the stored start: 40 in a document of 25 becomes
    // 25, and the item keeps that value.
    if (item->QuestionStart() > count)
        item->SetQuestionStart(count);
    if (item->QuestionImportFile() == IniOptions->ImportWordCurQuestionFile)
        oViewer->ScrollIntoView(item->QuestionStart());
}

void TfrmInput_ImportWord::actImport_SetNoExecute() {
    if (!documentOpen(false))
        return;
    int base = 1;
    int style = 0;
    if (!askNumbering(&base, &style))
        return;
    WordDocument* doc = wordDoc();
    const WordRange selection = oViewer->selectionRange();
    const int first = doc->firstParagraphOf(selection);
    const int count = doc->paragraphCountOf(selection);
    // With base 5 and three selected paragraphs, they receive 5, 6 and 7 in the chosen style. The
    // start is looked up anew in every round because each insertion shifts the text after it.
    for (int k = 1; k <= count; ++k)
        doc->insertBefore(doc->paragraph(first + k - 1).start, codeStyleText(base + k - 1, style));
}

void TfrmInput_ImportWord::actImport_EditQuesTypeExecute() {
    {
        // The inner block destroys the dialog before the constants are loaded again, which happens
        // whether or not the dialog was accepted.
        TfrmSysParams dialog(this, 2);
        dialog.exec();
    }
    if (dmMain)
        dmMain->InitConst();
}

void TfrmInput_ImportWord::actCap_CurCapExecute() {
    TfraQuestionItem* item = CurQuestionItem();
    if (!item)
        return;
    // A cancelled capture gives a null image and leaves the question unchanged.
    const QImage picture = takeCapture();
    if (!picture.isNull())
        InsertPicture(item->rveQuestion, picture, NewId());
}

// --- Tabs -------------------------------------------------------------------------------------

TfraQuestionItem* TfrmInput_ImportWord::CreateQuestionItem(const QString& qNum, int index) {
    // An index of 0 or more inserts the tab there, and a negative one appends it. The number
    // serves both as caption and as original code.
    auto* item = new TfraQuestionItem(pcQuestion);
    const int at = index >= 0 ? pcQuestion->insertTab(index, item, qNum) : pcQuestion->addTab(item, qNum);
    item->InitQuestionItemLayout(rvStyle2);
    item->OnSetRveAction = nullptr; // this window keeps no part tools
    item->selectPackId = [this] { return selectPackId(); };
    item->SetQuestionImportFile(IniOptions->ImportWordCurQuestionFile);
    item->SetQuestionStart(1);
    item->SetOriginalCode(qNum);
    // Source file and start are set before this line because the change handler it may trigger
    // reads both.
    pcQuestion->setCurrentIndex(at);
    // Called directly as well, because selecting a tab that is already current raises no change
    // signal.
    updateCloseButton();
    return item;
}

void TfrmInput_ImportWord::updateCloseButton() {
    QTabBar* bar = pcQuestion->tabBar();
    // The side of the close button depends on the style, so it is asked for rather than assumed.
    // Only the current tab shows its button.
    const auto side = QTabBar::ButtonPosition(
        bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget* close = bar->tabButton(i, side))
            close->setVisible(i == bar->currentIndex());
}

void TfrmInput_ImportWord::removeTab(int index) {
    // QTabWidget::removeTab does not delete the page, so the pointer is fetched first and the page
    // deleted afterwards.
    QWidget* page = pcQuestion->widget(index);
    pcQuestion->removeTab(index);
    delete page;
    updateCloseButton();
}

void TfrmInput_ImportWord::clearTabs() {
    const TabChangeDetached detached(this);
    while (pcQuestion->count() > 0)
        removeTab(pcQuestion->count() - 1);
}

bool TfrmInput_ImportWord::pcQuestionCanClose(int index) {
    // An index without a page returns false before the user is asked anything.
    if (!GetPageControl(index, pcQuestion) || AskYesNo(QStringLiteral("确认要移除该项吗？")) != IDYES)
        return false;
    removeTab(index);
    return true;
}

void TfrmInput_ImportWord::actSave_InsertBlankExecute() {
    showQuestionPanel();
    // The blank goes in front of the current tab. With no tabs the current index is -1, which
    // makes CreateQuestionItem append it.
    CreateQuestionItem(QStringLiteral("空题"), pcQuestion->currentIndex());
}

void TfrmInput_ImportWord::actSave_ChangeNumExecute() {
    TfraQuestionItem* item = CurQuestionItem();
    if (!item)
        return;
    const QString number = MyInputBox(QStringLiteral("录入窗"), QStringLiteral("请输入新的题号"), QString());
    // An empty answer changes nothing; otherwise the item's code and the tab caption are changed
    // together so that they stay equal.
    if (number.isEmpty())
        return;
    item->SetOriginalCode(number);
    pcQuestion->setTabText(pcQuestion->currentIndex(), number);
}

void TfrmInput_ImportWord::actSave_ClearAllExecute() {
    if (AskYesNo(QStringLiteral("确认要清除当前题目吗？")) == IDYES)
        clearTabs();
}

// --- Saving -----------------------------------------------------------------------------------

bool TfrmInput_ImportWord::hasUnsavedItems() const {
    // An item counts as unsaved if it was never stored, even when blank, or if any of its parts
    // was modified since markSaved.
    for (int i = 0; i < pcQuestion->count(); ++i) {
        auto* item = qobject_cast<TfraQuestionItem*>(GetPageControl(i, pcQuestion));
        if (!item->Exist())
            return true;
        for (PartEditor* part : item->Parts())
            if (part->document()->isModified())
                return true;
    }
    return false;
}

void TfrmInput_ImportWord::actSave_AllExecute() {
    const int count = pcQuestion->count();
    if (count == 0)
        return;
    try {
        QString pack;
        // Asks for a pack at most once, at the first question not yet stored, and uses it for the
        // whole run. If all are stored already nobody is asked and pack stays empty. An empty
        // answer ends the command before anything is saved.
        for (int i = 0; i < count && pack.isEmpty(); ++i)
            if (!qobject_cast<TfraQuestionItem*>(GetPageControl(i, pcQuestion))->Exist()) {
                pack = selectPackId();
                if (pack.isEmpty()) {
                    ShowWarning(QString::fromUtf8(kNotSaved));
                    return;
                }
            }
        // Success is claimed only when every question was stored; a failure has been shown.
        bool all = true;
        for (int i = 0; i < count; ++i) {
            auto* item = qobject_cast<TfraQuestionItem*>(GetPageControl(i, pcQuestion));
            // A question that fails does not stop the loop; the ones after it are still saved, and
            // only the closing success message is withheld.
            const bool saved = item->Save(pack);
            if (saved)
                markSaved(item);
            all = saved && all;
        }
        if (all)
            ShowInfo(QStringLiteral("保存成功！"));
    } catch (const DatabaseError& error) {
        // A database exception does end the loop. Questions stored before it have already been
        // marked as saved.
        ShowError(error.message());
    }
}

void TfrmInput_ImportWord::actSave_AsExecute() {
    TfraQuestionItem* item = CurQuestionItem();
    if (!item)
        return;
    // On failure the general warning appears only if the item recorded no error; when lastError is
    // set, no further message is added here.
    if (item->SaveAs()) {
        markSaved(item);
        ShowInfo(QStringLiteral("保存成功！"));
    } else if (item->lastError().isEmpty()) {
        ShowWarning(QString::fromUtf8(kNotSaved));
    }
}

// --- Closing ----------------------------------------------------------------------------------

void TfrmInput_ImportWord::reject() {
    // Esc and the close button: questions not stored are never dropped unasked.
    if (hasUnsavedItems() &&
        AskYesNo(QStringLiteral("还有未保存的题目，关闭窗口将丢弃这些题目，确认关闭吗？")) != IDYES)
        return;
    // Reached when nothing is unsaved or the user agreed to drop it.
    QDialog::reject();
}

void TfrmInput_ImportWord::closeEvent(QCloseEvent* event) {
    // The event is refused so that Qt does not close the window by itself; reject() decides, and
    // the unsaved check applies to the close button just as to Esc.
    event->ignore();
    reject();
}

// Shows the import window modally. With a capture controller, the window's capture actions are
// bound to it and the window is registered as its dialog for as long as it is open.
void showWordImport(QWidget* owner, CaptureController* capture) {
    TfrmInput_ImportWord window(owner);
    if (capture) {
        for (QAction* action : window.captureActions())
            capture->bindCaptureAction(action);
        capture->setCaptureDialog(&window);
    }
    window.exec();
    // The window is a local object, so the controller must let go of the pointer before this
    // function returns and destroys it.
    if (capture)
        capture->setCaptureDialog(nullptr);
}
