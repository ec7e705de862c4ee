#pragma once

#include "CommandChannel.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class SingleInstance;

// The upload server's window: what to type into the phone, the QR code of the phone app, the
// upload folder. It lives in the tray: closing it only hides it, and "退出程序" or the "close"
// command ends the program. Without a tray closing the window ends the program, since nothing
// else could (the notebook's "手机助手" starts it again).
class TfrmTundrelMain : public QWidget {
    Q_OBJECT
public:
    // Where the phone app is downloaded from; the QR code carries it.
    static const QString kAppDownloadUrl;

    // `trayAvailable`: whether the desktop shows tray icons; without one a start in the tray
    // is a minimized window, and closing the window ends the program.
    explicit TfrmTundrelMain(bool trayAvailable, QWidget* parent = nullptr);
    TfrmTundrelMain();
    ~TfrmTundrelMain() override;

    // Shows the window when the message loop starts, unless it starts in the tray.
    void showAtStart();
    void trayMainDblClick();
    void actCloseExecute();
    // A later start of the program (the notebook starts it at each of its own starts) shows
    // nothing: a window in the tray or minimized stays there, a shown one only comes forward.
    void attachSingleInstance(SingleInstance& guard);
    // A command of the notebook: "show" or "close", in any case.
    void MyMessage(const QString& command);

    bool trayAvailable() const { return m_trayAvailable; }
    // Set once the program is ending ("退出程序" or "close").
    bool isQuitting() const { return m_quitting; }
    static QString restUrl(const QString& ip, int port);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void InitForm();
    void buildControls();
    QWidget* buildQrPanel();
    QWidget* buildFieldsPanel();
    void buildTray();
    void showServerState();
    void secondStart();
    void btnEdtSavePathPropertiesButtonClick();
    void chkStartMiniPropertiesEditValueChanged(bool checked);

    bool m_trayAvailable;
    bool m_quitting = false;
    QLabel* m_barcodeUrl = nullptr;
    QLineEdit* m_txtEdtIp = nullptr;
    QLineEdit* m_txtEdtPort = nullptr;
    QCheckBox* m_chkStartMini = nullptr;
    QLineEdit* m_btnEdtSavePath = nullptr;
    QPushButton* m_btnSavePath = nullptr;
    QLineEdit* m_txtEdtRestURL = nullptr;
    QLabel* m_lblServerState = nullptr;
    QSystemTrayIcon* m_trayMain = nullptr;
    QMenu* m_pm1 = nullptr;
    QAction* m_actClose = nullptr;
    CommandReceiver m_receiver;
};

extern TfrmTundrelMain* frmTundrelMain;
