/*
 * Edits the pictures of one question in a modal window. Loading takes the pictures out of the
 * question's five part documents and gives each a tab page of its own; the tools change those
 * pages, and saving writes the results back to the same item positions. Tool commands meet in
 * toolActionExecute, whose tag is a row number of kToolTable, whether a button, menu, key or
 * changed setting started them. Settings are kept in IniOptions and read again when a tool starts.
 * runImageEditor connects the window to its host through callbacks, then loads the question and
 * runs the dialog.
 */
#include "uInput_EditItemImages.h"

#include "ColorRef.h"
#include "PartEditor.h"
#include "PartItems.h"
#include "uDmMain.h"
#include "uFraImageItem.h"
#include "uFraModuleQuestionInput.h"
#include "uFraQuestionItem.h"
#include "uIniOptions.h"
#include "uMyWarning.h"
#include "uPublic_Progress.h"
#include "uWinPublic.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace {

// One row of the tool table: the object name and the caption of an action. The row number is the
// tag that the Tag enum, the tool panel and the switch in toolActionExecute rely on, so a row
// inserted in the middle shifts the meaning of all later tags.
struct ToolAction {
    const char* name;
    const char* caption;
};

// The tool actions by tag.
const ToolAction kToolTable[] = {
    {"actTool_PiaoBai_All", "漂白当前项全部图片"},
    {"actTool_PiaoBai_Cur", "当前图片"},
    {"actTool_PiaoBai_Sel", "选择区域"},
    {"actTool_PiaoBai_Sel_Inverse", "未选择区域"},
    {"actTool_PiaoBai_AllQuestion", "全部题目图片"},
    {"actTool_PiaoBai_AllAnswer", "全部答案图片"},
    {"actTool_PiaoBai_AllAnnex", "全部错误图片"},
    {"actTool_PiaoBai_AllSimilar", "全部同类题图片"},
    {"actTool_PiaoBai_AllImprove", "全部提高题图片"},
    {"actTool_Draw_Mask", "绘制挡板"},
    {"actTool_Eraser", "橡皮工具"},
    {"actTool_Crop", "裁剪工具"},
    {"actTool_Draw_Line", "绘制直线"},
    {"actTool_Draw_Text", "绘制文字"},
    {"actTool_Draw_Sel", "选取绘制物件"},
    {"actTool_Draw_Del", "删除所选物件"},
    {"actTool_Draw_Polyline", "绘制曲线"},
    {"actTool_Draw_Arrow", "绘制箭头"},
    {"actTool_Draw_Rect", "绘制方块"},
    {"actTool_Undo", "撤消"},
    {"actTool_Redo", "重做"},
    {"actTool_Sel", "选择"},
    {"actTool_Copy", "拷贝"},
    {"actTool_Paste", "粘贴"},
    {"actTool_Resize_Cur", "当前图片"},
    {"actTool_Resize_All", "全部图片"},
    {"actTool_Zoom100", "原始尺寸"},
    {"actTool_PiaoBaiSel_M", "设置手工漂白调整区域"},
    {"actTool_ShuiPing", "水平校准"},
    {"actTool_BoldFont", "加粗字体"},
};
constexpr int kToolCount = int(std::size(kToolTable));
// Names for some of the tags, so the values must stay equal to the row numbers in kToolTable:
// tagCrop is 11 because actTool_Crop is row 11, counted from 0.
enum Tag {
    tagWhitenAll = 0, tagWhitenCur = 1, tagWhitenQuestion = 4, tagMask = 9, tagEraser = 10,
    tagCrop = 11, tagLine = 12, tagText = 13, tagUndo = 19, tagResizeAll = 25
};

// The keys of the main keyboard the window acts on, told apart by where they sit, not by what
// they type: X11 key codes where the platform gives them (Shift, Ctrl or the keyboard layout
// do not change them), else the keys of a US layout with and without Shift.
enum class PlacedKey { None, Grave, D1, D2, D3, D4, D5, D6 };

// Returns None for any key the window doesn't act on. A scan code of 0 means the platform gave
// none, and only then is the typed key looked at.
PlacedKey placedKey(const QKeyEvent* event) {
    if (const quint32 code = event->nativeScanCode()) {
        if (code == 49)
            return PlacedKey::Grave;
        // The six digit keys have consecutive codes and the enum lists them in the same order:
        // code 12 gives D1 + 2, which is D3.
        if (code >= 10 && code <= 15)
            return PlacedKey(int(PlacedKey::D1) + int(code - 10));
        return PlacedKey::None;
    }
    // Qt reports keypad digits with the same key values as the main row, so only the modifier
    // tells them apart here.
    if (event->modifiers() & Qt::KeypadModifier)
        return PlacedKey::None;
    switch (event->key()) {
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return PlacedKey::Grave;
    case Qt::Key_1: case Qt::Key_Exclam: return PlacedKey::D1;
    case Qt::Key_2: case Qt::Key_At: return PlacedKey::D2;
    case Qt::Key_3: case Qt::Key_NumberSign: return PlacedKey::D3;
    case Qt::Key_4: case Qt::Key_Dollar: return PlacedKey::D4;
    case Qt::Key_5: case Qt::Key_Percent: return PlacedKey::D5;
    case Qt::Key_6: case Qt::Key_AsciiCircum: return PlacedKey::D6;
    default: return PlacedKey::None;
    }
}

// Reads an option through a member pointer, so one helper serves all integer settings. The
// fallback is used when no options object exists.
int settingOr(int TIniOptions::*member, int fallback) {
    return IniOptions ? IniOptions->*member : fallback;
}

// The button shows the action's text and triggers the action, so a button and a menu entry for the
// same action run the same slot.
QToolButton* toolButton(QWidget* parent, QAction* action) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// InstantPopup opens the menu on a plain click; the button has no action of its own.
QToolButton* menuButton(QWidget* parent, const QString& caption, QMenu* menu) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// An invalid colour, which getColor returns when the user cancels, is taken as "no change" by the
// handler of btnPenColor.
TfrmInput_EditItemImages::TfrmInput_EditItemImages(QWidget* AOwner)
    : QDialog(AOwner), pickColor([this](const QColor& initial) {
          return QColorDialog::getColor(initial, this, QStringLiteral("线条颜色"));
      }) {
    FormCreate();
}

// hideEvent normally takes the application filter off; this covers a window destroyed while the
// filter is still installed.
TfrmInput_EditItemImages::~TfrmInput_EditItemImages() {
    if (m_keysInstalled)
        qApp->removeEventFilter(this);
}

// ---- building the window ---------------------------------------------------------------------

void TfrmInput_EditItemImages::createActions() {
    // Actions are appended in table order, which makes toolActions.at(tag) the action of that tag.
    // The lambda captures the tag by value, as the loop variable is gone when the action fires.
    for (int tag = 0; tag < kToolCount; ++tag) {
        auto* action = new QAction(QString::fromUtf8(kToolTable[tag].caption), this);
        action->setObjectName(QString::fromLatin1(kToolTable[tag].name));
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { toolActionExecute(tag); });
        toolActions << action;
    }
    actTool_PiaoBai_AllQues_All = new QAction(QStringLiteral("漂白全部"), this);
    actTool_PiaoBai_AllQues_All->setObjectName(QStringLiteral("actTool_PiaoBai_AllQues_All"));
    connect(actTool_PiaoBai_AllQues_All, &QAction::triggered, this,
            &TfrmInput_EditItemImages::actTool_PiaoBai_AllQues_AllExecute);
    actTool_Resize_AllQuestion_All = new QAction(QStringLiteral("全部题目所有图片"), this);
    actTool_Resize_AllQuestion_All->setObjectName(QStringLiteral("actTool_Resize_AllQuestion_All"));
    connect(actTool_Resize_AllQuestion_All, &QAction::triggered, this,
            &TfrmInput_EditItemImages::actTool_Resize_AllQuestion_AllExecute);

    actSave = new QAction(QStringLiteral("保存"), this);
    actSave->setObjectName(QStringLiteral("actSave"));
    // CurQuestionItem is read when the action fires, not when it is connected, so after a move to
    // another question the same action saves into the new one.
    connect(actSave, &QAction::triggered, this,
            [this] { SaveImages2QuestionItem(CurQuestionItem); });
    actSaveExit = new QAction(QStringLiteral("保存并退出图片编辑"), this);
    actSaveExit->setObjectName(QStringLiteral("actSaveExit"));
    connect(actSaveExit, &QAction::triggered, this, [this] {
        actSave->trigger();
        close();
    });
    actPrior = new QAction(QStringLiteral("前一题"), this);
    actPrior->setObjectName(QStringLiteral("actPrior"));
    connect(actPrior, &QAction::triggered, this, [this] { ChangeCurQuestionItem(-1); });
    actNext = new QAction(QStringLiteral("下一题"), this);
    actNext->setObjectName(QStringLiteral("actNext"));
    connect(actNext, &QAction::triggered, this, [this] { ChangeCurQuestionItem(1); });
}

// Builds the tool column as a grid of two columns. The helper lambdas share the row counter by
// reference, so the order of the calls is the order on screen.
QWidget* TfrmInput_EditItemImages::buildToolPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("loTools"));
    panel->setFixedWidth(230);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    int row = 0;
    // Places two widgets side by side, or lets one span both columns when the right one is null.
    auto pair = [&](QWidget* left, QWidget* right) {
        grid->addWidget(left, row, 0, 1, right ? 1 : 2);
        if (right)
            grid->addWidget(right, row, 1);
        ++row;
    };
    auto line = [&] { grid->addWidget(separator(panel), row++, 0, 1, 2); };
    auto tool = [&](int tag) { return toolButton(panel, toolActions.at(tag)); };

    auto* whitenMenu = new QMenu(panel);
    whitenMenu->addAction(toolActions.at(0));
    whitenMenu->addSeparator();
    whitenMenu->addAction(toolActions.at(1));
    whitenMenu->addSeparator();
    whitenMenu->addAction(toolActions.at(2));
    whitenMenu->addAction(toolActions.at(3));
    whitenMenu->addSeparator();
    // Tags 4 to 8 whiten one part each, in the order of pictureTabs().
    for (int tag = 4; tag <= 8; ++tag)
        whitenMenu->addAction(toolActions.at(tag));
    pair(toolButton(panel, actTool_PiaoBai_AllQues_All),
         menuButton(panel, QStringLiteral("其它漂白"), whitenMenu));
    pair(tool(9), tool(10));
    pair(tool(11), tool(12));
    auto* drawMenu = new QMenu(panel);
    drawMenu->addAction(toolActions.at(14));
    drawMenu->addAction(toolActions.at(15));
    drawMenu->addSeparator();
    for (int tag : {16, 17, 18})
        drawMenu->addAction(toolActions.at(tag));
    pair(tool(13), menuButton(panel, QStringLiteral("其它绘制工具"), drawMenu));
    line();
    pair(tool(19), tool(20));
    auto* clip = new QWidget(panel);
    auto* clipRow = new QHBoxLayout(clip);
    clipRow->setContentsMargins(0, 0, 0, 0);
    for (int tag : {21, 22, 23})
        clipRow->addWidget(tool(tag));
    pair(clip, nullptr);
    line();

    // The two sliders sit inside a popup menu by way of a QWidgetAction. Both start at QSlider's
    // default value 0, which is the middle of the brightness range and the low end of the contrast
    // range.
    auto* adjust = new QWidget(panel);
    auto* adjustGrid = new QGridLayout(adjust);
    trckBrightness = new QSlider(Qt::Horizontal, adjust);
    trckBrightness->setRange(-255, 255);
    trckContrast = new QSlider(Qt::Horizontal, adjust);
    trckContrast->setRange(0, 100);
    adjustGrid->addWidget(new QLabel(QStringLiteral("亮    度"), adjust), 0, 0);
    adjustGrid->addWidget(trckBrightness, 0, 1);
    adjustGrid->addWidget(new QLabel(QStringLiteral("对比度"), adjust), 1, 0);
    adjustGrid->addWidget(trckContrast, 1, 1);
    adjust->setMinimumWidth(260);
    auto* adjustMenu = new QMenu(panel);
    auto* adjustAction = new QWidgetAction(adjustMenu);
    adjustAction->setDefaultWidget(adjust);
    adjustMenu->addAction(adjustAction);
    pair(menuButton(panel, QStringLiteral("亮度与对比度"), adjustMenu), nullptr);
    pair(tool(28), tool(29));
    line();

    // A display only: showZoom writes it, and the user can neither edit nor focus it. With no
    // decimals, a zoom of 66.6 is shown as 67.
    edtZoom = new QDoubleSpinBox(panel);
    edtZoom->setObjectName(QStringLiteral("edtZoom"));
    edtZoom->setReadOnly(true);
    edtZoom->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edtZoom->setRange(0, 100000);
    edtZoom->setDecimals(0);
    edtZoom->setValue(100);
    edtZoom->setFocusPolicy(Qt::NoFocus);
    pair(new QLabel(QStringLiteral("图片缩放比例（%）"), panel), edtZoom);
    auto* resizeMenu = new QMenu(panel);
    // These entries carry captions of their own but trigger the tool actions 24 and 25, so the
    // work still passes through toolActionExecute.
    auto* resizeCur = resizeMenu->addAction(QStringLiteral("当前图片"));
    connect(resizeCur, &QAction::triggered, toolActions.at(24), &QAction::trigger);
    auto* resizeAll = resizeMenu->addAction(QStringLiteral("当前题目所有图片"));
    connect(resizeAll, &QAction::triggered, toolActions.at(25), &QAction::trigger);
    resizeMenu->addSeparator();
    resizeMenu->addAction(actTool_Resize_AllQuestion_All);
    pair(menuButton(panel, QStringLiteral("更改尺寸"), resizeMenu), tool(26));
    line();

    // The window filters the events of each number box to learn when it has the focus. eventFilter
    // then sets mystate, which keeps digits typed into the box from starting tools.
    auto spin = [&](const char* name, int low, int high) {
        auto* box = new QSpinBox(panel);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(low, high);
        box->installEventFilter(this);
        return box;
    };
    spinFontSize = spin("spinFontSize", 1, 200);
    spinEraserWidth = spin("spinEraserWidth", 1, 200);
    spinEraserWidth->setPrefix(QStringLiteral("橡皮宽度 "));
    spinLineWidth = spin("spinLineWidth", 1, 50);
    auto* fontRow = new QWidget(panel);
    auto* fontLayout = new QHBoxLayout(fontRow);
    fontLayout->setContentsMargins(0, 0, 0, 0);
    fontLayout->addWidget(new QLabel(QStringLiteral("字体"), fontRow));
    fontLayout->addWidget(spinFontSize);
    pair(fontRow, spinEraserWidth);
    btnPenColor = new QToolButton(panel);
    btnPenColor->setObjectName(QStringLiteral("btnPenColor"));
    btnPenColor->setText(QStringLiteral("线条颜色"));
    btnPenColor->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* lineRow = new QWidget(panel);
    auto* lineLayout = new QHBoxLayout(lineRow);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->addWidget(new QLabel(QStringLiteral("线宽"), lineRow));
    lineLayout->addWidget(spinLineWidth);
    pair(lineRow, btnPenColor);
    line();

    trckPiaoBai = new QSlider(Qt::Horizontal, panel);
    trckPiaoBai->setObjectName(QStringLiteral("trckPiaoBai"));
    trckPiaoBai->setRange(0, 255);
    // Set before FormCreate connects valueChanged, so the starting value isn't applied to any
    // picture.
    trckPiaoBai->setValue(68);
    pair(new QLabel(QStringLiteral("手工漂白"), panel), trckPiaoBai);
    pair(tool(27), nullptr);
    // The empty row below the last tool takes up the spare height and keeps the tools together at
    // the top.
    grid->setRowStretch(row, 1);
    return panel;
}

// The order matters: actions come first because the toolbar and tool panel use them, then the
// controls, then their starting values, and only after that the signal connections, so filling the
// controls writes no option back. InitLayout comes last, as it needs the finished layout.
void TfrmInput_EditItemImages::FormCreate() {
    setObjectName(QStringLiteral("frmInput_EditItemImages"));
    setWindowTitle(QStringLiteral("编辑图片"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    createActions();

    barImageEdit = new QToolBar(QStringLiteral("图片编辑"), this);
    barImageEdit->addAction(actSave);
    barImageEdit->addAction(actSaveExit);
    chkAutoSave = new QCheckBox(QStringLiteral("自动保存"), barImageEdit);
    chkLeftHand = new QCheckBox(QStringLiteral("左手用户"), barImageEdit);
    barImageEdit->addWidget(chkAutoSave);
    barImageEdit->addWidget(chkLeftHand);
    auto* spacer = new QWidget(barImageEdit);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barImageEdit->addWidget(spacer);
    barImageEdit->addAction(actPrior);
    barImageEdit->addAction(actNext);

    pcQuestionItem = new QTabWidget(this);
    pcQuestionItem->setObjectName(QStringLiteral("pcQuestionItem"));
    const QStringList captions{QStringLiteral("题干"), QStringLiteral("答案"),
                               QStringLiteral("错误重现"), QStringLiteral("同类题目"),
                               QStringLiteral("提高题目")};
    // Ties each loop index to its member. The order has to match the captions above, pictureTabs()
    // and the list that Parts() returns, because all of them are used with the same index.
    QTabWidget** pages[] = {&pcImgQuestion, &pcImgAnswer, &pcImgAnnex, &pcImgSimilar,
                            &pcImgImprove};
    for (int i = 0; i < 5; ++i) {
        auto* pc = new QTabWidget(pcQuestionItem);
        pc->setTabPosition(QTabWidget::West);
        pc->setTabsClosable(true);
        // removeTab only detaches the page, so it is deleted here. Closing a tab just ends the
        // editing of that picture: SavePartImages visits the pages still open, so the picture in
        // the document stays as it was.
        connect(pc, &QTabWidget::tabCloseRequested, this, [pc](int index) {
            QWidget* page = pc->widget(index);
            pc->removeTab(index);
            delete page;
        });
        connect(pc, &QTabWidget::currentChanged, this, [this, pc] { pictureTabsChanged(pc); });
        pcQuestionItem->addTab(pc, captions.at(i));
        *pages[i] = pc;
    }
    // While a question is being loaded the tab changes come from code; LoadImages4QuestionItem
    // then shows the zoom once at its end.
    connect(pcQuestionItem, &QTabWidget::currentChanged, this, [this] {
        if (!m_loading)
            showCurrentZoom();
    });

    loTools = buildToolPanel();
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(pcQuestionItem, 1);
    body->addWidget(loTools);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(barImageEdit);
    layout->addLayout(body, 1);

    SetImgFontSize(settingOr(&TIniOptions::ConstFontSize, 19));
    SetImgLineW(settingOr(&TIniOptions::ConstLineWidth, 2));
    SetImgEraserW(settingOr(&TIniOptions::ConstEraserWidth, 3));
    SetImgPenColor(colorFromColorRef(settingOr(&TIniOptions::ConstPenColor, 255)));
    chkAutoSave->setChecked(IniOptions ? IniOptions->EditImageAutoSave : true);
    chkLeftHand->setChecked(IniOptions && IniOptions->SystemLeftHand);

    connect(chkAutoSave, &QCheckBox::toggled, this, [](bool on) {
        if (IniOptions)
            IniOptions->EditImageAutoSave = on;
    });
    // The option is stored first because InitLayout reads the option, not the check box.
    connect(chkLeftHand, &QCheckBox::toggled, this, [this](bool on) {
        if (IniOptions)
            IniOptions->SystemLeftHand = on;
        InitLayout();
    });
    connect(spinFontSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (IniOptions)
            IniOptions->ConstFontSize = v;
        if (TfraImageItem* item = itemForSetting())
            item->ChangeFont();
    });
    connect(spinLineWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (IniOptions)
            IniOptions->ConstLineWidth = v;
        // A changed width goes to the current picture, and a line tool in use is started again.
        // itemForSetting first ends a running eraser.
        if (TfraImageItem* item = itemForSetting()) {
            item->ChangeLineWidth();
            if (item->State == otDraw_Line)
                toolActionExecute(tagLine);
        }
    });
    connect(spinEraserWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (IniOptions)
            IniOptions->ConstEraserWidth = v;
        // Uses CurImageItem, since itemForSetting would end the eraser and the test for a running
        // one would fail. The option is stored above because toolActionExecute reads the width
        // from it when it starts the eraser again.
        if (TfraImageItem* item = CurImageItem(); item && item->eraserActive())
            toolActionExecute(tagEraser);
    });
    connect(btnPenColor, &QToolButton::clicked, this, [this] {
        const QColor chosen = pickColor(m_penColor);
        if (!chosen.isValid())
            return;
        SetImgPenColor(chosen);
        // Must come before the line tool is restarted below: toolActionExecute sets the item's
        // PenColor from this option, and the old colour would return otherwise.
        if (IniOptions)
            IniOptions->ConstPenColor = colorRefFromColor(chosen);
        if (TfraImageItem* item = itemForSetting()) {
            item->ChangeLineColor();
            if (item->State == otDraw_Line)
                toolActionExecute(tagLine);
        }
    });
    connect(trckBrightness, &QSlider::valueChanged, this, [this](int v) {
        if (TfraImageItem* item = itemForSetting())
            item->ChangeBrightness(v);
    });
    connect(trckContrast, &QSlider::valueChanged, this, [this](int v) {
        if (TfraImageItem* item = itemForSetting())
            item->ChangeContrast(v);
    });
    connect(trckPiaoBai, &QSlider::valueChanged, this, [this](int v) {
        if (TfraImageItem* item = itemForSetting())
            item->M_PiaoBai(v);
    });
    InitLayout();
}

// Moves the tool panel to the left or right of the pictures. It finds the row as item 1 of the
// outer layout, after the toolbar at item 0, so a widget inserted above the row in FormCreate
// would break the lookup.
void TfrmInput_EditItemImages::InitLayout() {
    auto* body = qobject_cast<QHBoxLayout*>(static_cast<QBoxLayout*>(layout())->itemAt(1)->layout());
    if (!body)
        return;
    const bool left = IniOptions && IniOptions->SystemLeftHand;
    // With the panel taken out, the row holds only the picture tabs, so index 0 is to their left
    // and index 1 to their right.
    body->removeWidget(loTools);
    body->insertWidget(left ? 0 : 1, loTools);
}

void TfrmInput_EditItemImages::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    InitLayout();
}

// ---- the values of the boxes ----------------------------------------------------------------

int TfrmInput_EditItemImages::ImgFontSize() const { return spinFontSize->value(); }
// The blocked signals make this setter, like the two below, change only the box: no option is
// written and the current picture is left alone.
void TfrmInput_EditItemImages::SetImgFontSize(int v) {
    const QSignalBlocker quiet(spinFontSize);
    spinFontSize->setValue(v);
}
int TfrmInput_EditItemImages::ImgLineW() const { return spinLineWidth->value(); }
void TfrmInput_EditItemImages::SetImgLineW(int v) {
    const QSignalBlocker quiet(spinLineWidth);
    spinLineWidth->setValue(v);
}
int TfrmInput_EditItemImages::ImgEraserW() const { return spinEraserWidth->value(); }
void TfrmInput_EditItemImages::SetImgEraserW(int v) {
    const QSignalBlocker quiet(spinEraserWidth);
    spinEraserWidth->setValue(v);
}
// Keeps the colour that the next colour dialog starts with and shows it as a swatch on the button.
// Option and picture are updated by the click handler, not here.
void TfrmInput_EditItemImages::SetImgPenColor(const QColor& v) {
    m_penColor = v;
    QPixmap swatch(16, 16);
    swatch.fill(v);
    btnPenColor->setIcon(QIcon(swatch));
}

// ---- pictures in and out ---------------------------------------------------------------------

QList<QTabWidget*> TfrmInput_EditItemImages::pictureTabs() const {
    // The position in this list is used as an index elsewhere: it pairs a tab with its part when
    // loading and saving, becomes the RveTag of the pictures, and equals the whitening tag minus
    // 4.
    return {pcImgQuestion, pcImgAnswer, pcImgAnnex, pcImgSimilar, pcImgImprove};
}

// Null when the part being shown has no picture page, so callers have to check the result.
TfraImageItem* TfrmInput_EditItemImages::CurImageItem() const {
    auto* pc = qobject_cast<QTabWidget*>(pcQuestionItem->currentWidget());
    return pc ? qobject_cast<TfraImageItem*>(pc->currentWidget()) : nullptr;
}

// Collects the pictures of all five parts in part order, including those on tabs that aren't in
// front.
QList<TfraImageItem*> TfrmInput_EditItemImages::allItems() const {
    QList<TfraImageItem*> items;
    for (QTabWidget* pc : pictureTabs())
        for (int i = 0; i < pc->count(); ++i)
            if (auto* item = qobject_cast<TfraImageItem*>(pc->widget(i)))
                items << item;
    return items;
}

// Adds a page for each picture of one part, in document order. The tab signals are blocked, so the
// caller has to run pictureTabsChanged itself afterwards.
void TfrmInput_EditItemImages::LoadPartImages(PartEditor* editor, QTabWidget* pc, int rveTag) {
    const QSignalBlocker quiet(pc);
    QTextDocument* doc = editor->document();
    for (const PartItem& part : PartItems::list(*doc)) {
        if (part.kind != PartItemKind::Picture)
            continue;
        // A picture without a name gets its record id now, also when nothing is saved.
        const QString name = PartItems::ensureName(doc, part.index);
        // An item whose picture can't be had gets no page, and so is left untouched when saving.
        const std::optional<PartPicture> picture = PartItems::picture(*doc, part.index);
        if (!picture)
            continue;
        auto* item = new TfraImageItem(pc);
        item->PicName = name;
        // The position to which SavePartImages writes the picture back. It stays right only while
        // no items are added to or removed from the document during editing.
        item->ItemNo = part.index;
        item->RveTag = rveTag;
        item->RvTag = picture->tag;
        item->RvVAlign = picture->vAlign;
        item->LoadImage(picture->image());
        item->OnZoom = [this](double zoom) { showZoom(zoom); };
        // The count is taken before the page is added, so the first picture gets number 1. Numbers
        // follow the pages, not the item positions, which also count items of other kinds.
        pc->addTab(item, QStringLiteral("图片%1").arg(pc->count() + 1));
    }
}

// Makes the item current and fills the five part tabs. Pages already there aren't removed, so a
// change of question has to call clearPictureTabs first. A null item only clears the current one.
void TfrmInput_EditItemImages::LoadImages4QuestionItem(TfraQuestionItem* QuestionItem) {
    CurQuestionItem = QuestionItem;
    if (!QuestionItem)
        return;
    // setTabVisible and setCurrentIndex can change the current tab; the flag keeps those changes
    // from updating the zoom box before loading is complete.
    m_loading = true;
    const QList<PartEditor*> parts = QuestionItem->Parts();
    const QList<QTabWidget*> tabs = pictureTabs();
    for (int i = 0; i < 5; ++i)
        LoadPartImages(parts.at(i), tabs.at(i), i);
    int first = -1;
    for (int i = 0; i < 5; ++i) {
        // Parts without pictures are hidden, and the first part with some comes to the front: with
        // pictures only in parts 1 and 3, tabs 0, 2 and 4 disappear and tab 1 is selected.
        const bool any = tabs.at(i)->count() > 0;
        pcQuestionItem->setTabVisible(i, any);
        if (any && first < 0)
            first = i;
        pictureTabsChanged(tabs.at(i));
    }
    if (first >= 0)
        pcQuestionItem->setCurrentIndex(first);
    m_loading = false;
    showCurrentZoom();
}

// Writes the pages of one part back into its document. The pages stay open, so it can run again
// after further editing.
void TfrmInput_EditItemImages::SavePartImages(PartEditor* editor, QTabWidget* pc) {
    QTextDocument* doc = editor->document();
    // Runs from the last page to the first, so that replacing an item can't shift the positions,
    // noted at loading, of those still to be written.
    for (int i = pc->count() - 1; i >= 0; --i) {
        auto* item = qobject_cast<TfraImageItem*>(pc->widget(i));
        if (!item)
            continue;
        // The eraser is ended and the page merged before image() is read below; what those two
        // steps leave is what gets stored.
        if (item->eraserActive())
            item->ClearEraser();
        item->ImgMergeAll();
        // A new picture is built from the pixels, so the name, alignment and tag remembered at
        // loading must be passed along or they would be lost on saving.
        PartPicture picture = PartPicture::fromImage(item->imgItem->image(), item->PicName,
                                                     item->RvVAlign);
        picture.tag = item->RvTag;
        PartItems::setPicture(doc, item->ItemNo, picture);
    }
}

// Puts the pictures into the documents of the question's editors. It doesn't call the question's
// own Save. Parts and tabs are matched by index.
void TfrmInput_EditItemImages::SaveImages2QuestionItem(TfraQuestionItem* QuestionItem) {
    if (!QuestionItem)
        return;
    const QList<PartEditor*> parts = QuestionItem->Parts();
    const QList<QTabWidget*> tabs = pictureTabs();
    for (int i = 0; i < 5; ++i)
        SavePartImages(parts.at(i), tabs.at(i));
}

// Deletes the pages of all parts, always taking index 0 because the rest move up. Signals are
// blocked, since each removal would otherwise announce a new current picture.
void TfrmInput_EditItemImages::clearPictureTabs() {
    for (QTabWidget* pc : pictureTabs()) {
        const QSignalBlocker quiet(pc);
        while (pc->count() > 0) {
            QWidget* page = pc->widget(0);
            pc->removeTab(0);
            delete page;
        }
    }
}

// Moves by cType questions, -1 or 1. Saving comes first, while CurQuestionItem and the pages still
// belong to the question being left.
void TfrmInput_EditItemImages::ChangeCurQuestionItem(int cType) {
    if (IniOptions && IniOptions->EditImageAutoSave)
        actSave->trigger();
    // The index is moved on trial, and a null answer means there is no such question. At index 0 a
    // step of -1 asks for -1, gets null, and the index returns to 0 below.
    CurQuestionItemIndex += cType;
    TfraQuestionItem* next = OnGetQuestionItem ? OnGetQuestionItem(CurQuestionItemIndex) : nullptr;
    if (next) {
        clearPictureTabs();
        LoadImages4QuestionItem(next);
        return;
    }
    CurQuestionItemIndex -= cType;
    // The item is fetched again for the restored index, so later saves go to the one the host now
    // gives for it.
    if (OnGetQuestionItem)
        CurQuestionItem = OnGetQuestionItem(CurQuestionItemIndex);
    ShowInfo(cType > 0 ? QStringLiteral("已是最后一题！") : QStringLiteral("已是第一题！"));
}

// The close button, Escape and close() also arrive here, because QDialog's reject() calls the
// virtual done(). The saving or asking happens before the base class hides the window.
void TfrmInput_EditItemImages::done(int result) {
    if (IniOptions && IniOptions->EditImageAutoSave)
        actSave->trigger();
    else if (AskYesNo(QStringLiteral("是否保存更改结果？")) == IDYES)
        actSave->trigger();
    QDialog::done(result);
}

// ---- the tools -------------------------------------------------------------------------------

TfraImageItem* TfrmInput_EditItemImages::itemForSetting() {
    TfraImageItem* item = CurImageItem();
    if (item && item->eraserActive())
        item->ClearEraser();
    return item;
}

// The single entry for tools. With no picture on the page being shown nothing runs, not even the
// tools for whole parts. A running eraser is ended before any tool starts, which also means that
// choosing the eraser again restarts it.
void TfrmInput_EditItemImages::toolActionExecute(int tag) {
    TfraImageItem* item = CurImageItem();
    if (!item)
        return;
    if (item->eraserActive())
        item->ClearEraser();
    item->PenColor = colorFromColorRef(settingOr(&TIniOptions::ConstPenColor, 255));
    const QList<QTabWidget*> tabs = pictureTabs();
    switch (tag) {
    case 0: WhitenAllParts(); break;
    case 1: item->PiaoBai(); break;
    case 2: item->PiaoBai_Sel(); break;
    case 3: item->PiaoBai_Sel_Inverse(); break;
    // Subtracting 4 turns the tag into a part index: tag 6 gives tabs.at(2), the third part.
    case 4: case 5: case 6: case 7: case 8: WhitenAllImagesOfPages(tabs.at(tag - tagWhitenQuestion)); break;
    case 9: item->Draw_Rectangle(); break;
    case 10: item->Eraser(settingOr(&TIniOptions::ConstEraserWidth, 3)); break;
    case 11: item->Crop(); break;
    case 12: item->Draw_Line(); break;
    case 13: item->Draw_Text(); break;
    case 14: item->Obj_Sel(); break;
    case 15: item->Obj_Del(); break;
    case 16: item->Draw_PolyLine(); break;
    case 17: item->Draw_Arrow(); break;
    case 18: item->Draw_Rect(); break;
    case 19: item->Undo(); break;
    case 20: item->Redo(); break;
    case 21: item->SelRegion(); break;
    case 22: item->ObjCopy(); break;
    case 23: pasteByClipboard(item); break;
    case 24: resizeCurrent(); break;
    case 25: resizeQuestion(); break;
    case 26: item->zoom(100); break;
    case 27: item->SetM_PiaoBai_Sel_State(); break;
    case 28: item->Rotate(); break;
    case 29: item->BoldFont(); break;
    default: break;
    }
}

// Tries the clipboard's picture first, then its text, then the item's own ObjPaste, which is
// reached only when the clipboard offers neither a usable picture nor text.
void TfrmInput_EditItemImages::pasteByClipboard(TfraImageItem* item) {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (mime && mime->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(mime->imageData());
        // A clipboard may announce a picture that doesn't convert to a QImage; the text is tried
        // in that case.
        if (!picture.isNull()) {
            item->PastePic(picture);
            return;
        }
    }
    if (mime && mime->hasText() && !mime->text().isEmpty()) {
        item->ObjTextAdd(settingOr(&TIniOptions::ConstFontSize, 19), mime->text());
        return;
    }
    item->ObjPaste();
}

// Whitens each picture of one part. An empty part returns before the progress window is touched.
// The progress window may be missing, and the work is done without it.
void TfrmInput_EditItemImages::WhitenAllImagesOfPages(QTabWidget* pc) {
    if (pc->count() == 0)
        return;
    TfrmPublic_Progress* progress = frmPublic_Progress;
    const ProgressShown shown(progress);
    if (progress)
        progress->init(QStringLiteral("开始漂白图片..."), pc->count());
    for (int i = 0; i < pc->count(); ++i) {
        if (auto* item = qobject_cast<TfraImageItem*>(pc->widget(i)))
            item->PiaoBai();
        if (progress)
            progress->StepIt();
    }
}

// Each part that has pictures gets a progress run of its own.
void TfrmInput_EditItemImages::WhitenAllParts() {
    for (QTabWidget* pc : pictureTabs())
        WhitenAllImagesOfPages(pc);
}

// The host is called with the current index, and the open question is whitened here because its
// current pixels live in the pages. The result is saved at once, whether or not automatic saving
// is on.
void TfrmInput_EditItemImages::actTool_PiaoBai_AllQues_AllExecute() {
    if (OnPiaoBaiAllImages)
        OnPiaoBaiAllImages(CurQuestionItemIndex);
    toolActionExecute(tagWhitenAll);
    actSave->trigger();
}

// Turns the zoom used for viewing into the picture's size. The zoom is rounded to a whole number,
// so 66.6 passes 67 to resizeImage.
void TfrmInput_EditItemImages::resizeCurrent() {
    TfraImageItem* item = CurImageItem();
    if (!item)
        return;
    QString error;
    if (!item->resizeImage(int(std::lround(item->imgItem->zoom())), &error))
        ShowError(error);
}

void TfrmInput_EditItemImages::resizeQuestion() {
    TfraImageItem* current = CurImageItem();
    if (!current || current->imgItem->zoom() == 100)
        return;
    // Read once before the loop, as the current picture is among those resized and its zoom may
    // change on the way. All pictures get this one value, whatever their own zoom is.
    const int z = int(std::lround(current->imgItem->zoom()));
    QString error;
    for (TfraImageItem* item : allItems())
        if (!item->resizeImage(z, &error)) {
            // The first failure ends the loop; pictures handled before it keep their new size, and
            // the zoom box isn't set to 100.
            ShowError(error);
            return;
        }
    showZoom(100);
}

// Resizes through the host first, then the pictures of the open question, and saves. At a zoom of
// 100 there is nothing to apply, so not even the notice appears.
void TfrmInput_EditItemImages::actTool_Resize_AllQuestion_AllExecute() {
    TfraImageItem* current = CurImageItem();
    if (!current || current->imgItem->zoom() == 100)
        return;
    if (!IniOptions || IniOptions->InfoShowResizeAllImages) {
        TfrmMyWarning notice(this);
        notice.chkNextTime->setChecked(false);
        QString error;
        // If the notice can't be loaded, nothing is resized, so the user is never led past a
        // notice that wasn't shown.
        if (!notice.LoadInfo(AppPath + QStringLiteral("custom/ResizeAllImagesInfo.txt"), &error)) {
            ShowError(error);
            return;
        }
        if (notice.exec() != QDialog::Accepted)
            return;
        // Reached only after the notice was accepted. The box means "don't show again", hence the
        // negation: ticked stores false.
        if (IniOptions)
            IniOptions->InfoShowResizeAllImages = !notice.chkNextTime->isChecked();
    }
    const int z = int(std::lround(current->imgItem->zoom()));
    if (OnResizeAllImages)
        OnResizeAllImages(z, CurQuestionItemIndex);
    // This ends in resizeQuestion, which reads the current picture's zoom afresh, so that zoom
    // must not be reset before this point.
    toolActions.at(tagResizeAll)->trigger();
    actSave->trigger();
}

// ---- zoom display and tabs -------------------------------------------------------------------

void TfrmInput_EditItemImages::showZoom(double zoom) { edtZoom->setValue(zoom); }

// Without a current picture the box keeps its last value.
void TfrmInput_EditItemImages::showCurrentZoom() {
    if (TfraImageItem* item = CurImageItem())
        showZoom(item->imgItem->zoom());
}

void TfrmInput_EditItemImages::pictureTabsChanged(QTabWidget* pc) {
    // Only the active picture tab offers its close button.
    QTabBar* bar = pc->tabBar();
    // The style decides on which side the close button sits, so both sides are asked; tabButton
    // returns null where there is none.
    for (int i = 0; i < bar->count(); ++i)
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = bar->tabButton(i, side))
                button->setVisible(i == bar->currentIndex());
    if (!m_loading)
        showCurrentZoom();
}

// ---- keys ------------------------------------------------------------------------------------

void TfrmInput_EditItemImages::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The filter is installed on the application so that keys are seen before the focused control
    // gets them, and only while the window is shown. The flag prevents a second installation and
    // tells hideEvent and the destructor whether there is one to remove.
    if (!m_keysInstalled) {
        qApp->installEventFilter(this);
        m_keysInstalled = true;
    }
}

void TfrmInput_EditItemImages::hideEvent(QHideEvent* event) {
    if (m_keysInstalled) {
        qApp->removeEventFilter(this);
        m_keysInstalled = false;
    }
    QDialog::hideEvent(event);
}

// Focus changes are only noted and then passed on; a key press is swallowed only if handleKey used
// it.
bool TfrmInput_EditItemImages::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Going from one number box to another gives FocusOut and then FocusIn, so mystate ends as
        // esEdit.
        if (watched == spinFontSize || watched == spinLineWidth || watched == spinEraserWidth)
            mystate = event->type() == QEvent::FocusIn ? esEdit : esNormal;
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Returns true when the key was used. The application filter sees the same press at several
// objects: at the native window, where the cast gives null, and at parent widgets when the focused
// control ignores it. Comparing with the focus widget picks out one of these.
bool TfrmInput_EditItemImages::handleKey(QObject* watched, QKeyEvent* event) {
    // The key as it first arrives, at the focused control of this window (or the window).
    auto* target = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (!target || target->window() != this || target != (focus ? focus : this))
        return false;
    // Tested before the check for typing, so Ctrl+Z undoes in the picture even while a number box
    // has the focus.
    if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        toolActionExecute(tagUndo);
        return true;
    }
    const PlacedKey key = placedKey(event);
    if (key == PlacedKey::None)
        return false;
    TfraImageItem* item = CurImageItem();
    // Typing goes on where text is typed: the number boxes, a text box, an open text editor.
    if (mystate == esEdit || !item || item->State == otText ||
        (item->imgItem->textEditor() && item->imgItem->textEditor()->hasFocus()))
        return false;
    switch (key) {
    case PlacedKey::Grave: toolActionExecute(tagWhitenCur); break;
    // Unlike the other keys, this one triggers the action that also calls the host for whitening
    // and then saves.
    case PlacedKey::D1: actTool_PiaoBai_AllQues_All->trigger(); break;
    case PlacedKey::D2: toolActionExecute(tagMask); break;
    case PlacedKey::D3: toolActionExecute(tagEraser); break;
    case PlacedKey::D4: toolActionExecute(tagCrop); break;
    case PlacedKey::D5: toolActionExecute(tagLine); break;
    case PlacedKey::D6: toolActionExecute(tagText); break;
    case PlacedKey::None: return false;
    }
    return true;
}

// ---- the host --------------------------------------------------------------------------------

void runImageEditor(TfraModuleQuestionInput* host, TfraQuestionItem* item, int index) {
    // The window lives on the stack and exec() returns only when it closes, so the callbacks need
    // the host to live no longer than this call. item and index must mean the same question,
    // because moving on counts from index.
    TfrmInput_EditItemImages window(host);
    window.CurQuestionItem = item;
    window.CurQuestionItemIndex = index;
    // The callbacks are set before the dialog runs; without OnGetQuestionItem, both directions
    // would report that there is no further question.
    window.OnGetQuestionItem = [host](int i) { return host->ImageEditorGetQuestionItem(i); };
    window.OnResizeAllImages = [host](int zoom, int cur) { host->ResizeAllImages(zoom, cur); };
    window.OnPiaoBaiAllImages = [host](int cur) { host->PiaoBaiAllImages(cur); };
    window.LoadImages4QuestionItem(item);
    window.exec();
}
