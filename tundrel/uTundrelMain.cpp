/*
 * Builds the upload server's window and tray icon, and turns clicks, tray actions, commands from
 * another program and later starts into showing, hiding or quitting. The constructor does the
 * set-up once: it fills the controls from IniOptions, which must already exist, and shows the
 * server's state from dmUpload, which may be null. That state is not refreshed afterwards, so the
 * server has to be started before the window is created. Every deliberate exit goes through
 * actCloseExecute(), whose m_quitting flag tells closeEvent() to let the window close instead of
 * hiding it.
 */
#include "uTundrelMain.h"

#include "LocalAddress.h"
#include "MessageService.h"
#include "QrCodeImage.h"
#include "uDmUpload.h"
#include "uIniOptions.h"
#include "uSingleInstance.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

TfrmTundrelMain* frmTundrelMain = nullptr;

const QString TfrmTundrelMain::kAppDownloadUrl =
    QStringLiteral("https://www.quorvan.com/download/QuorvanAssistant.apk");

namespace {

const QSize kClientSize(740, 446);
const QSize kQrSize(207, 202);

QFont windowFont() {
    QFont font;
    // Families are tried in order, so the later names serve systems without the first font.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    // Sized in pixels, not points, so the text keeps its proportion to the fixed pixel sizes of
    // the window and panels.
    font.setPixelSize(16);
    return font;
}

// Created without a parent, like the other helpers' widgets; the layout it is added to gives it
// one, and with it an owner.
QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(20);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFrame* panel(const QString& name, const QSize& size) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setFixedSize(size);
    return frame;
}

QLineEdit* edit(const QString& name, const QString& text) {
    auto* line = new QLineEdit(text);
    line->setObjectName(name);
    return line;
}

} // namespace

// Asks the desktop once; the answer is kept for the window's whole life, even if a tray appears
// later.
TfrmTundrelMain::TfrmTundrelMain() : TfrmTundrelMain(QSystemTrayIcon::isSystemTrayAvailable()) {}

TfrmTundrelMain::TfrmTundrelMain(bool trayAvailable, QWidget* parent)
    : QWidget(parent), m_trayAvailable(trayAvailable), m_receiver(QStringLiteral("TfrmTundrelMain")) {
    setObjectName("frmTundrelMain");
    InitForm();
    // Connected before listen(), and after InitForm() has built the controls, so no command is
    // missed or reaches a half-built window.
    connect(&m_receiver, &CommandReceiver::commandReceived, this, &TfrmTundrelMain::MyMessage);
    m_receiver.listen();
}

TfrmTundrelMain::~TfrmTundrelMain() = default;

QString TfrmTundrelMain::restUrl(const QString& ip, int port) {
    return QStringLiteral("http://%1:%2/API/TSmUpload/Upload").arg(ip).arg(port);
}

void TfrmTundrelMain::InitForm() {
    // Lists the title bar buttons explicitly, leaving out maximize because the size is fixed. Set
    // before the window is first shown, since changing flags hides a visible window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(windowFont());
    setFixedSize(kClientSize);
    setWindowTitle(IniOptions->SysAppName);
    // Replaces whatever address the settings held. It must come before buildControls() and
    // showServerState(), which both display SysIp.
    IniOptions->SysIp = LocalAddress::ipv4();
    buildControls();
    buildTray();
    // Needs the URL field and state label that buildControls() creates.
    showServerState();
    // Without a screen the position is left to the system. With a free area of 1920x1080 at the
    // origin, the centre (959, 539) minus the window's own (369, 222) puts it at (590, 317); the
    // title bar is not counted.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* TfrmTundrelMain::buildQrPanel() {
    QFrame* frame = panel(QStringLiteral("pnl2"), {269, 281});
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(heading(QStringLiteral("手机APP下载")));
    m_barcodeUrl = new QLabel;
    m_barcodeUrl->setObjectName("barcodeUrl");
    m_barcodeUrl->setFixedSize(kQrSize);
    m_barcodeUrl->setPixmap(QPixmap::fromImage(QrCodeImage::render(kAppDownloadUrl, kQrSize)));
    layout->addWidget(m_barcodeUrl, 0, Qt::AlignCenter);
    return frame;
}

QWidget* TfrmTundrelMain::buildFieldsPanel() {
    QFrame* frame = panel(QStringLiteral("pnl1"), {345, 281});
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(heading(QStringLiteral("填写到手机上传窗口的内容")));
    auto* fields = new QFormLayout;
    m_txtEdtIp = edit(QStringLiteral("txtEdtIp"), IniOptions->SysIp);
    m_txtEdtIp->setReadOnly(true);
    fields->addRow(QStringLiteral("IP地址"), m_txtEdtIp);
    // The field takes digits only; the server keeps the port read at start.
    m_txtEdtPort = edit(QStringLiteral("txtEdtPort"), QString::number(IniOptions->SysPort));
    // The pattern also accepts an empty field. The validator is a child of the field and is
    // deleted with it.
    m_txtEdtPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_txtEdtPort));
    fields->addRow(QStringLiteral("端口："), m_txtEdtPort);
    layout->addLayout(fields);
    auto* bevel = new QFrame;
    bevel->setObjectName("bvl1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);
    m_chkStartMini = new QCheckBox(QStringLiteral("启动时即隐藏为托盘图标"));
    m_chkStartMini->setObjectName("chkStartMini");
    // Set before the signal is connected, so filling in the stored value does not run the change
    // handler.
    m_chkStartMini->setChecked(IniOptions->SysStartMini);
    connect(m_chkStartMini, &QCheckBox::toggled, this,
            &TfrmTundrelMain::chkStartMiniPropertiesEditValueChanged);
    layout->addWidget(m_chkStartMini);
    layout->addStretch();
    return frame;
}

void TfrmTundrelMain::buildControls() {
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(buildQrPanel());
    top->addSpacing(20);
    top->addWidget(buildFieldsPanel());
    top->addStretch();

    auto* rows = new QFormLayout;
    m_btnEdtSavePath = edit(QStringLiteral("btnEdtSavePath"), IniOptions->SysUploadDir());
    m_btnEdtSavePath->setReadOnly(true);
    m_btnSavePath = new QPushButton(QStringLiteral("指定..."));
    m_btnSavePath->setObjectName("btnSavePath");
    connect(m_btnSavePath, &QPushButton::clicked, this,
            &TfrmTundrelMain::btnEdtSavePathPropertiesButtonClick);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(0);
    folderRow->addWidget(m_btnEdtSavePath);
    folderRow->addWidget(m_btnSavePath);
    auto* folderBox = new QWidget;
    folderBox->setLayout(folderRow);
    // Without the default margins and spacing, the field and its button fill the same 593 pixels
    // as the URL field below and line up with it.
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderBox->setFixedWidth(593);
    rows->addRow(QStringLiteral("上传目录："), folderBox);
    // Left empty here; showServerState() fills it in.
    m_txtEdtRestURL = edit(QStringLiteral("txtEdtRestURL"), {});
    m_txtEdtRestURL->setEnabled(false);
    m_txtEdtRestURL->setFixedWidth(593);
    rows->addRow(QStringLiteral("URL："), m_txtEdtRestURL);
    m_lblServerState = new QLabel;
    m_lblServerState->setObjectName("lblServerState");
    m_lblServerState->setWordWrap(true);
    m_lblServerState->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addLayout(rows);
    layout->addWidget(m_lblServerState);
    layout->addStretch();
}

// The address shown is the one actually served; a server that could not start says why instead.
void TfrmTundrelMain::showServerState() {
    // The null test comes first, so a window made without the upload module reports the service as
    // not started instead of crashing.
    const bool serving = dmUpload && dmUpload->isServing();
    m_txtEdtRestURL->setText(serving ? restUrl(IniOptions->SysIp, dmUpload->servingPort())
                                    : QString());
    // Three cases: serving shows no message, a module that is not serving gives its own error, and
    // no module gives the fixed text.
    m_lblServerState->setText(serving    ? QString()
                             : dmUpload ? dmUpload->serverError()
                                        : QStringLiteral("上传服务未启动。"));
    // Hidden while serving, so the empty label takes no room in the layout.
    m_lblServerState->setVisible(!serving);
}

void TfrmTundrelMain::buildTray() {
    m_actClose = new QAction(QStringLiteral("退出程序"), this);
    m_actClose->setObjectName("actClose");
    connect(m_actClose, &QAction::triggered, this, &TfrmTundrelMain::actCloseExecute);
    // Parented to the window because setContextMenu() does not take ownership of the menu.
    m_pm1 = new QMenu(this);
    m_pm1->setObjectName("pm1");
    m_pm1->addAction(m_actClose);
    m_trayMain = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveNetIcon), this);
    m_trayMain->setObjectName("trayMain");
    m_trayMain->setToolTip(QStringLiteral("Quorvan手机助手服务程序"));
    m_trayMain->setContextMenu(m_pm1);
    connect(m_trayMain, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is a plain click, so one click is enough. A right click arrives as
                // Context and is left to the menu.
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    trayMainDblClick();
            });
    setWindowIcon(m_trayMain->icon());
    // The icon object is built even without a tray, since the window takes its own icon from it;
    // only showing it is skipped.
    if (m_trayAvailable)
        m_trayMain->show();
}

// With a start in the tray and a tray present nothing is shown, and the tray icon is the way to
// open the window.
void TfrmTundrelMain::showAtStart() {
    if (!IniOptions->SysStartMini)
        show();
    else if (!m_trayAvailable)
        showMinimized();
}

void TfrmTundrelMain::trayMainDblClick() {
    // Brings back both a hidden and a minimized window; the next two calls put it in front and ask
    // for the keyboard focus.
    showNormal();
    raise();
    activateWindow();
}

void TfrmTundrelMain::attachSingleInstance(SingleInstance& guard) {
    // Connected before the pending check, so a start arriving in between is not lost; the check
    // itself catches one that came before this window existed. Handling the same start twice does
    // no harm, as secondStart() only raises.
    connect(&guard, &SingleInstance::activationRequested, this, &TfrmTundrelMain::secondStart);
    if (guard.hasPendingActivation())
        secondStart();
}

void TfrmTundrelMain::secondStart() {
    // Qt counts a minimized window as visible, hence both tests. The window is raised but not
    // activated, so the user's focus is left alone.
    if (isVisible() && !isMinimized())
        raise();
}

void TfrmTundrelMain::actCloseExecute() {
    // Set before quit(), which may close the windows first: closeEvent() would otherwise hide this
    // one and refuse the close.
    m_quitting = true;
    QApplication::quit();
}

void TfrmTundrelMain::MyMessage(const QString& command) {
    // Upper-casing makes the match ignore case, so "Close" and "close" both end the program; an
    // unknown command is ignored.
    const QString upper = command.toUpper();
    if (upper == QLatin1String("CLOSE"))
        actCloseExecute();
    else if (upper == QLatin1String("SHOW"))
        trayMainDblClick();
}

void TfrmTundrelMain::closeEvent(QCloseEvent* event) {
    if (m_quitting) {
        event->accept();
        return;
    }
    if (!m_trayAvailable) {
        // A close event sent again while quitting finds m_quitting set and is accepted by the
        // first branch, so this does not loop.
        actCloseExecute();
        event->accept();
        return;
    }
    // Ignoring the event refuses the close; hiding is then done by hand, and the program goes on
    // running in the tray.
    event->ignore();
    hide();
}

void TfrmTundrelMain::btnEdtSavePathPropertiesButtonClick() {
    const QString folder = MessageService::instance().getExistingDirectory(
        QStringLiteral("请选择上传文件存放目录"), {});
    // Empty when the dialog is cancelled; the current folder then stays.
    if (folder.isEmpty())
        return;
    m_btnEdtSavePath->setText(folder);
    // The next upload already uses the new folder, because the request code asks for
    // SysUploadDir() each time. Files stored earlier are not moved.
    IniOptions->SetSysUploadDir(folder);
}

void TfrmTundrelMain::chkStartMiniPropertiesEditValueChanged(bool checked) {
    // Changes the setting in memory only; it matters at the next start, once the settings have
    // been saved.
    IniOptions->SysStartMini = checked;
}
