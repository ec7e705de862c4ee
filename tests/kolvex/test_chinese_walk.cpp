// A walk over every Qt dialog the programs open and over the menus and pop-ups of the editors
// and of our grid: every text a user can see there (titles, labels, buttons, tabs, list items,
// menu entries, tool tips of tool buttons) must be Chinese, except a short list of words that
// stay as they are.
#include "CustomFilterDialog.h"
#include "DateEdit.h"
#include "GridView.h"
#include "MessageService.h"
#include "PagePrinter.h"
#include "UDevExpressToChinese.h"
#include "uMyInputBox.h"
#include "uPrintPreview.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Words that stay as they are: the date editor's "Now" and "OK", the key "ESC", the formats
// "PDF" and "HTML" (a colour's code), "Word" (the notebook's own "存为Word文档"), and units
// (the typographic Didot and Cicero read "迪多 (DD)", "西塞罗 (CC)").
const QStringList kAllowed{"OK", "Now", "ESC", "PDF", "HTML", "Word",
                           "mm", "pt", "cm", "in", "inch", "DD", "CC"};

// Paper names are names, as printers and files are ("美国信纸 (Letter)").
QStringList paperNames() {
    QStringList words;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id)
        words += QPageSize::name(QPageSize::PageSizeId(id))
                     .split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts);
    return words;
}

void addText(QStringList& out, QString text) {
    text = text.section(QLatin1Char('\t'), 0, 0); // a menu entry's shortcut is not a word
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    if (!text.trimmed().isEmpty())
        out << text;
}

void collectMenu(const QMenu* menu, QStringList& out) {
    addText(out, menu->title());
    for (const QAction* a : menu->actions()) {
        addText(out, a->text());
        if (a->menu())
            collectMenu(a->menu(), out);
    }
}

void collectModel(const QAbstractItemModel* model, QStringList& out) {
    const int rows = qMin(model->rowCount(), 60);
    for (int c = 0; c < model->columnCount(); ++c)
        addText(out, model->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < qMin(model->columnCount(), 10); ++c)
            addText(out, model->index(r, c).data().toString());
}

// Every text of a window that its user can see.
QStringList textsOf(QWidget* window) {
    QStringList out;
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        collectMenu(menu, out);
        return out;
    }
    addText(out, window->windowTitle());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            addText(out, b->text());
            if (qobject_cast<QToolButton*>(w))
                addText(out, b->toolTip());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            addText(out, l->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            addText(out, g->title());
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                addText(out, t->tabText(i));
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                addText(out, c->itemText(i));
        } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            if (v->model() && !qobject_cast<QHeaderView*>(w))
                collectModel(v->model(), out);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            addText(out, e->placeholderText());
        }
        for (const QAction* a : w->actions()) {
            addText(out, a->text());
            addText(out, a->toolTip());
        }
    }
    return out;
}

// Opens a window by `open` (which may wait in its own loop, as a modal dialog or menu does),
// takes the texts of the first modal or pop-up window that appears and closes it. With
// KX_SCREENSHOT_DIR set, the window's picture goes there as `name`.png.
QStringList textsOfWindowOpenedBy(const QString& name, const std::function<void()>& open) {
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || seen)
            return;
        seen = true;
        QTest::qWait(50); // let a list that fills itself on show do so once
        texts = textsOf(w);
        if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR"))
            w->grab().save(qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/walk-" +
                           QString(name).replace(' ', '-') + ".png");
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    poll.start();
    open();
    const bool opened = QTest::qWaitFor([&]() { return seen; }, 20000);
    poll.stop();
    if (!opened)
        texts << QStringLiteral("NoWindowOpened");
    return texts;
}

QStringList englishWords(const QStringList& texts, const QStringList& fileNames) {
    QStringList words;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    // A file pattern's extension is part of a file name ("图片 (*.png)").
    static const QRegularExpression pattern(QStringLiteral("\\*\\.[A-Za-z0-9]+"));
    for (QString text : texts) {
        text.remove(pattern);
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured();
            if (!kAllowed.contains(w) && !fileNames.contains(w))
                words << QStringLiteral("%1 (in \"%2\")").arg(w, text);
        }
    }
    return words;
}

QStringList wordsOfPath(const QString& path) {
    return path.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts);
}

QStandardItemModel* subjects(QObject* parent) {
    auto* m = new QStandardItemModel(0, 2, parent);
    m->setHorizontalHeaderLabels({"学科", "分数"});
    m->appendRow({new QStandardItem("数学"), new QStandardItem("90")});
    m->appendRow({new QStandardItem(""), new QStandardItem("75")});
    return m;
}

void contextMenuOf(QWidget* widget) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, widget->rect().center(),
                            widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestChineseWalk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ReplaceResourceStrings();
        QVERIFY(m_folder.isValid());
        m_fileNames = wordsOfPath(m_folder.path()) + wordsOfPath(QDir::homePath()) + paperNames();
        // Made after the routine, as the program makes its windows: a widget takes the default
        // locale when it is made.
        m_host.reset(new QWidget);
        m_host->resize(300, 200);
        m_line = new QLineEdit("文字", m_host.get());
        m_text = new QTextEdit("文字", m_host.get());
        m_plain = new QPlainTextEdit("文字", m_host.get());
        m_spin = new QSpinBox(m_host.get());
        m_date = new DateEdit(m_host.get());
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_host->activateWindow();
    }

    void windowsSpeakChinese_data() {
        QTest::addColumn<int>("which");
        for (int i = 0; i < int(openers().size()); ++i)
            QTest::newRow(qPrintable(openers().at(i).first)) << i;
    }
    void windowsSpeakChinese() {
        QFETCH(int, which);
        const QStringList texts =
            textsOfWindowOpenedBy(openers().at(which).first, openers().at(which).second);
        QVERIFY2(!texts.contains("NoWindowOpened"), "the window did not open");
        QVERIFY(!texts.isEmpty());
        const QStringList english = englishWords(texts, m_fileNames);
        QVERIFY2(english.isEmpty(), qPrintable(english.join("; ")));
    }

    void menusOfOurGridSpeakChinese() {
        GridView grid;
        grid.setDataModel(subjects(&grid));
        QStringList texts;
        for (QMenu* menu : {grid.createHeaderMenu(1, nullptr), grid.createHeaderMenu(-1, nullptr),
                            grid.createFilterMenu(0, nullptr)}) {
            collectMenu(menu, texts);
            delete menu;
        }
        QVERIFY(texts.size() > 10);
        const QStringList english = englishWords(texts, {});
        QVERIFY2(english.isEmpty(), qPrintable(english.join("; ")));
    }

    void emptyGridAndDatePopupSpeakChinese() {
        QStringList texts{GridView::emptyText()};
        DateEdit edit(m_host.get());
        edit.setDate(QDate(2024, 5, 1));
        texts += textsOf(edit.popupCalendar());
        QVERIFY(texts.contains("今天") && texts.contains("清除"));
        QVERIFY2(texts.contains("五月"), qPrintable(texts.join(",")));
        const QStringList english = englishWords(texts, {});
        QVERIFY2(english.isEmpty(), qPrintable(english.join("; ")));
    }

private:
    using Opener = QPair<QString, std::function<void()>>;

    QList<Opener> openers() {
        QWidget* host = m_host.get();
        const QString folder = m_folder.path();
        return {
            {"error box", [] { MessageService::instance().showError("出错了"); }},
            {"warning box", [] { MessageService::instance().showWarning("注意"); }},
            {"information box", [] { MessageService::instance().showInformation("完成"); }},
            {"question box", [] { MessageService::instance().askYesNo("删除吗?"); }},
            {"open file", [folder] { MessageService::instance().getOpenFileName("打开", folder, "图片 (*.png)"); }},
            {"open files", [folder] { MessageService::instance().getOpenFileNames("打开", folder, "图片 (*.png)"); }},
            {"save file", [folder] { MessageService::instance().getSaveFileName("保存", folder, "文档 (*.docx)"); }},
            {"folder", [folder] { MessageService::instance().getExistingDirectory("目录", folder); }},
            {"text prompt", [] { WidgetMessageService().inputText("名称", "请输入名称", ""); }},
            {"notebook prompt", [] { showMyInputBox("名称", "请输入名称", ""); }},
            {"colour", [host] { QColorDialog::getColor(Qt::red, host, "颜色"); }},
            {"print", [host] {
                 QTextDocument doc("一页");
                 PagePrinter::printWithDialog(host, doc, PageSetup());
             }},
            {"page set-up", [host] {
                 PageSetup page;
                 PagePrinter::pageSetupDialog(host, &page);
             }},
            {"print preview of the viewer", [host] {
                 QPrinter printer;
                 QPrintPreviewDialog preview(&printer, host);
                 preview.exec();
             }},
            {"print preview of the notebook", [] {
                 TfrmPrintPreview preview;
                 preview.setWindowModality(Qt::ApplicationModal);
                 preview.show();
                 if (!QTest::qWaitFor([&] { return !preview.isVisible(); }, 30000))
                     preview.close();
             }},
            {"custom filter", [host] {
                 GridView grid(host);
                 grid.setDataModel(subjects(&grid));
                 grid.openCustomFilter(0);
             }},
            // The editors live in the host: their menus go when they do.
            {"line editor menu", [this] { contextMenuOf(m_line); }},
            {"text editor menu", [this] { contextMenuOf(m_text->viewport()); }},
            {"plain-text editor menu", [this] { contextMenuOf(m_plain->viewport()); }},
            {"spin editor menu", [this] { contextMenuOf(m_spin); }},
            {"date popup", [this] {
                 // A press on the arrow at the right end drops the calendar down.
                 QTest::mouseClick(m_date, Qt::LeftButton, {},
                                   QPoint(m_date->width() - 6, m_date->height() / 2));
             }},
        };
    }


    std::unique_ptr<QWidget> m_host;
    QLineEdit* m_line = nullptr;
    QTextEdit* m_text = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    QSpinBox* m_spin = nullptr;
    DateEdit* m_date = nullptr;
    QTemporaryDir m_folder;
    QStringList m_fileNames;
};

QTEST_MAIN(TestChineseWalk)
#include "test_chinese_walk.moc"
