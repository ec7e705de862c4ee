#include "RowBands.h"

#include <QMutex>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <vector>

// The band split every picture routine runs on: each row exactly once, and never on more threads
// than the pool allows.
class TestRowBands : public QObject {
    Q_OBJECT

    struct Run {
        std::vector<int> visits;
        QSet<QThread*> threads;
    };
    static Run runOver(int rows, qint64 costPerRow) {
        Run run;
        run.visits.assign(size_t(rows), 0);
        QMutex lock;
        imaging::forEachRowBand(rows, costPerRow, [&](int first, int end) {
            const QMutexLocker locked(&lock);
            run.threads.insert(QThread::currentThread());
            for (int y = first; y < end; ++y)
                ++run.visits[size_t(y)];
        });
        return run;
    }

    int m_poolSize = 0;

private slots:
    void initTestCase() { m_poolSize = QThreadPool::globalInstance()->maxThreadCount(); }
    void cleanup() { QThreadPool::globalInstance()->setMaxThreadCount(m_poolSize); }

    void everyRowOnceWhateverThePool_data() {
        QTest::addColumn<int>("poolThreads");
        QTest::addColumn<int>("rows");
        QTest::newRow("one thread") << 1 << 3000;
        QTest::newRow("four threads") << 4 << 3000;
        QTest::newRow("more bands than rows") << 8 << 5;
        QTest::newRow("a single row") << 4 << 1;
    }
    void everyRowOnceWhateverThePool() {
        QFETCH(int, poolThreads);
        QFETCH(int, rows);
        QThreadPool::globalInstance()->setMaxThreadCount(poolThreads);
        const Run run = runOver(rows, 4 * 1024 * 1024);
        QCOMPARE(run.visits, std::vector<int>(size_t(rows), 1));
        QVERIFY(run.threads.size() <= poolThreads + 1);
    }

    // With one thread allowed the caller does all the work itself; waiting on the pool would
    // let it take bands beside the pool's thread, and two would run.
    void aPoolOfOneRunsOnTheCaller() {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const Run run = runOver(3000, 4 * 1024 * 1024);
        QCOMPARE(run.threads, QSet<QThread*>{QThread::currentThread()});
    }

    void noRowsDoNoWork() {
        bool called = false;
        imaging::forEachRowBand(0, 100, [&](int, int) { called = true; });
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestRowBands)
#include "test_row_bands.moc"
