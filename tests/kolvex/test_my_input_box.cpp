/*
 * Drives the input dialog while it is modal: showMyInputBox does not return until the dialog ends,
 * so the keys and clicks come from a step registered beforehand that runs on the open box. The
 * cases go from its initial look through keys and buttons to the route by way of MyInputBox and
 * the installed message service, first scripted, then with the real dialog. An accepted text comes
 * back trimmed, while a cancelled or closed dialog gives an empty string.
 */
#include "../support/ModalDialogStep.h"
#include "MessageService.h"
#include "uMyInputBox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

class TestMyInputBox : public QObject {
    Q_OBJECT

    // Runs `act` on the input dialog once it is up, while showMyInputBox waits for it.
    static QString answer(const QString& initial, std::function<void(TfrmMyInputBox*)> act) {
        QObject watcher;
        bool shown = false;
        // Has to be registered before showMyInputBox blocks. `act` must end the dialog itself, by
        // key, click or close, since nothing else here does.
        actOnModalDialog<TfrmMyInputBox>(&watcher, [&](TfrmMyInputBox* box) {
            shown = true;
            act(box);
        });
        const QString result = showMyInputBox("改名", "新的名字：", initial);
        // qFail marks the case as failed but does not leave this function, so the result still
        // goes back to the caller.
        if (!shown)
            QTest::qFail("the input dialog never came up", __FILE__, __LINE__);
        return result;
    }

    // Types ASCII key by key; Chinese arrives as an input method commits it.
    static void typeInto(QLineEdit* edit, const QString& text) {
        // The two encodings agree only for pure ASCII: "abc" is the same three bytes in both,
        // while "张三" takes six bytes in UTF-8 and so goes the input method's way.
        if (text.toLatin1() == text.toUtf8()) {
            QTest::keyClicks(edit, text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }

private slots:
    void newDialogLooksAsItShould() {
        TfrmMyInputBox box;
        QCOMPARE(box.windowTitle(), QString("输入窗"));
        QCOMPARE(box.size(), QSize(430, 113));
        QVERIFY(box.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(box.lblHint->text(), QString());
        QCOMPARE(box.txtEdtContent->text(), QString());
        QCOMPARE(box.btnOK->text(), QString("确定"));
        QCOMPARE(box.btnCancel->text(), QString("取消"));
        QCOMPARE(box.findChild<QLineEdit*>("txtEdtContent"), box.txtEdtContent);
    }

    void showsCaptionHintAndSelectedDefault() {
        QString seen;
        const QString result = answer("旧名字", [&](TfrmMyInputBox* box) {
            seen = box->windowTitle() + "|" + box->lblHint->text() + "|" +
                   box->txtEdtContent->selectedText();
            // The edit has to gain focus by itself; the test never sets it here.
            QTRY_VERIFY(box->txtEdtContent->hasFocus());
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // Up to three pixels off in either direction still counts as centred.
            QVERIFY2(qAbs(box->frameGeometry().center().x() - screen.center().x()) <= 3 &&
                         qAbs(box->frameGeometry().center().y() - screen.center().y()) <= 3,
                     qPrintable(QString("%1,%2 on %3,%4")
                                    .arg(box->frameGeometry().center().x())
                                    .arg(box->frameGeometry().center().y())
                                    .arg(screen.center().x())
                                    .arg(screen.center().y())));
            if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR"))
                box->grab().save(qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/input_box.png");
            QTest::keyClick(box->txtEdtContent, Qt::Key_Return);
        });
        QCOMPARE(seen, QString("改名|新的名字：|旧名字"));
        QCOMPARE(result, QString("旧名字"));
    }

    void keysConfirmOrCancel_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("focusOnCancel");
        QTest::addColumn<QString>("expected");
        QTest::newRow("enter trims") << "  abc  " << int(Qt::Key_Return) << false << "abc";
        QTest::newRow("keypad enter") << "张三" << int(Qt::Key_Enter) << false << "张三";
        QTest::newRow("escape") << "abc" << int(Qt::Key_Escape) << false << "";
        // If the focused button took Enter for itself, this row would cancel and give an empty
        // text instead of "abc".
        QTest::newRow("enter on cancel button still confirms")
            << "abc" << int(Qt::Key_Return) << true << "abc";
        QTest::newRow("escape on cancel button") << "abc" << int(Qt::Key_Escape) << true << "";
        // Three blanks trim to nothing, so a caller cannot tell this confirmation from a cancel.
        QTest::newRow("only blanks") << "   " << int(Qt::Key_Return) << false << "";
    }
    void keysConfirmOrCancel() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(bool, focusOnCancel);
        QFETCH(QString, expected);
        const QString result = answer("旧", [&](TfrmMyInputBox* box) {
            typeInto(box->txtEdtContent, typed); // replaces the selected default
            QWidget* target = box->txtEdtContent;
            if (focusOnCancel) {
                box->btnCancel->setFocus();
                target = box->btnCancel;
            }
            // A key event of its own: QTest cannot type the keypad's Enter.
            QKeyEvent press(QEvent::KeyPress, key,
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // Sent straight to the chosen widget, so in the Cancel rows the button is the first to
            // receive the key.
            QApplication::sendEvent(target, &press);
        });
        QCOMPARE(result, expected);
    }

    void buttonsAndClosing() {
        // The default is accepted unchanged by OK; Cancel and closing the window both drop it and
        // give the empty string.
        QCOMPARE(answer("x", [](TfrmMyInputBox* b) { b->btnOK->click(); }), QString("x"));
        QCOMPARE(answer("x", [](TfrmMyInputBox* b) { b->btnCancel->click(); }), QString());
        QCOMPARE(answer("x", [](TfrmMyInputBox* b) { b->close(); }), QString());
    }

    void myInputBoxGoesThroughTheMessageService() {
        ScriptedMessageService messages;
        messages.textAnswers << "  新建分类 ";
        QCOMPARE(MyInputBox("新建", "名称：", ""), QString("新建分类"));
        QCOMPARE(MyInputBox("新建", "名称：", ""), QString()); // nothing queued: cancelled
        // The cancelled request is recorded as well, hence two.
        QCOMPARE(messages.count(MessageService::Kind::Text), 2);
        QCOMPARE(messages.records[0].caption, QString("新建"));

        WidgetMessageService widgets(showMyInputBox);
        // From here MyInputBox reaches the real dialog, which the widget service was given as its
        // text prompt. The installation is declared after the service and is therefore destroyed
        // before it.
        MessageServiceInstallation installed(widgets);
        QObject watcher;
        actOnModalDialog<TfrmMyInputBox>(&watcher, [](TfrmMyInputBox* box) {
            typeInto(box->txtEdtContent, " 题包");
            QTest::keyClick(box->txtEdtContent, Qt::Key_Return);
        });
        QCOMPARE(MyInputBox("新建", "名称：", ""), QString("题包"));
    }
};

QTEST_MAIN(TestMyInputBox)
#include "test_my_input_box.moc"
