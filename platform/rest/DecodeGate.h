#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>

// Bounds the bytes of the bodies being decoded at once. Decoding adds to a body in memory (the
// bytes it becomes, any values read from it), so without a bound many large bodies arriving
// together would take memory in proportion to their number; with it the peak stays bounded
// whatever the clients send. The bound is in bytes rather than requests, so that the pictures
// of a whole class are decoded side by side while a few bodies of the largest size fill it.
// Bodies get their turn in the order they came; one larger than the whole budget goes alone.
class DecodeGate {
public:
    explicit DecodeGate(qint64 budget) : m_budget(budget) {}

    // Waits for room for `bytes` for at most `waitMs`; false when none came or the gate was
    // closed.
    bool enter(qint64 bytes, int waitMs);
    void leave(qint64 bytes);
    // Turns every waiting and later request away at once (the server stops).
    void close();
    // Requests waiting for their turn.
    int waiting();

    // Room held for the life of a scope.
    class Place {
    public:
        Place(DecodeGate& gate, qint64 bytes, int waitMs)
            : m_gate(gate), m_bytes(bytes), m_held(gate.enter(bytes, waitMs)) {}
        ~Place() {
            if (m_held)
                m_gate.leave(m_bytes);
        }
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        bool held() const { return m_held; }

    private:
        DecodeGate& m_gate;
        qint64 m_bytes;
        bool m_held;
    };

private:
    bool fits(qint64 bytes) const { return m_used == 0 || m_used + bytes <= m_budget; }

    std::mutex m_lock;
    std::condition_variable m_changed;
    const qint64 m_budget;
    qint64 m_used = 0;
    quint64 m_nextTicket = 0;
    std::deque<quint64> m_waiting; // tickets in the order they came
    bool m_closed = false;
};
