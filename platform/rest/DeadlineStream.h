#pragma once

#include <httplib.h>

#include <chrono>
#include <vector>

// A connection's socket as the HTTP library reads and writes it, with the time bounds of one
// request: its request line and headers must be in within `headerMs` of its first byte, and its
// body must come at an average of at least `minBodyBytesPerSecond` once `bodyGraceMs` have
// passed. No single wait lasts longer than `stallMs`. A read past a bound fails, which ends the
// request and the connection, so a client that trickles never holds a worker for long.
class DeadlineStream : public httplib::Stream {
public:
    struct Bounds {
        int headerMs = 5000;
        int bodyGraceMs = 5000;
        long long minBodyBytesPerSecond = 16 * 1024;
        int stallMs = 5000;
        int writeMs = 5000;
    };

    DeadlineStream(socket_t socket, const Bounds& bounds);

    // Waits up to `ms` for the first byte of the next request (false when none came).
    bool waitForRequest(int ms);
    // The request's headers are in: from now on its body's bound applies.
    void startBody();

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_socket; }

private:
    using Clock = std::chrono::steady_clock;

    // Milliseconds the next read may wait: up to the stall bound, never past the deadline.
    int readWaitMs() const;
    Clock::time_point deadline() const;
    bool waitFor(short events, int ms) const;

    socket_t m_socket;
    Bounds m_bounds;
    bool m_inBody = false;
    Clock::time_point m_phaseStart;
    long long m_bodyBytes = 0;
    std::vector<char> m_buffer;
    size_t m_bufferStart = 0;
    size_t m_bufferEnd = 0;
};
