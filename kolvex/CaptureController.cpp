#include "CaptureController.h"

#include "AlertWindow.h"
#include "GlobalHotKeys.h"
#include "ShortcutText.h"
#include "uCapture.h"
#include "uDmMain.h"
#include "uIniOptions.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

struct HotKeySetting {
    CaptureController::HotKeyId id;
    QString TIniOptions::*setting;
    const char* caption;
};

// In the order the keys are registered, unregistered and compared.
const HotKeySetting kHotKeys[] = {
    {CaptureController::C_Question_ID, &TIniOptions::HotKeyCapture_Question, "截取题目"},
    {CaptureController::C_Answer_ID, &TIniOptions::HotKeyCapture_Answer, "截取到答案窗"},
    {CaptureController::C_Annex_ID, &TIniOptions::HotKeyCapture_Annex, "截取到错误"},
    {CaptureController::C_Similar_ID, &TIniOptions::HotKeyCapture_Similar, "截取到同类题"},
    {CaptureController::C_Improve_ID, &TIniOptions::HotKeyCapture_Improve, "截取到提高题"},
    {CaptureController::Ctrl_Question_ID, &TIniOptions::HotKeyCapture_CQuestion, "截取到当前题目"},
    {CaptureController::Restore_Window, &TIniOptions::HotKeyCapture_Restore, "查看截取结果"},
};

// The Tag of the capture action each capture key runs.
int tagOfHotKey(int id) {
    switch (id) {
    case CaptureController::C_Question_ID:
        return 0;
    case CaptureController::Ctrl_Question_ID:
        return 1;
    case CaptureController::C_Answer_ID:
        return 2;
    case CaptureController::C_Annex_ID:
        return 3;
    case CaptureController::C_Similar_ID:
        return 4;
    case CaptureController::C_Improve_ID:
        return 5;
    default:
        return -1;
    }
}

QString reasonText(GlobalHotKeys::Result result) {
    switch (result) {
    case GlobalHotKeys::Result::Taken:
        return QStringLiteral("已被其他程序占用");
    case GlobalHotKeys::Result::Duplicate:
        return QStringLiteral("与其他截取快捷键相同");
    case GlobalHotKeys::Result::NoKey:
        return QStringLiteral("不是有效的快捷键");
    case GlobalHotKeys::Result::Unavailable:
        return QStringLiteral("当前桌面不支持全局快捷键（需要 X11 会话）");
    case GlobalHotKeys::Result::Registered:
        break;
    }
    return {};
}

void defaultAlert(const QString& text, bool warning) {
    // The alert shows lines; the texts join them with a carriage return.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (dmMain)
        dmMain->showAlert(shown, warning);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        AlertWindow::popup(warning ? AlertWindow::Kind::Warning : AlertWindow::Kind::Notice, shown);
}

// CaptureState goes back to 0 however the capture ends.
struct CaptureRunning {
    CaptureRunning() { CaptureState = 1; }
    ~CaptureRunning() { CaptureState = 0; }
};

} // namespace

CaptureController::CaptureController(QWidget* mainWindow, Qt::WindowStates* myWindowState,
                                     QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_myWindowState(myWindowState),
      m_hotKeys(new GlobalHotKeys(this)) {
    showAlert = &defaultAlert;
    connect(m_hotKeys, &GlobalHotKeys::activated, this, &CaptureController::MyHotKeyOperate);
}

CaptureController::~CaptureController() = default;

TfrmCapture* CaptureController::captureWindow() const {
    return m_captureWindow;
}

void CaptureController::bindActions(const QList<QAction*>& captureActions, QAction* restoreAction) {
    m_captureActions = captureActions;
    for (QAction* action : captureActions)
        bindCaptureAction(action);
    m_restoreAction = restoreAction;
    if (restoreAction) {
        restoreAction->setEnabled(true);
        connect(restoreAction, &QAction::triggered, this,
                &CaptureController::actCapture_RestoreExecute);
    }
}

void CaptureController::bindCaptureAction(QAction* action) {
    action->setEnabled(true);
    connect(action, &QAction::triggered, this,
            [this, action] { actCapture_TiMuExecute(action->data().toInt()); });
}

// --- The capture -----------------------------------------------------------------------------

void CaptureController::actCapture_TiMuExecute(int tag) {
    capture(tag, IniOptions->CaptureMinimize);
}

void CaptureController::captureMinimized(int tag) {
    capture(tag, true);
}

bool CaptureController::refused(int tag) {
    const int items = m_input ? m_input->itemCount() : 0;
    QString text;
    if (CaptureState == 1)
        text = QStringLiteral("当前正处于截屏状态，请取消或完成采集动作才能继续！");
    else if (dmMain && !dmMain->storeProblem().isEmpty())
        text = dmMain->storeProblem(); // the question it would make could never be saved
    else if (items >= kMaxOpenItems)
        text = QStringLiteral("请将现有题目处理完毕后再继续采集！") + QLatin1Char('\r') +
               QStringLiteral("一次性采集过多，容易导致系统不稳定...");
    else if (tag > 0 && items == 0)
        text = QStringLiteral("请先创建或抓取题目！");
    else if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_captureDialog)
        // A dialog may be working on the very item a picture would go into (the picture
        // editor); only the Word import takes captures while it is open.
        text = QStringLiteral("请先关闭当前打开的对话框，再截取屏幕！");
    if (text.isEmpty())
        return false;
    showAlert(text, true);
    return true;
}

void CaptureController::capture(int tag, bool minimize) {
    // The guards come before anything changes, so a refused capture leaves the window as it
    // was.
    if (refused(tag))
        return;
    if (!(m_mainWindow->windowState() & Qt::WindowMinimized))
        *m_myWindowState = m_mainWindow->windowState();
    if (openInputPage)
        openInputPage();
    const CaptureRunning running;
    if (minimize)
        m_mainWindow->showMinimized();
    waitForTheDesktop(minimize);

    // Not owned by the main window: the desktop may hide the windows of a minimized one.
    TfrmCapture form;
    m_captureWindow = &form;
    connect(&form, &TfrmCapture::keyPressedAside, m_hotKeys, &GlobalHotKeys::dispatchKeyPress);
    form.Init();
    QTimer::singleShot(0, &form, [this, &form] { emit captureWindowShown(&form); });
    const int result = form.exec();
    m_captureWindow = nullptr;
    if (result == QDialog::Accepted && m_input) {
        const QImage picture = form.selectedImage();
        if (!picture.isNull())
            m_input->CaptureBMP(picture, tag);
    }
    form.img1->clearPicture();
}

void CaptureController::waitForTheDesktop(bool minimized) {
    // A plain sleep would keep the window manager's request waiting and the main window would
    // end up in the frozen picture: events run while waiting, until the window is gone from
    // the screen (or the desktop has had long enough).
    QWindow* window = m_mainWindow->windowHandle();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 elapsed = timer.elapsed();
        const bool gone = !minimized || !window || !window->isExposed();
        if ((elapsed >= kMinimizeWaitMs && gone) || elapsed >= kMinimizeWaitCapMs)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (timer.elapsed() == elapsed)
            QThread::msleep(5);
    }
}

void CaptureController::actCapture_RestoreExecute() {
    m_mainWindow->setWindowState(*m_myWindowState & ~Qt::WindowMinimized);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    if (openInputPage)
        openInputPage();
}

// --- Hot keys ---------------------------------------------------------------------------------

QStringList CaptureController::MyHotKeysRegister() {
    QStringList problems;
    for (const HotKeySetting& key : kHotKeys) {
        const QString text = IniOptions->*key.setting;
        if (text.trimmed().isEmpty())
            continue; // emptied in the dialog on purpose: no key for this capture
        const QKeyCombination shortcut = textToShortCut(text);
        const GlobalHotKeys::Result result =
            shortcut.key() == 0
                ? GlobalHotKeys::Result::NoKey
                : m_hotKeys->registerHotKey(key.id, shortcut.key(),
                                            ShiftToHotKeyModifiers(shortcut.keyboardModifiers()));
        if (result != GlobalHotKeys::Result::Registered)
            problems << QStringLiteral("%1 %2（%3）")
                            .arg(QString::fromUtf8(key.caption), text, reasonText(result));
    }
    return problems;
}

void CaptureController::MyHotKeysUnregister() {
    for (const HotKeySetting& key : kHotKeys)
        m_hotKeys->unregisterHotKey(key.id);
}

QAction* CaptureController::actionOfHotKey(int id) const {
    if (id == Restore_Window)
        return m_restoreAction;
    const int tag = tagOfHotKey(id);
    for (QAction* action : m_captureActions)
        if (tag >= 0 && action->data().toInt() == tag)
            return action;
    return nullptr;
}

void CaptureController::MyHotKeyOperate(int id) {
    if (QAction* action = actionOfHotKey(id))
        action->trigger();
}

QString CaptureController::hotKeyProblemsText(const QStringList& problems) const {
    if (!GlobalHotKeys::isAvailable())
        return QStringLiteral("当前桌面不支持全局快捷键（需要 X11 会话），截取快捷键没有生效；"
                              "可以使用“截屏成题”和录题页的抓取按钮。");
    return QStringLiteral("以下截取快捷键没有生效：") + QLatin1Char('\r') +
           problems.join(QLatin1Char('\r'));
}

void CaptureController::SwitchHotKeys(int state) {
    if (state == 0) {
        MyHotKeysUnregister();
        showAlert(QStringLiteral("截取快捷键失效！"), false);
    } else if (state == 1) {
        const QStringList problems = MyHotKeysRegister();
        // Success is claimed only when every key works; otherwise the user learns which not.
        if (problems.isEmpty())
            showAlert(QStringLiteral("截取快捷键恢复！"), false);
        else
            showAlert(hotKeyProblemsText(problems), true);
    }
}
