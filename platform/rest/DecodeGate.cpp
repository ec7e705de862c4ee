#include "DecodeGate.h"

#include <algorithm>
#include <chrono>

bool DecodeGate::enter(qint64 bytes, int waitMs) {
    std::unique_lock<std::mutex> locker(lock_);
    const quint64 ticket = nextTicket_++;
    waiting_.push_back(ticket);
    const bool turn = changed_.wait_for(locker, std::chrono::milliseconds(waitMs), [&] {
        return closed_ || (waiting_.front() == ticket && fits(bytes));
    });
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    const bool admitted = turn && !closed_;
    if (admitted)
        used_ += bytes;
    // The next in line is at the front now, and may fit beside this one.
    locker.unlock();
    changed_.notify_all();
    return admitted;
}

void DecodeGate::leave(qint64 bytes) {
    {
        std::lock_guard<std::mutex> locker(lock_);
        used_ -= bytes;
    }
    changed_.notify_all();
}

void DecodeGate::close() {
    {
        std::lock_guard<std::mutex> locker(lock_);
        closed_ = true;
    }
    changed_.notify_all();
}

int DecodeGate::waiting() {
    std::lock_guard<std::mutex> locker(lock_);
    return int(waiting_.size());
}
