/*
 * Exercises a paged text view, its two rulers and the page printer against the geometry that
 * PageSetup gives. Screen tests build the view inside a shown host widget, send it mouse, wheel
 * and key events, and read the result back from the cursor, the scroll bar or the block formats.
 * Print tests write a PDF through QPdfWriter and read it back with the programs pdftotext and
 * pdfinfo, which must be on the search path. KX_SCREENSHOT_DIR, when set, keeps one printed PDF
 * and one picture of the view.
 */
#include "ExportFixture.h"
#include "PagePrinter.h"
#include "PageRuler.h"
#include "PagedTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace exportfixture;

namespace {

// Runs the tool to its end and decodes its output as UTF-8. A tool that does not start or needs
// more than 60 seconds gives an empty string, which fails a caller's search for expected text.
QString pdfText(const QString& pdf) {
    QProcess p;
    // In content order: the header line sits close above the text and -layout would join them.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Same contract as pdfText: empty when the tool could not be run in time.
QString pdfInfo(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Appends at the end of the document. A new document already has one empty block, so a break goes
// in from the second line on and n lines make n blocks: with count 3, blocks 0 to 2 hold 第1题 to
// 第3题.
void fillLines(QTextDocument* doc, int count) {
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            c.insertBlock();
        c.insertText(QStringLiteral("第%1题 已知函数求最小值").arg(i));
    }
}

// The view with its two rulers, as the page document lays them out.
struct ViewWithRulers {
    // Owns the widgets behind the three pointers below: adding them to its layouts makes them its
    // children, so they go when this struct goes.
    QWidget host;
    PagedTextView* view;
    PageRuler* horizontal;
    PageRuler* vertical;
    ViewWithRulers() {
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PagedTextView;
        // The view has to exist first, because both rulers are built on a pointer to it.
        horizontal = new PageRuler(Qt::Horizontal, view);
        auto* row = new QHBoxLayout;
        vertical = new PageRuler(Qt::Vertical, view);
        layout->addWidget(horizontal);
        row->addWidget(vertical);
        row->addWidget(view);
        layout->addLayout(row);
        // The scroll range and the page positions depend on the size, so it is fixed before the
        // host is shown.
        host.resize(1100, 800);
        host.show();
    }
};

} // namespace

// Qt Test calls the private slots in the order of declaration. Each slot makes its own view, so
// nothing carries over between them.
class TestPagedView : public QObject {
    Q_OBJECT

private slots:
    void showsA4SheetsAtTheZoom() {
        ViewWithRulers w;
        PageSetup page;
        page.marginsMm = {15, 15, 10, 10};
        w.view->setPageSetup(page);
        // Written as a number, so a changed default zoom is noticed here; the sheet size below
        // builds on it.
        QCOMPARE(w.view->zoom(), 1.2);
        QCOMPARE(w.view->pageRect(0).size(), page.paperDoc() * 1.2);
        fillLines(w.view->document(), 200);
        QVERIFY(w.view->pageCount() >= 3);
        // Pages follow one another with a gap; the content scrolls over all of them.
        QCOMPARE(w.view->pageRect(1).top() - w.view->pageRect(0).bottom(),
                 qreal(PagedTextView::kPageGap));
        // A loose lower bound: the unzoomed height of all sheets but one. With 4 pages that is 3
        // sheet heights, while the sheets on screen are 1.2 times as tall and have gaps between
        // them.
        QVERIFY(w.view->verticalScrollBar()->maximum() >
                int((w.view->pageCount() - 1) * page.paperDoc().height()));
        // Document and viewport points map onto each other on every page.
        const QPointF inside(100, page.paperDoc().height() * 2 + 300);
        // The point lies 300 units down the third sheet, which is why three pages were required
        // above. Two page gaps come before it, so a mapping that left out the gaps in one
        // direction would not return to the start.
        const QPointF back = w.view->toDocument(w.view->toViewport(inside));
        QVERIFY(qAbs(back.x() - inside.x()) < 0.01 && qAbs(back.y() - inside.y()) < 0.01);
        // The text starts inside the margins.
        const QRectF first =
            w.view->document()->documentLayout()->blockBoundingRect(w.view->document()->begin());
        QVERIFY(qAbs(first.left() - PageSetup::mmToDoc(15)) < 1);
        QVERIFY(qAbs(first.top() - PageSetup::mmToDoc(15)) < 1);
    }

    void wheelWithControlScrollsAndNeverZooms() {
        ViewWithRulers w;
        fillLines(w.view->document(), 200);
        QCoreApplication::processEvents();
        const int before = w.view->verticalScrollBar()->value();
        // An angle delta of -240 is two standard wheel notches of 120 towards the user, which
        // scrolls down.
        QWheelEvent wheel(QPointF(200, 200), w.view->viewport()->mapToGlobal(QPointF(200, 200)),
                          QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.view->viewport(), &wheel);
        QCOMPARE(w.view->zoom(), PagedTextView::kDefaultZoom);
        QVERIFY(w.view->verticalScrollBar()->value() > before);
    }

    void clickPlacesTheCursorAndTypingEdits() {
        ViewWithRulers w;
        fillLines(w.view->document(), 3);
        QTextDocument* doc = w.view->document();
        const QTextBlock second = doc->begin().next();
        const QRectF r = doc->documentLayout()->blockBoundingRect(second);
        // One unit inside the left edge is the front half of the first character, so the click
        // must land before it, at position 0. The point is mapped because mouse events take
        // viewport pixels.
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {},
                          w.view->toViewport(QPointF(r.left() + 1, r.center().y())).toPoint());
        QCOMPARE(w.view->textCursor().block().blockNumber(), 1);
        QCOMPARE(w.view->textCursor().positionInBlock(), 0);
        QTest::keyClicks(w.view, QStringLiteral("ab"));
        QTest::keyClick(w.view, Qt::Key_Backspace);
        // Typing "ab" and one Backspace leave a single "a" before the line's own text.
        QVERIFY(doc->findBlockByNumber(1).text().startsWith(QStringLiteral("a第2题")));
        QTest::keyClick(w.view, Qt::Key_End, Qt::ShiftModifier);
        QVERIFY(w.view->textCursor().selectedText().endsWith(QStringLiteral("最小值")));
        w.view->setReadOnly(true);
        QTest::keyClicks(w.view, QStringLiteral("zz"));
        // The lines never contain "zz", so finding none means the keys were ignored.
        QVERIFY(!doc->toPlainText().contains(QStringLiteral("zz")));
    }

    // Special-character marks are the screen's: the printed copy is laid out without them.
    void specialCharactersStayOnTheScreen() {
        PagedTextView view;
        fillLines(view.document(), 2);
        view.setSpecialCharactersShown(true);
        QVERIFY(view.document()->defaultTextOption().flags() &
                QTextOption::ShowLineAndParagraphSeparators);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("marks.pdf"));
        QPdfWriter writer(pdf);
        QVERIFY(PagePrinter::print(*view.document(), view.pageSetup(), &writer));
        const QString text = pdfText(pdf);
        // Checked before the absence of the mark below, which an empty result from pdftotext would
        // also satisfy.
        QVERIFY2(text.contains(QStringLiteral("第2题")), qPrintable(text));
        QVERIFY(!text.contains(QChar(0xb6)));
        // The view's document still shows them.
        QVERIFY(view.document()->defaultTextOption().flags() &
                QTextOption::ShowLineAndParagraphSeparators);
    }

    // Printed to PDF: A4 pages, each with its number between dashes above the text, and the
    // pictures of the document.
    void printsA4PagesWithPageNumbers() {
        PagedTextView view;
        PageSetup page;
        page.marginsMm = {15, 15, 10, 10};
        view.setPageSetup(page);
        fillLines(view.document(), 70);
        QTextCursor c(view.document());
        c.movePosition(QTextCursor::End);
        insertPicture(c, encoded(pattern(1000, 500), "PNG"), QSizeF(660, 330));
        // The page count on screen is the reference: the print must break into the same number of
        // pages.
        const int pages = view.pageCount();
        QVERIFY(pages >= 2);
        QTemporaryDir dir;
        const QString pdf = qEnvironmentVariable("KX_SCREENSHOT_DIR").isEmpty() ? dir.filePath(QStringLiteral("print.pdf")) : qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/print.pdf";
        {
            // The inner scope ends the writer before pdfinfo opens the file.
            QPdfWriter writer(pdf);
            writer.setResolution(300);
            QVERIFY(PagePrinter::print(*view.document(), view.pageSetup(), &writer));
        }
        const QString info = pdfInfo(pdf);
        // pdfinfo pads its values with spaces, hence the " +". The line end keeps an expected 3
        // from matching 31.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +%1\n").arg(pages))),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        const QString text = pdfText(pdf);
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(text.contains(QStringLiteral("- %1 -").arg(p)), qPrintable(text));
        // Raw mode keeps the content order, so the header has to be drawn before the first line of
        // text.
        QVERIFY(text.indexOf(QStringLiteral("- 1 -")) < text.indexOf(QStringLiteral("第1题")));
        QVERIFY(text.contains(QStringLiteral("第70题")));
        QCOMPARE(PagePrinter::headerText(PagePrinter::kDefaultHeader, 12),
                 QStringLiteral("- 12 -"));
    }

    void rulerAddsTabsAndDragsIndents() {
        ViewWithRulers w;
        fillLines(w.view->document(), 2);
        // The rulers act on the cursor's paragraph; this puts it in the first one.
        w.view->setTextCursor(QTextCursor(w.view->document()));
        QCoreApplication::processEvents();
        PageRuler* ruler = w.horizontal;
        const PageSetup& page = w.view->pageSetup();
        // A click 40 mm into the text area adds a left tab there.
        const int x = qRound(ruler->toRuler(page.marginsMm.left() + 40));
        // Half the thickness keeps the click clear of the indent mark at the lower edge, which is
        // dragged further down.
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(x, PageRuler::kThickness / 2));
        QList<QTextOption::Tab> tabs = w.view->textCursor().blockFormat().tabPositions();
        QCOMPARE(tabs.size(), 1);
        // The ruler position counts from the paper's edge, the tab from the text area, so the
        // margin is gone here: 40, not margin + 40. Half a millimetre allows for rounding to whole
        // pixels.
        QVERIFY(qAbs(PageSetup::docToMm(tabs[0].position) - 40) < 0.5);
        QCOMPARE(tabs[0].type, QTextOption::LeftTab);
        // The left indent mark at the lower edge dragged 20 mm to the right.
        const int from = qRound(ruler->toRuler(page.marginsMm.left()));
        const int to = qRound(ruler->toRuler(page.marginsMm.left() + 20));
        const int y = PageRuler::kThickness - 2;
        QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(from, y));
        // A drag step: no button caused the event, but the left one is held down.
        QMouseEvent move(QEvent::MouseMove, QPointF(to, y), ruler->mapToGlobal(QPointF(to, y)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(ruler, &move);
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(to, y));
        QVERIFY(qAbs(PageSetup::docToMm(w.view->textCursor().blockFormat().leftMargin()) - 20) <
                0.5);
        // The other paragraph keeps its indent.
        QCOMPARE(w.view->document()->begin().next().blockFormat().leftMargin(), 0.0);
        const QString shot = qEnvironmentVariable("KX_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            w.host.grab().save(shot + "/paged_view.png");
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestPagedView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_paged_view.moc"
