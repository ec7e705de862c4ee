#include "DecodeGate.h"

#include <QtTest>

#include <atomic>
#include <thread>

// The gate that bounds the bytes of bodies decoded at once, seen from the requests that wait.
class TestDecodeGate : public QObject {
    Q_OBJECT
private slots:
    void bodiesShareTheBudget() {
        DecodeGate gate(10);
        QVERIFY(gate.enter(4, 0));
        QVERIFY(gate.enter(6, 0));
        QVERIFY(!gate.enter(1, 50)); // full: a later one waits, then is turned away
        gate.leave(6);
        QVERIFY(gate.enter(6, 0));
        gate.leave(6);
        gate.leave(4);
        // A body larger than the whole budget still gets its turn, alone.
        QVERIFY(gate.enter(25, 0));
        QVERIFY(!gate.enter(1, 50));
        gate.leave(25);
        QVERIFY(gate.enter(1, 0));
        gate.leave(1);
    }

    // A large body that waits is not overtaken by small ones that would fit beside the others,
    // so that a steady stream of pictures never keeps it out for good.
    void aWaitingBodyIsNotOvertaken() {
        DecodeGate gate(10);
        QVERIFY(gate.enter(6, 0));
        std::atomic<bool> largeIn{false};
        std::thread large([&] {
            largeIn = gate.enter(8, 30000);
            if (largeIn)
                gate.leave(8);
        });
        auto join = qScopeGuard([&] { large.join(); });
        QTRY_COMPARE_WITH_TIMEOUT(gate.waiting(), 1, 30000);
        QVERIFY(!gate.enter(2, 100)); // 6 + 2 would fit, but the large one came first
        QVERIFY(!largeIn);
        gate.leave(6);
        QTRY_VERIFY_WITH_TIMEOUT(largeIn, 30000);
    }

    void closingTurnsTheWaitingAway() {
        DecodeGate gate(10);
        QVERIFY(gate.enter(10, 0));
        std::atomic<int> result{-1};
        std::thread waiting([&] { result = gate.enter(5, 60000) ? 1 : 0; });
        auto join = qScopeGuard([&] { waiting.join(); });
        QTRY_COMPARE_WITH_TIMEOUT(gate.waiting(), 1, 30000);
        gate.close();
        QTRY_COMPARE_WITH_TIMEOUT(result.load(), 0, 30000);
        QVERIFY(!gate.enter(1, 0));
    }
};

QTEST_GUILESS_MAIN(TestDecodeGate)
#include "test_decode_gate.moc"
