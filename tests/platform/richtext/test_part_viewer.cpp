#include "../../support/ViewportPainting.h"
#include "PartDocumentWriter.h"
#include "PartViewer.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

using namespace viewportpainting;

namespace {

// A part of `paragraphs` paragraphs, the middle one on a colour of its own.
QByteArray part(int paragraphs) {
    QTextDocument document;
    QTextCursor cursor(&document);
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            cursor.insertBlock();
        QTextCharFormat format;
        if (p == paragraphs / 2)
            format.setBackground(QColor(0xff, 0xe0, 0x80));
        cursor.insertText(QString("第%1段：已知函数 f(x) = x² − 2x，求最小值。").arg(p + 1), format);
    }
    return PartDocumentWriter::save(document);
}

enum class Shown { Document, LongDocumentScrolled, Nothing };

} // namespace

class TestPartViewer : public QObject {
    Q_OBJECT
private slots:
    // A blinking cursor would differ between two pictures of one state.
    void initTestCase() { QApplication::setCursorFlashTime(0); }
    void cleanup() { qApp->setStyleSheet(QString()); }

    // A preview paints its viewport alone under every sheet that gives it one opaque colour,
    // and looks as it did when the widgets beneath it were painted each time: with a document,
    // with a long one scrolled to its end after it was painted, and with nothing shown.
    void paintsAsQtDoes_data() {
        addSheetRows("QTextEdit", {{"a document", int(Shown::Document)},
                                   {"a long document scrolled", int(Shown::LongDocumentScrolled)},
                                   {"nothing", int(Shown::Nothing)}});
    }
    void paintsAsQtDoes() {
        QFETCH(QString, sheet);
        QFETCH(bool, opaque);
        QFETCH(int, state);
        const Shown shown = Shown(state);
        qApp->setStyleSheet(sheet);
        auto* viewer = new PartViewer;
        Window window(viewer);
        QString error;
        if (shown == Shown::Nothing)
            viewer->clearPart();
        else
            QVERIFY2(viewer->showPart(part(shown == Shown::Document ? 3 : 40), &error),
                     qPrintable(error));
        QVERIFY(window.showPainted());
        if (shown == Shown::LongDocumentScrolled) {
            QScrollBar* bar = viewer->verticalScrollBar();
            QVERIFY(bar->maximum() > 0);
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        verifyPainting(&window, viewer, opaque);
    }
};

QTEST_MAIN(TestPartViewer)
#include "test_part_viewer.moc"
