/*
 * Drives the print preview window and the export module inside it, mostly through the same actions
 * and keys a user would press. A test builds the window, has the module create its page document,
 * fills or edits the page, and then looks at the document, the tabs or the saved files. Questions
 * and file dialogs are answered by a scripted message service, so the answers have to be queued
 * before the action that asks for them. The module can also be reached through the global
 * PreviewExportModule, which is set while a window exists.
 */
#include "PageDocumentFixture.h"

#include "PagedTextView.h"
#include "uFraModuleExportLocal.h"
#include "uFraRTFDoc.h"
#include "uPrintPreview.h"
#include "WrappingToolBar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

using namespace pagefixture;

class TestPrintPreview : public QObject {
    Q_OBJECT

private slots:
    void windowFillsTheWorkAreaWithTheSystemMenuOnly() {
        TfrmPrintPreview preview;
        QCOMPARE(preview.windowTitle(), QStringLiteral("打印预览"));
        const Qt::WindowFlags flags = preview.windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // The window has this size as soon as it is constructed; it is never shown here.
        QCOMPARE(preview.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(PreviewExportModule.data(), preview.exportModule());
        QCOMPARE(preview.exportModule()->barModuleBase->windowTitle(), QStringLiteral("工具栏"));
        QStringList captions;
        for (QAction* a : {preview.exportModule()->actPrint1, preview.exportModule()->actPageSetup1,
                           preview.exportModule()->actMySave, preview.exportModule()->actSaveDocX})
            captions << a->text();
        // The inner parentheses keep the commas of the list from being read as further macro
        // arguments.
        QCOMPARE(captions, (QStringList{"打印", "页面设置", "存成文档", "存为Word文档"}));
    }

    void moduleKeepsOneDocument() {
        TfrmPrintPreview preview;
        TfraModuleExportLocal* module = PreviewExportModule;
        QVERIFY(!module->CurRTFDoc());
        QPointer<TfraRTFDoc> first = module->CreateRTFDoc();
        TfraRTFDoc* second = module->CreateRTFDoc();
        // No event loop runs between the two calls, so the first document is destroyed within the
        // second CreateRTFDoc. A pointer kept from an earlier call is dead from then on.
        QVERIFY(!first);
        QCOMPARE(module->pcExport->count(), 1);
        // The number does not count up with the documents created: the second one is again 1.
        QCOMPARE(module->pcExport->tabText(0), QStringLiteral("未命名1"));
        QCOMPARE(module->CurRTFDoc(), second);
        preview.show();
        // Checked only after show(), since before it the tab bar would count as invisible in any
        // case.
        QVERIFY(!module->pcExport->tabBar()->isVisible());
        // The document is laid out for the page as the page document's own set-up says.
        QCOMPARE(second->pageSetup().marginsMm, QMarginsF(15, 15, 10, 10));
    }

    void closingTheDocumentAsksFirst() {
        // Declared before the window and therefore destroyed after it, so it is still there while
        // the window closes down.
        ScriptedMessageService messages;
        TfrmPrintPreview preview;
        TfraModuleExportLocal* module = preview.exportModule();
        module->CreateRTFDoc();
        int cleared = 0;
        module->OnDocCleared = [&] { ++cleared; };
        // With "no" the tab stays and OnDocCleared is not called. With "yes" further down the tab
        // goes, the callback runs once and CurRTFDoc() is null again.
        messages.yesNoAnswers << false;
        module->closeTab(0);
        QCOMPARE(messages.lastText(MessageService::Kind::Question),
                 QStringLiteral("是否要关闭当前文档？"));
        QCOMPARE(module->pcExport->count(), 1);
        QCOMPARE(cleared, 0);
        messages.yesNoAnswers << true;
        module->closeTab(0);
        QCOMPARE(module->pcExport->count(), 0);
        QCOMPARE(cleared, 1);
        QVERIFY(!module->CurRTFDoc());
    }

    void savingWithoutDocumentDoesNothing() {
        ScriptedMessageService messages;
        TfrmPrintPreview preview;
        // Both actions stay enabled enough to be triggered without a page, so they have to cope
        // with a null CurRTFDoc() and raise no message.
        preview.exportModule()->actMySave->trigger();
        preview.exportModule()->actSaveDocX->trigger();
        QCOMPARE(messages.records.size(), 0);
    }

    void escapeFromTheEditorClosesTheWindow() {
        TfrmPrintPreview preview;
        TfraRTFDoc* doc = preview.exportModule()->CreateRTFDoc();
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.activateWindow();
        doc->CurRVEdit()->setFocus();
        // Focus arrives only after the window system has activated the window, hence the wait. The
        // key is then sent to the editor, not to the window, to show that the editor lets Escape
        // through.
        QVERIFY(QTest::qWaitFor([&] { return doc->CurRVEdit()->hasFocus(); }, 10000));
        QTest::keyClick(doc->CurRVEdit(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !preview.isVisible(); }, 10000));
        QCOMPARE(preview.result(), int(QDialog::Rejected));
    }

    void guardedPointerIsNullOnceTheWindowIsGone() {
        // Created on the heap so that it can be destroyed in the middle of the test; the module
        // goes with its window and the guarded pointer clears itself.
        auto* preview = new TfrmPrintPreview;
        QVERIFY(PreviewExportModule);
        delete preview;
        QVERIFY(PreviewExportModule.isNull());
    }

    // The editing commands reach the page through their keys: bold on Ctrl+B, undo on Ctrl+Z.
    void editingShortcutsActOnThePage() {
        TfrmPrintPreview preview;
        TfraRTFDoc* doc = preview.exportModule()->CreateRTFDoc();
        QTextCursor(doc->document()).insertText(QStringLiteral("正文文字"));
        preview.show();
        // Being exposed is not enough here, because shortcuts fire only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        PagedTextView* view = doc->CurRVEdit();
        view->setFocus();
        QTextCursor c(doc->document());
        // Selects the whole paragraph; bold applies to the selection.
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        view->setTextCursor(c);
        QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
        QTextCursor probe(doc->document());
        // A cursor at position 1 reports the format of the character before it, the first one of
        // the text.
        probe.setPosition(1);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(doc->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        // Undo runs backwards through two steps: the first takes back the centring, the second the
        // bold.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        probe = QTextCursor(doc->document());
        probe.setPosition(1);
        QVERIFY(probe.charFormat().fontWeight() != int(QFont::Bold));
        // Adding an editing action to the list, or removing one, changes this number.
        QCOMPARE(preview.exportModule()->actlstRV.size(), 30);
    }

    // "保存文档" writes the page as a part document that "打开" reads back.
    void partDocumentsRoundTrip() {
        Store store;
        insert(fivePartQuestion(QStringLiteral("Q1"), 1));
        TfrmPrintPreview preview;
        TfraRTFDoc* doc = preview.exportModule()->CreateRTFDoc();
        doc->DisplayQuestions({"Q1"}, oQuestion | oAnswer);
        const QString before = doc->document()->toPlainText();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("练习"));
        // The name is given without an extension; the save action adds .rvf, as the check below
        // expects.
        store.messages.fileAnswers << path;
        // The action is found by its object name, so renaming it breaks this lookup although the
        // code still compiles.
        preview.exportModule()->findChild<QAction*>(QStringLiteral("rvActSave1"))->trigger();
        QVERIFY(QFile::exists(path + ".rvf"));
        // Empties the page first, so the text compared after opening can only have come from the
        // file.
        doc->DisplayQuestions({}, {});
        QVERIFY(doc->document()->isEmpty());
        store.messages.fileAnswers << path + ".rvf";
        preview.exportModule()->findChild<QAction*>(QStringLiteral("rvActOpen1"))->trigger();
        QCOMPARE(doc->document()->toPlainText(), before);
        // A damaged file is refused and the page stays as it was.
        QFile bad(dir.filePath(QStringLiteral("bad.rvf")));
        bad.open(QIODevice::WriteOnly);
        bad.write("KXPD\x01\x00xx");
        // Closing writes out the buffered bytes before the open action reads the file.
        bad.close();
        store.messages.fileAnswers << bad.fileName();
        preview.exportModule()->findChild<QAction*>(QStringLiteral("rvActOpen1"))->trigger();
        QCOMPARE(store.messages.count(MessageService::Kind::Error), 1);
        QCOMPARE(doc->document()->toPlainText(), before);
    }

    void saveButtonsSaveThePage() {
        Store store;
        insert(fivePartQuestion(QStringLiteral("Q1"), 1));
        TfrmPrintPreview preview;
        TfraRTFDoc* doc = preview.exportModule()->CreateRTFDoc();
        doc->DisplayQuestions({"Q1"}, oQuestion);
        QTemporaryDir dir;
        QStringList opened;
        // Stands in for opening the saved file in another program: it notes the path and, through
        // the comma operator, returns true.
        TfraRTFDoc::openSavedDocument = [&](const QString& p) { return opened << p, true; };
        // Answers are used up in order, so the .docx name goes to actSaveDocX and the .rtf name to
        // actMySave.
        store.messages.fileAnswers << dir.filePath("a.docx") << dir.filePath("a.rtf");
        preview.exportModule()->actSaveDocX->trigger();
        preview.exportModule()->actMySave->trigger();
        QCOMPARE(opened, (QStringList{dir.filePath("a.docx"), dir.filePath("a.rtf")}));
        // The hook is static and outlives this test, while the lambda above refers to the local
        // list, so it is replaced before that list goes.
        TfraRTFDoc::openSavedDocument = [](const QString&) { return false; };
    }
};

int main(int argc, char** argv) {
    // Widgets need a QApplication, so it comes before the test object. The value from qExec
    // becomes the exit code and is zero when no test failed.
    QApplication app(argc, argv);
    TestPrintPreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_print_preview.moc"
