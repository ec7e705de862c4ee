// A new user's Word import on a real (virtual) X display: a document that LibreOffice saved (a
// title, five questions in a Word list, the second with x² and a picture, three more typed "6、"
// to "8.") is opened from the tile "导入Word文档" with "打开文件", cut with "批量导入题目" into
// the tabs 1 to 8, and "保存全部" asks a pack once; the tile "题库" then shows the bank, whose
// list holds the eight questions in the chosen pack, numbers stripped, x² and the picture kept.
//
// Where to click is taken from twins of the notebook's windows laid out in this process at the
// same sizes (never shown on the screen), so no position is guessed.
#include "../platform/office/OfficeFixtures.h"
#include "../support/BuiltPrograms.h"
#include "../support/DataModuleFixture.h"
#include "../support/NotebookUnderX.h"
#include "../support/ScreenUnderX.h"
#include "../support/TwinWindows.h"
#include "../support/XdoTool.h"

#include "UDevExpressToChinese.h"
#include "DocConverter.h"
#include "TileControl.h"
#include "TreeList.h"
#include "GridView.h"
#include "IdTreeModel.h"
#include "LookupCombo.h"
#include "PackTree.h"
#include "PartViewer.h"
#include "uFraBank_List.h"
#include "uFraBank_Nav.h"
#include "uFraModuleQuestionBank.h"
#include "uFraQuestionItem.h"
#include "uInput_ImportWord.h"
#include "uPublic_Progress.h"
#include "uSaveOptions.h"
#include "uRvePublic.h"
#include "uVarnokMain.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

QPoint centreOfAction(const QToolBar* bar, QAction* action, const QWidget* top) {
    QWidget* button = bar->widgetForAction(action);
    return button ? button->mapTo(top, button->rect().center()) : QPoint(-1, -1);
}

QByteArray png() {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(4, 4, 20, 20, Qt::red);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestWordImportX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    QTemporaryDir m_runtime;
    QTemporaryDir m_docs;
    QProcess m_kolvex;
    QString m_docx;
    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

    struct Places {
        QPoint importTile, bankTile, openButton, batchButton, saveAll;
        QRect tabs;
        QPoint firstPack, okButton;
        QString packTitle, packId;
    } m_at;

    // The window named `name` (the main window when empty) once it is drawn, shot as `shot`.
    QString drawnWindow(const QString& name, const QString& shot, int ms = 30000) {
        return waitForDrawnWindow(m_kolvex.processId(), name, m_shots, shot, ms);
    }
    QImage screenshot(const QString& name) { return screenshotOfDisplay(m_shots, name); }

    // The twins: the tile screen, the import window with the document cut, the pack dialog.
    void measureTwins(const QSize& mainSize, const QSize& importSize, const QSize& dialogSize) {
        TwinDataModule store;
        TfrmPublic_Progress progress;
        progress.setAttribute(Qt::WA_DontShowOnScreen);
        frmPublic_Progress = &progress;
        {
            TfrmVarnokMain window;
            layOutTwin(window, mainSize, 200);
            m_at.importTile = centreIn(window.tileItemImportWord, &window);
            m_at.bankTile = centreIn(window.tileItemQuestionBank, &window);
            window.FormDestroy();
        }
        {
            TfrmInput_ImportWord twin;
            twin.setWindowState(Qt::WindowNoState);
            layOutTwin(twin, importSize, 200);
            m_at.openButton = centreOfAction(twin.barImport, twin.actImport_Open, &twin);
            m_at.batchButton = centreOfAction(twin.barImport, twin.actImport_Batch_Question, &twin);
            QVERIFY(twin.OpenFile(m_docx));
            twin.actImport_Batch_QuestionExecute();
            QTest::qWait(200);
            QCOMPARE(twin.pcQuestion->count(), 8);
            m_at.saveAll = centreOfAction(twin.barQuestion, twin.actSave_All, &twin);
            QTabBar* bar = twin.pcQuestion->tabBar();
            m_at.tabs = QRect(bar->mapTo(&twin, QPoint()), bar->size());
        }
        frmPublic_Progress = nullptr;
        const PackDialogPlaces pack = measurePackDialog(dialogSize);
        QVERIFY(!pack.firstPackTitle.isEmpty());
        m_at.packTitle = pack.firstPackTitle;
        m_at.packId = pack.firstPackId;
        QVERIFY(!m_at.packId.isEmpty());
        m_at.firstPack = pack.firstPack;
        m_at.okButton = pack.ok;
    }

private slots:
    void initTestCase() {
        ReplaceResourceStrings();
        QVERIFY(m_appDir.isValid() && m_runtime.isValid() && m_docs.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        if (OfficeFixtures::soffice().isEmpty())
            QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
        QVERIFY(prepareNotebookFolder(QDir(m_appDir.path())));
        // The document as LibreOffice saves it.
        const QString fodt = m_docs.filePath("questions.fodt");
        QVERIFY(OfficeFixtures::writeFodt(fodt, OfficeFixtures::questionsBody(png())));
        DocConverter converter;
        QString error;
        QVERIFY2(converter.convert(fodt, m_docs.path(), &m_docx, &error), qPrintable(error));
        QVERIFY(mapCharactersForTyping(m_docx));
    }

    void wordDocumentIsCutAndSaved() {
        QVERIFY(startNotebook(m_kolvex, KX_KOLVEX, m_appDir.path(), m_runtime.path()));
        const QString main = drawnWindow({}, "word-import-x11-started.png");
        QVERIFY(!main.isEmpty());
        const QRect mainRect = geometry(main);

        // The import window's size is the one it gets on this display; measure the tile first.
        measureTwins(mainRect.size(), QSize(1280, 1024), QSize(460, 560));
        click(main, m_at.importTile);
        const QString import = drawnWindow("从Word文档中导入题目", "word-import-x11-window.png", 20000);
        QVERIFY(!import.isEmpty());
        const QRect importRect = geometry(import);
        measureTwins(mainRect.size(), importRect.size(), QSize(460, 560));

        click(import, m_at.openButton);
        const QString open = drawnWindow("^打开$", "word-import-x11-open-dialog.png", 20000);
        QVERIFY(!open.isEmpty());
        keyTo(open, "ctrl+a");
        runXdotool({"type", "--delay", "30", m_docx});
        runXdotool({"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "^打开$").isEmpty(), 20000);
        settledScreenshot(m_shots, "word-import-x11-opened.png", importRect, {}, 20000);

        click(import, m_at.batchButton);
        // The tabs appear on the right once the cut is done.
        const QRect tabs = m_at.tabs.translated(importRect.topLeft());
        QImage cut;
        QDeadlineTimer bound(30000);
        do {
            QTest::qWait(500);
            cut = screenshot("word-import-x11-cut.png");
        } while (colours(cut, tabs) < 8 && !bound.hasExpired());
        QVERIFY2(colours(cut, tabs) >= 8, "no tabs after the batch cut");

        click(import, m_at.saveAll);
        const QString dialog = drawnWindow("指定题目存放位置", "word-import-x11-pack-dialog.png", 20000);
        QVERIFY(!dialog.isEmpty());
        const QRect dialogRect = geometry(dialog);
        if (dialogRect.size() != QSize(460, 560))
            measureTwins(mainRect.size(), importRect.size(), dialogRect.size());
        click(dialog, m_at.firstPack);
        click(dialog, m_at.okButton);
        const QString notice = drawnWindow("^提示$", "word-import-x11-saved.png", 20000);
        QVERIFY(!notice.isEmpty());
        keyTo(notice, "Return");
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "^提示$").isEmpty(), 10000);

        // Everything is stored: Esc closes the import window without a question.
        keyTo(import, "Escape");
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvex.processId(), "从Word文档中导入题目").isEmpty(),
                                 10000);
        QVERIFY(findWindow(m_kolvex.processId(), "^提示$").isEmpty());
        // The bank, as the user goes to look for the questions (a screenshot to look at).
        const QImage tiles = screenshot("word-import-x11-tiles.png");
        click(main, m_at.bankTile);
        QVERIFY(!settledScreenshot(m_shots, "word-import-x11-bank.png", mainRect, tiles).isNull());
        QVERIFY(closeNotebook(m_kolvex, main));
        QCOMPARE(m_kolvex.exitCode(), 0);

        // The eight questions as the bank shows them: the chosen pack picked in the navigation,
        // its rows in the list with their numbers, each question in the preview below.
        DataModuleFixture reader(false);
        qunsetenv("KOLVEX_STORE_KEY"); // the notebook's own store key
        QVERIFY(QFile::copy(m_appDir.filePath("Varnok_SV5.db"), reader.storePath));
        reader.dm->DataModuleCreate();
        QVERIFY2(reader.dm->conMain->isOpen(), qPrintable(reader.dm->lastConnectError()));
        const auto pack = OpenSQL("select Title, cateId from tb_Pack where Id = ?", {m_at.packId});
        QCOMPARE(pack->value(0, 0).toString(), m_at.packTitle);
        TfraModuleQuestionBank bank;
        bank.setAttribute(Qt::WA_DontShowOnScreen);
        bank.InitModuleLayout();
        bank.resize(mainRect.size());
        bank.show();
        bank.GetData();
        // The pack's category in the navigation's combo, then the pack in its tree.
        QVERIFY(fraBank_Nav->lookupExtCategory->setCurrentId(pack->value(0, 1)));
        QCoreApplication::processEvents();
        fraBank_Nav->treeLstMuLu->setFocusedNode(
            fraBank_Nav->packTree->model()->indexOfId(m_at.packId));
        QCoreApplication::processEvents();
        GridView* list = fraBank_List->bandViewTiMuList;
        QCOMPARE(list->recordCount(), 8);
        QStringList codes;
        QStringList texts;
        for (int r = 0; r < 8; ++r) {
            codes << list->value(r, fraBank_List->column("originalCode")).toString();
            list->setFocusedRecord(r);
            QCoreApplication::processEvents();
            texts << fraBank_List->rvQuestion->toPlainText();
            if (r == 1) {
                QString superscript;
                const QTextDocument* second = fraBank_List->rvQuestion->document();
                for (QTextBlock b = second->begin(); b.isValid(); b = b.next())
                    for (auto it = b.begin(); !it.atEnd(); ++it)
                        if (it.fragment().charFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript)
                            superscript += it.fragment().text();
                QCOMPARE(superscript, QString("2"));
                QVERIFY(HasPicture(second));
            }
        }
        QCOMPARE(codes, QString("1 2 3 4 5 6 7 8").split(' '));
        QCOMPARE(texts.at(0), QString::fromUtf8("一个数的平方是16，这个数是多少？"));
        QVERIFY(texts.at(1).startsWith(QString::fromUtf8("化简 x2+2x+1")));
        QCOMPARE(texts.at(5), QString::fromUtf8("计算 12+30。"));
        QCOMPARE(texts.at(7), QString::fromUtf8("计算 100-1。"));
    }

    void cleanupTestCase() { killIfRunning(m_kolvex); }
};

QTEST_MAIN(TestWordImportX11)
#include "test_word_import_x11.moc"
