/*
 * Checks the message service in two forms. The scripted tests put a ScriptedMessageService on the
 * stack, which makes it the object that MessageService::instance() returns, fill its answer
 * queues, call the service and then read what was recorded. The widget tests call
 * WidgetMessageService directly and open real message boxes; since such a call returns once its
 * box is closed, a BoxAnswerer has to exist before it. The last test feeds strings straight to
 * trimBlanksAndControls.
 */
#include "../support/ModalDialogStep.h"
#include "MessageService.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using Kind = MessageService::Kind;

// Answers the next modal message box that opens with `button` and remembers what it showed.
class BoxAnswerer : public QObject {
public:
    // Must be constructed before the call that opens the box, and must outlive that call, because
    // the step writes into this object. The properties are read before the click, while the box is
    // surely still open. The button has to be one the box offers: QMessageBox::button() returns
    // null for any other.
    explicit BoxAnswerer(QMessageBox::StandardButton button) {
        actOnModalDialog<QMessageBox>(this, [this, button](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            box->button(button)->click();
        });
    }
    QString caption, text;
    // No test expects NoIcon, so a box that was never answered fails the icon comparison instead
    // of passing by chance.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// QtTest runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without that ending runs once per row.
class TestMessageService : public QObject {
    Q_OBJECT
private slots:
    void scriptedRecordsEveryBoxWithItsCaption() {
        ScriptedMessageService messages;
        MessageService& service = MessageService::instance();
        // Constructing the scripted service is enough to install it; no separate registration call
        // is made.
        QCOMPARE(&service, &messages);
        service.showError("坏了");
        service.showWarning("小心");
        // The second argument replaces the default caption, which is 错误 for errors and 提示 for
        // warnings.
        service.showInformation("好了", "自定义");
        QCOMPARE(messages.records.size(), 3);
        QCOMPARE(messages.records[0].kind, Kind::Error);
        QCOMPARE(messages.records[0].caption, QString("错误"));
        QCOMPARE(messages.records[0].text, QString("坏了"));
        QCOMPARE(messages.records[1].kind, Kind::Warning);
        QCOMPARE(messages.records[1].caption, QString("提示"));
        QCOMPARE(messages.records[2].caption, QString("自定义"));
        QCOMPARE(messages.count(Kind::Information), 1);
        QCOMPARE(messages.lastText(Kind::Warning), QString("小心"));
        // No question was asked, so there is no last text and an empty string comes back.
        QCOMPARE(messages.lastText(Kind::Question), QString());
    }

    void scriptedAnswersFromQueuesAndNeverBlocks() {
        ScriptedMessageService messages;
        // Answers are taken from the front: the first question gets true, the second false, and
        // the third finds the queue empty.
        messages.yesNoAnswers << true << false;
        // One queue serves the open, save and folder calls, so the order here must match the order
        // of the calls below. The fourth such call finds nothing left and returns an empty string,
        // like a cancelled dialog.
        messages.fileAnswers << "/tmp/a.png"
                             << "/tmp/out.rtf"
                             << "/tmp/dir";
        messages.fileListAnswers << QStringList{"/x/1.png", "/x/2.png"};
        // The blanks around this answer are deliberate: inputText hands it back as 新名字, without
        // the two spaces and the tab.
        messages.textAnswers << "  新名字\t";
        MessageService& s = MessageService::instance();
        QVERIFY(s.askYesNo("删除吗？"));
        QVERIFY(!s.askYesNo("再删？"));
        QVERIFY(!s.askYesNo("队列空了")); // an empty queue answers No
        QCOMPARE(s.getOpenFileName("打开", "/home", "*.png"), QString("/tmp/a.png"));
        QCOMPARE(s.getSaveFileName("保存", "/home", "*.rtf"), QString("/tmp/out.rtf"));
        QCOMPARE(s.getExistingDirectory("文件夹", "/home"), QString("/tmp/dir"));
        QCOMPARE(s.getExistingDirectory("文件夹", "/home"), QString()); // cancelled
        QCOMPARE(s.getOpenFileNames("多选", "/x", "*.png"), (QStringList{"/x/1.png", "/x/2.png"}));
        QCOMPARE(s.getOpenFileNames("多选", "/x", "*.png"), QStringList());
        QCOMPARE(s.inputText("改名", "新的名字：", "旧"), QString("新名字"));
        QCOMPARE(s.inputText("改名", "新的名字：", "旧"), QString());
        // Calls are recorded even when no answer was queued: three questions count here against
        // two queued answers, and the cancelled folder call counts below.
        QCOMPARE(messages.count(Kind::Question), 3);
        QCOMPARE(messages.records[0].caption, QString("提示"));
        QCOMPARE(messages.count(Kind::Folder), 2);
        // The recorded text of an input call is its prompt, neither its title nor the answer.
        QCOMPARE(messages.lastText(Kind::Text), QString("新的名字："));
    }

    void scriptedServicesNestAndRestore() {
        // Remembers the service in place before any scripted one, to compare with after both
        // scopes have ended.
        MessageService* widgets = &MessageService::instance();
        {
            ScriptedMessageService outer;
            {
                ScriptedMessageService inner;
                QCOMPARE(&MessageService::instance(), &inner);
            }
            // Leaving a scope brings back the service that was current when the scope began, so
            // scripted services must be destroyed in reverse order of construction, as nested
            // blocks guarantee.
            QCOMPARE(&MessageService::instance(), &outer);
        }
        QCOMPARE(&MessageService::instance(), widgets);
        QVERIFY(dynamic_cast<WidgetMessageService*>(widgets));
    }

    // Kind and icon travel as int, so the columns need no metatype beyond the built-in ones.
    void widgetBoxesShowCaptionIconAndButtons_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << int(Kind::Error) << "错误" << int(QMessageBox::Critical);
        QTest::newRow("warning") << int(Kind::Warning) << "提示" << int(QMessageBox::Warning);
        QTest::newRow("information")
            << int(Kind::Information) << "提示" << int(QMessageBox::Information);
    }
    void widgetBoxesShowCaptionIconAndButtons() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        WidgetMessageService service;
        BoxAnswerer answerer(QMessageBox::Ok);
        if (Kind(kind) == Kind::Error)
            service.showError("内容");
        else if (Kind(kind) == Kind::Warning)
            service.showWarning("内容");
        else
            service.showInformation("内容");
        QCOMPARE(answerer.caption, caption);
        QCOMPARE(answerer.text, QString("内容"));
        QCOMPARE(int(answerer.icon), icon);
        QCOMPARE(answerer.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void widgetQuestionReturnsThePressedButton_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void widgetQuestionReturnsThePressedButton() {
        QFETCH(int, button);
        QFETCH(bool, yes);
        WidgetMessageService service;
        // The braces matter: with parentheses this line would declare a function taking a
        // parameter named button, and no answerer would exist.
        BoxAnswerer answerer{QMessageBox::StandardButton(button)};
        QCOMPARE(service.askYesNo("继续吗？"), yes);
        QCOMPARE(answerer.caption, QString("提示"));
        // A yes/no question is shown with the warning icon, not with QMessageBox::Question.
        QCOMPARE(int(answerer.icon), int(QMessageBox::Warning));
        QCOMPARE(answerer.buttons, QMessageBox::Yes | QMessageBox::No);
    }

    void widgetPromptUsesTheRegisteredDialog() {
        QString seen;
        // The callback receives title, prompt and initial value in that order, and its return
        // value becomes the result of inputText. It captures seen by reference, so seen is
        // declared first and outlives the service.
        WidgetMessageService service([&](const QString& c, const QString& h, const QString& i) {
            seen = c + "|" + h + "|" + i;
            return QString("答");
        });
        QCOMPARE(service.inputText("标题", "提示", "默认"), QString("答"));
        QCOMPARE(seen, QString("标题|提示|默认"));
    }

    void trimRemovesBlanksAndControlCharacters_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only blanks") << " \t\r\n"
                                     << "";
        QTest::newRow("leading spaces") << "  abc"
                                        << "abc";
        // The literal is split after \x1f because a hex escape swallows every hex digit that
        // follows, and the letter a is one. Stripping \x02 from the end leaves \x7f as the last
        // character, and it stays, as does the space between a and b.
        QTest::newRow("controls") << QString("\x01\x1f"
                                             "a b\x7f\x02")
                                  << QString("a b\x7f");
        // QString::trimmed() would remove U+3000 as white space, so it can't stand in for this
        // function.
        QTest::newRow("ideographic space kept")
            << QString("\u3000中\u3000") << QString("\u3000中\u3000");
    }
    void trimRemovesBlanksAndControlCharacters() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(trimBlanksAndControls(given), expected);
    }
};

// The message boxes need the full application object that this macro creates.
QTEST_MAIN(TestMessageService)
#include "test_message_service.moc"
