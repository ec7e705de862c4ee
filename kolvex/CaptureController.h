#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class GlobalHotKeys;
class QAction;
class QWidget;
class TfrmCapture;

// What a capture needs of the question-input module.
class CaptureInputTarget {
public:
    virtual ~CaptureInputTarget() = default;
    // The number of open question items (the module's question tabs).
    virtual int itemCount() const = 0;
    // Puts the picture into the part `tag` chooses (0 a new question, 1 the current question,
    // 2 answer, 3 annex, 4 similar, 5 improvement), creating the item when needed.
    virtual void CaptureBMP(const QImage& picture, int tag) = 0;
};

// The screen capture of the main window: the one capture handler behind the six capture actions
// with its guards, the restore action, and the seven global hot keys that start them.
class CaptureController : public QObject {
    Q_OBJECT
public:
    // `myWindowState` is the main window's state to return to after a capture minimized it.
    CaptureController(QWidget* mainWindow, Qt::WindowStates* myWindowState,
                      QObject* parent = nullptr);
    ~CaptureController() override;

    // The six capture actions (their data is their Tag, 0 to 5) and the restore action; each
    // triggers its work here.
    void bindActions(const QList<QAction*>& captureActions, QAction* restoreAction);
    // Another capture action (the input module's and the Word import's) runs the same handler.
    void bindCaptureAction(QAction* action);

    void setInputTarget(CaptureInputTarget* target) { m_input = target; }
    // The one modal window from which captures may be taken (the Word import) while it is open.
    void setCaptureDialog(QWidget* dialog) { m_captureDialog = dialog; }

    // Opens the input page of the main window.
    std::function<void()> openInputPage;
    // A non-blocking notice, titled "警告" (warning) or "提示"; lines are joined by "\r".
    std::function<void(const QString& text, bool warning)> showAlert;

    // The capture into the part of `tag`, minimizing the main window when CaptureMinimize says
    // so; the capture tile's form minimizes it always.
    void actCapture_TiMuExecute(int tag);
    void captureMinimized(int tag);
    void actCapture_RestoreExecute();

    // Registers the seven keys of the settings; the names and keys of those that could not be
    // registered, one line each (none when all of them work).
    QStringList MyHotKeysRegister();
    void MyHotKeysUnregister();
    // What a hot key does: runs the action of its id.
    void MyHotKeyOperate(int id);
    // 0 keys off, 1 keys on again (naming the keys that failed); other values do nothing.
    void SwitchHotKeys(int state);

    // The hot-key ids, in the order keys are registered and compared.
    enum HotKeyId {
        C_Question_ID = 1,
        C_Answer_ID,
        C_Annex_ID,
        C_Similar_ID,
        C_Improve_ID,
        Ctrl_Question_ID,
        Restore_Window
    };

    // A one-text form of the registration problems for the alert window; outside an X11
    // session, where no key can work, one line says so instead of seven.
    QString hotKeyProblemsText(const QStringList& problems) const;

    static constexpr int kMaxOpenItems = 30;
    // The shortest wait for the desktop to take the window away before the screen is taken,
    // and the longest.
    static constexpr int kMinimizeWaitMs = 200;
    static constexpr int kMinimizeWaitCapMs = 1500;

    GlobalHotKeys* hotKeys() const { return m_hotKeys; }
    // The capture window while one is open (tests drive it).
    TfrmCapture* captureWindow() const;

signals:
    // A capture window is open and waits for the user.
    void captureWindowShown(TfrmCapture* window);

private:
    void capture(int tag, bool minimize);
    bool refused(int tag);
    void waitForTheDesktop(bool minimized);
    QAction* actionOfHotKey(int id) const;

    QWidget* m_mainWindow;
    Qt::WindowStates* m_myWindowState;
    CaptureInputTarget* m_input = nullptr;
    QPointer<QWidget> m_captureDialog;
    GlobalHotKeys* m_hotKeys;
    QList<QAction*> m_captureActions;
    QAction* m_restoreAction = nullptr;
    QPointer<TfrmCapture> m_captureWindow;
};
