/*
 * Drives a tile control through its public interface: layout, texts, detail pages and hiding
 * during work. Most tests build a fresh Screen, which fills two groups, attaches a page to one
 * tile and shows the control. Clicking that tile replaces the tiles with its page and shows the
 * return tab; clicking the tab brings the tiles back. Spies check that a real change emits one
 * signal and that a repeated call adds none.
 */
#include "TileControl.h"

#include <QLabel>
#include <QRawFont>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <stdexcept>

// The tile screen: groups filled row by row, large tiles twice as wide, detail pages that replace
// the screen and come back through their tab, and the control hidden while a tile's work runs.
class TestTileControl : public QObject {
    Q_OBJECT

    struct Screen {
        TileControl control;
        TileGroup* first;
        TileGroup* second;
        TileItem* a;
        TileItem* b;
        TileItem* wide;
        TileItem* c;
        TileItem* withPage;
        QLabel* page;
        Screen() {
            // The order of these calls decides both the layout and the order in tiles(): a, wide,
            // b, c, then withPage from the second group.
            first = control.addGroup("first");
            a = first->addTile("a", TileItem::Size::Normal, {"打开图片"});
            wide = first->addTile("wide", TileItem::Size::Large, {"截屏成题"});
            b = first->addTile("b", TileItem::Size::Normal, {"导入Word文档"});
            c = first->addTile("c", TileItem::Size::Normal, {"题库"});
            second = control.addGroup("second");
            withPage = second->addTile("withPage", TileItem::Size::Normal, {"查看录题结果"});
            page = new QLabel("录题页");
            control.setDetail(withPage, page, "录题");
            control.resize(900, 600);
            control.show();
        }
    };

    static QToolButton* detailTab(TileControl& control) {
        // The tab is reached by its object name, so renaming the button in the control breaks the
        // tests that use it.
        return control.findChild<QToolButton*>("DetailTab");
    }

private slots:
    void largeTilesAreTwiceAsWideAndStartTheirOwnRow() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.control));
        QCOMPARE(s.a->width(), TileItem::kSide);
        // A large tile covers two normal ones and the gap between them, the width b and c take up
        // below. Beside a it would need three sides and two gaps.
        QCOMPARE(s.wide->width(), 2 * TileItem::kSide + TileItem::kGap);
        QCOMPARE(s.a->height(), s.wide->height());
        // a stands alone in its row: the large tile does not fit beside it.
        QVERIFY(s.wide->y() > s.a->y());
        QCOMPARE(s.wide->x(), s.a->x());
        // b and c share the row after the large tile.
        QCOMPARE(s.b->y(), s.c->y());
        QVERIFY(s.b->y() > s.wide->y());
        QVERIFY(s.c->x() > s.b->x());
        // The groups stand side by side in the order they were added.
        QVERIFY(s.second->x() > s.first->x() + s.first->width());
        QCOMPARE(s.control.tiles(), (QList<TileItem*>{s.a, s.wide, s.b, s.c, s.withPage}));
        QCOMPARE(s.control.tile("wide"), s.wide);
        QCOMPARE(s.control.tile("missing"), nullptr);
    }

    void contentIsCentred() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.control));
        // A widget's own position is relative to its parent, so both corners are mapped into the
        // control before they are compared with its width. The rectangle runs from the first
        // group's top left to the second group's bottom right.
        const QRect groups(
            s.first->mapTo(&s.control, QPoint()),
            s.second->mapTo(&s.control, QPoint(s.second->width(), s.second->height())));
        const int left = groups.left();
        const int right = s.control.width() - groups.right();
        // Two pixels of play allow for rounding when the free space is halved. Groups reaching
        // from 100 to 800 in a 900 pixel control would leave 100 on each side.
        QVERIFY2(qAbs(left - right) <= 2, qPrintable(QString("%1 / %2").arg(left).arg(right)));
        QVERIFY(groups.top() > 0);
    }

    void textsCanBeReplacedAndAdded() {
        TileItem tile(TileItem::Size::Large, {"IP地址：", "连接远程题库"});
        tile.setTileText(0, "IP地址：192.168.1.9");
        // The tile starts with two texts, at indexes 0 and 1. Writing index 3 lengthens the list
        // and leaves an empty text at index 2, while reading index 9 just gives an empty string.
        tile.setTileText(3, "第四行");
        QCOMPARE(tile.texts(), (QStringList{"IP地址：192.168.1.9", "连接远程题库", "", "第四行"}));
        QCOMPARE(tile.tileText(9), QString());
        QVERIFY(tile.accessibleName().startsWith("IP地址：192.168.1.9"));
    }

    void clickOpensTheDetailPageAndTheTabReturns() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.control));
        QSignalSpy activated(&s.control, &TileControl::detailActivated);
        QSignalSpy deactivated(&s.control, &TileControl::detailDeactivated);
        QVERIFY(s.page->isHidden() || !s.page->isVisible());
        QTest::mouseClick(s.withPage, Qt::LeftButton);
        QCOMPARE(s.control.activeDetailTile(), s.withPage);
        QVERIFY(s.page->isVisible());
        QVERIFY(!s.a->isVisible());
        QCOMPARE(activated.count(), 1);
        QVERIFY(detailTab(s.control)->text().contains("录题"));
        QVERIFY(detailTab(s.control)->isVisible());

        // Opening the open page again changes nothing.
        s.control.openDetail(s.withPage);
        QCOMPARE(activated.count(), 1);

        QTest::mouseClick(detailTab(s.control), Qt::LeftButton);
        QCOMPARE(s.control.activeDetailTile(), nullptr);
        QVERIFY(s.a->isVisible());
        QCOMPARE(deactivated.count(), 1);
        // The signal carries the tile whose page was closed, which activeDetailTile() can no
        // longer tell.
        QCOMPARE(deactivated.first().first().value<TileItem*>(), s.withPage);
        // No page is open now, so closing again must not emit a second time.
        s.control.closeDetail();
        QCOMPARE(deactivated.count(), 1);
    }

    void aTileWithoutPageOnlyEmitsClicked() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.control));
        QSignalSpy clicked(s.a, &TileItem::clicked);
        QTest::mouseClick(s.a, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(s.control.activeDetailTile(), nullptr);
    }

    void aDisabledTileDoesNothing() {
        Screen s;
        s.withPage->setEnabled(false);
        QSignalSpy clicked(s.withPage, &TileItem::clicked);
        QTest::mouseClick(s.withPage, Qt::LeftButton);
        // A direct call takes another route than the mouse event above, and a disabled tile must
        // stay silent on both.
        s.withPage->click();
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(s.control.activeDetailTile(), nullptr);
    }

    void aPageWithoutTabHidesTheTabBar() {
        Screen s;
        auto* other = s.second->addTile("other", TileItem::Size::Normal, {"题库"});
        // The last argument switches the return tab off for this page alone; withPage was attached
        // without it and shows the tab again below.
        s.control.setDetail(other, new QLabel("题库页"), "题库", false);
        s.control.openDetail(other);
        QVERIFY(!detailTab(s.control)->isVisible());
        s.control.openDetail(s.withPage); // from one page straight to the other
        QCOMPARE(s.control.activeDetailTile(), s.withPage);
        QVERIFY(detailTab(s.control)->isVisible());
    }

    void hiddenWhileTheWorkRunsAlsoAfterAnError() {
        Screen s;
        try {
            // The guard hides the control when it is built and shows it again when it is
            // destroyed. The exception unwinds the try block, so the guard is gone before the
            // handler is entered and no code has to restore the control by hand.
            TileControlHidden hidden(&s.control);
            QVERIFY(!s.control.isVisible());
            throw std::runtime_error("打开失败");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(s.control.isVisible());
    }

    // The face the tiles draw with must hold the Chinese glyphs, or the tiles show boxes.
    void tileTypeFaceHasTheChineseGlyphs() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.control));
        s.control.openDetail(s.withPage);
        for (QWidget* text : {static_cast<QWidget*>(s.control.findChild<QLabel*>("TileTitle")),
                              static_cast<QWidget*>(detailTab(s.control))}) {
            // QRawFont stands for one physical face. Ordinary text drawing can borrow missing
            // glyphs from other fonts, which would hide that the tile's own face lacks them.
            const QRawFont face = QRawFont::fromFont(text->font());
            QVERIFY(face.isValid());
            for (const QChar ch : QString("截屏成题导入图片数据快捷键设置常量维护题库测验录"))
                QVERIFY2(face.supportsCharacter(ch), qPrintable(face.familyName() + ch));
        }
    }
};

QTEST_MAIN(TestTileControl)
#include "test_tile_control.moc"
