/*
 * Checks that a tab widget of part viewers reads a part only when its page is opened, and that its
 * pages never show stale content. Parts are small saved documents with the question's name and
 * page number in the text, so a wrong page or an old question shows up in a text comparison. The
 * Tabs fixture opens pages and reports which viewers hold content; this is how the cases observe
 * reading from outside. The last case compares the rendered pages with a plain QTabWidget.
 */
#include "PartDocumentWriter.h"
#include "PartPreviewTabs.h"
#include "PartViewer.h"

#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QByteArray part(const QString& text) {
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    return PartDocumentWriter::save(doc);
}

// The parts of one question: "<name>：第<n>部分" on every page.
QList<QByteArray> question(const QString& name) {
    // Pages count from 0 and the text from 1, so page 3 reads "第4部分". The name is substituted
    // first, so it must not contain a place marker such as %1 itself.
    QList<QByteArray> parts;
    for (int page = 0; page < 5; ++page)
        parts << part(QStringLiteral("%1：第%2部分").arg(name).arg(page + 1));
    return parts;
}

// Five pages in a shown widget, built anew for each use so that no page has been read beforehand.
struct Tabs {
    Tabs() {
        for (const char* caption : {"题干", "答案", "错误", "同类题", "提高题"})
            tabs.addPartPage(QString::fromUtf8(caption));
        tabs.setTabPosition(QTabWidget::West);
        tabs.resize(520, 300);
        tabs.show();
    }
    QString text(int page) const { return tabs.viewer(page)->toPlainText(); }
    // Pages whose document holds anything: what has been read.
    QList<int> filled() const {
        // A page whose part is empty or unreadable looks the same as one not yet read, so
        // expectations must leave such pages out.
        QList<int> pages;
        for (int page = 0; page < tabs.count(); ++page)
            if (!tabs.viewer(page)->document()->isEmpty())
                pages << page;
        return pages;
    }
    void open(int page) {
        tabs.setCurrentIndex(page);
        // Lets pending events run, so that checks after open see the settled page.
        QCoreApplication::processEvents();
    }
    PartPreviewTabs tabs;
};

} // namespace

class TestPartPreviewTabs : public QObject {
    Q_OBJECT
private slots:
    void onlyTheOpenPageReadsItsPartAndOnlyOnce() {
        Tabs t;
        QCOMPARE(t.tabs.count(), 5);
        for (int page = 0; page < 5; ++page) {
            QCOMPARE(t.tabs.widget(page), t.tabs.viewer(page));
            QVERIFY(t.tabs.viewer(page)->isReadOnly());
        }
        t.tabs.setParts(question("甲"));
        // No events are processed in between: setParts fills the current page before it returns
        // and leaves the other four alone.
        QCOMPARE(t.filled(), QList<int>{0});
        QCOMPARE(t.text(0), QStringLiteral("甲：第1部分"));
        t.open(3);
        QCOMPARE(t.filled(), (QList<int>{0, 3}));
        QCOMPARE(t.text(3), QStringLiteral("甲：第4部分"));

        // Going back and forth reads nothing again: the same documents, unchanged.
        const QTextDocument* docs[] = {t.tabs.viewer(0)->document(), t.tabs.viewer(3)->document()};
        // Reading the same part again would give equal text, so the text cannot reveal it. A
        // replaced document changes the pointer, and an edited one changes the revision.
        const int revisions[] = {docs[0]->revision(), docs[1]->revision()};
        for (int page : {0, 3, 0, 3}) {
            t.open(page);
            QCOMPARE(t.tabs.viewer(0)->document(), docs[0]);
            QCOMPARE(t.tabs.viewer(3)->document(), docs[1]);
            QCOMPARE(docs[0]->revision(), revisions[0]);
            QCOMPARE(docs[1]->revision(), revisions[1]);
        }
    }

    // Whatever page was open when the parts changed, every page shows the new ones when it
    // opens, and no page keeps showing the old ones meanwhile.
    void everyPageShowsTheLastPartsSet_data() {
        QTest::addColumn<QList<QByteArray>>("next");
        QTest::addColumn<QStringList>("expected");
        QList<QByteArray> gaps = question("乙");
        gaps[1].clear();
        gaps[4].clear();
        QList<QByteArray> damaged = question("丙");
        // Half a saved part cannot be loaded. Its page has to be empty, neither keeping the
        // earlier question nor disturbing its neighbours.
        damaged[2] = damaged[2].left(damaged[2].size() / 2);
        QTest::newRow("another question")
            << question("乙")
            << QStringList{"乙：第1部分", "乙：第2部分", "乙：第3部分", "乙：第4部分", "乙：第5部分"};
        QTest::newRow("empty parts") << gaps
                                     << QStringList{"乙：第1部分", "", "乙：第3部分", "乙：第4部分", ""};
        QTest::newRow("a damaged part")
            << damaged << QStringList{"丙：第1部分", "丙：第2部分", "", "丙：第4部分", "丙：第5部分"};
        QTest::newRow("fewer parts than pages") << question("丁").mid(0, 2)
                                                << QStringList{"丁：第1部分", "丁：第2部分", "", "", ""};
        QTest::newRow("no parts") << QList<QByteArray>() << QStringList{"", "", "", "", ""};
    }
    void everyPageShowsTheLastPartsSet() {
        QFETCH(QList<QByteArray>, next);
        QFETCH(QStringList, expected);
        for (int openWhileSet = 0; openWhileSet < 5; ++openWhileSet) {
            Tabs t;
            t.tabs.setParts(question("甲"));
            // Going down to page 0 fills all five viewers with the first question, so any page
            // that is not cleared later would show "甲".
            for (int page = 4; page >= 0; --page)
                t.open(page); // every page has shown the first question
            t.open(openWhileSet);
            t.tabs.setParts(next);
            // Right after the change only the open page may hold content. In the row with empty
            // parts and page 1 open, even that one is blank, so the list is empty.
            QCOMPARE(t.filled(), expected[openWhileSet].isEmpty() ? QList<int>{} : QList<int>{openWhileSet});
            for (int page = 0; page < 5; ++page) {
                t.open(page);
                QCOMPARE(t.text(page), expected[page]);
            }
        }
    }

    void clearingForgetsTheParts() {
        Tabs t;
        t.tabs.setParts(question("甲"));
        t.open(2);
        t.tabs.clearParts();
        QVERIFY(t.filled().isEmpty());
        // Pages 0 and 2 had been read and page 1 had not. Opening page 1 shows that the stored
        // parts are gone too, not just the visible text.
        for (int page : {0, 1, 2}) {
            t.open(page);
            QVERIFY(t.filled().isEmpty());
        }
    }

    // A page looks as a plain tab widget of viewers looks that shows the same parts, before and
    // after another page is opened. Kept as PNGs in the temporary folder to be looked at.
    void thePagesLookAsPlainViewers() {
        Tabs t;
        QTabWidget plain;
        const QList<QByteArray> parts = question("已知函数 f(x)=x²+1");
        for (int page = 0; page < 5; ++page) {
            auto* view = new PartViewer;
            // addTab makes the tab widget the owner of the viewer, so it is not deleted here.
            plain.addTab(view, t.tabs.tabText(page));
            view->showPart(parts[page]);
        }
        plain.setTabPosition(QTabWidget::West);
        plain.resize(t.tabs.size());
        plain.show();
        t.tabs.setParts(parts);
        // Both windows must be exposed before grabbing, so that the two are compared in the same
        // state.
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QVERIFY(QTest::qWaitForWindowExposed(&t.tabs));
        for (int page : {0, 2}) {
            t.open(page);
            plain.setCurrentIndex(page);
            const QImage ours = t.tabs.grab().toImage();
            // Saved before the comparison, so the image is there to look at when the comparison
            // fails.
            ours.save(QDir::temp().filePath(QStringLiteral("part_preview_tabs_%1.png").arg(page)));
            QCOMPARE(ours, plain.grab().toImage());
        }
    }
};

QTEST_MAIN(TestPartPreviewTabs)
#include "test_part_preview_tabs.moc"
