#pragma once

#include <QDate>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class CaptureController;
class PartStyle;
class CaptureInputTarget;
class QAction;
class TileControl;
class TileGroup;
class TileItem;
class TfraModuleQuestionInput;
class TfraModuleQuestionBank;

// --- Rules of the main window, kept apart so they can be checked on their own ----------------

// SystemWindowState: 10 normal, 11 minimized, 12 maximized. A minimized window starts normal,
// and so does any value that is not one of the three.
Qt::WindowState windowStateFromSetting(int value);
int windowStateSetting(Qt::WindowStates state);

// What the exit does about the automatic backup, from BackupLastDate ("yyyy-MM-dd").
struct AutoBackupCheck {
    bool resetLastDate = false; // the date is not valid: it becomes today, and no backup runs
    bool backupDue = false;
};
AutoBackupCheck checkAutoBackup(const QString& lastDate, const QDate& today, bool autoBackup,
                                int daysOnce);

// The title of the tile screen: "%s  %s" with the tile title and the product version.
QString tileScreenTitle(const QString& tileTitle, const QString& version);

// Where the window is when a key arrives, and what a key does there: the name of the tile to
// click (tile screen) or of the page's action to run (detail pages); empty when the key is not
// one of the window's shortcuts. Only Ctrl is looked at; Shift and Alt may be held as well.
enum class ShortcutContext { TileScreen, InputPage, BankPage };
QString shortcutTarget(ShortcutContext context, int key, Qt::KeyboardModifiers modifiers);

// --- The window ------------------------------------------------------------------------------

// The notebook's main window: a tile screen from which every function starts, with the
// question-input and question-bank modules as its two detail pages. It starts the upload server
// when it is created and closes both companions, stores its window state and checks the
// automatic backup when it is destroyed; the data module writes the settings after it is gone.
// What the desktop's session manager lets the notebook do when the session ends (a logout or
// shut-down): ask the user, and cancel the end.
class SessionEndRequest {
public:
    virtual ~SessionEndRequest() = default;
    // May the notebook ask? (Asks the session manager for the turn to do so.)
    virtual bool allowsInteraction() = 0;
    // The asking is over; other programs may ask.
    virtual void release() = 0;
    virtual void cancel() = 0;
};

class TfrmVarnokMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmVarnokMain(QWidget* parent = nullptr);
    ~TfrmVarnokMain() override;

    // The destroy steps; the destructor runs them unless they ran already.
    void FormDestroy();

    // The number of question items open on the input page.
    virtual int openItemCount() const;
    // Opens the given stored questions (plain ids) on the input page, each once: a question
    // already open there is only brought to the front.
    void OpenQuestionsForEdit(const QStringList& ids);

    // Asks for this machine's connection password, masked and taken exactly as typed (blanks
    // may belong to it); false on cancel. Tests replace it.
    std::function<bool(const QString& caption, const QString& hint, QString* answer)> askPassword;
    // The remote-password tile's check before its dialog: true while no password is set or when
    // the right one was entered; a wrong one shows "密码错误！".
    bool remotePasswordAccepted();

    // The automatic backup at exit (the store's silent backup; tests replace it). An error it
    // throws is shown and the exit goes on.
    std::function<void()> RunAutoBackup;

    TileControl* tileCtrlMain;
    TileGroup* tileGrpStudentMgr;
    TileGroup* tileGrpQuestioinBank;
    TileGroup* tileGrpTool;

    TileItem* tileItemOpenPicture;
    TileItem* tileItemImportWord;
    TileItem* tileItemCaptureQuestion;
    TileItem* tileItemNewQuestion;
    TileItem* tileItemVideo;
    TileItem* tileItemQuestionInput;
    TileItem* tileItemQuestionBank;
    TileItem* tileItemRadomTest;
    TileItem* tileItemQuestionRemote;
    TileItem* tileItemRemotePwd;
    TileItem* tileItemPhone;
    TileItem* tileItemBackup;
    TileItem* tileItemRestore;
    TileItem* tileItemImportData;
    TileItem* tileItemImportV4Data;
    TileItem* tileItemHotKey;
    TileItem* tileItemConst;

    // The capture actions (category "input", Tags 0 to 5) and the restore action; the screen
    // capture gives them their work.
    QAction* actCapture_TiMu;
    QAction* actCapture_CTiMu;
    QAction* actCapture_DaAn;
    QAction* actCapture_Annex;
    QAction* actCapture_similar;
    QAction* actCapture_Improve;
    QAction* actCapture_Restore;
    QList<QAction*> actlstMain;

    // The style object of the hidden question items of the old-version import.
    PartStyle* rvStyle2;

    // The state to return to after a capture minimized the window.
    Qt::WindowStates myWindowState;

    // The screen capture behind the capture actions, the capture tile and the hot keys.
    CaptureController* captureController() const { return m_capture; }
    // Where captured pictures go (the question-input module); the capture tile and actions
    // work only while there is one.
    void setCaptureInput(CaptureInputTarget* input);
    // The desktop session ends: with open questions the user is asked as at close, and "否"
    // cancels the end where the session manager allows asking.
    void sessionEndQuery(SessionEndRequest& request);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void InitMainLayout();
    void createTiles();
    void createActions();
    // The six capture actions, by their tag 0 to 5 (not the restore).
    QList<QAction*> captureActions() const;
    void CreateModules();
    bool FormCloseQuery();
    bool FormShortCut(QObject* receiver, int key, Qt::KeyboardModifiers modifiers);
    // The tile or page action a key of this window goes to, or null when the key is not the
    // window's (a disabled one still is: its key does nothing else).
    QObject* shortcutReceiver(int key, Qt::KeyboardModifiers modifiers) const;
    void checkAutoBackupAtExit();
    void centreOnScreen();

    void tileItemConstClick();
    void tileItemHotKeyClick();
    void tileItemCaptureQuestionClick();
    void createCapture();
    void tileItemVideoClick();
    void tileItemQuestionRemoteClick();
    void tileItemRemotePwdClick();
    void tileItemPhoneClick();
    void tileItemNewQuestionClick();
    void tileItemOpenPictureClick();
    void tileItemImportWordClick();
    void tileItemBackupClick();
    void tileItemRestoreClick();
    void tileItemImportV4DataClick();
    void tileItemImportDataClick();
    void tileItemRadomTestClick();

    static bool askPasswordMasked(const QString& caption, const QString& hint, QString* answer);

    bool m_destroyed = false;
    CaptureController* m_capture = nullptr;
    std::unique_ptr<CaptureInputTarget> m_captureInput; // the input module, as the capture sees it
};

extern TfrmVarnokMain* frmVarnokMain;
// The two module pages, created by the main window and living as long as it.
extern TfraModuleQuestionInput* fraModuleQuestionInput;
extern TfraModuleQuestionBank* fraModuleQuestionBank;
