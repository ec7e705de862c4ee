#pragma once

#include <QMarginsF>
#include <QSizeF>

class QTextDocument;

// The page of a paged document in millimetres: paper, the four margins and how far header and
// footer sit from the paper's edge. Screen, print and both file writers take it from here, so
// what the view shows is what is printed and saved.
struct PageSetup {
    QSizeF paperMm{210, 297}; // A4 portrait
    QMarginsF marginsMm{15, 15, 10, 10}; // left, top, right, bottom
    qreal headerMm = 10;
    qreal footerMm = 10;

    // Document units are pixels at 96 dpi, the unit Qt lays text out in.
    static constexpr qreal kDocumentDpi = 96.0;
    static qreal mmToDoc(qreal mm) { return mm * kDocumentDpi / 25.4; }
    static qreal docToMm(qreal px) { return px * 25.4 / kDocumentDpi; }
    static int mmToTwips(qreal mm) { return qRound(mm * 1440.0 / 25.4); }
    static int docToTwips(qreal px) { return qRound(px * 1440.0 / kDocumentDpi); }

    QSizeF paperDoc() const { return {mmToDoc(paperMm.width()), mmToDoc(paperMm.height())}; }
    // The width text is laid out in: paper less left and right margins.
    qreal textWidthDoc() const {
        return mmToDoc(paperMm.width() - marginsMm.left() - marginsMm.right());
    }

    // Lays `doc` out on these pages: one page is the paper, each page keeps the margins.
    void applyTo(QTextDocument* doc) const;
    // What a document was last given by applyTo; the default page when it never was.
    static PageSetup of(const QTextDocument* doc);

    bool operator==(const PageSetup&) const = default;
};
