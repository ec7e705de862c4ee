/*
 * Hosts one page document in a tab widget and turns toolbar actions and shortcut keys into edits,
 * printing and file work on it. CreateRTFDoc puts a fresh document on the first tab, and the
 * commands look it up through CurRTFDoc when they run, so none of them holds a pointer to a
 * document that may since have been replaced. Formatting commands take a cursor from the view,
 * change it and hand it back. The .rvf commands share m_partFile, the path the next save writes
 * to; it must be cleared whenever the page starts afresh and set only after a load or save has
 * succeeded.
 */
#include "uFraModuleExportLocal.h"

#include "ExportDocumentStyle.h"
#include "InsertSymbolDialog.h"
#include "MessageService.h"
#include "PagePrinter.h"
#include "PagedTextView.h"
#include "PartDocumentReader.h"
#include "PartDocumentWriter.h"
#include "PartStyle.h"
#include "uFraRTFDoc.h"
#include "uWinPublic.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// The file dialog filter for the .rvf format, used by both opening and saving. It is a plain UTF-8
// literal, so it has to be converted with QString::fromUtf8.
const char* const kPartFilter = "错题本默认格式 (*.rvf)";

// A change of the format at the caret (given the current one), merged into the selection, or
// into what is typed next; character and paragraph formats alike.
template <typename Format, typename Change>
void mergeFormat(TfraRTFDoc* doc, const Change& change) {
    // The current format is read at the cursor and one result is merged over the whole selection.
    // With a selection that mixes bold and plain text, the format at the cursor therefore decides
    // for all of it, and the selection ends up uniform.
    PagedTextView* view = doc->CurRVEdit();
    QTextCursor cursor = view->textCursor();
    // Starts empty so that just the properties set by the change are merged. Filling it with the
    // current format would stamp the font, size and colour at the caret onto the whole selection.
    Format format;
    if constexpr (std::is_same_v<Format, QTextCharFormat>) {
        change(format, cursor.charFormat());
        cursor.mergeCharFormat(format);
    } else {
        change(format, cursor.blockFormat());
        cursor.mergeBlockFormat(format);
    }
    // textCursor() returns a copy. Without a selection the merged character format lives in that
    // copy, so it must go back to the view or the next typed character would not get it.
    view->setTextCursor(cursor);
}

// Switches a list style on or off for the paragraph at the caret. A paragraph already in a list of
// this style leaves it; one in a list of another style, or in none, goes into a new list, so
// pressing numbering inside a bullet list turns bullets into numbers.
void toggleList(TfraRTFDoc* doc, QTextListFormat::Style style) {
    PagedTextView* view = doc->CurRVEdit();
    QTextCursor cursor = view->textCursor();
    if (QTextList* list = cursor.currentList(); list && list->format().style() == style) {
        list->remove(cursor.block());
        // Read after the removal, so the copy describes a paragraph that is outside the list.
        // Taken earlier it would still name the list and setBlockFormat would put the paragraph
        // back into it. The indent is reset because QTextList::remove leaves the list's indent on
        // the paragraph.
        QTextBlockFormat plain = cursor.blockFormat();
        plain.setIndent(0);
        cursor.setBlockFormat(plain);
    } else {
        cursor.createList(style);
    }
    view->setTextCursor(cursor);
}

// Sets the size at the caret plus the step, in points, on the whole selection. The result is held
// between 5 and 96: 12 with +1 gives 13, while 96 with +1 stays 96 and 5 with -1 stays 5.
void changeFontSize(TfraRTFDoc* doc, int step) {
    mergeFormat<QTextCharFormat>(doc, [&](QTextCharFormat& f, const QTextCharFormat& current) {
        // fontPointSize() is 0 when the text carries no size of its own. The document's default
        // font then supplies the starting value; otherwise the first step would compute from 0 and
        // land on 5.
        const qreal size = current.fontPointSize() > 0 ? current.fontPointSize()
                                                       : doc->document()->defaultFont().pointSizeF();
        f.setFontPointSize(qBound<qreal>(5, size + step, 96));
    });
}

} // namespace

// Builds the tab page and the toolbar actions first and the shortcut-only editing actions last. No
// document exists yet, so until CreateRTFDoc is called the commands find nothing and do nothing.
TfraModuleExportLocal::TfraModuleExportLocal(QWidget* parent) : TfraModuleBase(parent) {
    setObjectName(QStringLiteral("fraModuleExportLocal"));
    // One style object, owned by the module, is passed to each document that CreateRTFDoc makes,
    // so it has to outlive them all.
    rvStyleMain = createExportDocumentStyle(this);
    pcExport = new QTabWidget(contentArea());
    pcExport->setObjectName(QStringLiteral("pcExport"));
    pcExport->setTabPosition(QTabWidget::West);
    pcExport->setTabsClosable(true);
    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcExport);
    connect(pcExport, &QTabWidget::tabCloseRequested, this, &TfraModuleExportLocal::closeTab);

    // Makes an action owned by the module and passes it to addModuleAction. The object name is set
    // so that the action can be looked up by it.
    auto action = [this](const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return addModuleAction(a);
    };
    actPrint1 = action("actPrint1", QStringLiteral("打印"));
    actPageSetup1 = action("actPageSetup1", QStringLiteral("页面设置"));
    actMySave = action("actMySave", QStringLiteral("存成文档"));
    actSaveDocX = action("actSaveDocX", QStringLiteral("存为Word文档"));
    connect(actPrint1, &QAction::triggered, this, [this] {
        if (TfraRTFDoc* doc = CurRTFDoc())
            PagePrinter::printWithDialog(this, *doc->document(), doc->pageSetup());
    });
    connect(actPageSetup1, &QAction::triggered, this, [this] {
        TfraRTFDoc* doc = CurRTFDoc();
        if (!doc)
            return;
        // The dialog edits a copy. The view takes it over only when the dialog returns true, so a
        // cancelled dialog leaves the page setup as it was.
        PageSetup page = doc->pageSetup();
        if (PagePrinter::pageSetupDialog(this, &page))
            doc->CurRVEdit()->setPageSetup(page);
    });
    connect(actMySave, &QAction::triggered, this, &TfraModuleExportLocal::actMySaveExecute);
    connect(actSaveDocX, &QAction::triggered, this, &TfraModuleExportLocal::actSaveDocXExecute);
    createEditingActions();
}

void TfraModuleExportLocal::InitModulelayout() {
    // Hiding the bar also hides the close buttons that lead to closeTab.
    pcExport->tabBar()->hide();
}

// Replaces the document without asking the user and without firing OnDocCleared, because one
// document follows another at once. Pointers to the previous document are dangling afterwards;
// callers should keep the returned one or ask CurRTFDoc.
TfraRTFDoc* TfraModuleExportLocal::CreateRTFDoc() {
    if (pcExport->count() > 0) {
        QWidget* old = pcExport->widget(0);
        // removeTab only takes the page out of the widget and does not destroy it, hence the
        // explicit delete.
        pcExport->removeTab(0);
        delete old;
    }
    auto* doc = new TfraRTFDoc(rvStyleMain);
    const int index = pcExport->addTab(doc, QString());
    // The count is read after the tab has been added, so with the former page gone it is 1 and the
    // title reads "未命名1".
    pcExport->setTabText(index, QStringLiteral("未命名%1").arg(pcExport->count()));
    pcExport->setCurrentIndex(index);
    doc->InitModuleLayout();
    // The new document has no file yet. Keeping the old path would make the next Ctrl+S overwrite
    // the previous document's file without a question.
    m_partFile.clear();
    return doc;
}

TfraRTFDoc* TfraModuleExportLocal::CurRTFDoc() const {
    return pcExport->count() > 0 ? qobject_cast<TfraRTFDoc*>(pcExport->widget(0)) : nullptr;
}

void TfraModuleExportLocal::actMySaveExecute() {
    // Saves through the document's own SaveRTF, which is separate from the .rvf saving on Ctrl+S
    // and does not touch m_partFile.
    if (TfraRTFDoc* doc = qobject_cast<TfraRTFDoc*>(pcExport->currentWidget()))
        doc->SaveRTF();
}

void TfraModuleExportLocal::actSaveDocXExecute() {
    if (TfraRTFDoc* doc = CurRTFDoc())
        doc->SaveDocX();
}

// The index is not used: the question is the same for whichever tab is closing.
bool TfraModuleExportLocal::pcExportCanClose(int) {
    return AskYesNo(QStringLiteral("是否要关闭当前文档？")) == IDYES;
}

void TfraModuleExportLocal::pcExportChange() {
    // The callback is optional, and calling an empty std::function would throw, so it is tested
    // first.
    if (pcExport->count() == 0 && OnDocCleared)
        OnDocCleared();
}

void TfraModuleExportLocal::closeTab(int index) {
    // The index is checked before the question, so an index out of range returns without showing a
    // dialog.
    if (index < 0 || index >= pcExport->count() || !pcExportCanClose(index))
        return;
    QWidget* page = pcExport->widget(index);
    // The page leaves the widget before pcExportChange runs, so the count is already 0 there when
    // the last document closes. m_partFile may keep its old path, since the commands need a
    // document and CreateRTFDoc clears it.
    pcExport->removeTab(index);
    delete page;
    pcExportChange();
}

// Creates an action that is reached by its shortcut key and wraps the command so that it receives
// the document current at that moment. With no document open the key does nothing.
QAction* TfraModuleExportLocal::editingAction(const char* name, const QString& text,
                                              const QKeySequence& key,
                                              std::function<void(TfraRTFDoc*)> command) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    // The key works while the module or one of its children has the focus. This context depends on
    // the addAction call below, which ties the action to this widget.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, [this, command = std::move(command)] {
        if (TfraRTFDoc* doc = CurRTFDoc())
            command(doc);
    });
    actlstRV << a;
    addAction(a);
    return a;
}

// Registers the editing commands. The small factories return a command with its parameter captured
// by value, because the command outlives this function and a reference to the parameter would
// dangle.
void TfraModuleExportLocal::createEditingActions() {
    using K = QKeySequence;
    auto view = [](TfraRTFDoc* d) { return d->CurRVEdit(); };
    auto align = [](Qt::Alignment a) {
        return [a](TfraRTFDoc* d) {
            mergeFormat<QTextBlockFormat>(
                d, [a](QTextBlockFormat& f, const QTextBlockFormat&) { f.setAlignment(a); });
        };
    };
    auto indent = [](int step) {
        return [step](TfraRTFDoc* d) {
            mergeFormat<QTextBlockFormat>(d,
                                          [step](QTextBlockFormat& f, const QTextBlockFormat& c) {
                                              // Counts from the indent at the caret and stops at
                                              // 0: indent 2 with -1 gives 1, and 0 with -1 stays
                                              // 0.
                                              f.setIndent(qMax(0, c.indent() + step));
                                          });
        };
    };
    auto valign = [](QTextCharFormat::VerticalAlignment v) {
        return [v](TfraRTFDoc* d) {
            mergeFormat<QTextCharFormat>(d, [v](QTextCharFormat& f, const QTextCharFormat& c) {
                // Works as a toggle: subscript on subscript text returns it to normal, while
                // subscript on superscript text switches straight to subscript.
                f.setVerticalAlignment(c.verticalAlignment() == v ? QTextCharFormat::AlignNormal : v);
            });
        };
    };
    editingAction(
        "rvActFontBold1", QStringLiteral("粗体"), K(Qt::CTRL | Qt::Key_B), [](TfraRTFDoc* d) {
            mergeFormat<QTextCharFormat>(d, [](QTextCharFormat& f, const QTextCharFormat& c) {
                // Any weight from Bold upwards counts as bold, so text in a heavier weight also
                // goes back to Normal on the first press.
                f.setFontWeight(c.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
            });
        });
    editingAction(
        "rvActFontItalic1", QStringLiteral("斜体"), K(Qt::CTRL | Qt::Key_I), [](TfraRTFDoc* d) {
            mergeFormat<QTextCharFormat>(d, [](QTextCharFormat& f, const QTextCharFormat& c) {
                f.setFontItalic(!c.fontItalic());
            });
        });
    editingAction("rvActFontUnderline1", QStringLiteral("下划线"), K(Qt::CTRL | Qt::Key_U),
                  [](TfraRTFDoc* d) {
                      mergeFormat<QTextCharFormat>(
                          d, [](QTextCharFormat& f, const QTextCharFormat& c) {
                              f.setFontUnderline(!c.fontUnderline());
                          });
                  });
    editingAction("rvActOpen1", QStringLiteral("打开"), K(Qt::CTRL | Qt::Key_O),
                  [this](TfraRTFDoc* d) { openPartDocument(d); });
    editingAction("rvActNew1", QStringLiteral("新建"), K(Qt::CTRL | Qt::Key_N), [this](TfraRTFDoc* d) {
        // Reuses the document object with empty input instead of calling CreateRTFDoc, so pointers
        // to it stay valid. The path is cleared so that the next save asks for a name.
        d->DisplayQuestions({}, {});
        m_partFile.clear();
    });
    editingAction("rvActFind1", QStringLiteral("查找"), K::Find, [this](TfraRTFDoc* d) { findText(d, false); });
    editingAction("rvActReplace1", QStringLiteral("替换"), K(Qt::CTRL | Qt::Key_H),
                  [this](TfraRTFDoc* d) { findText(d, true); });
    editingAction("rvActCopy1", QStringLiteral("复制"), K::Copy, [view](TfraRTFDoc* d) { view(d)->copy(); });
    editingAction("rvActPaste1", QStringLiteral("粘贴"), K::Paste, [view](TfraRTFDoc* d) { view(d)->paste(); });
    editingAction("rvActCut1", QStringLiteral("剪切"), K::Cut, [view](TfraRTFDoc* d) { view(d)->cut(); });
    editingAction("rvActSelectAll1", QStringLiteral("全选"), K::SelectAll,
                  [view](TfraRTFDoc* d) { view(d)->selectAll(); });
    editingAction("rvActUndo1", QStringLiteral("撤销"), K::Undo, [view](TfraRTFDoc* d) { view(d)->undo(); });
    editingAction("rvActRedo1", QStringLiteral("重做"), K(Qt::CTRL | Qt::Key_Y), [view](TfraRTFDoc* d) { view(d)->redo(); });
    editingAction("rvActAlignLeft1", QStringLiteral("左对齐"), K(Qt::CTRL | Qt::Key_L), align(Qt::AlignLeft));
    editingAction("rvActAlignRight1", QStringLiteral("右对齐"), K(Qt::CTRL | Qt::Key_R), align(Qt::AlignRight));
    editingAction("rvActAlignCenter1", QStringLiteral("居中对齐"), K(Qt::CTRL | Qt::Key_E), align(Qt::AlignHCenter));
    editingAction("rvActAlignJustify1", QStringLiteral("两端对齐"), K(Qt::CTRL | Qt::Key_J), align(Qt::AlignJustify));
    editingAction("rvActIndentInc1", QStringLiteral("增加缩进"), K(Qt::CTRL | Qt::Key_M), indent(+1));
    editingAction("rvActIndentDec1", QStringLiteral("减少缩进"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_M), indent(-1));
    editingAction("rvActBullets1", QStringLiteral("项目符号"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
                  [](TfraRTFDoc* d) { toggleList(d, QTextListFormat::ListDisc); });
    editingAction("rvActNumbering1", QStringLiteral("编号"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
                  [](TfraRTFDoc* d) { toggleList(d, QTextListFormat::ListDecimal); });
    // Asks for a name just while no file is known, that is after a new document; later saves go
    // straight to m_partFile.
    editingAction("rvActSave1", QStringLiteral("保存文档"), K::Save,
                  [this](TfraRTFDoc* d) { savePartDocument(d, m_partFile.isEmpty()); });
    editingAction("rvActSaveAs1", QStringLiteral("另存为"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                  [this](TfraRTFDoc* d) { savePartDocument(d, true); });
    editingAction("rvActClearFormat1", QStringLiteral("清除格式"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Space),
                  [](TfraRTFDoc* d) {
                      QTextCursor cursor = d->CurRVEdit()->textCursor();
                      // setCharFormat replaces where mergeCharFormat would add, so properties
                      // missing from style 0 disappear as well. The paragraph format gets the same
                      // treatment on the next line.
                      cursor.setCharFormat(d->documentStyle()->charFormat(0));
                      cursor.setBlockFormat(d->documentStyle()->blockFormat(0));
                      d->CurRVEdit()->setTextCursor(cursor);
                  });
    editingAction("rvActClearTextFormat1", QStringLiteral("清除文本格式"), K(Qt::CTRL | Qt::Key_Space),
                  [](TfraRTFDoc* d) {
                      QTextCursor cursor = d->CurRVEdit()->textCursor();
                      cursor.setCharFormat(d->documentStyle()->charFormat(0));
                      d->CurRVEdit()->setTextCursor(cursor);
                  });
    editingAction("rvActInsertSymbol1", QStringLiteral("插入符号"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Y),
                  [this](TfraRTFDoc* d) {
                      InsertSymbolDialog dialog(this);
                      if (dialog.exec() != QDialog::Accepted || dialog.currentSymbol().isEmpty())
                          return;
                      QTextCursor cursor = d->CurRVEdit()->textCursor();
                      // Starts from the format at the caret, so the symbol keeps the size and
                      // colour around it; just the font family changes, and only if the dialog
                      // names one.
                      QTextCharFormat format = cursor.charFormat();
                      if (!dialog.fontFamily().isEmpty())
                          format.setFontFamilies({dialog.fontFamily()});
                      cursor.insertText(dialog.currentSymbol(), format);
                      d->CurRVEdit()->setTextCursor(cursor);
                  });
    editingAction("rvActFontGrow1", QStringLiteral("增大字号"), K(Qt::CTRL | Qt::Key_BracketRight),
                  [](TfraRTFDoc* d) { changeFontSize(d, +1); });
    editingAction("rvActFontShrink1", QStringLiteral("减小字号"), K(Qt::CTRL | Qt::Key_BracketLeft),
                  [](TfraRTFDoc* d) { changeFontSize(d, -1); });
    editingAction("rvActSubscript1", QStringLiteral("下标"), K(Qt::CTRL | Qt::Key_Equal),
                  valign(QTextCharFormat::AlignSubScript));
    editingAction("rvActSuperscript1", QStringLiteral("上标"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal),
                  valign(QTextCharFormat::AlignSuperScript));
}

// Loads an .rvf file into the document already on the page. The steps that change the module's
// state come last, so a failure on the way leaves both the page and the save target alone.
void TfraModuleExportLocal::openPartDocument(TfraRTFDoc* doc) {
    const QString path = MessageService::instance().getOpenFileName(
        QStringLiteral("打开文档"), QString(), QString::fromUtf8(kPartFilter));
    if (path.isEmpty())
        return;
    QFile file(path);
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("无法打开文件“%1”：%2").arg(path, file.errorString()));
        return;
    }
    // A damaged file leaves the page as it was.
    if (!PartDocumentReader::load(file.readAll(), doc->document(), &error)) {
        ShowError(error);
        return;
    }
    // The loaded file may bring its own page setup, so the view is given the document's setup
    // again after the load.
    doc->CurRVEdit()->setPageSetup(doc->pageSetup());
    m_partFile = path;
}

// Saves as .rvf, asking for a path first when askName is set. Callers must pass true while
// m_partFile is empty, because that path is otherwise used as it stands.
void TfraModuleExportLocal::savePartDocument(TfraRTFDoc* doc, bool askName) {
    QString path = m_partFile;
    if (askName) {
        path = MessageService::instance().getSaveFileName(QStringLiteral("保存文档"),
                                                          QStringLiteral("未命名.rvf"),
                                                          QString::fromUtf8(kPartFilter));
        if (path.isEmpty())
            return;
        // Adds the ending only when the name has none: "a" becomes "a.rvf", while "a.txt" is kept.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".rvf");
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // an existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(PartDocumentWriter::save(*doc->document())) < 0 || !file.commit()) {
        ShowError(QStringLiteral("无法保存文件“%1”：%2").arg(path, file.errorString()));
        return;
    }
    // Path and modified flag change after a successful commit; a failed "另存为" therefore keeps the
    // former target and the document still counts as modified.
    m_partFile = path;
    doc->document()->setModified(false);
}

// Handles one match per call, for finding and for replacing. Repeating the command moves on
// because each call searches from where the last one left the cursor.
void TfraModuleExportLocal::findText(TfraRTFDoc* doc, bool replace) {
    MessageService& messages = MessageService::instance();
    const QString text = messages.inputText(replace ? QStringLiteral("替换") : QStringLiteral("查找"),
                                            QStringLiteral("查找内容："), QString());
    if (text.isEmpty())
        return;
    QString replacement;
    if (replace) {
        replacement = messages.inputText(QStringLiteral("替换"), QStringLiteral("替换为："), QString());
    }
    PagedTextView* view = doc->CurRVEdit();
    QTextDocument* document = doc->document();
    // A search from a cursor with a selection begins behind it, so the match selected by the last
    // call is not found again first.
    QTextCursor found = document->find(text, view->textCursor());
    if (found.isNull())
        found = document->find(text, 0); // once round from the start
    if (found.isNull()) {
        messages.showInformation(QStringLiteral("找不到“%1”。").arg(text));
        return;
    }
    if (replace)
        found.insertText(replacement);
    // Shows the match selected, or after a replacement the caret behind the inserted text, from
    // where the next search continues.
    view->setTextCursor(found);
}
