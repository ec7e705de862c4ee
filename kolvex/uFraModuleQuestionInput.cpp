/*
 * Runs the page where questions are entered, one tab per question, with a toolbar and a side panel
 * that act on whichever editor is current. SetRveAction is the hub: it picks the current item's
 * editor into m_editor, enables or disables the editing tools and lets SyncFontCombos show the
 * caret's format. Adding, switching and removing tabs all end in pcItemsChange, which keeps that
 * pointer and the tools in step. The font boxes work in both directions, so IgnoreChanges must be
 * set while code fills them. Word import, picture editing and captures depend on callbacks or
 * connections from the host.
 */
#include "uFraModuleQuestionInput.h"

#include "ChineseFontNames.h"
#include "DatabaseError.h"
#include "EnglishCompleter.h"
#include "MessageService.h"
#include "PartEditor.h"
#include "PartStyle.h"
#include "SideTabBar.h"
#include "WrappingToolBar.h"
#include "uConst.h"
#include "uDmMain.h"
#include "uFraQuestionItem.h"
#include "uIniOptions.h"
#include "uRvePublic.h"
#include "uSendText.h"
#include "uWinPublic.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using dataset::DatabaseError;

// --- Rules ------------------------------------------------------------------------------------

QTextCharFormat ConvertTextStyle(const QTextCharFormat& style, int code, const QString& fontName,
                                 int fontSize) {
    // Changes one property in a copy; a code other than the two known ones returns the style
    // unchanged. Given an empty format, the result holds just the font name or just the size,
    // which makes it suitable for merging.
    QTextCharFormat converted = style;
    if (code == ConvertFontName)
        converted.setFontFamilies({fontName});
    else if (code == ConvertFontSize)
        converted.setFontPointSize(fontSize);
    return converted;
}

// Turns typed text into a usable whole size: " 14 " gives 14, while "abc", "10.5" and an empty
// text do not parse as integers and give 12. Parsed numbers are held between kMinFontSize and
// kMaxFontSize.
int fontSizeFromText(const QString& text) {
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    if (!ok)
        return 12;
    return qBound(kMinFontSize, size, kMaxFontSize);
}

namespace {

const char* const kNotSavedText = "保存没有成功！\n请指定要保存的目录！";

// Side tabs with room for the close button at the right end of a tab, clear of the caption.
class ItemTabBar : public SideTabBar {
public:
    explicit ItemTabBar(QWidget* parent) : SideTabBar(32, parent) {}

protected:
    QSize tabSizeHint(int index) const override {
        return SideTabBar::tabSizeHint(index) + QSize(kCloseRoom, 0);
    }
    // The style lays the buttons out for sideways captions; they go to the tab's right end,
    // wherever the bar's own layout put them last.
    void paintEvent(QPaintEvent* event) override {
        // Done before each paint because the base class may have moved the buttons since the last
        // one. Once a button is in place the move changes nothing, so painting does not trigger
        // itself again.
        placeButtons();
        SideTabBar::paintEvent(event);
    }

private:
    // Looks on both sides since the style decides which one carries the close button; a side
    // without a button returns null and is skipped.
    void placeButtons() {
        for (int i = 0; i < count(); ++i)
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (QWidget* button = tabButton(i, side)) {
                    // Leaves 3 pixels to the tab's right edge and centres the button vertically.
                    // With the right edge at 131 and a button 16 wide, the button starts at 131 -
                    // 16 - 3 = 112.
                    const QRect tab = tabRect(i);
                    button->move(tab.right() - button->width() - 3,
                                 tab.center().y() - button->height() / 2);
                }
    }

    // Extra tab width in pixels for the button and its gap of 3, which leaves 19 for the button
    // itself before it reaches into the caption.
    static constexpr int kCloseRoom = 22;
};

// A question page's tabs: down the left side, 32 pixels high, captions written level.
class ItemTabs : public QTabWidget {
public:
    explicit ItemTabs(QWidget* parent) : QTabWidget(parent) {
        // Qt requires the bar to be replaced before any tab is added. It also precedes
        // setTabsClosable, which acts on the bar in place; setTabBar is protected, which is why a
        // subclass is needed.
        setTabBar(new ItemTabBar(this));
        setTabPosition(QTabWidget::West);
        setTabsClosable(true);
        setDocumentMode(true);
    }
};

QFrame* separator(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Keeps the present setting in the initializer and switches it off in the body. The initializer
// runs first, so the kept value is the one from before.
CaptureMinimizeSuspension::CaptureMinimizeSuspension() : m_kept(IniOptions->CaptureMinimize) {
    IniOptions->CaptureMinimize = false;
}

// Runs on normal return and during an exception alike. Nested instances unwind correctly: the
// inner one restores false, the outer one the original value.
CaptureMinimizeSuspension::~CaptureMinimizeSuspension() {
    IniOptions->CaptureMinimize = m_kept;
}

// --- The module -------------------------------------------------------------------------------

TfraModuleQuestionInput::TfraModuleQuestionInput(QWidget* parent)
    : TfraModuleBase(parent), selectPackId([] { return SelectPackId(); }),
      pickColor([this](const QColor& initial) {
          // The default colour picker. It is held in a member like the pack selection and text
          // sending, so another function can take its place; an invalid colour means that the user
          // cancelled.
          return QColorDialog::getColor(initial, this, QStringLiteral("颜色"));
      }),
      sendText([](const QString& text) { SendText(text); }) {
    setObjectName(QStringLiteral("fraModuleQuestionInput"));
    rvStyleItems = new PartStyle(this);
    rvStyleItems->setObjectName(QStringLiteral("rvStyleItems"));

    pcItems = new ItemTabs(contentArea());
    pcItems->setObjectName(QStringLiteral("pcItems"));
    // pcItemsChange uses the actions, the panel and the word completer, which are all created
    // further down. No tab may therefore be added before this constructor has finished.
    connect(pcItems, &QTabWidget::currentChanged, this, &TfraModuleQuestionInput::pcItemsChange);
    connect(pcItems, &QTabWidget::tabCloseRequested, this,
            &TfraModuleQuestionInput::pcItemsCanClose);

    // The actions have to exist before the toolbar and the panel, which place them on buttons and
    // in menus.
    createEditingActions();
    createModuleCommands();
    buildToolbar();
    buildToolPanel();

    auto* row = new QHBoxLayout(contentArea());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(pcItems, 1);
    row->addWidget(loCtrlTool);

    lstWords = new QListWidget(this);
    lstWords->setObjectName(QStringLiteral("lstWords"));
    // The word list must not take the focus, or the editor would lose the keyboard in the middle
    // of a word.
    lstWords->setFocusPolicy(Qt::NoFocus);
    lstWords->setFixedSize(180, 150);
    lstWords->hide();
    // The words are fetched through a function rather than copied here. While BaseWords is null
    // the function returns an empty list.
    wordCompleter = new EnglishCompleter(
        lstWords, [] { return BaseWords ? *BaseWords : QStringList(); }, this);
    // There is no question yet, so this leaves the editing tools disabled from the start.
    SetRveAction();
}

TfraModuleQuestionInput::~TfraModuleQuestionInput() {
    // The items go first, while the tools they report to still exist.
    onItemsChanged = nullptr;
    // removeTab still goes through pcItemsChange and touches the actions, the boxes and the
    // completer. Leaving the pages to Qt's deletion of children would come after this class's own
    // members are gone.
    while (pcItems->count() > 0)
        removeTab(0);
    // Clears the global pointer only if it means this instance, so destroying a second module does
    // not cut off another.
    if (fraModuleQuestionInput == this)
        fraModuleQuestionInput = nullptr;
}

// The tag is stored as the action's data; handlers shared by several actions read it back to tell
// which one was triggered.
QAction* TfraModuleQuestionInput::makeAction(const char* name, const QString& caption, int tag) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setData(tag);
    return action;
}

QAction* TfraModuleQuestionInput::editingAction(const char* name, const QString& caption,
                                                const std::function<void(PartEditor*)>& work) {
    QAction* action = makeAction(name, caption);
    // Set explicitly because some of these actions later get a one-letter text; the tooltip then
    // still shows the full caption.
    action->setToolTip(caption);
    connect(action, &QAction::triggered, this, [this, work] {
        // Never a destroyed editor: the pointer is cleared with it.
        if (m_editor)
            work(m_editor);
    });
    addModuleAction(action, false);
    // Collected so that SetRveAction can enable or disable them together, depending on whether
    // there is an editor.
    m_editingActions << action;
    return action;
}

// Creates the commands that act on the current editor. Each goes through editingAction, so none of
// them has to check for a missing editor itself.
void TfraModuleQuestionInput::createEditingActions() {
    rvActUndo1 =
        editingAction("rvActUndo1", QStringLiteral("撤消"), [](PartEditor* e) { e->undo(); });
    rvActRedo1 =
        editingAction("rvActRedo1", QStringLiteral("重做"), [](PartEditor* e) { e->redo(); });
    rvActFind1 =
        editingAction("rvActFind1", QStringLiteral("查找"), [](PartEditor* e) { e->showFind(); });
    rvActReplace1 = editingAction("rvActReplace1", QStringLiteral("替换"),
                                  [](PartEditor* e) { e->showReplace(); });
    rvActFontColor1 =
        editingAction("rvActFontColor1", QStringLiteral("文字颜色"), [this](PartEditor* e) {
            // The picker starts with the colour at the caret. A cancelled dialog returns an
            // invalid colour, and the text then stays as it is.
            const QColor color = pickColor(e->textColor());
            if (color.isValid())
                e->setFontColor(color);
        });
    rvactFontBackColor1 =
        editingAction("rvactFontBackColor1", QStringLiteral("文字背景颜色"), [this](PartEditor* e) {
            const QColor color = pickColor(e->textBackgroundColor());
            if (color.isValid())
                e->setFontBackColor(color);
        });
    const auto align = [](Qt::Alignment alignment) {
        return [alignment](PartEditor* e) { e->setParagraphAlignment(alignment); };
    };
    rvActAlignLeft1 =
        editingAction("rvActAlignLeft1", QStringLiteral("左对齐"), align(Qt::AlignLeft));
    rvactAlignRight1 =
        editingAction("rvactAlignRight1", QStringLiteral("右对齐"), align(Qt::AlignRight));
    rvActAlignCenter1 =
        editingAction("rvActAlignCenter1", QStringLiteral("居中对齐"), align(Qt::AlignHCenter));
    rvActAlignJustify1 =
        editingAction("rvActAlignJustify1", QStringLiteral("两端对齐"), align(Qt::AlignJustify));
    rvactInsertSymbol1 = editingAction("rvactInsertSymbol1", QStringLiteral("插入符号"),
                                       [](PartEditor* e) { e->showInsertSymbol(); });
    rvActFontBold1 = editingAction("rvActFontBold1", QStringLiteral("粗体"),
                                   [](PartEditor* e) { e->toggleBold(); });
    rvActFontItalic1 = editingAction("rvActFontItalic1", QStringLiteral("斜体"),
                                     [](PartEditor* e) { e->toggleItalic(); });
    rvActFontUnderline1 = editingAction("rvActFontUnderline1", QStringLiteral("下划线"),
                                        [](PartEditor* e) { e->toggleUnderline(); });
    rvActFontStrikeout1 = editingAction("rvActFontStrikeout1", QStringLiteral("删除线"),
                                        [](PartEditor* e) { e->toggleStrikeOut(); });
    rvActFontBold1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    rvActFontItalic1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    rvActFontUnderline1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // Checkable, so that the buttons can show the format at the caret. SyncFontCombos sets that
    // state with setChecked, which emits toggled but not triggered, so showing the state never
    // runs the toggle command.
    for (QAction* action :
         {rvActFontBold1, rvActFontItalic1, rvActFontUnderline1, rvActFontStrikeout1}) {
        action->setCheckable(true);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    rvActFontBold1->setText(QStringLiteral("B"));
    rvActFontItalic1->setText(QStringLiteral("I"));
    rvActFontUnderline1->setText(QStringLiteral("U"));
    rvActFontStrikeout1->setText(QStringLiteral("S"));
}

// Creates the commands of the module as a whole and connects those whose work is done here. The
// capture actions are created without a connection.
void TfraModuleQuestionInput::createModuleCommands() {
    actInput_New = makeAction("actInput_New", QStringLiteral("新建空白题目"));
    actInput_SaveAll = makeAction("actInput_SaveAll", QStringLiteral("保存全部"));
    // The tags separate the two saves, which share one handler: 0 saves the question, 1 saves it
    // as another.
    actInput_SaveCurItem = makeAction("actInput_SaveCurItem", QStringLiteral("保存当前项"), 0);
    actInput_SaveAsCurItem = makeAction("actInput_SaveAsCurItem", QStringLiteral("另存当前项"), 1);
    actInput_ClearAll = makeAction("actInput_ClearAll", QStringLiteral("清除全部"));
    actInput_ClearFormat = makeAction("actInput_ClearFormat", QStringLiteral("清除格式"));
    actInput_EditImages = makeAction("actInput_EditImages", QStringLiteral("编辑图片"));
    // The capture tags 0 to 5 are the values CaptureBMP expects, where they choose the part that
    // receives the picture. Changing one side means changing the other.
    actC_Question = makeAction("actC_Question", QStringLiteral("抓取题目"), 0);
    actC_CQuestion = makeAction("actC_CQuestion", QStringLiteral("抓图到当前题目"), 1);
    actC_Answer = makeAction("actC_Answer", QStringLiteral("抓图到当前答案"), 2);
    actC_Annex = makeAction("actC_Annex", QStringLiteral("抓图到当前错误重现"), 3);
    actC_Similar = makeAction("actC_Similar", QStringLiteral("抓图到当前类似题"), 4);
    actC_Improve = makeAction("actC_Improve", QStringLiteral("抓图到当前提高题"), 5);
    actC_Open = makeAction("actC_Open", QStringLiteral("打开图片"));
    actImport_Word = makeAction("actImport_Word", QStringLiteral("导入Word文档"));

    connect(actInput_New, &QAction::triggered, this, [this] {
        // Without a data module the question is created anyway; with one, the store must accept
        // work first.
        if (!dmMain || dmMain->storeAcceptsWork())
            CreateQuestion();
    });
    connect(actInput_SaveAll, &QAction::triggered, this,
            &TfraModuleQuestionInput::actInput_SaveAllExecute);
    for (QAction* save : {actInput_SaveCurItem, actInput_SaveAsCurItem})
        connect(save, &QAction::triggered, this,
                [this, save] { actInput_SaveCurItemExecute(save->data().toInt()); });
    connect(actInput_ClearAll, &QAction::triggered, this,
            &TfraModuleQuestionInput::actInput_ClearAllExecute);
    connect(actInput_ClearFormat, &QAction::triggered, this,
            &TfraModuleQuestionInput::actInput_ClearFormatExecute);
    connect(actInput_EditImages, &QAction::triggered, this,
            &TfraModuleQuestionInput::actInput_EditImagesExecute);
    connect(actC_Open, &QAction::triggered, this, &TfraModuleQuestionInput::actC_OpenExecute);
    connect(actImport_Word, &QAction::triggered, this,
            &TfraModuleQuestionInput::actImport_WordExecute);

    // The capture actions get their work from the host; until it gives it, they do nothing.
    for (QAction* capture : captureActions()) {
        capture->setEnabled(false);
        addAction(capture);
    }
    // These need at least one open question and are switched together by showToolPanel. Picture
    // editing and Word import follow rules of their own there, while new question and open picture
    // are not switched by it at all.
    m_itemCommands = {actInput_SaveAll, actInput_SaveCurItem, actInput_SaveAsCurItem,
                      actInput_ClearAll, actInput_ClearFormat};
    for (QAction* command : m_itemCommands)
        addAction(command);
    for (QAction* command : {actInput_New, actC_Open, actImport_Word, actInput_EditImages})
        addAction(command);
}

QList<QAction*> TfraModuleQuestionInput::captureActions() const {
    return {actC_Question, actC_CQuestion, actC_Answer, actC_Annex, actC_Similar, actC_Improve};
}

void TfraModuleQuestionInput::buildToolbar() {
    // Adds the actions followed by a separator unless the group is marked as last. No call marks
    // one, so a separator also stands before the left-hand check box.
    const auto addGroup = [this](std::initializer_list<QAction*> actions, bool last = false) {
        for (QAction* action : actions)
            barModuleBase->addToolAction(action);
        if (!last)
            barModuleBase->addToolWidget(separator(barModuleBase, true));
    };
    addGroup({actInput_New});
    addGroup({actImport_Word});
    addGroup({actC_Open, actC_Question});
    addGroup({actInput_SaveAll, actInput_SaveCurItem, actInput_SaveAsCurItem});
    addGroup({actInput_ClearAll});
    baritemLeftHand = new QCheckBox(QStringLiteral("左手用户"), barModuleBase);
    baritemLeftHand->setObjectName(QStringLiteral("baritemLeftHand"));
    baritemLeftHand->setToolTip(QStringLiteral("将工具栏停靠在左边"));
    connect(baritemLeftHand, &QCheckBox::toggled, this,
            &TfraModuleQuestionInput::baritemLeftHandPropertiesEditValueChanged);
    barModuleBase->addToolWidget(baritemLeftHand);
}

// Fills the narrow panel beside the tabs. It needs the actions from createEditingActions and
// createModuleCommands, since its buttons take their text and state from them.
void TfraModuleQuestionInput::buildToolPanel() {
    loCtrlTool = new QWidget(contentArea());
    loCtrlTool->setObjectName(QStringLiteral("loCtrlTool"));
    loCtrlTool->setFixedWidth(132);
    auto* column = new QVBoxLayout(loCtrlTool);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);
    const auto button = [this](QAction* action) {
        auto* tool = new QToolButton(loCtrlTool);
        // With a default action the button follows the action's text, enabled and checked state,
        // so switching the action is enough to switch the button.
        tool->setDefaultAction(action);
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tool->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return tool;
    };
    const auto buttonRow = [&](std::initializer_list<QAction*> actions) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        for (QAction* action : actions)
            row->addWidget(button(action));
        column->addLayout(row);
    };

    pm1 = new QMenu(loCtrlTool);
    pm1->setObjectName(QStringLiteral("pm1"));
    // The menu offers the captures that go into the open question. The one that starts a new
    // question, actC_Question, stands on the toolbar instead.
    for (QAction* capture : {actC_CQuestion, actC_Answer, actC_Annex, actC_Similar, actC_Improve})
        pm1->addAction(capture);
    btnCapture = new QToolButton(loCtrlTool);
    btnCapture->setObjectName(QStringLiteral("btnCapture"));
    btnCapture->setText(QStringLiteral("抓取图片"));
    btnCapture->setMenu(pm1);
    // A click opens the menu directly, as the button has no command of its own.
    btnCapture->setPopupMode(QToolButton::InstantPopup);
    btnCapture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(btnCapture);
    column->addWidget(button(actInput_EditImages));
    column->addWidget(separator(loCtrlTool, false));
    buttonRow({rvActAlignLeft1, rvActAlignCenter1});
    buttonRow({rvactAlignRight1, rvActAlignJustify1});
    // Shortened on the actions; the buttons made just above follow the change, and the tooltips
    // keep the full captions.
    rvActAlignLeft1->setText(QStringLiteral("左"));
    rvActAlignCenter1->setText(QStringLiteral("中"));
    rvactAlignRight1->setText(QStringLiteral("右"));
    rvActAlignJustify1->setText(QStringLiteral("齐"));
    buttonRow({rvActFontBold1, rvActFontItalic1, rvActFontUnderline1, rvActFontStrikeout1});
    column->addWidget(button(rvActFontColor1));
    QToolButton* back = button(rvactFontBackColor1);
    back->setText(QStringLiteral("背景颜色"));
    column->addWidget(back);
    buttonRow({rvActUndo1, rvActRedo1});
    buttonRow({rvActFind1, rvActReplace1});
    column->addWidget(button(rvactInsertSymbol1));
    column->addWidget(button(actInput_ClearFormat));

    cbbFont = new QComboBox(loCtrlTool);
    cbbFont->setObjectName(QStringLiteral("cbbFont"));
    cbbFont->setToolTip(QStringLiteral("字体"));
    // Sizes the box by a fixed number of characters. Otherwise a long font name would ask for more
    // width than the panel has.
    cbbFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbFont->setMinimumContentsLength(6);
    // This signal is also emitted when code changes the index, which is why fillers of the box
    // must set IgnoreChanges first.
    connect(cbbFont, &QComboBox::currentIndexChanged, this,
            &TfraModuleQuestionInput::cbbFontPropertiesChange);
    column->addWidget(cbbFont);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("大小"), loCtrlTool));
    cbbFontSize = new QComboBox(loCtrlTool);
    cbbFontSize->setObjectName(QStringLiteral("cbbFontSize"));
    cbbFontSize->setEditable(true);
    // A typed size is applied but not added, so the list keeps its fixed steps.
    cbbFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int size : PartEditor::kFontSizeSteps)
        cbbFontSize->addItem(QString::number(size));
    connect(cbbFontSize, &QComboBox::editTextChanged, this,
            &TfraModuleQuestionInput::cbbFontSizePropertiesChange);
    sizeRow->addWidget(cbbFontSize, 1);
    column->addLayout(sizeRow);
    column->addStretch(1);
}

// Fills the font boxes and brings the left-hand setting, the word list and the panel to their
// starting state.
void TfraModuleQuestionInput::InitModuleLayout() {
    // Adding the first entry to an empty box selects it and emits a change. Without the flag that
    // would be taken for the user choosing a font.
    IgnoreChanges = true;
    cbbFont->clear();
    // The Chinese names the parts use first (the text's 宋体 is shown as such), then the screen's.
    cbbFont->addItems(ChineseFontNames::available());
    cbbFont->addItems(QFontDatabase::families());
    cbbFont->setCurrentIndex(-1);
    cbbFontSize->setEditText(QString());
    IgnoreChanges = false;
    // setChecked emits toggled only when the state changes. The handler is therefore called once
    // more on the next line, so the panel is placed even if the box already had the right state.
    baritemLeftHand->setChecked(IniOptions->SystemLeftHand);
    baritemLeftHandPropertiesEditValueChanged();
    wordCompleter->hideWordList();
    showToolPanel();
}

// --- Tabs -------------------------------------------------------------------------------------

int TfraModuleQuestionInput::itemCount() const {
    return pcItems->count();
}

// Returns null for an index out of range, including the -1 that Qt reports when there is no
// current tab; CurItem relies on this.
TfraQuestionItem* TfraModuleQuestionInput::GetItem(int index) const {
    if (index < 0 || index >= pcItems->count())
        return nullptr;
    return qobject_cast<TfraQuestionItem*>(pcItems->widget(index));
}

TfraQuestionItem* TfraModuleQuestionInput::CurItem() const {
    return GetItem(pcItems->currentIndex());
}

TfraQuestionItem* TfraModuleQuestionInput::CreateQuestion() {
    // addTab can make the first page current and emit a change before the item is set up. The
    // signals stay blocked until the end of the function, and pcItemsChange is called once by hand
    // when everything is ready.
    const QSignalBlocker quiet(pcItems);
    auto* item = new TfraQuestionItem(pcItems);
    // The count is read before the tab is added, so the first one is "题目1". After one of three is
    // closed the next is "题目3" again, so the caption does not identify a question; Id() does.
    const int index = pcItems->addTab(item, QStringLiteral("题目%1").arg(pcItems->count() + 1));
    item->InitQuestionItemLayout(rvStyleItems);
    // Goes through the module's member when called, so a pack selection replaced later also
    // applies to questions already open.
    item->selectPackId = [this] { return selectPackId(); };
    const QList<PartEditor*> parts = item->Parts();
    // Just the first three parts get word completion, and only with the option on when the
    // question is created; changing the option later does not affect open questions.
    if (IniOptions->QuestionAutoComplete)
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            wordCompleter->attach(parts[i]);
    item->OnSetRveAction = [this] { SetRveAction(); };
    item->OnItemChangeCaptureState = [this](int state) {
        if (OnChangeCaptureState)
            OnChangeCaptureState(state);
    };
    // Moving the caret into text of another format emits this signal, which keeps the font boxes
    // and the style buttons up to date.
    for (PartEditor* editor : parts)
        connect(editor, &QTextEdit::currentCharFormatChanged, this,
                &TfraModuleQuestionInput::SyncFontCombos);
    pcItems->setCurrentIndex(index);
    pcItemsChange();
    if (onItemsChanged)
        onItemsChanged();
    return item;
}

// Looks for an open question by its id and brings its tab to the front. When it returns false the
// current tab is unchanged.
bool TfraModuleQuestionInput::FindItem(const QString& iid) {
    for (int i = 0; i < pcItems->count(); ++i)
        if (GetItem(i)->Id() == iid) {
            pcItems->setCurrentIndex(i);
            return true;
        }
    return false;
}

// Brings everything that depends on the current tab up to date. The word list is hidden first
// because it belongs to the editor being left.
void TfraModuleQuestionInput::pcItemsChange() {
    wordCompleter->hideWordList();
    updateCloseButton();
    SetRveAction();
    showToolPanel();
}

void TfraModuleQuestionInput::updateCloseButton() {
    QTabBar* bar = pcItems->tabBar();
    // The style decides on which side the close buttons stand, so it is asked rather than assumed.
    // Of the buttons found there, the one on the current tab is shown.
    const auto side = QTabBar::ButtonPosition(
        bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget* close = bar->tabButton(i, side))
            close->setVisible(i == bar->currentIndex());
}

void TfraModuleQuestionInput::showToolPanel() {
    const bool any = pcItems->count() > 0;
    loCtrlTool->setVisible(any);
    for (QAction* command : m_itemCommands)
        command->setEnabled(any);
    // Picture editing needs both an open question and the host's callback. The state is computed
    // when this runs, so a callback set later shows after the next tab change.
    actInput_EditImages->setEnabled(any && bool(runImageEditor));
    actImport_Word->setEnabled(bool(runWordImport));
}

void TfraModuleQuestionInput::SetRveAction() {
    TfraQuestionItem* item = CurItem();
    // Null when no question is open. m_editor also turns null when its editor is destroyed, so
    // users of it test it before each use.
    m_editor = item ? item->CurRve() : nullptr;
    for (QAction* action : m_editingActions)
        action->setEnabled(!m_editor.isNull());
    cbbFont->setEnabled(!m_editor.isNull());
    cbbFontSize->setEnabled(!m_editor.isNull());
    SyncFontCombos();
}

// Asks and, on yes, removes the question itself; true means that it is already gone, not that the
// caller should close it.
bool TfraModuleQuestionInput::pcItemsCanClose(int index) {
    if (!GetItem(index))
        return false;
    if (AskYesNo(QStringLiteral("确定要清除当前题目吗？")) != IDYES)
        return false;
    removeTab(index);
    return true;
}

void TfraModuleQuestionInput::removeItem(TfraQuestionItem* item) {
    // indexOf gives -1 for an item that is not on a tab, which is then ignored. Unlike closing by
    // the button, this asks nothing.
    const int index = pcItems->indexOf(item);
    if (index >= 0)
        removeTab(index);
}

// Takes out and destroys a page; the index must be valid. Deleting the page clears m_editor if it
// pointed into it, and pcItemsChange then picks the editor of the tab now current. The host is
// told last, when the module is consistent again.
void TfraModuleQuestionInput::removeTab(int index) {
    QWidget* page = pcItems->widget(index);
    pcItems->removeTab(index);
    delete page;
    pcItemsChange();
    if (onItemsChanged)
        onItemsChanged();
}

// --- Captures and the picture editor ----------------------------------------------------------

void TfraModuleQuestionInput::CaptureBMP(const QImage& ibmp, int tag) {
    // Tag 0 always opens a new question; other tags use the current one, or a new one if none is
    // open. The part is tag - 1 held between 0 and 4: tags 0 and 1 give part 0, tag 3 gives part 2
    // and tag 5 gives part 4.
    TfraQuestionItem* item = CurItem();
    if (tag == 0 || !item)
        item = CreateQuestion();
    // 0 and 1 the question; 2 answer, 3 annex, 4 similar, 5 improvement.
    const int part = qBound(0, tag - 1, 4);
    // Indexes the parts directly, so a question must have five of them. The picture is inserted
    // under a newly made id.
    InsertPicture(item->Parts().at(part), ibmp, NewId());
}

TfraQuestionItem* TfraModuleQuestionInput::ImageEditorGetQuestionItem(int ItemIndex) const {
    return GetItem(ItemIndex);
}

// Applies the zoom to the open questions apart from CurIndex. An index that matches no tab, such
// as -1, leaves none out.
void TfraModuleQuestionInput::ResizeAllImages(int Zoom, int CurIndex) {
    for (int i = 0; i < pcItems->count(); ++i)
        if (i != CurIndex)
            GetItem(i)->ResizeAllImg(Zoom);
}

void TfraModuleQuestionInput::PiaoBaiAllImages(int CurIndex) {
    for (int i = 0; i < pcItems->count(); ++i)
        if (i != CurIndex)
            GetItem(i)->PiaoBaiAllImg();
}

void TfraModuleQuestionInput::actInput_EditImagesExecute() {
    TfraQuestionItem* item = CurItem();
    // Checked again although the action is disabled in some of these cases: whether the question
    // holds a picture is not part of the enabled state.
    if (!item || !runImageEditor || !item->HasImage())
        return;
    runImageEditor(item, pcItems->currentIndex());
}

// --- Saving -----------------------------------------------------------------------------------

void TfraModuleQuestionInput::saveFailed() {
    ShowWarning(QString::fromUtf8(kNotSavedText));
}

void TfraModuleQuestionInput::actInput_SaveAllExecute() {
    if (pcItems->count() == 0)
        return;
    try {
        QString pack;
        // Looks for the first question not yet stored and asks for a pack once for all of them. If
        // all are stored, nobody is asked and the pack stays empty; if the choice is cancelled,
        // nothing has been saved yet.
        for (int i = 0; i < pcItems->count(); ++i)
            if (!GetItem(i)->Exist()) {
                pack = selectPackId();
                if (pack.isEmpty()) {
                    saveFailed();
                    return;
                }
                break;
            }
        // A question that could not be stored has said why; success is claimed only when every
        // one of them was.
        bool all = true;
        // Save stands on the left of && so that it runs for each question even after one has
        // failed. The other way round, a failure in the second of five would skip the remaining
        // three.
        for (int i = 0; i < pcItems->count(); ++i)
            all = GetItem(i)->Save(pack) && all;
        if (all)
            ShowInfo(QStringLiteral("保存成功！"));
    } catch (const DatabaseError& error) {
        ShowError(error.message());
    }
}

void TfraModuleQuestionInput::actInput_SaveCurItemExecute(int Tag) {
    TfraQuestionItem* item = CurItem();
    if (!item)
        return;
    // Tag 1 saves as another question, any other tag saves in place. No pack is asked for here;
    // the item is given "-1" instead of a chosen one.
    const bool saved = Tag == 1 ? item->SaveAs() : item->Save(QStringLiteral("-1"));
    if (saved)
        ShowInfo(QStringLiteral("保存成功！"));
    else if (item->lastError().isEmpty())
        saveFailed(); // no pack was chosen; a failure has been shown already
}

void TfraModuleQuestionInput::actInput_ClearAllExecute() {
    // One confirmation covers all tabs; removeTab itself asks nothing. Removal starts at the end,
    // so the tabs still open keep their positions.
    if (pcItems->count() == 0 || AskYesNo(QStringLiteral("确认要清除全部吗？")) != IDYES)
        return;
    while (pcItems->count() > 0)
        removeTab(pcItems->count() - 1);
}

void TfraModuleQuestionInput::actInput_ClearFormatExecute() {
    if (!CurItem() || !m_editor)
        return;
    // The editor is tested again after the question, because the dialog runs an event loop in
    // which the editor may have been destroyed.
    if (AskYesNo(QStringLiteral("确认要清除段落格式吗？")) != IDYES || !m_editor)
        return;
    // The text runs on as one paragraph in text style 0; every picture of the part stays where
    // it is. One "撤消" brings it all back.
    QTextCursor step(m_editor->document());
    // The edit block belongs to the document, so it also covers the changes that joinLines and
    // clearFormat make. Each begin needs its matching end.
    step.beginEditBlock();
    m_editor->joinLines();
    m_editor->clearFormat();
    step.endEditBlock();
}

// --- Pictures and the Word import -------------------------------------------------------------

QString TfraModuleQuestionInput::pictureFilter() {
    // Builds a pattern for each format Qt can read, such as "*.png", and joins them with spaces.
    // The JPEG 2000 endings are added only if missing, since a Qt plugin may already supply them.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // JPEG 2000 is read by the imaging layer itself.
    for (const char* extension : {"jp2", "j2k", "jpc"})
        if (!patterns.contains(QStringLiteral("*.") + QLatin1String(extension)))
            patterns << QStringLiteral("*.") + QLatin1String(extension);
    return QStringLiteral("一般图像文件 (%1)").arg(patterns.join(QLatin1Char(' ')));
}

void TfraModuleQuestionInput::actC_OpenExecute() {
    if (dmMain && !dmMain->storeAcceptsWork())
        return;
    const QString file = MessageService::instance().getOpenFileName(
        QStringLiteral("打开图片"), IniOptions->QuestionCurImageDir, pictureFilter());
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // Remembers the folder, with its trailing delimiter, as the starting point for the next time.
    // The chosen file goes on as an absolute path in text form through sendText.
    IniOptions->QuestionCurImageDir = AddPathDelim(info.absolutePath());
    sendText(info.absoluteFilePath());
}

void TfraModuleQuestionInput::actImport_WordExecute() {
    // The action is disabled without an import callback, but the method can also be called
    // directly, so the test is repeated here before anything is registered.
    if (!runWordImport)
        return;
    RegisterOcx(AppPath + QStringLiteral("Sennetix.dll"));
    // Captures must not minimize the window while the import window is open; the setting comes
    // back however the import ends, so a failed import never leaves it changed in the file.
    const CaptureMinimizeSuspension suspension;
    runWordImport();
}

// Stores the setting and moves the panel to the matching side. Called by the check box and by
// InitModuleLayout.
void TfraModuleQuestionInput::baritemLeftHandPropertiesEditValueChanged() {
    IniOptions->SystemLeftHand = baritemLeftHand->isChecked();
    // The cast relies on the constructor having given the content area a QHBoxLayout; another
    // layout type there would make it invalid.
    auto* row = static_cast<QHBoxLayout*>(contentArea()->layout());
    // With the panel taken out, just the tabs remain in the row, so position 0 means left of them
    // and 1 means right.
    row->removeWidget(loCtrlTool);
    row->insertWidget(IniOptions->SystemLeftHand ? 0 : 1, loCtrlTool);
}

// --- Fonts ------------------------------------------------------------------------------------

void TfraModuleQuestionInput::SyncFontCombos() {
    // Filling the boxes emits the same signals as the user's choice. Without the flag, merely
    // moving the caret would apply a font to the text; it has to be reset on every way out.
    IgnoreChanges = true;
    if (m_editor) {
        const QTextCharFormat format = m_editor->currentCharFormat();
        // Properties the text does not set are taken from the document's default font, so the
        // boxes show the font really in use rather than blanks.
        const QFont font = format.font().resolve(m_editor->document()->defaultFont());
        // A family that is not in the list gives -1 and leaves the box empty.
        cbbFont->setCurrentIndex(cbbFont->findText(font.family()));
        // The list marks the size shown, or nothing for a size it does not hold.
        const QString size = QString::number(qRound(font.pointSizeF()));
        // The index comes first since selecting -1 empties the edit field. The text set afterwards
        // then also shows sizes the list does not hold.
        cbbFontSize->setCurrentIndex(cbbFontSize->findText(size));
        cbbFontSize->setEditText(size);
        rvActFontBold1->setChecked(font.bold());
        rvActFontItalic1->setChecked(font.italic());
        rvActFontUnderline1->setChecked(font.underline());
        rvActFontStrikeout1->setChecked(font.strikeOut());
    }
    IgnoreChanges = false;
}

void TfraModuleQuestionInput::cbbFontPropertiesChange() {
    // Skips changes made by code, and the index -1 that stands for no listed font.
    if (!CurItem() || IgnoreChanges || cbbFont->currentIndex() < 0)
        return;
    FontName = cbbFont->currentText();
    applyConversion(ConvertFontName);
    focusEditor();
}

void TfraModuleQuestionInput::cbbFontSizePropertiesChange() {
    // An empty field is a step in typing, not a size. Without this test, deleting the old number
    // would go through fontSizeFromText and set 12 at once.
    if (!CurItem() || IgnoreChanges || cbbFontSize->currentText().isEmpty())
        return;
    FontSize = fontSizeFromText(cbbFontSize->currentText());
    applyConversion(ConvertFontSize);
    focusEditor();
}

// Applies FontName or FontSize, whichever the code names, to the current editor. The style passed
// in is empty, so the merge leaves all other properties of a mixed selection as they are.
void TfraModuleQuestionInput::applyConversion(int code) {
    if (!m_editor)
        return;
    // One merge: the editor applies it to the selection (one undo step) or to what is typed next.
    m_editor->mergeCurrentCharFormat(ConvertTextStyle({}, code, FontName, FontSize));
}

// Returns the keyboard to the editor after a choice in the font boxes. While the module is hidden
// the focus stays where it is.
void TfraModuleQuestionInput::focusEditor() {
    // The size box keeps the focus while the user types a size into it.
    if (m_editor && isVisible() && !cbbFontSize->hasFocus())
        m_editor->setFocus();
}
