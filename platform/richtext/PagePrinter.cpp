/*
 * Prints by drawing a clone of the document, laid out anew for the given page, one sheet at a time
 * onto a paged device. printWithDialog prepares a printer, lets the user confirm it and hands it
 * to print(), which also takes other paged devices. pageSetupDialog stands apart: it prints
 * nothing and only carries paper and margins into a dialog and back.
 */
#include "PagePrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include <memory>

namespace {

// A copy for printing: pictures come from the original, screen-only marks are off.
std::unique_ptr<QTextDocument> printCopy(const QTextDocument& doc, const PageSetup& page) {
    std::unique_ptr<QTextDocument> copy(doc.clone());
    // The lambda holds a reference to the original, so `doc` must outlive the copy; print()
    // ensures this by keeping the copy local.
    copy->setResourceProvider([&doc](const QUrl& url) {
        return doc.resource(QTextDocument::ImageResource, url);
    });
    // These flags belong to the document's default option, so changing them on the clone leaves
    // the view of the original as it is.
    QTextOption option = copy->defaultTextOption();
    option.setFlags(option.flags() & ~(QTextOption::ShowLineAndParagraphSeparators |
                                       QTextOption::ShowTabsAndSpaces));
    copy->setDefaultTextOption(option);
    page.applyTo(copy.get());
    return copy;
}

// The margins are zero because applyTo already puts them into the document's root frame; margins
// here as well would count them twice.
QPageLayout pageLayout(const PageSetup& page) {
    return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(), QPageLayout::Millimeter);
}

} // namespace

QString PagePrinter::headerText(const QString& pattern, int page) {
    QString text = pattern;
    return text.replace(QLatin1String("&p"), QString::number(page));
}

bool PagePrinter::print(const QTextDocument& doc, const PageSetup& page,
                        QPagedPaintDevice* device, const QString& header) {
    const auto copy = printCopy(doc, page);
    device->setPageLayout(pageLayout(page));
    QPainter painter;
    if (!painter.begin(device))
        return false;
    const QSizeF paper = page.paperDoc();
    // Document units are 1/96 inch, so a 1200 dpi device gets a scale of 12.5 dots per unit.
    const qreal sx = device->logicalDpiX() / PageSetup::kDocumentDpi;
    const qreal sy = device->logicalDpiY() / PageSetup::kDocumentDpi;
    QFont headerFont(QStringLiteral("Arial"));
    headerFont.setPixelSize(12); // 9 pt in document units
    const int pages = qMax(1, copy->pageCount());
    for (int i = 0; i < pages; ++i) {
        // A new page is asked for between sheets, not after the last, which would leave a blank
        // one at the end.
        if (i > 0 && !device->newPage())
            return false;
        painter.save();
        painter.scale(sx, sy);
        if (!header.isEmpty()) {
            painter.setFont(headerFont);
            painter.setPen(Qt::black);
            // Drawn before the shift to page i, so the header is placed from this sheet's own top
            // edge.
            painter.drawText(QRectF(0, PageSetup::mmToDoc(page.headerMm), paper.width(), 20),
                             Qt::AlignHCenter | Qt::AlignTop, headerText(header, i + 1));
        }
        painter.setClipRect(QRectF(QPointF(0, 0), paper));
        // The layout is one tall strip of pages. On A4 a page is about 1122.5 units high, so the
        // second sheet (i = 1) moves the strip up by that much, and the clip set before hides its
        // neighbours.
        painter.translate(0, -i * paper.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, i * paper.height(), paper.width(), paper.height());
        context.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end();
}

void PagePrinter::preparePrinter(QPrinter* printer, const PageSetup& page) {
    printer->setFullPage(true);
    printer->setPageLayout(pageLayout(page));
}

bool PagePrinter::printWithDialog(QWidget* parent, const QTextDocument& doc,
                                  const PageSetup& page, const QString& header) {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer, page);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return print(doc, page, &printer, header);
}

bool PagePrinter::pageSetupDialog(QWidget* parent, PageSetup* page) {
    QPrinter printer(QPrinter::HighResolution);
    // The real margins go in here, unlike in pageLayout(), because the dialog shows and edits
    // them.
    printer.setPageLayout(QPageLayout(QPageSize(page->paperMm, QPageSize::Millimeter),
                                      QPageLayout::Portrait, page->marginsMm,
                                      QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QPageLayout layout = printer.pageLayout();
    // Starting from a copy keeps the header and footer distances, which the printer's layout does
    // not carry.
    PageSetup changed = *page;
    changed.paperMm = layout.fullRect(QPageLayout::Millimeter).size();
    changed.marginsMm = layout.margins(QPageLayout::Millimeter);
    if (changed == *page)
        return false;
    *page = changed;
    return true;
}
