/*
 * Admits callers in ticket order against a shared byte count, all under one mutex. Each successful
 * enter must be matched by a leave with the same byte count.
 */
#include "DecodeGate.h"

#include <algorithm>
#include <chrono>

bool DecodeGate::enter(qint64 bytes, int waitMs) {
    std::unique_lock<std::mutex> locker(m_lock);
    const quint64 ticket = m_nextTicket++;
    m_waiting.push_back(ticket);
    const bool turn = m_changed.wait_for(locker, std::chrono::milliseconds(waitMs), [&] {
        // Only the front ticket may pass, so a small body waits behind a large one rather than
        // starving it.
        return m_closed || (m_waiting.front() == ticket && fits(bytes));
    });
    // Removed even after a timeout, or the abandoned ticket would block everyone behind it.
    m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
    const bool admitted = turn && !m_closed;
    if (admitted)
        m_used += bytes;
    // The next in line is at the front now, and may fit beside this one.
    locker.unlock();
    m_changed.notify_all();
    return admitted;
}

void DecodeGate::leave(qint64 bytes) {
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_used -= bytes;
    }
    m_changed.notify_all();
}

void DecodeGate::close() {
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_closed = true;
    }
    m_changed.notify_all();
}

int DecodeGate::waiting() {
    std::lock_guard<std::mutex> locker(m_lock);
    return int(m_waiting.size());
}
