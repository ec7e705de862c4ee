#include "DecodeGate.h"

#include <chrono>

bool DecodeGate::enter(int waitMs) {
    std::unique_lock<std::mutex> locker(lock_);
    if (!freed_.wait_for(locker, std::chrono::milliseconds(waitMs),
                         [this] { return closed_ || free_ > 0; }) ||
        closed_)
        return false;
    --free_;
    return true;
}

void DecodeGate::leave() {
    {
        std::lock_guard<std::mutex> locker(lock_);
        ++free_;
    }
    freed_.notify_one();
}

void DecodeGate::close() {
    {
        std::lock_guard<std::mutex> locker(lock_);
        closed_ = true;
    }
    freed_.notify_all();
}
