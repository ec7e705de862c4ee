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

const QString TfrmTundrelMain::AppDownloadUrl =
    QStringLiteral("https://www.quorvan.com/download/QuorvanAssistant.apk");

namespace {

const QSize ClientSize(740, 446);
const QSize QrSize(207, 202);

QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(16);
    return font;
}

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

TfrmTundrelMain::TfrmTundrelMain() : TfrmTundrelMain(QSystemTrayIcon::isSystemTrayAvailable()) {}

TfrmTundrelMain::TfrmTundrelMain(bool trayAvailable, QWidget* parent)
    : QWidget(parent), trayAvailable_(trayAvailable), receiver_(QStringLiteral("TfrmTundrelMain")) {
    setObjectName("frmTundrelMain");
    InitForm();
    connect(&receiver_, &CommandReceiver::commandReceived, this, &TfrmTundrelMain::MyMessage);
    receiver_.listen();
}

TfrmTundrelMain::~TfrmTundrelMain() = default;

QString TfrmTundrelMain::restUrl(const QString& ip, int port) {
    return QStringLiteral("http://%1:%2/API/TSmUpload/Upload").arg(ip).arg(port);
}

void TfrmTundrelMain::InitForm() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(windowFont());
    setFixedSize(ClientSize);
    setWindowTitle(IniOptions->SysAppName);
    IniOptions->SysIp = LocalAddress::ipv4();
    buildControls();
    buildTray();
    showServerState();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* TfrmTundrelMain::buildQrPanel() {
    QFrame* frame = panel(QStringLiteral("pnl2"), {269, 281});
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(heading(QStringLiteral("手机APP下载")));
    barcodeUrl_ = new QLabel;
    barcodeUrl_->setObjectName("barcodeUrl");
    barcodeUrl_->setFixedSize(QrSize);
    barcodeUrl_->setPixmap(QPixmap::fromImage(QrCodeImage::render(AppDownloadUrl, QrSize)));
    layout->addWidget(barcodeUrl_, 0, Qt::AlignCenter);
    return frame;
}

QWidget* TfrmTundrelMain::buildFieldsPanel() {
    QFrame* frame = panel(QStringLiteral("pnl1"), {345, 281});
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(heading(QStringLiteral("填写到手机上传窗口的内容")));
    auto* fields = new QFormLayout;
    txtEdtIp_ = edit(QStringLiteral("txtEdtIp"), IniOptions->SysIp);
    txtEdtIp_->setReadOnly(true);
    fields->addRow(QStringLiteral("IP地址"), txtEdtIp_);
    // The field takes digits only; the server keeps the port read at start.
    txtEdtPort_ = edit(QStringLiteral("txtEdtPort"), QString::number(IniOptions->SysPort));
    txtEdtPort_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtEdtPort_));
    fields->addRow(QStringLiteral("端口："), txtEdtPort_);
    layout->addLayout(fields);
    auto* bevel = new QFrame;
    bevel->setObjectName("bvl1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);
    chkStartMini_ = new QCheckBox(QStringLiteral("启动时即隐藏为托盘图标"));
    chkStartMini_->setObjectName("chkStartMini");
    chkStartMini_->setChecked(IniOptions->SysStartMini);
    connect(chkStartMini_, &QCheckBox::toggled, this,
            &TfrmTundrelMain::chkStartMiniPropertiesEditValueChanged);
    layout->addWidget(chkStartMini_);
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
    btnEdtSavePath_ = edit(QStringLiteral("btnEdtSavePath"), IniOptions->SysUploadDir());
    btnEdtSavePath_->setReadOnly(true);
    btnSavePath_ = new QPushButton(QStringLiteral("指定..."));
    btnSavePath_->setObjectName("btnSavePath");
    connect(btnSavePath_, &QPushButton::clicked, this,
            &TfrmTundrelMain::btnEdtSavePathPropertiesButtonClick);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(0);
    folderRow->addWidget(btnEdtSavePath_);
    folderRow->addWidget(btnSavePath_);
    auto* folderBox = new QWidget;
    folderBox->setLayout(folderRow);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderBox->setFixedWidth(593);
    rows->addRow(QStringLiteral("上传目录："), folderBox);
    txtEdtRestURL_ = edit(QStringLiteral("txtEdtRestURL"), {});
    txtEdtRestURL_->setEnabled(false);
    txtEdtRestURL_->setFixedWidth(593);
    rows->addRow(QStringLiteral("URL："), txtEdtRestURL_);
    lblServerState_ = new QLabel;
    lblServerState_->setObjectName("lblServerState");
    lblServerState_->setWordWrap(true);
    lblServerState_->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addLayout(rows);
    layout->addWidget(lblServerState_);
    layout->addStretch();
}

// The address shown is the one actually served; a server that could not start says why instead.
void TfrmTundrelMain::showServerState() {
    const bool serving = dmUpload && dmUpload->isServing();
    txtEdtRestURL_->setText(serving ? restUrl(IniOptions->SysIp, dmUpload->servingPort())
                                    : QString());
    lblServerState_->setText(serving    ? QString()
                             : dmUpload ? dmUpload->serverError()
                                        : QStringLiteral("上传服务未启动。"));
    lblServerState_->setVisible(!serving);
}

void TfrmTundrelMain::buildTray() {
    actClose_ = new QAction(QStringLiteral("退出程序"), this);
    actClose_->setObjectName("actClose");
    connect(actClose_, &QAction::triggered, this, &TfrmTundrelMain::actCloseExecute);
    pm1_ = new QMenu(this);
    pm1_->setObjectName("pm1");
    pm1_->addAction(actClose_);
    trayMain_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveNetIcon), this);
    trayMain_->setObjectName("trayMain");
    trayMain_->setToolTip(QStringLiteral("Quorvan手机助手服务程序"));
    trayMain_->setContextMenu(pm1_);
    connect(trayMain_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    trayMainDblClick();
            });
    setWindowIcon(trayMain_->icon());
    if (trayAvailable_)
        trayMain_->show();
}

void TfrmTundrelMain::showAtStart() {
    if (!IniOptions->SysStartMini)
        show();
    else if (!trayAvailable_)
        showMinimized();
}

void TfrmTundrelMain::trayMainDblClick() {
    showNormal();
    raise();
    activateWindow();
}

void TfrmTundrelMain::attachSingleInstance(SingleInstance& guard) {
    connect(&guard, &SingleInstance::activationRequested, this, &TfrmTundrelMain::secondStart);
    if (guard.hasPendingActivation())
        secondStart();
}

void TfrmTundrelMain::secondStart() {
    if (isVisible() && !isMinimized())
        raise();
}

void TfrmTundrelMain::actCloseExecute() {
    quitting_ = true;
    QApplication::quit();
}

void TfrmTundrelMain::MyMessage(const QString& command) {
    const QString upper = command.toUpper();
    if (upper == QLatin1String("CLOSE"))
        actCloseExecute();
    else if (upper == QLatin1String("SHOW"))
        trayMainDblClick();
}

void TfrmTundrelMain::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        event->accept();
        return;
    }
    if (!trayAvailable_) {
        actCloseExecute();
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

void TfrmTundrelMain::btnEdtSavePathPropertiesButtonClick() {
    const QString folder = MessageService::instance().getExistingDirectory(
        QStringLiteral("请选择上传文件存放目录"), {});
    if (folder.isEmpty())
        return;
    btnEdtSavePath_->setText(folder);
    IniOptions->SetSysUploadDir(folder);
}

void TfrmTundrelMain::chkStartMiniPropertiesEditValueChanged(bool checked) {
    IniOptions->SysStartMini = checked;
}
