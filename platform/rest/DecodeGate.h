#pragma once

#include <condition_variable>
#include <mutex>

// Lets only a few large requests be decoded at once. Decoding multiplies a body in memory (its
// text, the JSON values, the bytes), so without a bound many large bodies arriving together
// would take memory in proportion to their number; with it the peak stays bounded whatever the
// clients send.
class DecodeGate {
public:
    explicit DecodeGate(int places) : free_(places) {}

    // Waits for a place for at most `waitMs`; false when none came or the gate was closed.
    bool enter(int waitMs);
    void leave();
    // Turns every waiting and later request away at once (the server stops).
    void close();

    // A place held for the life of a scope.
    class Place {
    public:
        Place(DecodeGate& gate, int waitMs) : gate_(gate), held_(gate.enter(waitMs)) {}
        ~Place() {
            if (held_)
                gate_.leave();
        }
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        bool held() const { return held_; }

    private:
        DecodeGate& gate_;
        bool held_;
    };

private:
    std::mutex lock_;
    std::condition_variable freed_;
    int free_;
    bool closed_ = false;
};
