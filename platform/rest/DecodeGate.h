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
    explicit DecodeGate(qint64 budget) : budget_(budget) {}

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
            : gate_(gate), bytes_(bytes), held_(gate.enter(bytes, waitMs)) {}
        ~Place() {
            if (held_)
                gate_.leave(bytes_);
        }
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        bool held() const { return held_; }

    private:
        DecodeGate& gate_;
        qint64 bytes_;
        bool held_;
    };

private:
    bool fits(qint64 bytes) const { return used_ == 0 || used_ + bytes <= budget_; }

    std::mutex lock_;
    std::condition_variable changed_;
    const qint64 budget_;
    qint64 used_ = 0;
    quint64 nextTicket_ = 0;
    std::deque<quint64> waiting_; // tickets in the order they came
    bool closed_ = false;
};
