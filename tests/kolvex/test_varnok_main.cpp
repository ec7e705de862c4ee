/*
 * Drives the main window through its life: construction from the settings, clicks and keys on the
 * tile screen, closing, and the steps its destructor runs. init() puts fresh options behind the
 * global IniOptions for each test and cleanup() removes them, so a window must be gone before its
 * test returns. Many tests keep the window in an inner block, because the destructor writes the
 * window state, decides on the backup and closes the upload server, and the outcome can be read
 * only afterwards. Prompts are answered by scripted messages, replaced callbacks or a timer that
 * fires inside the modal loop.
 */
#include "../support/DataModuleFixture.h"
#include "../support/FakeCompanionFolder.h"
#include "CommandChannel.h"
#include "MessageService.h"
#include "PickListModel.h"
#include "ProgramFolder.h"
#include "ShortDateFormat.h"
#include "TileControl.h"
#include "uCLS_Version.h"
#include "uIniOptions.h"
#include "uMyInputBox.h"
#include "uPinYinOperate.h"
#include "uSendText.h"
#include "uSysParams.h"
#include "uVarnokMain.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocalServer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>
#include <memory>
#include <stdexcept>

#ifndef KX_FAKE_COMPANION
#error "KX_FAKE_COMPANION must name the fake companion program"
#endif

namespace {

// A main window whose input page holds `items` question items.
class WindowWithItems : public TfrmVarnokMain {
public:
    explicit WindowWithItems(int items) : m_items(items) {}
    // Overriding the count lets the closing tests claim open questions without building an input
    // page.
    int openItemCount() const override { return m_items; }

private:
    int m_items;
};

// A line edit that remembers the keys it was given.
class KeyRecorder : public QLineEdit {
public:
    QList<int> keys;

protected:
    // Notes the key before the line edit handles it, so a key missing from the list never reached
    // this control: something before it consumed the event.
    void keyPressEvent(QKeyEvent* event) override {
        keys << event->key();
        QLineEdit::keyPressEvent(event);
    }
};

// A stand-in for a module page: a focused text box and actions named as the module's.
struct FakePage {
    QWidget* page = new QWidget;
    // Gets the page as its parent through the layout, so it is deleted with the page.
    KeyRecorder* edit = new KeyRecorder;
    QMap<QString, int> triggered;

    // The actions are children of the page and carry the names that shortcutTarget returns, which
    // is what ties a key to an action here.
    explicit FakePage(const QStringList& actions) {
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(edit);
        for (const QString& name : actions) {
            auto* action = new QAction(page);
            action->setObjectName(name);
            // The lambda holds this, so the FakePage must stay where it was built, not be copied
            // elsewhere, and live as long as its actions can fire.
            QObject::connect(action, &QAction::triggered, page,
                             [this, name] { triggered[name] += 1; });
        }
    }
};

} // namespace

class TestVarnokMain : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeCompanionFolder> m_folder;
    std::unique_ptr<TIniOptions> m_options;

    QStringList logLines() const { return m_folder->logLines(); }
    // A failed QVERIFY returns from this helper only. The test is marked as failed but its
    // remaining lines still run.
    void installFake(const Companion& companion) { QVERIFY(m_folder->install(companion)); }

private slots:
    // Qt Test runs this before each test function and again before each data row, so a row never
    // sees options changed by the row before it.
    void init() {
        m_folder = std::make_unique<FakeCompanionFolder>(KX_FAKE_COMPANION);
        QVERIFY(m_folder->isValid());
        m_options = std::make_unique<TIniOptions>();
        QVERIFY(m_options->LoadFromFile(ProgramFolder::file("conf_sv5.ini")));
        // The window works with the options through this global, so it has to be set before a test
        // builds a window.
        IniOptions = m_options.get();
    }
    // A fake companion that was started must not outlive its test.
    void cleanup() {
        // Cleared before the object is freed, so the global never points to deleted options.
        IniOptions = nullptr;
        m_options.reset();
        m_folder.reset();
    }

    // --- window state ---

    void windowStateFromTheSetting_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("state");
        QTest::newRow("10 normal") << 10 << int(Qt::WindowNoState);
        QTest::newRow("11 minimized starts normal") << 11 << int(Qt::WindowNoState);
        QTest::newRow("12 maximized") << 12 << int(Qt::WindowMaximized);
        QTest::newRow("0 unknown") << 0 << int(Qt::WindowNoState);
        QTest::newRow("13 unknown") << 13 << int(Qt::WindowNoState);
    }
    // Checks the mapping by itself, then the state of a window built from the setting, then the
    // window's own myWindowState. Only 12 gives a maximized window; the other values, known or
    // not, give a normal one.
    void windowStateFromTheSetting() {
        QFETCH(int, setting);
        QFETCH(int, state);
        QCOMPARE(int(windowStateFromSetting(setting)), state);
        IniOptions->SystemWindowState = setting;
        TfrmVarnokMain window;
        QCOMPARE(int(window.windowState()), state);
        QCOMPARE(int(window.myWindowState), state);
    }

    // The way back from state to setting. It is not an exact mirror: a minimized window is written
    // as 11, which the next start reads as normal, so the window does not come up hidden.
    void windowStateWrittenAtDestroy_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("setting");
        QTest::newRow("normal") << int(Qt::WindowNoState) << 10;
        QTest::newRow("minimized") << int(Qt::WindowMinimized) << 11;
        QTest::newRow("maximized") << int(Qt::WindowMaximized) << 12;
        QTest::newRow("full screen counts as normal") << int(Qt::WindowFullScreen) << 10;
    }
    void windowStateWrittenAtDestroy() {
        QFETCH(int, state);
        QFETCH(int, setting);
        // The destructor writes 10, 11 or 12, so starting from 0 shows that the value found later
        // was written by it.
        IniOptions->SystemWindowState = 0;
        {
            TfrmVarnokMain window;
            // Set without showing the window; the state is read when the block ends and the window
            // is destroyed.
            window.setWindowState(Qt::WindowStates(state));
        }
        QCOMPARE(IniOptions->SystemWindowState, setting);
    }

    // --- the tile screen ---

    void tilesStandInTheirGroupsWithTheirTexts() {
        IniOptions->SystemWindowState = 10;
        TfrmVarnokMain window;
        const QList<TileGroup*> groups = window.tileCtrlMain->groups();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0]->objectName(), QString("tileGrpStudentMgr"));
        QCOMPARE(groups[1]->objectName(), QString("tileGrpQuestioinBank"));
        QCOMPARE(groups[2]->objectName(), QString("tileGrpTool"));
        // Turns a group into comparable text: the lines of a tile are joined with "|" and a large
        // tile gets " L" at the end. A large tile with the single line "截屏成题" becomes "截屏成题 L".
        auto describe = [](TileGroup* group) {
            QStringList out;
            for (TileItem* tile : group->tiles())
                out << QString("%1%2").arg(tile->texts().join('|'),
                                           tile->tileSize() == TileItem::Size::Large ? " L" : "");
            return out;
        };
        QCOMPARE(describe(groups[0]), (QStringList{"打开图片", "导入Word文档", "截屏成题 L",
                                                   "新建空题 L", "在线教学视频 L"}));
        // The address line ends at its colon, so this list expects LocalIP to be still empty when
        // the window is built.
        QCOMPARE(describe(groups[1]),
                 (QStringList{"查看录题结果", "题库", "随机测验 L",
                              "IP地址：|连接远程题库|本功能允许不同机器之间互导数据 L",
                              "设置远程连接|选项", "手机助手|打开服务"}));
        QCOMPARE(describe(groups[2]),
                 (QStringList{"备份数据", "恢复数据", "导入XML数据|（题库目录导出）",
                              "导入V4备份|数据", "快捷键设置", "常量维护"}));
        QCOMPARE(window.windowTitle(), IniOptions->SystemContactInfo);
    }

    void remoteTileShowsTheLocalAddress() {
        const QString saved = LocalIP;
        LocalIP = "192.168.7.31";
        TfrmVarnokMain window;
        // Restored before the check, because a failing QCOMPARE returns at once and would leave
        // the false address to later tests. It also shows that the tile took the address while the
        // window was being built.
        LocalIP = saved;
        QCOMPARE(window.tileItemQuestionRemote->tileText(0), QString("IP地址：192.168.7.31"));
    }

    // The constants tile shows the parameters dialog on its first page, the tiles hidden
    // meanwhile and back afterwards.
    void constTileShowsTheParametersDialog() {
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool seen = false;
        // The click below does not return until the dialog is closed. The zero timer fires inside
        // the dialog's own event loop, where the dialog can be inspected and then closed.
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<TfrmSysParams*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Set only after the dialog was found. A QVERIFY that fails in here leaves just the
            // lambda, so the check after the click is what notices a dialog that never appeared.
            seen = true;
            QCOMPARE(dialog->tabCtrlParams->currentIndex(), 0);
            QVERIFY(!window.tileCtrlMain->isVisible());
            dialog->reject();
        });
        window.tileItemConst->click();
        QVERIFY(seen);
        QVERIFY(window.tileCtrlMain->isVisible());
    }

    // Items added from the tile reach the question lists at once.
    void constTileRefreshesTheQuestionLists() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Makes sure the item is not there beforehand, so finding it later can only come from this
        // edit.
        QVERIFY(!dmMain->cbbItemNianJi->items().contains("研一"));
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<TfrmSysParams*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->tabCtrlParams->tabText(0), QString("年级"));
            dialog->mmoParams->appendPlainText("研一");
            // This button accepts the dialog, so the appended line is kept.
            dialog->btnCancel->click();
        });
        window.tileItemConst->click();
        // The test does not call InitConst itself; by the time the click returns, the tile must
        // have refreshed the lists.
        QVERIFY(dmMain->cbbItemNianJi->items().contains("研一"));
        QCOMPARE(f.messages.records.size(), 0);
    }

    void remotePassword_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("error");
        // Blanks at both ends and inside are part of the password, so an answer that was trimmed
        // on its way has to be refused.
        const QString set = EncodePassword(" 密码 abc ");
        // The stored text "test" stands for no password: access is granted without a prompt.
        QTest::newRow("none set yet") << "test" << true << "" << false << true << false;
        QTest::newRow("right, blanks and all")
            << set << true << " 密码 abc " << true << true << false;
        QTest::newRow("trimmed is wrong") << set << true << "密码 abc" << true << false << true;
        QTest::newRow("wrong") << set << true << "abd" << true << false << true;
        // An empty answer is refused without a message, just like a cancelled prompt; only a wrong
        // text brings up the error.
        QTest::newRow("empty") << set << true << "" << true << false << false;
        QTest::newRow("cancelled") << set << false << "" << true << false << false;
    }
    void remotePassword() {
        QFETCH(QString, stored);
        QFETCH(bool, answers);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, accepted);
        QFETCH(bool, error);
        ScriptedMessageService messages;
        IniOptions->setServerConPassword(stored);
        TfrmVarnokMain window;
        QStringList prompts;
        // Replaces the real prompt. The return value tells whether the user confirmed, and the
        // caption is recorded so that the test can tell whether a prompt came up at all.
        window.askPassword = [&](const QString& caption, const QString&, QString* text) {
            prompts << caption;
            *text = answer;
            return answers;
        };
        QCOMPARE(window.remotePasswordAccepted(), accepted);
        // With no password set the list must stay empty, which proves that nothing was asked.
        QCOMPARE(prompts, asked ? QStringList{"输入窗"} : QStringList{});
        QCOMPARE(messages.count(MessageService::Kind::Error), error ? 1 : 0);
        if (error)
            QCOMPARE(messages.lastText(MessageService::Kind::Error), QString("密码错误！"));
    }

    // The real prompt hides what is typed and keeps its blanks.
    void passwordPromptIsMasked() {
        TfrmVarnokMain window;
        QString answer;
        QLineEdit::EchoMode mode = QLineEdit::Normal;
        QTimer::singleShot(0, &window, [&] {
            auto* box = qobject_cast<TfrmMyInputBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Read while the box is open. The variable starts as Normal, so the check below also
            // fails if this lambda never got this far.
            mode = box->txtEdtContent->echoMode();
            box->txtEdtContent->setText("  pw  ");
            box->accept();
        });
        QVERIFY(window.askPassword("输入窗", "请输入", &answer));
        QCOMPARE(int(mode), int(QLineEdit::Password));
        QCOMPARE(answer, QString("  pw  "));
    }

    // Only the work the notebook can do is offered; the rest waits, disabled.
    void onlyWorkingTilesAreEnabled() {
        TfrmVarnokMain window;
        QStringList enabled;
        for (TileItem* tile : window.tileCtrlMain->tiles())
            if (tile->isEnabled())
                enabled << tile->objectName();
        // Of the 17 tiles only tileItemQuestionBank is missing here, so it is the one a fresh
        // window leaves disabled. The order is that of the tiles on the screen, because the lists
        // are compared position by position.
        QCOMPARE(enabled,
                 (QStringList{"tileItemOpenPicture", "tileItemImportWord", "tileItemCaptureQuestion",
                              "tileItemNewQuestion", "tileItemVideo", "tileItemQuestionInput",
                              "tileItemRadomTest", "tileItemQuestionRemote", "tileItemRemotePwd",
                              "tileItemPhone", "tileItemBackup",
                              "tileItemRestore", "tileItemImportData", "tileItemImportV4Data",
                              "tileItemHotKey",
                              "tileItemConst"}));
    }

    void titleWithTheDefaultSettings() {
        TfrmVarnokMain window;
        QCOMPARE(window.tileCtrlMain->title(), "教师版  " + TVersion::ProductVersion());
        // The two blanks after the edition stay even when there is no version to follow them.
        QCOMPARE(tileScreenTitle("教师版", ""), QString("教师版  "));
    }

    // The version in the title is the project's, read here from the top-level build file.
    void productVersionIsTheProjectVersion() {
        QFile cmake(QStringLiteral(KX_SOURCE_DIR) + "/CMakeLists.txt");
        QVERIFY(cmake.open(QIODevice::ReadOnly));
        // Takes the digits and dots after VERSION in the project command; "project(Sample VERSION
        // 1.2.3" would give "1.2.3". \s also matches line breaks, so the command may be spread
        // over several lines.
        const auto match = QRegularExpression(R"(project\(\s*\S+\s+VERSION\s+([0-9.]+))")
                               .match(QString::fromUtf8(cmake.readAll()));
        QVERIFY(match.hasMatch());
        QCOMPARE(TVersion::ProductVersion(), match.captured(1));
        // The test program is the one file here that has a version, and it must be the same as the
        // project's.
        QCOMPARE(TVersion::GetFileVersion(QCoreApplication::applicationFilePath()),
                 match.captured(1));
        // Any other file has no version, as a file without a version resource.
        QCOMPARE(TVersion::GetFileVersion(QStringLiteral(KX_SOURCE_DIR) + "/CMakeLists.txt"),
                 QString());
        QCOMPARE(TVersion::GetFileVersion(m_folder->filePath("missing")), QString());
    }

    // None of these may be opened: a setting that is not a web address leads to one warning and
    // nothing else, even when it names a program that could be started.
    void videoTileOpensOnlyWebAddresses_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("empty") << "";
        QTest::newRow("program path") << "/usr/bin/xterm";
        QTest::newRow("file url") << "file:///usr/bin/xterm";
    }
    void videoTileOpensOnlyWebAddresses() {
        QFETCH(QString, page);
        ScriptedMessageService messages;
        IniOptions->SystemLearnPage = page;
        TfrmVarnokMain window;
        window.tileItemVideo->click();
        QCOMPARE(messages.count(MessageService::Kind::Warning), 1);
        const QString shown = messages.lastText(MessageService::Kind::Warning);
        QVERIFY(shown.contains("网址"));
        // Where to fill it in: no screen holds the setting.
        QVERIFY2(shown.contains("conf_sv5.ini") && shown.contains("[System]") &&
                     shown.contains("LearnPage"),
                 qPrintable(shown));
    }

    // --- closing ---

    void closeWithOpenItemsAsksAndNoKeepsItOpen() {
        ScriptedMessageService messages;
        WindowWithItems window(2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Scripted answers: false means "否" and true means "是". They are queued before each close,
        // since the question comes up inside that call.
        messages.yesNoAnswers << false;
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(messages.count(MessageService::Kind::Question), 1);
        QCOMPARE(messages.lastText(MessageService::Kind::Question),
                 QString("仍存在尚未处理的题目，是否继续退出？"));
        // A refused close is not remembered. The second attempt asks again, which brings the count
        // to 2.
        messages.yesNoAnswers << true;
        QVERIFY(window.close());
        QCOMPARE(messages.count(MessageService::Kind::Question), 2);
    }

    // The end of a desktop session asks as a close does; "否" cancels the logout, and without
    // leave to ask (or with no open question) nothing is asked or cancelled.
    void sessionEnd_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("yes ends it") << 2 << true << QList<bool>{true} << 1 << false;
        QTest::newRow("no cancels it") << 2 << true << QList<bool>{false} << 1 << true;
        QTest::newRow("no open question") << 0 << true << QList<bool>{} << 0 << false;
        // Two questions are open, but without leave to interact no message may appear and the
        // session end must go through uncancelled.
        QTest::newRow("no leave to ask") << 2 << false << QList<bool>{} << 0 << false;
    }
    void sessionEnd() {
        QFETCH(int, items);
        QFETCH(bool, mayAsk);
        QFETCH(QList<bool>, answers);
        // Stands in for the desktop's request and records what the window does with it. asked
        // takes the value of mayAsk, so it tells whether leave was given, not whether a question
        // was shown.
        struct Request : SessionEndRequest {
            bool mayAsk = true, asked = false, released = false, cancelled = false;
            bool allowsInteraction() override { return asked = mayAsk; }
            void release() override { released = true; }
            void cancel() override { cancelled = true; }
        } request;
        request.mayAsk = mayAsk;
        ScriptedMessageService messages;
        for (bool answer : answers)
            messages.yesNoAnswers << answer;
        WindowWithItems window(items);
        window.sessionEndQuery(request);
        // QTEST compares with the column of that name in the current data row, so these columns
        // need no QFETCH.
        QTEST(int(messages.records.size()), "questions");
        if (!messages.records.isEmpty()) {
            QCOMPARE(messages.records.last().text, QString("仍存在尚未处理的题目，是否继续退出？"));
            // Whoever was allowed to ask has to give that right back; this is checked in the rows
            // where a question was shown, whatever the answer.
            QVERIFY(request.released);
        }
        QTEST(request.cancelled, "cancelled");
    }

    void closeWithoutItemsAsksNothing() {
        ScriptedMessageService messages;
        TfrmVarnokMain window;
        window.show();
        QVERIFY(window.close());
        QCOMPARE(messages.records.size(), 0);
    }

    // --- keys ---

    void shortcutTable_data() {
        // One key can mean different things depending on the context: Ctrl+D is actInput_ClearAll
        // on the input page and actBianHao_Clear on the bank page. Ctrl is required, while Shift
        // or Alt on top of it makes no difference. An empty target means the key is not a shortcut
        // there.
        QTest::addColumn<int>("context");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("target");
        const int ctrl = Qt::ControlModifier;
        const int tiles = int(ShortcutContext::TileScreen);
        const int input = int(ShortcutContext::InputPage);
        const int bank = int(ShortcutContext::BankPage);
        QTest::newRow("tiles Ctrl+N") << tiles << int(Qt::Key_N) << ctrl << "tileItemNewQuestion";
        QTest::newRow("tiles Ctrl+O") << tiles << int(Qt::Key_O) << ctrl << "tileItemOpenPicture";
        QTest::newRow("tiles Ctrl+B") << tiles << int(Qt::Key_B) << ctrl << "tileItemQuestionBank";
        QTest::newRow("tiles Ctrl+I") << tiles << int(Qt::Key_I) << ctrl << "tileItemImportWord";
        QTest::newRow("tiles Ctrl+S nothing") << tiles << int(Qt::Key_S) << ctrl << "";
        QTest::newRow("tiles N without Ctrl") << tiles << int(Qt::Key_N) << 0 << "";
        QTest::newRow("input Ctrl+Shift+N")
            << input << int(Qt::Key_N) << int(ctrl | Qt::ShiftModifier) << "actInput_New";
        QTest::newRow("input Ctrl+S") << input << int(Qt::Key_S) << ctrl << "actInput_SaveAll";
        QTest::newRow("input Ctrl+D") << input << int(Qt::Key_D) << ctrl << "actInput_ClearAll";
        QTest::newRow("input Ctrl+I") << input << int(Qt::Key_I) << ctrl << "actImport_Word";
        QTest::newRow("input Ctrl+E") << input << int(Qt::Key_E) << ctrl << "actInput_EditImages";
        QTest::newRow("input Ctrl+Z") << input << int(Qt::Key_Z) << ctrl << "rvActUndo1";
        QTest::newRow("input Ctrl+F") << input << int(Qt::Key_F) << ctrl << "rvActFind1";
        QTest::newRow("input Ctrl+R") << input << int(Qt::Key_R) << ctrl << "rvActReplace1";
        QTest::newRow("input Ctrl+Return")
            << input << int(Qt::Key_Return) << ctrl << "rvactInsertSymbol1";
        // The keypad's Enter has a key code and a modifier of its own, so it needs a row beside
        // Return.
        QTest::newRow("input Ctrl+keypad Enter")
            << input << int(Qt::Key_Enter) << int(ctrl | Qt::KeypadModifier)
            << "rvactInsertSymbol1";
        // On the tile screen the same keys lead to tileItemQuestionBank; here the empty target
        // leaves them to the text editor.
        QTest::newRow("input Ctrl+B is the editor's") << input << int(Qt::Key_B) << ctrl << "";
        QTest::newRow("bank Ctrl+Alt+F")
            << bank << int(Qt::Key_F) << int(ctrl | Qt::AltModifier) << "actBianHao_Find";
        QTest::newRow("bank Ctrl+D") << bank << int(Qt::Key_D) << ctrl << "actBianHao_Clear";
        QTest::newRow("bank Ctrl+S nothing") << bank << int(Qt::Key_S) << ctrl << "";
        QTest::newRow("bank Alt+F") << bank << int(Qt::Key_F) << int(Qt::AltModifier) << "";
    }
    void shortcutTable() {
        QFETCH(int, context);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, target);
        QCOMPARE(shortcutTarget(ShortcutContext(context), key, Qt::KeyboardModifiers(modifiers)),
                 target);
    }

    void ctrlKeysOnTheTileScreenClickTiles() {
        ScriptedMessageService messages;
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Ctrl+O belongs to this tile, so disabling it shows that a shortcut cannot click a tile
        // the mouse could not click either.
        window.tileItemOpenPicture->setEnabled(false);
        QSignalSpy newQuestion(window.tileItemNewQuestion, &TileItem::clicked);
        QSignalSpy openPicture(window.tileItemOpenPicture, &TileItem::clicked);
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier); // disabled tile
        // Covers both keys sent so far: Ctrl+S has no target on this screen and Ctrl+O leads to
        // the disabled tile.
        QCOMPARE(newQuestion.count() + openPicture.count(), 0);
        QCOMPARE(window.tileCtrlMain->activeDetailTile(), nullptr);
        // The additional Shift must not keep Ctrl+N from working.
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(newQuestion.count(), 1);
        QCOMPARE(messages.records.size(), 0);
    }

    void escReturnsFromADetailPageAndStillReachesTheControl() {
        TfrmVarnokMain window;
        // Takes the place of the input module's page, so a triggered action only raises a counter.
        FakePage input({"actInput_SaveAll", "actInput_New"});
        window.tileCtrlMain->setDetail(window.tileItemQuestionInput, input.page, "录题");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.tileCtrlMain->openDetail(window.tileItemQuestionInput);
        input.edit->setFocus();

        // Sent to the focused text box, not to the window: the window has to catch a shortcut
        // before the control gets it, wherever the focus is.
        QTest::keyClick(input.edit, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(input.triggered.value("actInput_SaveAll"), 1);
        QVERIFY(!input.edit->keys.contains(Qt::Key_S)); // consumed by the shortcut
        QTest::keyClick(input.edit, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(input.triggered.value("actInput_New"), 1);
        QTest::keyClick(input.edit, Qt::Key_X);
        QVERIFY(input.edit->keys.contains(Qt::Key_X));

        // Esc does two things: it returns to the tile screen and is still handed to the control,
        // unlike Ctrl+S above, which is consumed.
        QTest::keyClick(input.edit, Qt::Key_Escape);
        QCOMPARE(window.tileCtrlMain->activeDetailTile(), nullptr);
        QVERIFY(input.edit->keys.contains(Qt::Key_Escape));
    }

    void bankPageKeysGoToTheBankActions() {
        TfrmVarnokMain window;
        // actInput_SaveAll is there as a decoy. Ctrl+S must not trigger it on the bank page
        // although the page has an action of that name, since the open tile decides which keys
        // apply.
        FakePage bank({"actBianHao_Find", "actInput_SaveAll"});
        window.tileCtrlMain->setDetail(window.tileItemQuestionBank, bank.page, "题库");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.tileCtrlMain->openDetail(window.tileItemQuestionBank);
        bank.edit->setFocus();
        QTest::keyClick(bank.edit, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(bank.edit, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(bank.triggered.value("actBianHao_Find"), 1);
        QCOMPARE(bank.triggered.value("actInput_SaveAll"), 0);
        QVERIFY(bank.edit->keys.contains(Qt::Key_S)); // not a bank key: the control has it
    }

    void aDialogKeepsItsOwnKeys() {
        TfrmVarnokMain window;
        // Enabled explicitly, so that a missing click cannot be put down to a disabled tile.
        window.tileItemNewQuestion->setEnabled(true);
        QSignalSpy newQuestion(window.tileItemNewQuestion, &TileItem::clicked);
        window.show();
        // The dialog is a child of the main window, yet keys typed in it must not reach the tiles
        // behind it.
        QDialog dialog(&window);
        auto* edit = new KeyRecorder;
        (new QVBoxLayout(&dialog))->addWidget(edit);
        dialog.show();
        QTest::keyClick(edit, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(newQuestion.count(), 0);
        QVERIFY(edit->keys.contains(Qt::Key_N));
    }

    // --- the automatic backup at exit ---

    void dueBackup_data() {
        // A backup is due when the last one lies at least the given number of days away, in either
        // direction: 7 days ahead with an interval of 7 is due, 6 is not. With an interval of 0
        // the same day is enough. Switching automatic backup off overrides the distance, as the
        // row with 30 days shows.
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("autoBackup");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("due");
        const QDate today = QDate::currentDate();
        auto day = [&](int offset) { return dateToText(today.addDays(offset)); };
        QTest::newRow("7 days, every 7") << day(-7) << true << 7 << false << true;
        QTest::newRow("6 days, every 7") << day(-6) << true << 7 << false << false;
        QTest::newRow("today, every 0") << day(0) << true << 0 << false << true;
        QTest::newRow("7 days ahead, every 7") << day(7) << true << 7 << false << true;
        QTest::newRow("6 days ahead, every 7") << day(6) << true << 7 << false << false;
        QTest::newRow("automatic backup off") << day(-30) << false << 7 << false << false;
        // A text that is no valid date asks for a reset and no backup. The interval is 0 in these
        // rows, so a date merely replaced by today would already be due; the reset has to rule
        // that out.
        QTest::newRow("unset marker") << "test" << true << 0 << true << false;
        QTest::newRow("not a date") << "garbage" << true << 0 << true << false;
        // The right form but an impossible day, so matching the pattern alone is not enough.
        QTest::newRow("30 February") << "2024-02-30" << true << 0 << true << false;
        QTest::newRow("other date form") << "2024/02/03" << true << 0 << true << false;
    }
    void dueBackup() {
        QFETCH(QString, last);
        QFETCH(bool, autoBackup);
        QFETCH(int, days);
        QFETCH(bool, reset);
        QFETCH(bool, due);
        const AutoBackupCheck check = checkAutoBackup(last, QDate::currentDate(), autoBackup, days);
        QCOMPARE(check.resetLastDate, reset);
        QCOMPARE(check.backupDue, due);

        // The same at the window's exit: an invalid date becomes today, and a backup runs
        // only when due.
        IniOptions->BackupLastDate = last;
        IniOptions->BackupAutoBackup = autoBackup;
        IniOptions->BackupDaysOnce = days;
        int backups = 0;
        {
            TfrmVarnokMain window;
            // The hook counts calls in place of a real backup. It is set after construction
            // because it is used only when the window is destroyed at the end of this block.
            window.RunAutoBackup = [&] { ++backups; };
        }
        QCOMPARE(backups, due ? 1 : 0);
        // Even after a due backup the date is unchanged here, since the replaced hook does not
        // touch it: the window itself writes the date only for a reset.
        QCOMPARE(IniOptions->BackupLastDate, reset ? dateToText(QDate::currentDate()) : last);
    }

    void aFailedBackupIsShownAndTheExitGoesOn() {
        ScriptedMessageService messages;
        const QString last = dateToText(QDate::currentDate().addDays(-10));
        IniOptions->BackupLastDate = last;
        IniOptions->SystemWindowState = 0;
        {
            TfrmVarnokMain window;
            // The hook runs while the window is being destroyed. An exception leaving a destructor
            // would end the program, so it has to be caught there and its text shown as an error.
            window.RunAutoBackup = [] { throw std::runtime_error("无法写入备份文件"); };
        }
        QCOMPARE(messages.count(MessageService::Kind::Error), 1);
        QCOMPARE(messages.lastText(MessageService::Kind::Error), QString("无法写入备份文件"));
        // The old date stays after a failure, so the backup is still due at the next exit.
        QCOMPARE(IniOptions->BackupLastDate, last);
        QCOMPARE(IniOptions->SystemWindowState, 10); // the steps before it ran
        QVERIFY(IniOptions->SaveToFile(ProgramFolder::file("conf_sv5.ini")));
    }

    // --- the companions ---

    void creationStartsTheUploadServer() {
        // Installed before the window is built, because the constructor is what starts it.
        installFake(uploadServerCompanion());
        TfrmVarnokMain window;
        // The fake is a process of its own and writes its log at its own pace, so the log is
        // polled for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(logLines().join('\n').contains("started"), 10000);
    }

    void phoneTileShowsTheUploadServer() {
        TfrmVarnokMain window;
        // Added only after construction, when the window has found no program to start. What the
        // log shows is therefore the work of the click.
        installFake(uploadServerCompanion());
        window.tileItemPhone->click();
        QTRY_VERIFY_WITH_TIMEOUT(logLines().contains("command show"), 10000);
    }

    void destroyStartsNoCompanion() {
        {
            TfrmVarnokMain window;
            // Both programs appear in the folder only after the window was built, so neither is
            // running when it is destroyed. Closing must not start a program just to tell it to
            // close.
            installFake(viewerCompanion()); // present in the folder, but not running
            QFile::copy(KX_FAKE_COMPANION, m_folder->filePath(uploadServerCompanion().program));
        }
        // That nothing happens cannot be polled for, so a program started by mistake gets 300 ms
        // to write its log line.
        QTest::qWait(300);
        QCOMPARE(logLines(), QStringList());
    }

    void destroyClosesARunningUploadServer() {
        installFake(uploadServerCompanion());
        {
            TfrmVarnokMain window; // starts it
            // The log line alone is not enough: a program can have started and not be listening
            // yet, and a close sent then would find nobody.
            QTRY_VERIFY_WITH_TIMEOUT(logLines().join('\n').contains("started"), 10000);
            // Its receiver is up once it answers.
            QTRY_VERIFY_WITH_TIMEOUT(
                CommandSender::isPresent(CommandChannel::serverName("TfrmTundrelMain"), 200),
                10000);
        }
        // Checked once, without waiting: the command must have arrived by the time the destructor
        // returns.
        QVERIFY(logLines().contains("command close"));
    }

    // A companion that takes the command and never answers holds the exit only briefly.
    void aHungCompanionCannotHoldTheExit() {
        // Plays a companion that hangs. It listens under the upload server's name, so connecting
        // works, but the test never reads from it or answers.
        QLocalServer hung;
        const QString name = CommandChannel::serverName(uploadServerCompanion().windowClass);
        // A socket left behind under this name by an earlier run would make listen() fail.
        QLocalServer::removeServer(name);
        QVERIFY(hung.listen(name)); // never served: connections wait in its backlog
        IniOptions->SystemWindowState = 0;
        QElapsedTimer clock;
        {
            TfrmVarnokMain window;
            // Started as the last step of the block, so only the destruction is measured and not
            // the construction.
            clock.start();
        }
        // The bound is the default time allowed for an acknowledgement, so the exit has to give up
        // sooner than that.
        QVERIFY2(clock.elapsed() < CompanionWaits{}.acknowledgeMs,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(IniOptions->SystemWindowState, 10);
    }

    // The window is destroyed before the data module, which writes what the window's destroy
    // steps changed.
    void settingsChangedAtDestroyAreWritten() {
        // Held by pointer but kept to the end of the test, because its temporary folder must still
        // be there when the written file is read.
        auto f = std::make_unique<DataModuleFixture>();
        {
            // The block closes the file, which puts its content on disk before DataModuleCreate
            // loads it.
            QFile ini(f->dir.filePath("conf_sv5.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // Both values are chosen so that destruction has to replace them: 13 is no known
            // window state and becomes 10, and month 13 makes the date invalid, so it becomes
            // today.
            ini.write("[System]\r\nWindowState=13\r\n[Backup]\r\nLastDate=2024-13-01\r\n");
        }
        f->dm->DataModuleCreate();
        QCOMPARE(f->messages.records.size(), 0);
        {
            TfrmVarnokMain window;
            // Here the window is built after the data module, so the tile must show whatever
            // address LocalIP holds by now.
            QCOMPARE(window.tileItemQuestionRemote->tileText(0), "IP地址：" + LocalIP);
        }
        delete f->dm; // writes conf_sv5.ini
        // This pointer and the global are cleared because the module has just been deleted by
        // hand; neither may be used or deleted again.
        f->dm = nullptr;
        dmMain = nullptr;
        QFile ini(f->dir.filePath("conf_sv5.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(ini.readAll());
        QVERIFY2(written.contains("WindowState=10"), qPrintable(written));
        QVERIFY(written.contains("LastDate=" + dateToText(QDate::currentDate())));
    }

    // --- a look at the screen ---

    void renderTheTileScreen() {
        IniOptions->SystemWindowState = 10;
        TfrmVarnokMain window;
        window.resize(1180, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = window.grab().toImage();
        // The picture goes to the folder named by this variable, or to the temporary folder when
        // it is not set.
        const QString out = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(out);
        QVERIFY(shot.save(out + "/tile-screen-offscreen.png"));
        // Every tile lies inside the window, none over another.
        const QList<TileItem*> tiles = window.tileCtrlMain->tiles();
        for (int i = 0; i < tiles.size(); ++i) {
            // Tiles sit in different groups, so their own positions cannot be compared; each is
            // first converted to window coordinates.
            const QRect a(tiles[i]->mapTo(&window, QPoint()), tiles[i]->size());
            QVERIFY(window.rect().contains(a));
            // Starting at i + 1 checks each pair once and never a tile against itself. Tiles that
            // only touch pass: one covering x 0 to 99 does not intersect one that begins at 100.
            for (int j = i + 1; j < tiles.size(); ++j)
                QVERIFY(!a.intersects(QRect(tiles[j]->mapTo(&window, QPoint()), tiles[j]->size())));
        }
    }
};

QTEST_MAIN(TestVarnokMain)
#include "test_varnok_main.moc"
