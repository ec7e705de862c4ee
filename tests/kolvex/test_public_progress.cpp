/*
 * Checks the shared progress window through its global pointer: when it is visible, how its bar
 * counts and what closing does. Every test gets a fresh window from init() and gives it up in
 * cleanup(), so no count or caption carries over. Some tests hold a ProgressShown for a scope and
 * expect the window to be hidden once that scope ends; the others drive the window directly.
 * Either way the window's own init(), with a caption and a maximum, comes before the first
 * StepIt().
 */
#include "uPublic_Progress.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

class TestPublicProgress : public QObject {
    Q_OBJECT
private slots:
    void init() { frmPublic_Progress = new TfrmPublic_Progress; }
    void cleanup() {
        delete frmPublic_Progress;
        frmPublic_Progress = nullptr;
    }

    void windowKind() {
        const Qt::WindowFlags f = frmPublic_Progress->windowFlags();
        QVERIFY(f.testFlag(Qt::FramelessWindowHint));
        QVERIFY(f.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!frmPublic_Progress->isModal());
    }

    void visibleDuringALongLoopAndEventsRun() {
        int timersFired = 0;
        {
            ProgressShown progress;
            progress->init("正在导入…", 200);
            for (int i = 0; i < 200; ++i) {
                // The lambda holds the local counter by reference. A zero timer fires only when
                // events are processed, so a matching count after StepIt() shows that the step
                // itself ran them.
                QTimer::singleShot(0, [&] { ++timersFired; });
                progress->StepIt();
                QVERIFY(frmPublic_Progress->isVisible());
                // The timer posted before this step has run inside it.
                QCOMPARE(timersFired, i + 1);
            }
            QCOMPARE(frmPublic_Progress->pBarMain->value(), 200);
            QCOMPARE(frmPublic_Progress->lblHint->text(), QString("正在导入…"));
            QVERIFY(frmPublic_Progress->grab().save(QDir::temp().filePath("kx_progress.png")));
        }
        QVERIFY(!frmPublic_Progress->isVisible());
    }

    void hiddenAfterAnException() {
        bool caught = false;
        try {
            ProgressShown progress;
            progress->init("处理图片", 10);
            progress->StepIt();
            QVERIFY(frmPublic_Progress->isVisible());
            // Unwinding destroys progress before the handler runs, with the bar at 1 of 10, so
            // hiding cannot depend on a finished run.
            throw std::runtime_error("磁盘已满");
        } catch (const std::runtime_error&) {
            caught = true;
        }
        QVERIFY(caught);
        QVERIFY(!frmPublic_Progress->isVisible());
    }

    void closingOnlyHidesAndTheWindowStaysUsable() {
        frmPublic_Progress->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmPublic_Progress));
        QVERIFY(!frmPublic_Progress->close()); // refused: it hides instead
        QVERIFY(!frmPublic_Progress->isVisible());
        frmPublic_Progress->show();
        frmPublic_Progress->init("再来一次", 3);
        frmPublic_Progress->StepIt();
        QVERIFY(frmPublic_Progress->isVisible());
        QCOMPARE(frmPublic_Progress->pBarMain->value(), 1);
    }

    void initRestartsAfterARunStoppedHalfWay_data() {
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("expectedMax");
        // The maximum is rounded and never goes below zero: 2.6 gives 3 and -5.0 gives 0.
        QTest::newRow("whole") << 3.0 << 3;
        QTest::newRow("fraction rounds") << 2.6 << 3;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("negative") << -5.0 << 0;
    }
    void initRestartsAfterARunStoppedHalfWay() {
        QFETCH(double, max);
        QFETCH(int, expectedMax);
        frmPublic_Progress->init("a", 10);
        for (int i = 0; i < 5; ++i)
            frmPublic_Progress->StepIt();
        // The bar stands at 5 of 10 here, so a value of 0 afterwards can only come from this
        // second call.
        frmPublic_Progress->init("b", max);
        QCOMPARE(frmPublic_Progress->pBarMain->value(), 0);
        QCOMPARE(frmPublic_Progress->pBarMain->maximum(), expectedMax);
        QCOMPARE(frmPublic_Progress->lblHint->text(), QString("b"));
    }

    void hintReplacesTheText() {
        frmPublic_Progress->init("第一步", 2);
        frmPublic_Progress->setPHint("第二步");
        QCOMPARE(frmPublic_Progress->lblHint->text(), QString("第二步"));
        QCOMPARE(frmPublic_Progress->pBarMain->maximum(), 2);
    }
};

QTEST_MAIN(TestPublicProgress)
#include "test_public_progress.moc"
