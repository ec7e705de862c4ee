#pragma once

#include "PageSetup.h"

#include <QString>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;
class QWidget;

// Prints a paged document page by page, as the paged view lays it out, with a header line above
// each page's text ("- &p -": the page number between two dashes, in Arial). The document's own
// page set-up governs paper and margins. A clone is printed, so marks the screen shows for
// special characters never reach paper or PDF.
class PagePrinter {
public:
    static inline const QString kDefaultHeader = QStringLiteral("- &p -");

    // "&p" of `pattern` replaced by the page number.
    static QString headerText(const QString& pattern, int page);
    static bool print(const QTextDocument& doc, const PageSetup& page, QPagedPaintDevice* device,
                      const QString& header = kDefaultHeader);
    // Paper and margins of `page` on a printer (the whole paper is the printer's page).
    static void preparePrinter(QPrinter* printer, const PageSetup& page);
    // The print dialog, then printing; false when cancelled or failed.
    static bool printWithDialog(QWidget* parent, const QTextDocument& doc, const PageSetup& page,
                                const QString& header = kDefaultHeader);
    // The page set-up dialog on `page`; true when the user changed it and confirmed.
    static bool pageSetupDialog(QWidget* parent, PageSetup* page);
};
