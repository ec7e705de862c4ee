/*
 * Carries a page set-up into a document and back. applyTo turns the millimetres into a page size
 * and root frame margins, which make Qt break the text into pages, and stores the original values
 * as a property for of() to read.
 */
#include "PageSetup.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QVariant>

namespace {
// The page set-up is kept with the document; a clone is given it again by whoever clones.
const char* const kPageSetupProperty = "kx_page_setup";
} // namespace

void PageSetup::applyTo(QTextDocument* doc) const {
    doc->setPageSize(paperDoc());
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setLeftMargin(mmToDoc(marginsMm.left()));
    root.setTopMargin(mmToDoc(marginsMm.top()));
    root.setRightMargin(mmToDoc(marginsMm.right()));
    root.setBottomMargin(mmToDoc(marginsMm.bottom()));
    doc->rootFrame()->setFrameFormat(root);
    // The order must match the indexes in of(), which checks the count but cannot notice swapped
    // values.
    doc->setProperty(kPageSetupProperty,
                     QVariant::fromValue(QList<qreal>{
                         paperMm.width(), paperMm.height(), marginsMm.left(), marginsMm.top(),
                         marginsMm.right(), marginsMm.bottom(), headerMm, footerMm}));
}

PageSetup PageSetup::of(const QTextDocument* doc) {
    PageSetup page;
    // A null document or a missing property gives an empty list, and so the default page.
    const auto v = doc ? doc->property(kPageSetupProperty).value<QList<qreal>>() : QList<qreal>();
    if (v.size() != 8)
        return page;
    page.paperMm = {v[0], v[1]};
    page.marginsMm = {v[2], v[3], v[4], v[5]};
    page.headerMm = v[6];
    page.footerMm = v[7];
    return page;
}
