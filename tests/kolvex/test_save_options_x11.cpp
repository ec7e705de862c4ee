/*
 * Repeats the two main ways through the dialog, picking a nested pack and cancelling, with the
 * window exposed and its buttons pressed by mouse clicks sent at their positions. The store and
 * the settings are checked after the dialog has returned.
 */
#include "../support/DataModuleFixture.h"
#include "SaveOptionsRoad.h"

#include <QScreen>
#include <QtTest>

// The save-location dialog on a real X server: shown modally, painted, grabbed from the screen.
class TestSaveOptionsX11 : public QObject {
    Q_OBJECT
private slots:
    void pickANestedPackOnScreen() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        const QString shot = QDir::temp().filePath("kx_save_options_x11.png");
        QString section;
        bool exposed = false, grabbed = false;
        const QString picked = road::selectPackId([&](TfrmSaveOptions& d) {
            // Kept in a flag and checked after the dialog has closed, so the remaining steps run
            // either way.
            exposed = QTest::qWaitForWindowExposed(&d, 15000);
            road::chooseCategory(d, "高2", "寒假", "化学");
            f.messages.textAnswers << "第一单元 物质"
                                   << "第一课 元素"
                                   << "第二课 分子";
            d.btnAddDir->click();
            d.btnAddSubDir->click();
            section = d.PackId();
            d.btnAddDir->click();
            // The last add left the focus on 第二课; the pack to return is 第一课.
            d.treeLstPack->focusId(section);
            // Gives the event loop time to paint the new tree before the grab.
            QTest::qWait(300);
            // Window 0 means the whole screen, so the picture shows what the display really holds.
            grabbed = d.screen()->grabWindow(0).save(shot);
            QTest::mouseClick(d.btnOK, Qt::LeftButton);
        });
        QVERIFY(exposed);
        QVERIFY(grabbed);
        qInfo() << "screen" << shot;
        QCOMPARE(picked, section);
        QCOMPARE(road::count("select id from tb_Category where title=?", {"高2寒假化学"}), 1);
        QCOMPARE(road::orphanPacks(), 0);
    }

    // The combination has no pack added, so cancelling must leave both tables at their former
    // counts.
    void cancelOnScreenLeavesNothing() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        const int categories = road::count("select id from tb_Category");
        const int packs = road::count("select Id from tb_Pack");
        const QString before = IniOptions->ConstCurFenLeiID;
        const QString picked = road::selectPackId([&](TfrmSaveOptions& d) {
            QVERIFY(QTest::qWaitForWindowExposed(&d, 15000));
            road::chooseCategory(d, "高3", "寒假", "化学");
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        });
        QCOMPARE(picked, QString());
        QCOMPARE(IniOptions->ConstCurFenLeiID, before);
        QCOMPARE(road::count("select id from tb_Category"), categories);
        QCOMPARE(road::count("select Id from tb_Pack"), packs);
    }
};

QTEST_MAIN(TestSaveOptionsX11)
#include "test_save_options_x11.moc"
