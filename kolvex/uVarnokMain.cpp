/*
 * Runs the main window: a tile screen that starts dialogs or opens the input and bank pages,
 * joined to screen capture, hot keys, backup and the companion programs. Construction goes from
 * actions and tiles to layout, pages and capture, and each step uses what the earlier ones made.
 * Key presses pass through an application-wide filter, which looks up a tile or action by object
 * name and sets it off. On destruction FormDestroy tells the companions to close, records the
 * window state, gives up the hot keys, saves the bank layouts and checks whether a backup is due.
 */
#include "uVarnokMain.h"

#include "ExceptionText.h"
#include "CaptureController.h"
#include "DatabaseError.h"
#include "PartStyle.h"
#include "ProgramFolder.h"
#include "Shell.h"
#include "ShortDateFormat.h"
#include "TileControl.h"
#include "uBackup.h"
#include "uCLS_Version.h"
#include "uImportV4.h"
#include "uCustomHotKey.h"
#include "uDmMain.h"
#include "uFraBank_List.h"
#include "uFraModuleQuestionBank.h"
#include "uFraModuleQuestionInput.h"
#include "uFraQuestionItem.h"
#include "uIniOptions.h"
#include "uInput_EditItemImages.h"
#include "uPackExchange.h"
#include "uChangePWD_Port.h"
#include "uRemoteOptions.h"
#include "uInput_ImportWord.h"
#include "uMyInputBox.h"
#include "uPinYinOperate.h"
#include "uFraModuleExportLocal.h"
#include "uFraRTFDoc.h"
#include "uPrintPreview.h"
#include "uRandomTestOptions.h"
#include "uSendText.h"
#include "uSysParams.h"
#include "uWinPublic.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSessionManager>
#include <QUrl>

#include <exception>

using dataset::DatabaseError;

// Plain pointers that own nothing; CreateModules makes both pages with the window as parent. The
// bank pointer stays null when there is no data module, so it has to be tested before use.
TfrmVarnokMain* frmVarnokMain = nullptr;
TfraModuleQuestionInput* fraModuleQuestionInput = nullptr;
TfraModuleQuestionBank* fraModuleQuestionBank = nullptr;

namespace {

// These numbers are how the window state is kept in the settings. Changing one would make stored
// settings read as another state.
constexpr int kStateNormal = 10;
constexpr int kStateMinimized = 11;
constexpr int kStateMaximized = 12;

// At exit a hung companion must not hold the notebook (and the settings it still has to write):
// the close commands wait a short while at most.
const CompanionWaits kExitWaits{/*startMs*/ 0, /*pollMs*/ 100, /*connectMs*/ 500,
                                /*acknowledgeMs*/ 1500};

// The question-input module as the target of the screen capture.
class InputModuleCapture : public CaptureInputTarget {
public:
    // Keeps the module without owning it, so the module must outlive this adapter.
    explicit InputModuleCapture(TfraModuleQuestionInput* module) : m_module(module) {}
    int itemCount() const override { return m_module->itemCount(); }
    void CaptureBMP(const QImage& picture, int tag) override { m_module->CaptureBMP(picture, tag); }

private:
    TfraModuleQuestionInput* m_module;
};

} // namespace

// --- Rules -----------------------------------------------------------------------------------

Qt::WindowState windowStateFromSetting(int value) {
    // Every value but 12 gives a normal window. A stored 11 therefore does not make the program
    // start minimized.
    return value == kStateMaximized ? Qt::WindowMaximized : Qt::WindowNoState;
}

int windowStateSetting(Qt::WindowStates state) {
    // Minimized is tested first because a window minimized from the maximized state carries both
    // flags; it is stored as 11, not 12.
    if (state & Qt::WindowMinimized)
        return kStateMinimized;
    if (state & Qt::WindowMaximized)
        return kStateMaximized;
    return kStateNormal;
}

// With daysOnce 7, a last date seven days back is due and one six days back is not. The distance
// is taken without its sign, so a last date in the future, as after the clock was set back, counts
// in the same way. An unreadable date only asks for a reset and returns before the distance is
// worked out.
AutoBackupCheck checkAutoBackup(const QString& lastDate, const QDate& today, bool autoBackup,
                                int daysOnce) {
    AutoBackupCheck check;
    const QDate last = textToDate(lastDate);
    if (!last.isValid()) {
        check.resetLastDate = true;
        return check;
    }
    check.backupDue = autoBackup && qAbs(last.daysTo(today)) >= daysOnce;
    return check;
}

QString tileScreenTitle(const QString& tileTitle, const QString& version) {
    // Both values are filled in by one arg call, so a "%2" inside the title from the settings
    // stays plain text.
    return QStringLiteral("%1  %2").arg(tileTitle, version);
}

QString shortcutTarget(ShortcutContext context, int key, Qt::KeyboardModifiers modifiers) {
    // Ctrl is required, but other modifiers are not looked at: Ctrl+Shift+N gives the same target
    // as Ctrl+N.
    if (!(modifiers & Qt::ControlModifier))
        return {};
    // Qt reports the keypad's Enter as a key of its own. Folding it into Return lets one table row
    // serve both.
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    struct Entry {
        ShortcutContext context;
        int key;
        const char* target;
    };
    using C = ShortcutContext;
    // The same key can have a row in several contexts: Ctrl+N names a tile on the tile screen and
    // an action on the input page. The targets are object names looked up at run time, so renaming
    // a tile or action without changing its row here makes the shortcut stop working with no
    // compile error.
    static const Entry table[] = {
        {C::TileScreen, Qt::Key_N, "tileItemNewQuestion"},
        {C::TileScreen, Qt::Key_O, "tileItemOpenPicture"},
        {C::TileScreen, Qt::Key_B, "tileItemQuestionBank"},
        {C::TileScreen, Qt::Key_I, "tileItemImportWord"},
        {C::InputPage, Qt::Key_N, "actInput_New"},
        {C::InputPage, Qt::Key_O, "actC_Open"},
        {C::InputPage, Qt::Key_S, "actInput_SaveAll"},
        {C::InputPage, Qt::Key_D, "actInput_ClearAll"},
        {C::InputPage, Qt::Key_I, "actImport_Word"},
        {C::InputPage, Qt::Key_E, "actInput_EditImages"},
        {C::InputPage, Qt::Key_Z, "rvActUndo1"},
        {C::InputPage, Qt::Key_F, "rvActFind1"},
        {C::InputPage, Qt::Key_R, "rvActReplace1"},
        {C::InputPage, Qt::Key_Return, "rvactInsertSymbol1"},
        {C::BankPage, Qt::Key_F, "actBianHao_Find"},
        {C::BankPage, Qt::Key_D, "actBianHao_Clear"},
    };
    for (const Entry& entry : table)
        if (entry.context == context && entry.key == key)
            return QString::fromLatin1(entry.target);
    return {};
}

namespace {

// The session manager of the desktop, as the session end sees it.
class SessionManagerRequest : public SessionEndRequest {
public:
    // Holds a reference only, so a request must not be kept beyond the commitDataRequest call that
    // supplied the manager.
    explicit SessionManagerRequest(QSessionManager& manager) : m_manager(manager) {}
    bool allowsInteraction() override { return m_manager.allowsInteraction(); }
    void release() override { m_manager.release(); }
    void cancel() override { m_manager.cancel(); }

private:
    QSessionManager& m_manager;
};

} // namespace

// --- The window ------------------------------------------------------------------------------

TfrmVarnokMain::TfrmVarnokMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmVarnokMain"));
    // Both steps are held in function members, so they can be replaced without changing the code
    // that calls them. An empty RunAutoBackup turns the backup at exit off.
    askPassword = &TfrmVarnokMain::askPasswordMasked;
    RunAutoBackup = [] { TBackup::RunAutoBackup(); };
    rvStyle2 = new PartStyle(this);
    FormCreate();
    // Installed on the application, the filter sees keys whichever control has the focus. It comes
    // after FormCreate because the key lookup uses the tile control.
    qApp->installEventFilter(this);
    // With the window as context object, the connection ends when the window is destroyed.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        SessionManagerRequest request(manager);
        sessionEndQuery(request);
    });
}

TfrmVarnokMain::~TfrmVarnokMain() {
    // The filter goes first, so that no key reaches the shortcut lookup while FormDestroy is
    // taking things down, even if a message box opened there handles events.
    qApp->removeEventFilter(this);
    FormDestroy();
    // Cleared only if it points to this window, so destroying one window leaves a pointer to
    // another intact.
    if (frmVarnokMain == this)
        frmVarnokMain = nullptr;
    // The bank page goes with the window.
    if (fraModuleQuestionBank && fraModuleQuestionBank->window() == this)
        fraModuleQuestionBank = nullptr;
}

void TfrmVarnokMain::FormCreate() {
    createActions();
    createTiles();
    InitMainLayout();
    CreateModules();
    createCapture();
    // The upload server runs beside the notebook; a second copy hands over to the running one.
    // It is a program file, so it is started directly: a missing one is never handed to the
    // desktop as a document to open.
    Shell::startProgram(ProgramFolder::file(QStringLiteral("Tundrel")));
}

void TfrmVarnokMain::createActions() {
    // Each row holds the address of a member pointer, so the loop both creates the action and
    // fills the member. The tag is stored as the action's data: 0 to 5 for the six captures, -1
    // for restore.
    const struct {
        QAction** action;
        const char* name;
        int tag;
    } captures[] = {
        {&actCapture_TiMu, "actCapture_TiMu", 0},
        {&actCapture_CTiMu, "actCapture_CTiMu", 1},
        {&actCapture_DaAn, "actCapture_DaAn", 2},
        {&actCapture_Annex, "actCapture_Annex", 3},
        {&actCapture_similar, "actCapture_similar", 4},
        {&actCapture_Improve, "actCapture_Improve", 5},
        {&actCapture_Restore, "actCapture_Restore", -1},
    };
    for (const auto& capture : captures) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(capture.name));
        action->setData(capture.tag);
        action->setProperty("category", QStringLiteral("input"));
        // The capture actions work once there is an input module to take the pictures.
        action->setEnabled(false);
        *capture.action = action;
        actlstMain.append(action);
    }
}

QList<QAction*> TfrmVarnokMain::captureActions() const {
    // actCapture_Restore is left out, because bindActions takes it as a separate argument.
    return {actCapture_TiMu,  actCapture_CTiMu,   actCapture_DaAn,
            actCapture_Annex, actCapture_similar, actCapture_Improve};
}

void TfrmVarnokMain::createTiles() {
    using S = TileItem::Size;
    tileCtrlMain = new TileControl(this);
    tileCtrlMain->setObjectName(QStringLiteral("tileCtrlMain"));
    setCentralWidget(tileCtrlMain);

    // Object names given to tiles here are also the keys that the shortcut table and TileControl's
    // lookup use, so they must match the table letter for letter.
    tileGrpStudentMgr = tileCtrlMain->addGroup(QStringLiteral("tileGrpStudentMgr"));
    tileItemOpenPicture = tileGrpStudentMgr->addTile(QStringLiteral("tileItemOpenPicture"),
                                                     S::Normal, {QStringLiteral("打开图片")});
    tileItemImportWord = tileGrpStudentMgr->addTile(QStringLiteral("tileItemImportWord"), S::Normal,
                                                    {QStringLiteral("导入Word文档")});
    tileItemCaptureQuestion = tileGrpStudentMgr->addTile(QStringLiteral("tileItemCaptureQuestion"),
                                                         S::Large, {QStringLiteral("截屏成题")});
    tileItemNewQuestion = tileGrpStudentMgr->addTile(QStringLiteral("tileItemNewQuestion"),
                                                     S::Large, {QStringLiteral("新建空题")});
    tileItemVideo = tileGrpStudentMgr->addTile(QStringLiteral("tileItemVideo"), S::Large,
                                               {QStringLiteral("在线教学视频")});

    tileGrpQuestioinBank = tileCtrlMain->addGroup(QStringLiteral("tileGrpQuestioinBank"));
    tileItemQuestionInput = tileGrpQuestioinBank->addTile(
        QStringLiteral("tileItemQuestionInput"), S::Normal, {QStringLiteral("查看录题结果")});
    tileItemQuestionBank = tileGrpQuestioinBank->addTile(QStringLiteral("tileItemQuestionBank"),
                                                         S::Normal, {QStringLiteral("题库")});
    tileItemRadomTest = tileGrpQuestioinBank->addTile(QStringLiteral("tileItemRadomTest"), S::Large,
                                                      {QStringLiteral("随机测验")});
    // The first of the three texts has index 0 and is only a start value: InitMainLayout replaces
    // it with the label and this machine's address.
    tileItemQuestionRemote =
        tileGrpQuestioinBank->addTile(QStringLiteral("tileItemQuestionRemote"), S::Large,
                                      {QStringLiteral("IP地址："), QStringLiteral("连接远程题库"),
                                       QStringLiteral("本功能允许不同机器之间互导数据")});
    tileItemRemotePwd =
        tileGrpQuestioinBank->addTile(QStringLiteral("tileItemRemotePwd"), S::Normal,
                                      {QStringLiteral("设置远程连接"), QStringLiteral("选项")});
    tileItemPhone =
        tileGrpQuestioinBank->addTile(QStringLiteral("tileItemPhone"), S::Normal,
                                      {QStringLiteral("手机助手"), QStringLiteral("打开服务")});

    tileGrpTool = tileCtrlMain->addGroup(QStringLiteral("tileGrpTool"));
    tileItemBackup = tileGrpTool->addTile(QStringLiteral("tileItemBackup"), S::Normal,
                                          {QStringLiteral("备份数据")});
    tileItemRestore = tileGrpTool->addTile(QStringLiteral("tileItemRestore"), S::Normal,
                                           {QStringLiteral("恢复数据")});
    tileItemImportData =
        tileGrpTool->addTile(QStringLiteral("tileItemImportData"), S::Normal,
                             {QStringLiteral("导入XML数据"), QStringLiteral("（题库目录导出）")});
    tileItemImportV4Data =
        tileGrpTool->addTile(QStringLiteral("tileItemImportV4Data"), S::Normal,
                             {QStringLiteral("导入V4备份"), QStringLiteral("数据")});
    tileItemHotKey = tileGrpTool->addTile(QStringLiteral("tileItemHotKey"), S::Normal,
                                          {QStringLiteral("快捷键设置")});
    tileItemConst = tileGrpTool->addTile(QStringLiteral("tileItemConst"), S::Normal,
                                         {QStringLiteral("常量维护")});

    // tileItemQuestionInput and tileItemQuestionBank get no click handler here, because
    // CreateModules attaches a page to each of them with setDetail.
    connect(tileItemVideo, &TileItem::clicked, this, &TfrmVarnokMain::tileItemVideoClick);
    connect(tileItemRemotePwd, &TileItem::clicked, this, &TfrmVarnokMain::tileItemRemotePwdClick);
    connect(tileItemQuestionRemote, &TileItem::clicked, this,
            &TfrmVarnokMain::tileItemQuestionRemoteClick);
    connect(tileItemPhone, &TileItem::clicked, this, &TfrmVarnokMain::tileItemPhoneClick);
    connect(tileItemConst, &TileItem::clicked, this, &TfrmVarnokMain::tileItemConstClick);
    connect(tileItemHotKey, &TileItem::clicked, this, &TfrmVarnokMain::tileItemHotKeyClick);
    connect(tileItemCaptureQuestion, &TileItem::clicked, this,
            &TfrmVarnokMain::tileItemCaptureQuestionClick);
    connect(tileItemNewQuestion, &TileItem::clicked, this,
            &TfrmVarnokMain::tileItemNewQuestionClick);
    connect(tileItemOpenPicture, &TileItem::clicked, this,
            &TfrmVarnokMain::tileItemOpenPictureClick);
    connect(tileItemImportWord, &TileItem::clicked, this, &TfrmVarnokMain::tileItemImportWordClick);
    connect(tileItemBackup, &TileItem::clicked, this, &TfrmVarnokMain::tileItemBackupClick);
    connect(tileItemRestore, &TileItem::clicked, this, &TfrmVarnokMain::tileItemRestoreClick);
    connect(tileItemImportV4Data, &TileItem::clicked, this,
            &TfrmVarnokMain::tileItemImportV4DataClick);
    connect(tileItemRadomTest, &TileItem::clicked, this, &TfrmVarnokMain::tileItemRadomTestClick);
    connect(tileItemImportData, &TileItem::clicked, this, &TfrmVarnokMain::tileItemImportDataClick);

    // Tiles whose work the notebook does not offer yet stay disabled until that work exists;
    // the two page tiles are enabled when their pages are attached.
    for (TileItem* tile :
         {tileItemCaptureQuestion, tileItemQuestionInput, tileItemQuestionBank})
        tile->setEnabled(false);
}

void TfrmVarnokMain::InitMainLayout() {
    setWindowTitle(IniOptions->SystemContactInfo);
    resize(1180, 760);
    // Size and place are set before the window state, so a maximized window has a normal geometry
    // to go back to.
    centreOnScreen();
    setWindowState(windowStateFromSetting(IniOptions->SystemWindowState));
    tileItemQuestionRemote->setTileText(0, QStringLiteral("IP地址：%1").arg(LocalIP));
    // createCapture later passes the address of this member to the capture controller, so it must
    // hold the real state by then.
    myWindowState = windowState();
    tileCtrlMain->setIndents(12, 0);
    tileCtrlMain->setTitle(
        tileScreenTitle(IniOptions->SystemTileTitle,
                        TVersion::GetFileVersion(QCoreApplication::applicationFilePath())));
}

void TfrmVarnokMain::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The size is cut to the free area before centring. With 1024 x 728 available, the wanted 1180
    // x 760 becomes 1024 x 728, and the window does not start with its edges off the screen.
    QRect frame(QPoint(), size().boundedTo(available.size()));
    frame.moveCenter(available.center());
    resize(frame.size());
    move(frame.topLeft());
}

void TfrmVarnokMain::CreateModules() {
    fraModuleQuestionInput = new TfraModuleQuestionInput(this);
    fraModuleQuestionInput->InitModuleLayout();
    // The page's callback passes only an item and an index; the lambda adds the input module,
    // which the editor also needs.
    fraModuleQuestionInput->runImageEditor = [](TfraQuestionItem* item, int index) {
        runImageEditor(fraModuleQuestionInput, item, index);
    };
    tileCtrlMain->setDetail(tileItemQuestionInput, fraModuleQuestionInput, QStringLiteral("录题"));
    tileItemQuestionInput->setEnabled(true);

    // The bank page reads the store from its first moment; a window made without the data
    // module keeps its tile off.
    if (!dmMain)
        return;
    fraModuleQuestionBank = new TfraModuleQuestionBank(this);
    fraModuleQuestionBank->InitModuleLayout();
    // The bank list hands over ids only. Opening them takes the input page as well, and the window
    // is what knows both pages.
    fraBank_List->OnEditQuestions = [this](const QStringList& ids) { OpenQuestionsForEdit(ids); };
    tileCtrlMain->setDetail(tileItemQuestionBank, fraModuleQuestionBank, QStringLiteral("题库"));
    tileItemQuestionBank->setEnabled(true);
    // The bank's data is fetched each time its page is activated, not once at start. Activating
    // the input page does not cause a fetch.
    connect(tileCtrlMain, &TileControl::detailActivated, this, [this](TileItem* tile) {
        if (tile == tileItemQuestionBank)
            fraModuleQuestionBank->GetData();
    });
}

void TfrmVarnokMain::createCapture() {
    // The controller receives a pointer to myWindowState, so both sides share one value and the
    // member must live as long as the controller uses it.
    m_capture = new CaptureController(this, &myWindowState, this);
    m_capture->openInputPage = [this] { tileCtrlMain->openDetail(tileItemQuestionInput); };
    m_capture->bindActions(captureActions(), actCapture_Restore);
    // The input module's capture buttons run the same capture as the hot keys.
    m_captureInput = std::make_unique<InputModuleCapture>(fraModuleQuestionInput);
    // The controller gets a bare pointer while m_captureInput keeps the adapter alive. Resetting
    // that member without first setting another target would leave the controller with a dangling
    // pointer.
    setCaptureInput(m_captureInput.get());
    for (QAction* action : fraModuleQuestionInput->captureActions())
        m_capture->bindCaptureAction(action);
    // The Word import of the input page; its captures join the same capture.
    fraModuleQuestionInput->runWordImport = [this] { showWordImport(fraModuleQuestionInput, m_capture); };
    // Enabled only after runWordImport is set, so the action cannot be triggered with an empty
    // callback.
    fraModuleQuestionInput->actImport_Word->setEnabled(true);
    // A key that cannot be had (another program holds it, or no X11 session) is named, so the
    // user knows to use the tiles or to choose another key.
    const QStringList problems = m_capture->MyHotKeysRegister();
    if (!problems.isEmpty())
        m_capture->showAlert(m_capture->hotKeyProblemsText(problems), true);
}

void TfrmVarnokMain::setCaptureInput(CaptureInputTarget* input) {
    // The target and the controls that depend on it change together: a null input disables the six
    // capture actions and the capture tile.
    m_capture->setInputTarget(input);
    for (QAction* action : captureActions())
        action->setEnabled(input != nullptr);
    tileItemCaptureQuestion->setEnabled(input != nullptr);
}

int TfrmVarnokMain::openItemCount() const {
    // Without an input module the count is 0, so closing and session end go ahead without a
    // question.
    return fraModuleQuestionInput ? fraModuleQuestionInput->itemCount() : 0;
}

void TfrmVarnokMain::OpenQuestionsForEdit(const QStringList& ids) {
    tileCtrlMain->openDetail(tileItemQuestionInput);
    // A question the store cannot give is named and left out; the others still open.
    QStringList failures;
    for (const QString& id : ids) {
        // A question already on the page is not loaded again, which would put the stored text in
        // place of edits still being made.
        if (fraModuleQuestionInput->FindItem(id))
            continue;
        TfraQuestionItem* item = fraModuleQuestionInput->CreateQuestion();
        try {
            item->LoadData(id);
        } catch (const DatabaseError& error) {
            // The item was created before its data was read, so a failed load has to take it away
            // again or an empty question would stay on the page.
            fraModuleQuestionInput->removeItem(item);
            failures << error.message();
        }
    }
    // All failures are shown in one message after the loop. The joined texts go in with the last
    // arg call, so a percent sign in them is not taken for a placeholder.
    if (!failures.isEmpty())
        ShowError(QStringLiteral("有 %1 道题目无法打开：\n%2")
                      .arg(failures.size())
                      .arg(failures.join(QLatin1Char('\n'))));
}

// --- Tiles -----------------------------------------------------------------------------------

void TfrmVarnokMain::tileItemVideoClick() {
    // The address comes from the settings file; only a web address is handed on, so a program
    // path put there is never run.
    const QUrl page(IniOptions->SystemLearnPage.trimmed());
    // An entry with no scheme gives an empty one and is refused like any other scheme that is not
    // http or https.
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // No screen holds this setting: the message names the file and the key.
        ShowWarning(QStringLiteral("教学视频的网址无效。请在程序文件夹的 conf_sv5.ini 中，"
                                   "[System] 一节的 LearnPage 项填写以 http:// 或 https:// "
                                   "开头的网址。"));
        return;
    }
    ShellOpen(page.toString());
}

void TfrmVarnokMain::tileItemNewQuestionClick() {
    // The page is opened first, so the question that the action adds appears on a visible page.
    tileCtrlMain->openDetail(tileItemQuestionInput);
    fraModuleQuestionInput->actInput_New->trigger();
}

void TfrmVarnokMain::tileItemImportWordClick() {
    TileControlHidden hidden(tileCtrlMain);
    RegisterOcx(AppPath + QStringLiteral("Sennetix.dll"));
    {
        // Captures taken from the import window do not minimize the main window.
        const CaptureMinimizeSuspension suspension;
        showWordImport(this, m_capture);
    }
    // The import can end without leaving a question on the input page. With a count of 0 the page
    // is not opened.
    if (openItemCount() > 0)
        tileCtrlMain->openDetail(tileItemQuestionInput);
}

void TfrmVarnokMain::tileItemOpenPictureClick() {
    TileControlHidden hidden(tileCtrlMain);
    fraModuleQuestionInput->actC_Open->trigger();
}

void TfrmVarnokMain::tileItemBackupClick() {
    TileControlHidden hidden(tileCtrlMain);
    TBackup::BackupWithOptions(this);
}

void TfrmVarnokMain::tileItemRestoreClick() {
    TileControlHidden hidden(tileCtrlMain);
    // An empty path means no archive was chosen, and nothing is restored.
    const QString archive = TBackup::chooseArchive();
    if (!archive.isEmpty())
        TBackup::restoreFromArchive(archive);
}

void TfrmVarnokMain::tileItemImportV4DataClick() {
    TileControlHidden hidden(tileCtrlMain);
    const QString archive = TBackup::chooseArchive();
    if (!archive.isEmpty())
        TImportV4(this, rvStyle2).Run(archive);
}

void TfrmVarnokMain::tileItemImportDataClick() {
    TileControlHidden hidden(tileCtrlMain);
    // A result of 0 or less shows no success message.
    if (TPackExchange::importPack() > 0)
        ShowInfo(QStringLiteral("导入成功！"));
}

void TfrmVarnokMain::tileItemQuestionRemoteClick() {
    TileControlHidden hidden(tileCtrlMain);
    TfrmRemoteOptions wizard(this);
    wizard.exec();
}

void TfrmVarnokMain::tileItemRemotePwdClick() {
    // The password is asked before the tile control is hidden, so a refusal leaves the tile screen
    // as it was.
    if (!remotePasswordAccepted())
        return;
    TileControlHidden hidden(tileCtrlMain);
    TfrmChangePWD_Port dialog(this);
    dialog.exec();
}

void TfrmVarnokMain::tileItemRadomTestClick() {
    TileControlHidden hidden(tileCtrlMain);
    if (!dmMain->checkStore())
        return;
    // One handler covers the options dialog, the building of the document and the preview, so a
    // failure in any of them ends in a message and not in an exception leaving the click handler.
    try {
        QStringList ids;
        {
            TfrmRandomTestOptions dialog(this);
            if (dialog.exec() != QDialog::Accepted)
                return;
            // The ids are copied out before the block destroys the dialog, so the options window
            // is gone when the preview opens.
            ids = dialog.GetTestIds();
        }
        // No question matches: nothing to show, and nothing to say.
        if (ids.isEmpty())
            return;
        TfrmPrintPreview preview(this);
        PreviewExportModule->CreateRTFDoc()->DisplayQuestions(ids, oQuestion);
        preview.exec();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("无法完成随机测验：%1").arg(exceptionText(e)));
    }
}

void TfrmVarnokMain::tileItemPhoneClick() {
    SendText2Svr(QStringLiteral("show"));
}

void TfrmVarnokMain::tileItemConstClick() {
    TileControlHidden hidden(tileCtrlMain);
    // The lists of the questions follow the edit at once, as they do after the question's own
    // button: otherwise the new items would seem lost until a restart.
    editSystemParams(this, 0);
}

void TfrmVarnokMain::tileItemHotKeyClick() {
    TileControlHidden hidden(tileCtrlMain);
    // The keys stay off while they are being chosen; the keys of the settings as the dialog
    // leaves them take effect at once, whatever its result.
    m_capture->SwitchHotKeys(0);
    {
        TfrmCustomHotKey dialog(this);
        dialog.exec();
    }
    // The dialog is already destroyed here, so the keys come back only after the choosing is over.
    m_capture->SwitchHotKeys(1);
}

void TfrmVarnokMain::tileItemCaptureQuestionClick() {
    // 0 is also the tag of actCapture_TiMu.
    m_capture->captureMinimized(0);
}

bool TfrmVarnokMain::remotePasswordAccepted() {
    // There are three outcomes: true without a prompt when no usable password is stored, a silent
    // false when the prompt is cancelled or left empty, and false with a message when the answer
    // differs. The comparison is exact, including case.
    const QString stored = IniOptions->serverConPassword();
    // An empty password cannot be typed into the prompt (an empty answer cancels), so asking
    // for it would lock its owner out of the dialog for good.
    if (stored == TIniOptions::unsetMarker() || DecodePassword(stored).isEmpty())
        return true;
    QString answer;
    if (!askPassword(QStringLiteral("输入窗"), QStringLiteral("请输入本机的远程连接密码："),
                     &answer) ||
        answer.isEmpty())
        return false;
    if (answer != DecodePassword(stored)) {
        ShowError(QStringLiteral("密码错误！"));
        return false;
    }
    return true;
}

bool TfrmVarnokMain::askPasswordMasked(const QString& caption, const QString& hint,
                                       QString* answer) {
    TfrmMyInputBox box;
    box.setWindowTitle(caption);
    box.lblHint->setText(hint);
    box.txtEdtContent->setEchoMode(QLineEdit::Password);
    // On cancel the caller's string is left untouched, so only the return value tells whether
    // there is an answer.
    if (box.exec() != QDialog::Accepted)
        return false;
    *answer = box.txtEdtContent->text();
    return true;
}

// --- Keys and closing -----------------------------------------------------------------------

bool TfrmVarnokMain::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    const bool override = event->type() == QEvent::ShortcutOverride;
    // The widget test also guards the cast below: an application filter receives events for
    // objects that are not widgets, such as windows and timers.
    if (!(press || override) || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    // Only keys of this window: a dialog keeps its own keys.
    if (static_cast<QWidget*>(watched)->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (override) {
        // A control's shortcut (Ctrl+I making a part's text italic) fires before any key press
        // is delivered; claiming the window's own keys here lets the press below decide first.
        if (!shortcutReceiver(key->key(), key->modifiers()))
            return false;
        event->accept();
        return true;
    }
    // A true result stops the event here, so the focused control does not also act on a key that
    // has set off a tile or action.
    return FormShortCut(watched, key->key(), key->modifiers());
}

// Only looks the receiver up and sets nothing off, because the filter asks once for the shortcut
// override and again for the key press, and both must get the same answer. With no page open the
// name is sought among the tiles, otherwise among the actions below the open page. Ctrl+F gives
// actBianHao_Find on the bank page and rvActFind1 on the input page. An action that is not a
// descendant of the page is not found.
QObject* TfrmVarnokMain::shortcutReceiver(int key, Qt::KeyboardModifiers modifiers) const {
    TileItem* page = tileCtrlMain->activeDetailTile();
    if (!page)
        return tileCtrlMain->tile(shortcutTarget(ShortcutContext::TileScreen, key, modifiers));
    const auto context =
        page == tileItemQuestionBank ? ShortcutContext::BankPage : ShortcutContext::InputPage;
    const QString name = shortcutTarget(context, key, modifiers);
    return name.isEmpty() ? nullptr : page->detailPage()->findChild<QAction*>(name);
}

bool TfrmVarnokMain::FormShortCut(QObject*, int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Escape && tileCtrlMain->activeDetailTile()) {
        // Back to the tile screen; the focused control still gets its Esc.
        tileCtrlMain->closeDetail();
        return false;
    }
    // A disabled action ignores trigger, but its key still counts as handled because a receiver
    // was found.
    QObject* receiver = shortcutReceiver(key, modifiers);
    if (auto* tile = qobject_cast<TileItem*>(receiver))
        tile->click();
    else if (auto* action = qobject_cast<QAction*>(receiver))
        action->trigger();
    return receiver != nullptr;
}

void TfrmVarnokMain::sessionEndQuery(SessionEndRequest& request) {
    // Without leave to ask, the session ends as a termination signal would end the program.
    if (openItemCount() == 0 || !request.allowsInteraction())
        return;
    // The permission to interact must be given back after the question whatever the answer, since
    // the session manager lets one program at a time talk to the user. Only then is the session
    // end cancelled, if the user chose to stay.
    const bool end = FormCloseQuery();
    request.release();
    if (!end)
        request.cancel();
}

bool TfrmVarnokMain::FormCloseQuery() {
    // The question is asked only while the input page holds items. Closing the window and ending
    // the session both use this rule.
    if (openItemCount() == 0)
        return true;
    return AskYesNo(QStringLiteral("仍存在尚未处理的题目，是否继续退出？")) == IDYES;
}

void TfrmVarnokMain::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// --- Destruction ------------------------------------------------------------------------------

void TfrmVarnokMain::FormDestroy() {
    // The flag makes the teardown run once. A second call would send the close commands again and
    // repeat the backup check.
    if (m_destroyed)
        return;
    m_destroyed = true;
    sendToCompanion(viewerCompanion(), QStringLiteral("Close"), kExitWaits);
    sendToCompanion(uploadServerCompanion(), QStringLiteral("close"), kExitWaits);
    // The state goes to the settings object here, so this must run while the window and IniOptions
    // both still exist.
    IniOptions->SystemWindowState = windowStateSetting(windowState());
    myWindowState = windowState();
    m_capture->MyHotKeysUnregister();
    // Null when the window was made without a data module; then there is no bank layout to save.
    if (fraModuleQuestionBank) {
        fraModuleQuestionBank->saveModuleLayout();
        fraModuleQuestionBank->SaveListLayout();
    }
    // Comes last, so a slow or failing backup starts with the window state and layouts already
    // handed over and the hot keys released.
    checkAutoBackupAtExit();
}

void TfrmVarnokMain::checkAutoBackupAtExit() {
    const QDate today = QDate::currentDate();
    const AutoBackupCheck check =
        checkAutoBackup(IniOptions->BackupLastDate, today, IniOptions->BackupAutoBackup,
                        IniOptions->BackupDaysOnce);
    // With no readable last date the count starts today and no backup is made at this exit. If
    // BackupDaysOnce is 7 and automatic backup is on, the first one falls due at an exit seven
    // days from now.
    if (check.resetLastDate) {
        IniOptions->BackupLastDate = dateToText(today);
        return;
    }
    if (!check.backupDue || !RunAutoBackup)
        return;
    // A failed backup is reported; the exit goes on, so the settings are still written.
    try {
        RunAutoBackup();
    } catch (const std::exception& error) {
        // Nothing may leave this method, because it runs inside the window's destructor, where an
        // escaping exception would end the program. The second handler catches what is not derived
        // from std::exception.
        ShowError(exceptionText(error));
    } catch (...) {
        ShowError(QStringLiteral("自动备份没有成功。"));
    }
}
